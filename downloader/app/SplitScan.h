#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// The daily question to the maker's server for yesterday's splits and dividends, and the
// marks it leaves in the portfolio's symbol lists (header line 7) for a full new download.
namespace SplitScan {

// Yesterday, or the Friday before when today is a Sunday.
QDate ReferenceDate(const QDate &today);
// Field 2 of each "|" line whose field 0 is the reference date as YYYYMMDD.
QStringList EventSymbols(const QStringList &lines, const QDate &reference);
// Nothing when the server cannot be reached, or when stop is set while it is asked.
std::optional<QStringList> FetchEventSymbols(const QString &server, const QDate &today,
                                             const std::atomic_bool *stop = nullptr);

struct Marks
{
    QString report;          // "SYMBOL - (list path)\r\n" per marked entry
    QStringList listPaths;   // the lists that got marks
};
// Marks the event symbols in every list of the portfolio but those named "no_split.tkh".
Marks MarkLists(const QStringList &listPaths, const QStringList &symbols);

} // namespace SplitScan
