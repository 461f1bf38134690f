#pragma once

#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"

#include <QTemporaryDir>

// A download run's window and report for benchmarks, which watch neither.
class NullView : public IDownloadView
{
public:
    void SetText(int, const QString &) override {}
    IStatusLine *StatusLine(int) override { return nullptr; }
    void Enable(int, bool) override {}
    void Show(int, bool) override {}
    void SetProgressRange(int, int, int) override {}
    void SetProgressPos(int, int) override {}
    void StepProgress(int) override {}
    void EnableListRows(bool) override {}
    void EnableSlotRows(bool) override {}
    void PaintStep(int) override {}
    void SetCaption(const QString &) override {}
    int ListRowIndex(int) override { return 0; }
    void Post(int) override {}
    void ShowInformation(const QString &) override {}
};

class NullReport : public IDownloadReport
{
public:
    void SetRunDescription(const DownloadRunDescription &) override {}
    void Open() override {}
    void SetListPaths(const QString &) override {}
    QString ListPaths() const override { return {}; }
    void AddMissingDays(const QString &, const QString &, const QString &) override {}
    void AddWaitingNewSecurity(const QString &) override {}
    void WriteSummary(bool, const QString &) override {}
};

// One list of count securities S0, S1 ..., stored into the folders given, whatever path is asked.
class OneList : public ISymbolListFiles
{
public:
    OneList(int count, const QString &metaStockFolder, const QString &textFolder = QString())
    {
        m_list.m_nServer = 22;
        m_list.m_strMetaStockFolder = metaStockFolder;
        m_list.m_strAsciiFolder = textFolder;
        for (int i = 0; i < count; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            m_list.m_names << symbol;
            m_list.m_storeSymbols << symbol;
            m_list.m_downloadSymbols << symbol;
        }
    }
    bool Read(const QString &, bool, bool, CSymbolList &list) override
    {
        list = m_list;
        return true;
    }
    bool Write(const QString &, const CSymbolList &) override { return false; }

private:
    CSymbolList m_list;
};

// The file name templates of the layouts a list's text files may have, side by side: one file
// per security, one per day for all securities, one fixed name for all, one per list.
inline const QString TextLayouts[] = {QStringLiteral("<SYMBOL>.txt"), QStringLiteral("<DATE>.txt"),
                                      QStringLiteral("all.txt"), QStringLiteral("<DLLIST>.txt")};

class NoLists : public ISymbolListFiles
{
public:
    bool Read(const QString &, bool, bool, CSymbolList &) override { return false; }
    bool Write(const QString &, const CSymbolList &) override { return false; }
};

// Per-user settings in a fresh folder of their own, from before anything reads them.
struct FreshSettings
{
    FreshSettings() { qputenv("XDG_CONFIG_HOME", folder.path().toUtf8()); }
    QTemporaryDir folder;
};

// A download run with fresh settings, windows nobody watches and no symbol lists.
struct NullRun
{
    FreshSettings settings;
    NullView view;
    NullReport report;
    NoLists lists;
    CDownloadRun run{view, report, lists};
};
