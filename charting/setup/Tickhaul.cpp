#include "charting/setup/Tickhaul.h"

#include "charting/core/Errors.h"
#include "platform/runtime/BusyScope.h"
#include "platform/winmsg/WinMsgServer.h"

#include <memory>

namespace {

Tickhaul::Services services;
QString socketNameOverride;
std::unique_ptr<WinMsgServer> mhHook;

} // namespace

void Tickhaul::setServices(Services newServices)
{
    services = std::move(newServices);
}

void Tickhaul::setSocketName(const QString &name)
{
    socketNameOverride = name;
}

QString Tickhaul::socketName()
{
    return socketNameOverride.isEmpty() ? WinMsgServer::socketName(QStringLiteral("CorvaneApp")) : socketNameOverride;
}

void Tickhaul::Setup()
{
    ErrorScope err(QStringLiteral("Tickhaul.Setup"));
    err.step(10, [&] {
        if (services.directDataSource && services.directDataSource() == kOnlineSource)
            Hook();
        else
            Unhook();
    });
}

void Tickhaul::Hook()
{
    if (mhHook)
        return;
    auto server = std::make_unique<WinMsgServer>(&Tickhaul::WindowsEvent);
    if (server->listen(socketName()))
        mhHook = std::move(server);
}

void Tickhaul::Unhook()
{
    mhHook.reset();
}

bool Tickhaul::isHooked()
{
    return mhHook != nullptr;
}

int64_t Tickhaul::WindowsEvent(uint32_t message, int64_t, int64_t)
{
    if (message != kNoticeMessage)
        return 0;
    // An analysis run, an import or a clean-up may hold the folders and windows the notice is
    // about: it is handled once that work has ended (and not at all once unhooked).
    BusyScope::whenIdle(mhHook.get(), [] {
        ErrorScope err(QStringLiteral("Tickhaul.WindowsEvent"));
        // A failed rescan answered Ignore still refreshes the windows.
        if (!err.step(10, [&] {
                if (services.rescanMetaStockCharts)
                    services.rescanMetaStockCharts();
            }))
            return;
        err.step(20, [&] {
            if (services.sendRefreshToAll)
                services.sendRefreshToAll(kRefreshDataSourceChanged);
        });
    });
    return 0;
}
