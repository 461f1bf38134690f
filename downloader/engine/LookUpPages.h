#pragma once

#include <QString>

// The web pages where a user looks up the download symbol of a security. The Yahoo sites are
// public; the intraday service's and the MSN pages live on the hosts of their "URLSettings"
// values, and without a host the address names that setting (see ServiceHosts::MissingSetting).
namespace LookUpPages {

// The symbol look-up page of a regional Yahoo finance site, keyed "us", "de", "uk" ...; any
// unknown key gives the US site.
QString Yahoo(const QString &siteKey);
// The Yahoo look-up page that suits Get Quotes' market choice: in latest-data mode by the server
// index of the chosen market place's name, in historical mode by the position in its four-entry
// list (Canada, Germany, United Kingdom, USA).
QString ForMarket(bool historical, int historicalPosition, const QString &latestMarketName);
QString IntradaySymbolSearch();
QString MsnSymbolFinder();

} // namespace LookUpPages
