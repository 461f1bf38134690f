#pragma once

#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/quotefiles/CMetaStockStore.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

// A status line that keeps every text it was given.
class RecordingStatusLine : public IStatusLine
{
public:
    void SetText(const QString &text) override
    {
        std::lock_guard lock(m_mutex);
        m_texts.append(text);
    }
    QString Text() const override
    {
        std::lock_guard lock(m_mutex);
        return m_texts.isEmpty() ? QString() : m_texts.last();
    }
    QStringList Texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

// The download window as the run sees it, recording texts, posted messages and shown states.
class FakeDownloadView : public IDownloadView
{
public:
    void SetText(int control, const QString &text) override { StatusLine(control)->SetText(text); }
    IStatusLine *StatusLine(int control) override
    {
        std::lock_guard lock(m_mutex);
        auto &line = m_lines[control];
        if (!line)
            line = std::make_unique<RecordingStatusLine>();
        return line.get();
    }
    RecordingStatusLine &Line(int control) { return *static_cast<RecordingStatusLine *>(StatusLine(control)); }
    void Enable(int, bool) override {}
    void Show(int control, bool show) override
    {
        std::lock_guard lock(m_mutex);
        m_shown[control] = show;
    }
    void SetProgressRange(int, int, int) override {}
    void SetProgressPos(int, int) override {}
    void StepProgress(int control) override
    {
        std::lock_guard lock(m_mutex);
        ++m_steps[control];
    }
    void EnableListRows(bool) override {}
    void EnableSlotRows(bool) override {}
    void PaintStep(int) override {}
    void SetCaption(const QString &text) override { m_caption = text; }
    int ListRowIndex(int list) override { return list % 6; }
    void Post(int message) override
    {
        std::lock_guard lock(m_mutex);
        m_posted.append(message);
    }
    void ShowInformation(const QString &text) override { m_information.append(text); }

    bool Shown(int control)
    {
        std::lock_guard lock(m_mutex);
        return m_shown.value(control, false);
    }
    int Steps(int control)
    {
        std::lock_guard lock(m_mutex);
        return m_steps.value(control, 0);
    }
    QList<int> Posted()
    {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

    QString m_caption;
    QStringList m_information;

private:
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<RecordingStatusLine>> m_lines;
    QHash<int, bool> m_shown;
    QHash<int, int> m_steps;
    QList<int> m_posted;
};

class FakeReport : public IDownloadReport
{
public:
    void SetRunDescription(const DownloadRunDescription &description) override { m_description = description; }
    void Open() override { ++m_opened; }
    void SetListPaths(const QString &paths) override { m_paths = paths; }
    QString ListPaths() const override { return m_paths; }
    void AddMissingDays(const QString &security, const QString &from, const QString &to) override
    {
        m_missing.append(security + u'|' + from + u'|' + to);
    }
    void AddWaitingNewSecurity(const QString &security) override { m_waiting.append(security); }
    void WriteSummary(bool cancelled, const QString &log) override
    {
        m_summaries.append(QString::number(cancelled) + u'|' + log);
    }

    DownloadRunDescription m_description;
    int m_opened = 0;
    QString m_paths;
    QStringList m_missing, m_waiting, m_summaries;
};

// Symbol lists kept in memory by path.
class FakeSymbolLists : public ISymbolListFiles
{
public:
    bool Read(const QString &path, bool, bool, CSymbolList &list) override
    {
        const auto found = m_lists.constFind(path);
        if (found == m_lists.constEnd())
            return false;
        list = *found;
        return true;
    }
    bool Write(const QString &path, const CSymbolList &list) override
    {
        m_lists.insert(path, list);
        m_written << path;
        return true;
    }
    QStringList m_written;
    QHash<QString, CSymbolList> m_lists;
};

// A record of each symbol, dated day, in the MetaStock folder (made where missing): the securities
// are no longer new to it, so an update stores their quotes of the day. False where one could not
// be stored.
inline bool StoreMetaStockRecords(const QString &folder, const QStringList &symbols, int day)
{
    CMetaStockStore store;
    if (!QDir().mkpath(folder) || !store.OpenEntryFolder(folder, false))
        return false;
    bool stored = true;
    for (const QString &symbol : symbols) {
        stored = stored && store.OpenFolderFor(symbol, symbol) >= 0 && store.StoreRecord(day, 0, 1, 1, 1, 1, 1, 0) >= 0
                 && store.FinishSecurity() >= 0;
    }
    store.Writer().CloseDirectory();
    return stored;
}

// One download of a MetaStock list holding MSFT (or the symbols given), from server 22 into the
// folder, from 1 May 2010 to the day given (as a date range when asked), run to its end; of the
// securities new to the files only where allSecurities is clear.
struct MsftListRun
{
    MsftListRun(const QString &folder, const QString &listPath, bool dateRange, const QString &to,
                const QStringList &symbols = {QStringLiteral("MSFT")}, const QString &textFolder = QString(),
                bool allSecurities = true)
    {
        run.m_bAllSecurities = allSecurities;
        CSymbolList list;
        list.m_nServer = 22;
        list.m_strMetaStockFolder = folder;
        list.m_strAsciiFolder = textFolder;
        list.m_names = list.m_storeSymbols = list.m_downloadSymbols = symbols;
        lists.m_lists.insert(listPath, list);
        run.m_listFiles << listPath;
        run.m_bDateRange = dateRange;
        run.m_strFrom = QStringLiteral("20100501");
        run.m_strTo = to;
        run.SetUp();
        run.WaitForRun();
    }

    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    CDownloadRun run{view, report, lists};
};
