#pragma once

#include <QList>
#include <QString>

// The hosts behind the engine's request addresses. Paths and query keys are fixed by the
// engine; the hosts are settings of the "URLSettings" section, each a scheme and host (and
// port) without a trailing "/", so another server can stand in without a new build.
namespace ServiceHosts {

inline const QString Section = QStringLiteral("URLSettings");

QString HistoryServer();      // chart server of historical and dividend CSV answers
QString ReferenceServer();    // historical-quote server of the missing-days probe
QString IntradayServer();     // intraday data service
QString DataServer();         // the maker's data server (FOREX script); ends with "/"
QString NseServer();          // the exchange's daily bhav copies
QString MsnChartServer();     // chart server of the MSN source
QString SnapshotSite(const QString &siteKey);   // regional snapshot-quote site, keyed "us", "de" ...

// No host is built in: a host not entered gives an address of the "unset" scheme naming its
// setting, which every fetch refuses at once instead of waiting for a time-out.
inline const QString UnsetScheme = QStringLiteral("unset://");
// The setting ("URLSettings/m_strHistoryServer") an address was built without; empty when the
// address has a host.
QString MissingSetting(const QString &url);
// Where the user enters the hosts.
inline constexpr char16_t OptionsPage[] = u"Download > Options > URL Properties";
// The error text for a request without its host, naming the setting and where to enter it.
QString MissingHostText(const QString &setting);

// A host setting of the section and what is asked there.
struct HostSetting
{
    QString key;
    QString meaning;
};
// The hosts of fixed services, in the order the options page lists them (the snapshot sites and
// the maker's server are listed apart).
const QList<HostSetting> &FixedHostSettings();
// The setting of one snapshot site ("m_strSnapshotSite_us").
QString SnapshotSiteSetting(const QString &siteKey);

// The server of the standard symbol lists, the update check, the exchange look-ups and the
// split and dividend lists, without a trailing "/". Empty until the user enters one.
inline constexpr char16_t MakerServerKey[] = u"m_strMakerServer";
QString MakerServer();

} // namespace ServiceHosts
