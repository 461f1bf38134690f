#pragma once

#include "downloader/quotefiles/ui/GapFillRunner.h"

class IDownloadReport;
class ISymbolListFiles;

// The test results' gap filling through the engine: the server choice and a download window
// that fills the gaps of the chosen securities.
class DownloadGapFillRunner : public GapFillRunner
{
public:
    DownloadGapFillRunner(IDownloadReport &report, ISymbolListFiles &symbolLists);

    bool SelectServer(QWidget *parent) override;
    void RunGapFill(QWidget *parent, const QList<GapFillList> &lists) override;

private:
    IDownloadReport &m_report;
    ISymbolListFiles &m_symbolLists;
};
