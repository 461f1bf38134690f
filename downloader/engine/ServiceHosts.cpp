/*
 * Reads the servers' hosts from the profile on each call, so a changed setting counts from the
 * next request address built. A host left empty becomes an address that carries its own setting's
 * name; MissingSetting takes that name back out of the finished address, and MissingHostText turns
 * it into the error text.
 */
#include "downloader/engine/ServiceHosts.h"

#include "downloader/base/TickhaulProfile.h"

namespace ServiceHosts {

namespace {

QString host(const QString &key)
{
    const QString value = TickhaulProfile::GetProfileString(Section, key).trimmed();
    return value.isEmpty() ? UnsetScheme + Section + u'/' + key : value;
}

QString host(const char *key)
{
    return host(QString::fromLatin1(key));
}

} // namespace

QString HistoryServer() { return host("m_strHistoryServer"); }
QString ReferenceServer() { return host("m_strReferenceServer"); }
QString IntradayServer() { return host("m_strIntradayServer"); }
QString DataServer()
{
    const QString server = host("m_strDataServer");
    // Exactly one "/" is added where none ends the host, the unset address included, so callers
    // append the script's path directly.
    return server.endsWith(u'/') ? server : server + u'/';
}
QString NseServer() { return host("m_strNseServer"); }
QString MsnChartServer() { return host("m_strMsnChartServer"); }

// Not passed through host(): an empty setting stays empty, so MissingSetting cannot name it and
// callers must test for it themselves.
QString MakerServer() { return TickhaulProfile::GetProfileString(Section, QString::fromUtf16(MakerServerKey)); }

QString SnapshotSite(const QString &siteKey)
{
    return host(SnapshotSiteSetting(siteKey));
}

QString MissingSetting(const QString &url)
{
    if (!url.startsWith(UnsetScheme))
        return {};
    const QStringList parts = url.mid(UnsetScheme.size()).split(u'/');
    return parts.value(0) + u'/' + parts.value(1);
}

QString MissingHostText(const QString &setting)
{
    // The setting comes first: a narrow column or status line still shows it.
    return QStringLiteral("%1 is empty: enter the address of its server (such as http://host) in %2.")
        .arg(setting, QString::fromUtf16(OptionsPage));
}

const QList<HostSetting> &FixedHostSettings()
{
    static const QList<HostSetting> settings = {
        {QStringLiteral("m_strHistoryServer"), QStringLiteral("Historical quotes (CSV), dividend and split lists")},
        {QStringLiteral("m_strReferenceServer"), QStringLiteral("Reference series of the missing-days check")},
        {QStringLiteral("m_strIntradayServer"), QStringLiteral("Intraday data service and its symbol search page")},
        {QStringLiteral("m_strDataServer"), QStringLiteral("FOREX quotes script")},
        {QStringLiteral("m_strNseServer"), QStringLiteral("Daily bhav copies of the Indian exchange")},
        {QStringLiteral("m_strMsnChartServer"), QStringLiteral("Chart server of the MSN source and its symbol finder")},
    };
    return settings;
}

QString SnapshotSiteSetting(const QString &siteKey)
{
    return QStringLiteral("m_strSnapshotSite_") + siteKey;
}

} // namespace ServiceHosts
