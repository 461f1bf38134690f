#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class CDownloadRun;

// What the Get Quotes dialog collects for one download, and the checks and settings of its
// download command, kept apart from the window so they can be tested.
struct GetQuotesRequest
{
    int m_iUse = 0;                       // 0 symbol lists, 1 a single download symbol
    QString m_strDownloadListFileName;    // list and portfolio files joined by ";"
    bool m_bNewOnly = false;
    QString m_strSecSymbol;
    QString m_strMarketName;              // the chosen market place entry, empty when none
    int m_iMarketPlace = -1;
    QString m_strDirectory, m_strAsciiDirectory;
    int m_bDlHQuotes = 1;                 // 1 history, 0 latest data
    int m_bDlLatestData = 1;
    QString m_strServer;
    QString m_strUser, m_strPassword;
    int m_iPeriodicity = 0;
    QString m_strPeriodicityText;         // the text of the periodicity list
    int m_bAdjustedClose = 1;
    QDate m_start, m_end;
    // The Start/End Time dialog's answer for minute intervals: the time window of the day, if set.
    bool m_bCertainTimeInterval = false;
    QString m_strStartTime, m_strEndTime; // HHMMSS texts
};

namespace GetQuotes {

// Where the intraday service's password lives in the secret store: Get Quotes writes it there
// and scheduled runs read it from there.
inline const QString IntradayPasswordKey = QStringLiteral("Tickhaul/DownloadQuotes/m_strPassword");

// The used-list history of "UsedDLLists", newest first.
QStringList LoadUsedLists();
void AddToUsedLists(const QString &text);

// The one check whose message is shown as an error, not as information.
inline const QString EndBeforeStartText = QStringLiteral("The end date must be greater than the start date!");

// What the download command asks or tells the user on its way, each when it reaches it.
struct Prompts
{
    std::function<void()> intradayNote;                  // once: historical intraday quotes are limited
    // Minute intervals: the time window of the day into the request; false when cancelled.
    std::function<bool(GetQuotesRequest &request)> timeWindow;
};

// Checks the request, writes the settings and fills the run request; true when the download
// window may run. Otherwise message holds what to show (empty when the command just ends) and
// focusControl the field to fix (0 none). The intraday service's password goes to the secret
// store, never to the settings.
bool PrepareRun(GetQuotesRequest &request, CDownloadRun &run, QString &message, int &focusControl,
                const Prompts &prompts = {});

} // namespace GetQuotes
