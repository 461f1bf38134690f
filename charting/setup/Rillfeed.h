#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class JetDatabase;

// The link to the outside real-time quote collector: the subscription to its file-update
// notices, kept alive from the main window's timer, and the test whether a notice names the
// chart on show. The collector is reached through the program-to-program messages: it listens
// under its main window's class name, and its notices come to an event endpoint of our own,
// whose name rides along with the subscription messages.
class Rillfeed
{
public:
    // How the link reaches the collector: whether it runs, and a sent message's answer. Without
    // one set, the collector's socket is used.
    struct Collector
    {
        std::function<bool()> isRunning;
        std::function<int64_t(uint32_t message, int64_t wParam, int64_t lParam)> send;
    };
    static void setCollector(Collector collector);
    // The socket the collector listens on; empty for the per-user name of its main window class.
    static void setCollectorSocketName(const QString &name);
    static QString collectorSocketName();

    // Registers the three message names and opens the event endpoint.
    static void Initialise();
    // The event endpoint's name and handle, as the subscription messages carry them; empty and 0
    // while there is none.
    static QString eventEndpointName();
    static int64_t eventHandle();
    static uint32_t registerMessage();
    static uint32_t unregisterMessage();
    static uint32_t fileUpdateMessage();

    static void Register();
    static void Unregister();
    static bool IsRegistered();
    static void CheckConnection();
    static void Terminate();

    // A file-update notice goes to every chart window through this.
    static void setChartRefresher(std::function<void(const QString &notice)> refresher);
    static void RefreshChart(const QString &notice);
    // The notice ("SYMBOL,…;full path of the data file") names the folder and symbol of the chart.
    static bool IsCurrentChart(JetDatabase &db, const QString &notice, int32_t chartId);
    // The event endpoint's handler: a file-update notice is handed on and answered 0.
    static int64_t lEvHandler(uint32_t message, const QString &notice);
};
