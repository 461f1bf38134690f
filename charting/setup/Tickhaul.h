#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The downloader's notice that its MetaStock-format folders (direct data source 5) changed.
// While source 5 is the direct data source the program listens for message 0x2340 from other
// programs; each one rescans the MetaStock folders quietly and refreshes every window.
class Tickhaul
{
public:
    static constexpr uint32_t kNoticeMessage = 0x2340;   // the user-message base + 8000
    static constexpr int32_t kOnlineSource = 5;
    static constexpr int32_t kRefreshDataSourceChanged = 1;

    // What the notice needs of the data facade and of the main window.
    struct Services
    {
        std::function<int32_t()> directDataSource;
        std::function<void()> rescanMetaStockCharts;             // quiet rescan
        std::function<void(int32_t message)> sendRefreshToAll;   // forced, to every window
    };
    static void setServices(Services services);
    // The socket the notices arrive on; the program's own per-user name by default.
    static void setSocketName(const QString &name);
    static QString socketName();

    // Listens while source 5 is in force, else stops listening.
    static void Setup();
    // Nothing when already listening; a failure leaves it unhooked for a later Setup.
    static void Hook();
    static void Unhook();
    static bool isHooked();
    // Every message that reaches the program passes here; only the notice is acted on.
    static int64_t WindowsEvent(uint32_t message, int64_t wParam, int64_t lParam);
};
