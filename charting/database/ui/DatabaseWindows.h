#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;
class SearchableCombo;

// What the database windows need of the application shell, wired by it at start-up.
namespace DatabaseWindows {

// Refresh messages the windows send: 3 charts changed, 6 options changed.
constexpr int32_t kRefreshCharts = 3;
constexpr int32_t kRefreshOptions = 6;

// frmMDI.RefreshForms: tells every other window of a change (message, sending window).
void setRefreshForms(std::function<void(int32_t, QWidget *)> refresh);
void RefreshForms(int32_t message, QWidget *source);

// General.UnloadAllFormsExcept: closes every window but the main window, a main-menu
// screen and the given one. The name of the window that refused to close, when one did.
void setUnloadAllFormsExcept(std::function<std::optional<QString>(QWidget *)> unload);
std::optional<QString> UnloadAllFormsExcept(QWidget *keep);

// The program's database path (the program folder's CVN.mdb unless set).
void setDatabasePath(const QString &path);
QString databasePath();

// Fills the start-up screen list with its entries (screen code as item data) and selects
// the given screen. thisMainMenu words code 1 as "This Main Menu".
void LoadStartupScreenCombo(SearchableCombo *combo, bool thisMainMenu, int32_t selected);

} // namespace DatabaseWindows
