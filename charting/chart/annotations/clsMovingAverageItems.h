#pragma once

#include "charting/chart/annotations/clsMovingAverage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class JetDatabase;

// The one list of moving-average overlays that every chart draws, kept in MovingAverages on
// the data facade's connection, with the two per-user switches that show it on price charts
// and on relative-strength charts.
class clsMovingAverageItems
{
public:
    using List = std::vector<std::unique_ptr<clsMovingAverage>>;

    explicit clsMovingAverageItems(std::shared_ptr<JetDatabase> db = {});

    // Reads the switches (a missing key is True) and appends every stored overlay.
    void Load();
    // Appends the overlay and stores every changed overlay of the list.
    void Add(std::unique_ptr<clsMovingAverage> oAvg);
    // Deletes the overlay at the 1-based position: its row, then its place in the list.
    void Delete(int32_t nIndex);
    // The list itself, in load and add order.
    const List &Items() const { return m_items; }
    clsMovingAverage *Item(int32_t position) const;
    // Stores every changed overlay, in list order.
    void SaveItems();

    bool Show() const { return m_show; }
    bool ShowRS() const { return m_showRS; }
    // Either assignment writes both switches at once.
    void setShow(bool value);
    void setShowRS(bool value);

    // Settings section and keys of the switches.
    static const QString kSection;
    static const QString kShowKey;
    static const QString kShowRSKey;

private:
    void SaveSettings();
    void readSwitch(const QString &key, bool &target);

    std::shared_ptr<JetDatabase> m_db;
    List m_items;
    bool m_show = false;
    bool m_showRS = false;
};
