#pragma once

#include "downloader/engine/IDownloadReport.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <mutex>

// The HTML download report: every run appends a section (title, parameter table, a row per
// security with missing days, summary) to a file whose name may carry date, time and week
// tokens, so one file covers a day, a week or one download window.
class CHtmlReport : public IDownloadReport
{
public:
    CHtmlReport();
    ~CHtmlReport() override;

    // Open of the engine's seam answers nothing; OpenReport says whether the report is written.
    void Open() override { OpenReport(); }
    bool OpenReport();
    QString ExpandFileName(const QString &nameTemplate);
    // The same at a given moment; the week's start is kept in the profile.
    static QString ExpandFileNameAt(const QString &nameTemplate, const QDateTime &now);
    void WriteHeader();
    QString StartTitle();
    QString StartTitleAt(const QDateTime &now);
    void AddMissingDays(const QString &security, const QString &from, const QString &to) override;
    void AddWaitingNewSecurity(const QString &security) override;
    void WriteSummary(bool cancelled, const QString &errorLogPath) override;
    void WriteSummaryAt(bool cancelled, const QString &errorLogPath, const QDateTime &now);
    // Hours, minutes and seconds between two times of day, across midnight.
    static QString DurationText(int64_t startOfDay, int64_t nowOfDay);

    // The engine's seam.
    void SetRunDescription(const DownloadRunDescription &description) override;
    void SetListPaths(const QString &paths) override { m_strSymbolLists = paths; }
    QString ListPaths() const override { return m_strSymbolLists; }

    int m_bAscii = 0;
    int m_bMetaStock = 0;
    QString m_strQuoteServer;
    QString m_strStart;
    QString m_strEnd;
    QString m_strPeriodicity;
    QString m_strMinutes;
    QString m_strSymbolLists;
    bool m_bSingleSymbol = false;
    bool m_bHistorical = false;
    bool m_bAdjusted = false;
    QString m_strDownloadSymbol;
    QString m_strTargetDir;
    int64_t m_tStartOfDay = 0;
    QFile m_file;
    int m_bEnabled = 0;
    QString m_strReportFile;

    static constexpr char16_t LastCreationValue[] = u"LastReportFileCreation";

private:
    void write(const QString &text);
    void writeRow(const QString &label, const QString &value);

    std::recursive_mutex m_mutex;
};
