#include "downloader/engine/ui/DownloadGapFillRunner.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/GapFill.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ui/CDlgDownloading.h"

#include <QInputDialog>

DownloadGapFillRunner::DownloadGapFillRunner(IDownloadReport &report, ISymbolListFiles &symbolLists)
    : m_report(report)
    , m_symbolLists(symbolLists)
{
}

bool DownloadGapFillRunner::SelectServer(QWidget *parent)
{
    // The shell's server choice stands in until its own dialog is built.
    const QStringList servers = {QuoteSources::Yahoo, QuoteSources::Forex, QuoteSources::Msn, QuoteSources::Intraday};
    const QString stored = TickhaulProfile::GetProfileString(QStringLiteral("DownloadQuotes"), QStringLiteral("m_strServer"),
                                                             servers.first());
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Select a Server"), QString(), servers,
                                                 std::max(0, int(servers.indexOf(stored))), false, &ok);
    if (!ok)
        return false;
    TickhaulProfile::WriteProfileString(QStringLiteral("DownloadQuotes"), QStringLiteral("m_strServer"), chosen);
    return true;
}

void DownloadGapFillRunner::RunGapFill(QWidget *parent, const QList<GapFillList> &lists)
{
    CDlgDownloading window(m_report, m_symbolLists, parent);
    GapFill::AddGapLists(window.Run(), lists);
    window.exec();
}
