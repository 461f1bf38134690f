/*
 * Checks a print preview pane against documents of known length, each drawn by a paint handler
 * that the pane calls with a printer. One test follows page count, current page, change signal and
 * view modes on three pages; the other shrinks the document between refreshes.
 */
#include "platform/printing/PreviewPane.h"

#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Draws the given number of pages, each with its number.
void drawPages(QPrinter *printer, int pages)
{
    QPainter painter(printer);
    for (int page = 1; page <= pages; ++page) {
        // A printer already starts on its first page, so a break before page 1 would add a blank
        // sheet.
        if (page > 1)
            printer->newPage();
        painter.drawText(100, 100, QString::number(page));
    }
}

TEST(PreviewPaneTest, PagesViewsAndPageChanges)
{
    PreviewPane pane;
    pane.resize(600, 400);
    pane.show();
    pane.setPaintHandler([](QPrinter *p) { drawPages(p, 3); });
    EXPECT_EQ(pane.pageCount(), 3);
    EXPECT_EQ(pane.currentPage(), 1);
    EXPECT_EQ(pane.pagesShown(), 1);

    QSignalSpy changes(&pane, &PreviewPane::pageChanged);
    pane.setCurrentPage(3);
    EXPECT_EQ(pane.currentPage(), 3);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 3);
    pane.setCurrentPage(3);
    EXPECT_EQ(changes.size(), 1);   // no change, no report

    pane.setView(PreviewPane::View::SeveralPages);
    EXPECT_EQ(pane.pagesShown(), 2);
    // The percentage is set while several pages are shown, and must still apply once the
    // percentage view is chosen: 75 gives a factor of 0.75.
    pane.setZoomPercent(75);
    pane.setView(PreviewPane::View::Percentage);
    EXPECT_DOUBLE_EQ(pane.widget()->zoomFactor(), 0.75);
    EXPECT_EQ(pane.widget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
    pane.setView(PreviewPane::View::WholePage);
    EXPECT_EQ(pane.widget()->zoomMode(), QPrintPreviewWidget::FitInView);
    EXPECT_EQ(pane.currentPage(), 3);
}

TEST(PreviewPaneTest, FewerPagesAfterRefreshStartAtTheFirst)
{
    int pages = 3;
    PreviewPane pane;
    pane.show();
    pane.setPaintHandler([&pages](QPrinter *p) { drawPages(p, pages); });
    pane.setCurrentPage(3);
    // The page shown is the one reported, not the last of the fewer pages.
    for (const int fewer : {2, 1}) {
        SCOPED_TRACE(fewer);
        pages = fewer;
        pane.refresh();
        EXPECT_EQ(pane.pageCount(), fewer);
        EXPECT_EQ(pane.currentPage(), 1);
        EXPECT_EQ(pane.widget()->currentPage(), 1);
        // Leaves page 2 current before the refresh to one page, so that pass too starts away from
        // page 1.
        pane.setCurrentPage(fewer);
    }
}

} // namespace
