#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class JetDatabase;

// The link to the outside real-time quote collector: the subscription to its file-update
// notices, kept alive from the main window's timer, and the test whether a notice names the
// chart on show. The collector is reached through the program-to-program messages.
class Rillfeed
{
public:
    // How the link reaches the collector: whether it runs, and a sent message's answer.
    struct Collector
    {
        std::function<bool()> isRunning;
        std::function<int64_t(uint32_t message, int64_t wParam, int64_t lParam)> send;
    };
    static void setCollector(Collector collector);

    // Message numbers of the three registered message names.
    static void Initialise();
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
    // The event handler's part: a file-update notice is handed on and answered 0.
    static int64_t lEvHandler(uint32_t message, const QString &notice);
};
