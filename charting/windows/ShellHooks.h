#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QMenu;
class QWidget;

// What the progress, report and preview windows need of the main window and the chart window.
// Those windows install the hooks at start-up; an empty hook does nothing and answers 0.
struct ShellHooks
{
    // frmMDI.RefreshMessagePending and SendRefresh(message, forced, no source, no target).
    std::function<int32_t()> refreshMessagePending;
    std::function<void(int32_t)> sendRefresh;
    // Whether the chart window is loaded, and its SetPortfolio.
    std::function<bool()> chartWindowLoaded;
    std::function<void(int32_t)> setPortfolio;
    // The View > Charts command.
    std::function<void()> viewCharts;
    // frmMDI.EnableMenuItem(menu item number, enabled).
    std::function<void(int32_t, bool)> enableMenuItem;
    // The main window's Edit menu, shown as a pop-up menu over a report.
    std::function<QMenu *()> editMenu;
    // Opens a window as a child window of the main window's window area and shows it.
    std::function<void(QWidget *)> showChild;
    // The chart window's page drawn into the preview: frmViewCharts.PrintChart in preview form.
    std::function<void(class QPainter &, const class QRectF &)> drawChartPage;
};

namespace WindowsShell {

ShellHooks &hooks();

// The chart the chart window is asked to show; 0 none.
int32_t viewChartId();
void setViewChartId(int32_t id);

// The main window's menu item numbers the report window handles.
constexpr int32_t kMenuFilePrint = 10;
constexpr int32_t kMenuToolbarPrint = 11;
constexpr int32_t kMenuFilePrintPreview = 12;
constexpr int32_t kMenuEditCopy = 16;

// The keys that close the active child window of the main window: Ctrl+F4 and Ctrl+W.
QList<QKeySequence> closeChildKeys();

// The application's notice and web-address texts of grid print footers.
void setApplicationTexts(const QString &notice, const QString &webAddress);
QString applicationNotice();
QString applicationWebAddress();
// The footer of printed grid pages: the notice and web address at the left, the page at the
// right, in the grid's print codes.
QString gridPrintFooter();

} // namespace WindowsShell
