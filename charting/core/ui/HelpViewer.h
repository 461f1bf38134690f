#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Opens the program's help pages in the desktop's browser, and F1 for every window: the topic of
// the window that has the focus (its help context id, else its own page, else the contents).
namespace HelpViewer {

// Says why help could not be shown; a message box over the active window unless the shell sets
// its own.
using Reporter = std::function<void(const QString &title, const QString &text)>;
void setReporter(Reporter reporter);

// Opens a page of the help folder ("chart-window.html#trend-lines"); a missing page or a desktop
// that cannot show it is reported over the parent. False when nothing opened.
bool ShowPage(const QString &page, QWidget *parent = nullptr);
bool ShowContext(int32_t contextId, QWidget *parent = nullptr);
// The page F1 leads to from this widget: the first "helpContextId" property with a topic or
// window with a page of its own, walking out from the widget; else the contents.
QString PageFor(const QWidget *widget);
bool ShowFor(QWidget *widget);

// Makes F1 open the help of the focused window in the whole program; keys that a window takes
// as a shortcut of its own stay its own.
void InstallF1Key();

} // namespace HelpViewer
