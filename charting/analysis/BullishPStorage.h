#pragma once

#include "charting/chart/clsPattern.h"
#include "platform/runtime/RtError.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <vector>

// The chart states of a bullish-percent run, packed two bits per chart and date, fifteen dates
// to a word, so that a chart in several portfolios is evaluated once per set. Set 1 serves the
// standard bullish-percent charts, set 2 the relative-strength ones; each has its own slots and
// its own pair of signal patterns. Dates are addressed by their 1-based position in dates().
class BullishPStorage
{
public:
    // The run's calculation dates (day numbers, ascending); set before InitialiseStorage.
    void setDates(QList<double> dates) { m_dates = std::move(dates); }
    const QList<double> &dates() const { return m_dates; }
    // 1 standard, 2 relative strength: the set every slot operation works on.
    void setCurrentSet(int32_t set) { m_currentSet = set; }
    int32_t currentSet() const { return m_currentSet; }

    // Words per slot for dateCount dates: dateCount / 15 rounded up.
    static int32_t GetLongVarsRequired(int32_t dateCount);
    int32_t GetLongVarsRequired() const { return GetLongVarsRequired(int32_t(m_dates.size())); }
    static void GetValuePos(int32_t datePosition, int32_t &word, int32_t &bitOffset);

    // Both sets afresh for the current dates; an error (no dates) goes to the central handler.
    bool InitialiseStorage();
    void DeallocateStorage();
    bool isInitialised() const { return m_initialised; }

    // The next slot of the current set; 0 after an error reported to the central handler
    // (a chart that already has a slot, or no storage).
    int32_t AddChartToStorage(int32_t chartId);
    // The chart's slot in the current set, 0 when it has none; never reports.
    int32_t ChartKey(int32_t chartId) const;
    // 1 bullish, 0 bearish, anything else no state. Bad slots or positions are reported.
    void SaveBullishValue(int32_t slot, int32_t datePosition, int32_t state);
    // 1, 0 or -1; -1 after a reported subscript error.
    int32_t GetBullishValue(int32_t slot, int32_t datePosition) const;

    // The current set's chart ids by slot (index 0 is slot 1), its slot count and capacity.
    int32_t chartIdAt(int32_t slot) const;
    int32_t count() const;
    int32_t capacity() const;
    // The current set's two signal patterns: bullish first, bearish second.
    const PatternArray &patterns() const;

private:
    struct Set
    {
        QHash<int32_t, int32_t> chartKeys;    // chart id to slot
        std::vector<int32_t> chartIds;        // by slot - 1
        int32_t count = 0;
        int32_t capacity = 0;
        std::vector<uint32_t> values;         // slot-major: words of slot s at (s - 1) * W
        PatternArray patterns;
    };
    Set *set();
    const Set *set() const;
    // The word of (slot, position) in the current set; nullptr after a subscript error.
    const uint32_t *word(int32_t slot, int32_t datePosition, int32_t &bitOffset) const;

    QList<double> m_dates;
    int32_t m_currentSet = 1;
    int32_t m_words = 0;
    bool m_initialised = false;
    Set m_sets[2];
};
