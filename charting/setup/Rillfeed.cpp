#include "charting/setup/Rillfeed.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/winmsg/WinMsgNames.h"

#include <QFileInfo>

namespace {

Rillfeed::Collector collector;
std::function<void(const QString &)> chartRefresher;
uint32_t mnRegisterMessage = 0;
uint32_t mnUnregisterMessage = 0;
uint32_t mnFileUpdateMessage = 0;
bool mbRegistered = false;

bool collectorRunning()
{
    return collector.isRunning && collector.isRunning();
}

} // namespace

void Rillfeed::setCollector(Collector newCollector)
{
    collector = std::move(newCollector);
}

void Rillfeed::Initialise()
{
    mnRegisterMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_REGISTER_FOR_FILE_UPDATES"));
    mnUnregisterMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_UNREGISTER_FOR_FILE_UPDATES"));
    mnFileUpdateMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_FILE_UPDATE"));
}

uint32_t Rillfeed::registerMessage()
{
    return mnRegisterMessage;
}

uint32_t Rillfeed::unregisterMessage()
{
    return mnUnregisterMessage;
}

uint32_t Rillfeed::fileUpdateMessage()
{
    return mnFileUpdateMessage;
}

void Rillfeed::Register()
{
    if (!collectorRunning())
        return;
    if (collector.send(mnRegisterMessage, 0, 0) > 0)
        mbRegistered = true;
}

void Rillfeed::Unregister()
{
    if (!collectorRunning()) {
        mbRegistered = false;
        return;
    }
    if (collector.send(mnUnregisterMessage, 0, 0) > 0)
        mbRegistered = false;
}

bool Rillfeed::IsRegistered()
{
    return mbRegistered;
}

void Rillfeed::CheckConnection()
{
    if (!collectorRunning())
        Unregister();
}

void Rillfeed::Terminate()
{
    Unregister();
}

void Rillfeed::setChartRefresher(std::function<void(const QString &)> refresher)
{
    chartRefresher = std::move(refresher);
}

void Rillfeed::RefreshChart(const QString &notice)
{
    if (chartRefresher)
        chartRefresher(notice);
}

int64_t Rillfeed::lEvHandler(uint32_t message, const QString &notice)
{
    if (message == mnFileUpdateMessage && mnFileUpdateMessage != 0)
        RefreshChart(notice);
    return 0;
}

bool Rillfeed::IsCurrentChart(JetDatabase &db, const QString &notice, int32_t chartId)
{
    const qsizetype comma = notice.indexOf(u',');
    const QString symbol = comma >= 0 ? notice.left(comma) : QString();
    QString folder;
    const qsizetype semicolon = notice.indexOf(u';');
    if (semicolon >= 0) {
        const QString path = notice.mid(semicolon + 1);
        if (!path.isEmpty()) {
            // A missing file leaves the path whole, which matches no stored folder.
            const QFileInfo info(path);
            const QString name = info.isFile() ? info.fileName() : QString();
            folder = name.size() < path.size() ? path.left(path.size() - name.size()) : QString();
        }
    }
    if (symbol.isEmpty() || folder.isEmpty())
        return false;
    JetDynaset rows(db);
    if (rows.Open(QStringLiteral("SELECT MetastockDirectory.sDir, Charts.sMSSymbol, Charts.nChartID"
                                 " FROM MetastockDirectory INNER JOIN Charts ON MetastockDirectory.nMSDirID = "
                                 "Charts.nMSDirID WHERE MetastockDirectory.sDir = ? AND Charts.sMSSymbol = ? AND "
                                 "Charts.nChartID = ?"),
                  {folder, symbol, chartId}))
        return false;
    return rows.RecordCount() > 0;
}
