#pragma once

#include <QString>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QWidget;

// The helpers every window shares that act on windows and controls: centring, the Enter key,
// list and combo look-ups by item data (Qt::UserRole) or text, the busy window, placement
// values and unloading windows in bulk.
namespace General {

// The main window, never unloaded by the helpers; the application shell installs it.
void setMainWindow(QWidget *window);
QWidget *mainWindow();

// Centres the form on the container (its inner size), or on the screen when none.
void CenterForm(QWidget *form, const QWidget *container);
// Enter (13) becomes a Tab key stroke queued to the focused widget and the key 0.
void CheckEnterKey(int &keyAscii);
void HighlightText(QLineEdit *textBox);
int32_t GetListIndex(const QComboBox *list, int32_t value);
int32_t GetListIndex(const QListWidget *list, int32_t value);

// The form disabled, the control that had its focus kept for its enabling (a child of the main
// window's area keeps the focus on its frame meanwhile, so it stays the active child); enabled
// again, the control gets the focus back when nothing else took it.
void DisableKeepingFocus(QWidget *form);
void EnableGivingFocusBack(QWidget *form);

// Busy: busy pointer and the form disabled; idle: pending events run, pointer back, form
// enabled and repainted (the main window is not repainted). Never fails.
void FormBusy(QWidget *form, bool busy);

// The window's placement from and to the FormSize value of the section, in twips.
void ReadFormDefaults(QWidget *window, const QString &section, const QString &key);
void WriteFormDefaults(const QWidget *window, const QString &section, const QString &key);

// The loaded windows: the main window first, then the other open windows in opening order.
QList<QWidget *> loadedForms();
bool UnloadChildForms();
// Also keeps main-menu screens (class frmMainMenu) and the given window. The window that refused
// to close (its user kept unsaved edits), null when every other one went; the windows not yet
// closed then stay too.
QWidget *UnloadAllFormsExcept(const QWidget *keep);
// The caption the user sees on the window (its frame's when it has none of its own).
QString WindowName(const QWidget *form);

// A command chosen while work runs would start other work inside it, close a window it uses or
// replace what it uses: true then, and the hint says why until the work has ended, when it shows
// the resting text again. False, and nothing said, when no work runs.
bool RefusedDuringWork(QLabel *hint, QObject *context, const QString &restingText);

} // namespace General

namespace CorvaneGen {

void SetItemData(QComboBox *list, int32_t value);
void SetItemData(QListWidget *list, int32_t value);
void SetItemText(QComboBox *list, const QString &text);
void SetItemText(QListWidget *list, const QString &text);
// The text sought is the given one, or the control's own text trimmed when none is given.
int32_t GetComboListIndex(const QComboBox *list, bool caseSensitive, const QString *text = nullptr);
void DisplayMillimeterValue(QLineEdit *textBox, float value, float minimum, float maximum);
void DisplayRestriction(QLabel *label);
// Opens a link of the language table: only http, https and mailto; false when refused.
bool OpenLink(const QString &link);

} // namespace CorvaneGen
