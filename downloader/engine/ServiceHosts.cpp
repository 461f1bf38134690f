#include "downloader/engine/ServiceHosts.h"

#include "downloader/base/TickhaulProfile.h"

namespace ServiceHosts {

namespace {

QString host(const char *key, const QString &defaultHost)
{
    return TickhaulProfile::GetProfileString(Section, QString::fromLatin1(key), defaultHost);
}

} // namespace

// The defaults are placeholders under a reserved name: the user enters the real hosts.
QString HistoryServer() { return host("m_strHistoryServer", QStringLiteral("http://history.quotes.invalid")); }
QString ReferenceServer() { return host("m_strReferenceServer", QStringLiteral("http://history.quotes.invalid")); }
QString IntradayServer() { return host("m_strIntradayServer", QStringLiteral("http://intraday.quotes.invalid")); }
QString DataServer() { return host("m_strDataServer", QStringLiteral("http://data.tickhaul.invalid/")); }
QString NseServer() { return host("m_strNseServer", QStringLiteral("http://nse.quotes.invalid")); }
QString MsnChartServer() { return host("m_strMsnChartServer", QStringLiteral("http://charts.msn.invalid")); }

QString MakerServer() { return TickhaulProfile::GetProfileString(Section, QString::fromUtf16(MakerServerKey)); }

QString SnapshotSite(const QString &siteKey)
{
    return TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strSnapshotSite_") + siteKey,
                                             QStringLiteral("http://") + siteKey + QStringLiteral(".snapshot.quotes.invalid"));
}

} // namespace ServiceHosts
