/*
 * Keeps the subscription to the collector's file-update notices and hands each notice on to the
 * chart refresher. Initialise has to come first: it fetches the message numbers and opens the
 * endpoint whose name and handle travel with Register and Unregister. Notices then arrive in
 * lEvHandler, go through RefreshChart to the callback, and IsCurrentChart can tell whether one
 * concerns a given chart. All state is held in file-level variables, so the program has a single
 * link. Terminate ends the subscription before it closes the endpoint.
 */
#include "charting/setup/Rillfeed.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/winmsg/WinMsgClient.h"
#include "platform/winmsg/WinMsgNames.h"
#include "platform/winmsg/WinMsgServer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace {

Rillfeed::Collector collector;
QString collectorSocketOverride;
std::unique_ptr<WinMsgServer> mhEventWindow;
std::function<void(const QString &)> chartRefresher;
// The three message numbers stay 0 until Initialise has run, and the functions below treat 0 as
// not yet known.
uint32_t mnRegisterMessage = 0;
uint32_t mnUnregisterMessage = 0;
uint32_t mnFileUpdateMessage = 0;
bool mbRegistered = false;

bool collectorRunning()
{
    // Each callback of the collector is tested by itself, so setting only one of them leaves the
    // other question to the socket.
    if (collector.isRunning)
        return collector.isRunning();
    return WinMsgClient::isListening(Rillfeed::collectorSocketName());
}

int64_t sendToCollector(uint32_t message)
{
    if (collector.send)
        return collector.send(message, 0, Rillfeed::eventHandle());
    // Required by sendMessage but not used: callers judge success by an answer above 0.
    bool found = false;
    return WinMsgClient::sendMessage(Rillfeed::collectorSocketName(), message, 0, Rillfeed::eventHandle(),
                                     Rillfeed::eventEndpointName(), found);
}

void RegisterEventHandler()
{
    if (mhEventWindow)
        return;
    auto endpoint = std::make_unique<WinMsgServer>(
        [](uint32_t message, int64_t, int64_t, const QString &notice) { return Rillfeed::lEvHandler(message, notice); });
    // One endpoint per running program, so that two of them never take each other's notices.
    const QString name =
        WinMsgServer::socketName(QStringLiteral("CorvaneApp-events-%1").arg(QCoreApplication::applicationPid()));
    // The endpoint is kept only once it listens. Otherwise it is destroyed here, mhEventWindow
    // stays empty, and a later Initialise tries again.
    if (endpoint->listen(name))
        mhEventWindow = std::move(endpoint);
}

} // namespace

void Rillfeed::setCollector(Collector newCollector)
{
    collector = std::move(newCollector);
}

void Rillfeed::setCollectorSocketName(const QString &name)
{
    collectorSocketOverride = name;
}

QString Rillfeed::collectorSocketName()
{
    return collectorSocketOverride.isEmpty() ? WinMsgServer::socketName(QStringLiteral("TRillfeedMain"))
                                             : collectorSocketOverride;
}

void Rillfeed::Initialise()
{
    mnRegisterMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_REGISTER_FOR_FILE_UPDATES"));
    mnUnregisterMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_UNREGISTER_FOR_FILE_UPDATES"));
    mnFileUpdateMessage = WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_FILE_UPDATE"));
    RegisterEventHandler();
}

QString Rillfeed::eventEndpointName()
{
    return mhEventWindow ? mhEventWindow->serverName() : QString();
}

int64_t Rillfeed::eventHandle()
{
    // The process id stands in for a window handle and matches the number in the endpoint's name.
    return mhEventWindow ? QCoreApplication::applicationPid() : 0;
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
    // Nothing is sent before the message names are known.
    if (mnRegisterMessage == 0 || !collectorRunning())
        return;
    // Only an answer above 0 counts as accepted. A refusal leaves the flag as it was, and calling
    // Register again sends the message again.
    if (sendToCollector(mnRegisterMessage) > 0)
        mbRegistered = true;
}

void Rillfeed::Unregister()
{
    // With no collector running there is nobody to tell, so the subscription is simply forgotten.
    // A running collector must answer above 0 before the flag is cleared; otherwise the program
    // still counts as registered.
    if (mnUnregisterMessage == 0 || !collectorRunning()) {
        mbRegistered = false;
        return;
    }
    if (sendToCollector(mnUnregisterMessage) > 0)
        mbRegistered = false;
}

bool Rillfeed::IsRegistered()
{
    return mbRegistered;
}

void Rillfeed::CheckConnection()
{
    // Once the collector has gone, Unregister takes its branch without a message and clears the
    // flag, so IsRegistered does not go on reporting a lost subscription.
    if (!collectorRunning())
        Unregister();
}

void Rillfeed::Terminate()
{
    // Must come before the reset: the message carries the endpoint's name and handle, which would
    // be empty and 0 afterwards.
    Unregister();
    mhEventWindow.reset();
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
    // The test against 0 keeps a message numbered 0 from passing as a file update before
    // Initialise has run.
    if (message == mnFileUpdateMessage && mnFileUpdateMessage != 0)
        RefreshChart(notice);
    return 0;
}

bool Rillfeed::IsCurrentChart(JetDatabase &db, const QString &notice, int32_t chartId)
{
    // For "ABC,1;/data/ms/F1.DAT" the symbol is "ABC" and the path "/data/ms/F1.DAT". Taking the 6
    // characters of the file name off its 15 leaves the folder "/data/ms/". The trailing separator
    // stays, and sDir has to equal this text. A notice without a comma or semicolon, or with a
    // bare file name as its path, matches no chart.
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
    // A query that fails is answered like a chart that does not match.
    if (rows.Open(QStringLiteral("SELECT MetastockDirectory.sDir, Charts.sMSSymbol, Charts.nChartID"
                                 " FROM MetastockDirectory INNER JOIN Charts ON MetastockDirectory.nMSDirID = "
                                 "Charts.nMSDirID WHERE MetastockDirectory.sDir = ? AND Charts.sMSSymbol = ? AND "
                                 "Charts.nChartID = ?"),
                  {folder, symbol, chartId}))
        return false;
    return rows.RecordCount() > 0;
}
