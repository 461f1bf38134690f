/*
 * Connects the test results to the download engine: one dialog stores the server, and a download
 * window then works through the gap lists.
 */
#include "downloader/engine/ui/DownloadGapFillRunner.h"

#include "downloader/engine/GapFill.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CDlgSelectServer.h"

DownloadGapFillRunner::DownloadGapFillRunner(IDownloadReport &report, ISymbolListFiles &symbolLists)
    : m_report(report)
    , m_symbolLists(symbolLists)
{
}

bool DownloadGapFillRunner::SelectServer(QWidget *parent)
{
    CDlgSelectServer dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

void DownloadGapFillRunner::RunGapFill(QWidget *parent, const QList<GapFillList> &lists)
{
    CDlgDownloading window(m_report, m_symbolLists, parent);
    // The gaps go to the window's run before exec(), which returns only once the window is closed.
    GapFill::AddGapLists(window.Run(), lists);
    window.exec();
}
