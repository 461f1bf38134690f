/*
 * Builds the addresses of symbol look-up pages. The market choice is reduced to a short site key,
 * which the Yahoo table turns into a regional host, while the intraday and MSN pages get their
 * hosts from ServiceHosts.
 */
#include "downloader/engine/LookUpPages.h"

#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/ServiceHosts.h"

namespace LookUpPages {

QString Yahoo(const QString &siteKey)
{
    static const struct { const char *key; const char *host; } sites[] = {
        {"au", "au.finance.yahoo.com"}, {"de", "de.finance.yahoo.com"}, {"br", "br.financas.yahoo.com"},
        {"ca", "ca.finance.yahoo.com"}, {"fr", "fr.finance.yahoo.com"}, {"hk", "hk.finance.yahoo.com"},
        {"it", "it.finance.yahoo.com"}, {"no", "no.finance.yahoo.com"}, {"uk", "uk.finance.yahoo.com"}};
    // The host used when no key matches. "us" is not in the table and gets its address this way.
    QString host = QStringLiteral("finance.yahoo.com");
    for (const auto &site : sites) {
        if (siteKey == QLatin1String(site.key))
            host = QString::fromLatin1(site.host);
    }
    return QStringLiteral("https://") + host + QStringLiteral("/lookup");
}

QString ForMarket(bool historical, int historicalPosition, const QString &latestMarketName)
{
    if (historical) {
        static const char *byPosition[] = {"ca", "de", "uk", "us"};
        return Yahoo(QString::fromLatin1(historicalPosition >= 0 && historicalPosition < 4 ? byPosition[historicalPosition] : "us"));
    }
    // The case numbers are positions in the market table of MarketPlaces and must stay in step
    // with it. Austria (2), Germany (8) and Switzerland (19) share the German site. Markets
    // without a case, and the -1 of an unknown name, go to the US page.
    switch (MarketPlaces::ServerNameToIndex(latestMarketName)) {
    case 1: return Yahoo(QStringLiteral("au"));
    case 2: case 8: case 19: return Yahoo(QStringLiteral("de"));
    case 3: return Yahoo(QStringLiteral("br"));
    case 4: return Yahoo(QStringLiteral("ca"));
    case 7: return Yahoo(QStringLiteral("fr"));
    case 9: return Yahoo(QStringLiteral("hk"));
    case 11: return Yahoo(QStringLiteral("it"));
    case 15: return Yahoo(QStringLiteral("no"));
    case 21: return Yahoo(QStringLiteral("uk"));
    default: return Yahoo(QStringLiteral("us"));
    }
}

QString IntradaySymbolSearch()
{
    return ServiceHosts::IntradayServer() + QStringLiteral("/home/misc/symbol_search.asp");
}

QString MsnSymbolFinder()
{
    return ServiceHosts::MsnChartServer() + QStringLiteral("/investor/common/find.asp");
}

} // namespace LookUpPages
