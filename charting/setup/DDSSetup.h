#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CVNDatabase;

// What the direct data source set-up window decides without drawing anything: its source
// list, which buttons depend on the chosen source, where "Setup..." leads, its help topics,
// and the ordered save behind OK.
class DDSSetup
{
public:
    enum Page : int32_t { kSetupPage = 0, kMetastockPage = 1, kTC2000Page = 2, kTextFilesPage = 3, kAmiBrokerPage = 4 };
    static constexpr int32_t kNoSelection = -1;
    static constexpr int32_t kRefreshDataSource = 1;
    static constexpr int32_t kRefreshPortfolios = 2;
    static constexpr int32_t kTC2000Stocks = 1;
    static constexpr int32_t kTC2000MutualFunds = 2;

    // The data facade's part in the save.
    struct Facade
    {
        std::function<int32_t()> directDataSource;
        std::function<void(int32_t)> setDirectDataSource;
        std::function<void()> refreshDirectDataSource;
        std::function<void()> refreshMetastockCharts;   // quiet
        std::function<bool()> metastockRefreshRequired;
    };
    // Every call fetches the facade afresh: a clean-up may replace it while a window is open.
    // A call while there is none does nothing and answers 0 or False.
    static Facade facadeOf(std::function<CVNDatabase *()> current);

    // The pages' writes and the main window's refreshes. A write left empty (no database is
    // open to take it) is skipped.
    struct Pages
    {
        std::function<bool()> validateAndSaveMSRootDir;
        std::function<void()> saveTextFileSettings;
        std::function<bool()> saveAmiBroker;   // True when it wrote a new workspace
        std::function<void()> saveTC2000;
        std::function<void(int32_t message)> refreshForms;   // this window as the sender
        std::function<void()> refreshWindows;
    };

    // Names and ids of the sources in id order; blank names are left out.
    static std::vector<std::pair<QString, int32_t>> sourceList(const std::function<QString(int32_t)> &nameOf,
                                                               int32_t totalSources);
    // Sources read through another program that this system cannot open (TC2000, AmiBroker):
    // offered, so that a stored choice shows, but each start would fail. The short note the
    // lists add to the name, and the longer one beside the source's settings; empty for the
    // sources that work here.
    static bool unavailable(int32_t sourceId) { return sourceId == 2 || sourceId == 3; }
    static QString unavailableMark(int32_t sourceId);
    static QString unavailableNote(int32_t sourceId);
    static bool setupEnabled(int32_t selectedId) { return selectedId != kNoSelection && selectedId != 0; }
    // The MetaStock source a selection implies: the online folders for "Online", else source 1.
    static int32_t metastockSource(int32_t selectedId) { return selectedId == 5 ? 5 : 1; }
    static bool findEnabled(int32_t selectedId) { return metastockSource(selectedId) != 5; }
    // The page "Setup..." shows; -1 for a source that needs nothing more.
    static int32_t setupPage(int32_t selectedId);
    static int32_t helpContextId(int32_t page);

    // Change flags the pages set.
    bool msRootDirChanged = false;
    bool textFileChanged = false;
    bool amiBrokerChanged = false;
    bool tc2000Changed = false;
    int32_t tc2000Type = kTC2000Stocks;   // as loaded

    // Writes every change in order; False keeps the window open.
    bool Save(const Facade &facade, const Pages &pages, int32_t selectedId, int32_t chosenTC2000Type);
};
