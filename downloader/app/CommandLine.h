#pragma once

#include "downloader/base/CStringArrayEx.h"
#include "downloader/engine/GetQuotesRequest.h"

#include <QDate>
#include <QString>

// What a start of the program asks for: open a symbol list ("OSLL"), update the symbol lists
// ("UpdateSL"), or a scheduled download named by its work item ("TKH_" + task name), whose
// settings lie in the "Scheduling" section.
namespace CommandLine {

inline const QString SchedulingSection = QStringLiteral("Scheduling");
inline const QString OneShotSuffix = QStringLiteral("DEL_");
// Where the intraday service's password lives in the secret store.
inline const QString PasswordSecretKey = GetQuotes::IntradayPasswordKey;

// The program's arguments as it received them (the program path first), as command-line
// arguments: each one that begins with "-" starts a new argument without its dash, and the
// others (the words of a path with blanks) join the one before. A dash inside a path never
// splits it.
CStringArrayEx SplitArguments(const QStringList &arguments);

enum class Kind { Normal, OpenSymbolList, UpdateSymbolLists, ScheduledRun };

struct Command
{
    Kind kind = Kind::Normal;
    QString file;       // the symbol list of OpenSymbolList
    QString workItem;   // argument 1 of a scheduled run, unchanged
};

Command Parse(const CStringArrayEx &arguments);

// A scheduled run as its stored values describe it, ready for the download window.
struct ScheduledRun
{
    bool found = false;             // the settings hold the task
    QString action;                 // field 1 of the task's value: "s", "a" + program, "e", "r"
    CStringArrayEx lists;           // symbol lists, portfolios expanded
    bool deleteWorkItem = false;    // one-shot task
    bool startMinimized = false;
    bool adjust = false;
    bool historical = false;        // the value T + "2" exists
    QString server;
    QString interval;               // "D", "W", "M" or "I"
    QString intradayInterval;       // minutes as text for "I"
    int intradayMinutes = 0;
    bool update = true;             // off for intraday runs
    QString user;
    QString from, to;               // YYYYMMDD
    bool closeWhenFinished = true;

    bool ShutsDown() const { return action == u"s"; }
    bool StartsApplication() const { return action.startsWith(u'a'); }
    QString Application() const { return action.mid(1); }
    bool LeavesOpen() const { return action.startsWith(u'r'); }
};

ScheduledRun ReadScheduledRun(const QString &workItem, const QDate &today);
// The program and its arguments of a task's "a" action: a path naming an existing file is the
// program alone (blanks and all); otherwise the text is split at blanks, a part in double quotes
// kept together, and no shell runs it.
QStringList ApplicationCommand(const QString &text);
// Replaces every portfolio (.pfl) by its symbol lists, appended at the end; each portfolio is
// expanded once, so a portfolio naming itself ends.
void ExpandPortfolios(CStringArrayEx &lists);

} // namespace CommandLine
