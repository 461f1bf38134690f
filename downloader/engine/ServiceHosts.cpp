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
    return server.endsWith(u'/') ? server : server + u'/';
}
QString NseServer() { return host("m_strNseServer"); }
QString MsnChartServer() { return host("m_strMsnChartServer"); }

QString MakerServer() { return TickhaulProfile::GetProfileString(Section, QString::fromUtf16(MakerServerKey)); }

QString SnapshotSite(const QString &siteKey)
{
    return host(QStringLiteral("m_strSnapshotSite_") + siteKey);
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
    return QStringLiteral("%1 is empty: enter the address of its server there (such as http://host).")
        .arg(setting);
}

} // namespace ServiceHosts
