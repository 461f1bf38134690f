#pragma once

#include <QString>

// The quote source names the engine compares as exact texts; they are stored in the settings
// and in symbol lists, so they never change.
namespace QuoteSources {

inline const QString Yahoo = QStringLiteral("Yahoo (Worldwide)");
inline const QString Forex = QStringLiteral("FOREX data");
inline const QString NseIndia = QStringLiteral("NSE - India");
inline const QString MsnWebName = QStringLiteral("MSN Money");
inline const QString Msn = MsnWebName + QStringLiteral(" (Canada, France, Italy, Japan, Germany, GB, Spain, USA)");
inline const QString IntradayWebName = QStringLiteral("TickFeed");
inline const QString Intraday = IntradayWebName + QStringLiteral(" (Futures, Options; Canadian and US markets)");
inline const QString SwissquoteServer = QStringLiteral("Swissquote");

} // namespace QuoteSources
