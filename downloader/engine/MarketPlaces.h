#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The server index (0 to 24, -1 unknown) that names the market place and quote server of a
// symbol list, a download list and a single-security run.
namespace MarketPlaces {

inline constexpr int MsnIndex = 23;
inline constexpr int ForexIndex = 24;
inline constexpr int UsIndex = 22;

QString MarketPlaceName(int index);
int ServerNameToIndex(const QString &name);
QString BuildSnapshotQuoteUrl(const QString &symbols, int index);
// Whether a line of the answer to that snapshot request reads whole: it holds every field the
// request asks for (split as the store splits it), or is one of the server's own one-line
// replies ("No Quotes", an "ERROR:" text) or markup, which the caller judges. A line cut in
// transit holds fewer fields.
bool SnapshotLineWhole(const QString &requestUrl, const QString &line);
// Each snapshot site key once, in table order, with the market places it serves.
QList<std::pair<QString, QStringList>> SnapshotSites();

} // namespace MarketPlaces
