/*
 * Keeps a two-bit state per chart slot and date in one flat word array for each of two sets, with
 * m_currentSet picking the set in use. InitialiseStorage fixes the words per slot from the dates,
 * so these must be set before it. AddChartToStorage then hands out slots, and saving and reading
 * both find their bits through word(). Without storage, lookups answer with 0 or an empty pattern
 * list, while adding, saving and reading states report an error.
 */
#include "charting/analysis/BullishPStorage.h"

#include "charting/chart/PatternRecog.h"
#include "charting/core/Errors.h"

#include <cmath>

namespace {

constexpr int kSubscriptOutOfRange = 9;
constexpr int kDuplicateKey = 457;
constexpr int32_t kDatesPerWord = 15;
constexpr int32_t kSlotStep = 20;

void report(const char16_t *procedure, int number)
{
    ErrorScope err(QStringLiteral("BullishP.") + QString::fromUtf16(procedure));
    err.report(0, RtError::fromNumber(number));
}

} // namespace

int32_t BullishPStorage::GetLongVarsRequired(int32_t dateCount)
{
    // n / 15 + 0.999, cut: equals rounding up for every count in use.
    return int32_t(std::floor(double(dateCount) / kDatesPerWord + 0.999));
}

void BullishPStorage::GetValuePos(int32_t datePosition, int32_t &word, int32_t &bitOffset)
{
    // Position 1 gives word 1, offset 0; position 15 gives word 1, offset 28; position 16 gives
    // word 2, offset 0. Bits 30 and 31 stay unused.
    word = int32_t(std::floor(double(datePosition) / kDatesPerWord + 0.999));
    bitOffset = 2 * (14 - (kDatesPerWord * word - datePosition));
}

bool BullishPStorage::InitialiseStorage()
{
    // Cleared first, so that after a failed call set() returns nullptr even if an earlier call had
    // succeeded.
    m_initialised = false;
    m_words = GetLongVarsRequired();
    if (m_words < 1) {
        report(u"InitialiseStorage", kSubscriptOutOfRange);
        return false;
    }
    const int patternIds[2][2] = {{PatternRecog::DoubleTop, PatternRecog::DoubleBottom},
                                  {PatternRecog::XReversal, PatternRecog::OReversal}};
    for (int s = 0; s < 2; ++s) {
        Set &target = m_sets[s];
        target = Set();
        // Room for one slot at first; the second chart makes AddChartToStorage grow it to 21.
        target.capacity = 1;
        target.chartIds.assign(1, 0);
        target.values.assign(size_t(m_words), 0u);
        target.patterns = {PatternRecog::CreatePattern(patternIds[s][0]),
                           PatternRecog::CreatePattern(patternIds[s][1])};
    }
    m_initialised = true;
    return true;
}

void BullishPStorage::DeallocateStorage()
{
    for (Set &s : m_sets)
        s = Set();
    m_initialised = false;
}

BullishPStorage::Set *BullishPStorage::set()
{
    if (!m_initialised || m_currentSet < 1 || m_currentSet > 2)
        return nullptr;
    return &m_sets[m_currentSet - 1];
}

const BullishPStorage::Set *BullishPStorage::set() const
{
    if (!m_initialised || m_currentSet < 1 || m_currentSet > 2)
        return nullptr;
    return &m_sets[m_currentSet - 1];
}

int32_t BullishPStorage::AddChartToStorage(int32_t chartId)
{
    Set *s = set();
    if (!s) {
        report(u"AddChartToStorage", kSubscriptOutOfRange);
        return 0;
    }
    ++s->count;
    if (s->capacity < s->count) {
        s->capacity += kSlotStep;
        // Words lie slot after slot, so growing at the end keeps each state in its slot, and the
        // added words read as no state. It can move the array, so no pointer from word() may be
        // held across it.
        s->values.resize(size_t(s->capacity) * size_t(m_words), 0u);
        s->chartIds.resize(size_t(s->capacity), 0);
    }
    // The count stays raised when the key is refused: a refused key still took its slot.
    if (s->chartKeys.contains(chartId)) {
        // The slot taken by the refused key keeps chart id 0, and the chart's first slot stays its
        // key.
        report(u"AddChartToStorage", kDuplicateKey);
        return 0;
    }
    s->chartKeys.insert(chartId, s->count);
    s->chartIds[size_t(s->count - 1)] = chartId;
    return s->count;
}

int32_t BullishPStorage::ChartKey(int32_t chartId) const
{
    const Set *s = set();
    return s ? s->chartKeys.value(chartId, 0) : 0;
}

const uint32_t *BullishPStorage::word(int32_t slot, int32_t datePosition, int32_t &bitOffset) const
{
    const Set *s = set();
    if (!s || slot < 1 || slot > s->capacity || datePosition < 1 || datePosition > m_dates.size())
        return nullptr;
    int32_t w = 0;
    GetValuePos(datePosition, w, bitOffset);
    // Dates set after InitialiseStorage can outnumber those the words were sized for, so checking
    // the position against m_dates is not enough.
    if (w > m_words)
        return nullptr;
    return &s->values[size_t(slot - 1) * size_t(m_words) + size_t(w - 1)];
}

void BullishPStorage::SaveBullishValue(int32_t slot, int32_t datePosition, int32_t state)
{
    int32_t bit = 0;
    auto *v = const_cast<uint32_t *>(word(slot, datePosition, bit));
    if (!v) {
        report(u"SaveBullishValue", kSubscriptOutOfRange);
        return;
    }
    *v &= ~(3u << bit);
    // Both bits are already cleared, so changing 1 to 0 cannot leave the pair 3, and a state other
    // than 1 or 0 erases the old one.
    if (state == 1)
        *v |= 1u << bit;
    else if (state == 0)
        *v |= 2u << bit;
}

int32_t BullishPStorage::GetBullishValue(int32_t slot, int32_t datePosition) const
{
    int32_t bit = 0;
    const uint32_t *v = word(slot, datePosition, bit);
    if (!v) {
        report(u"GetBullishValue", kSubscriptOutOfRange);
        return -1;
    }
    switch ((*v >> bit) & 3u) {
    case 1u:
        return 1;
    case 2u:
        return 0;
    default:
        return -1;
    }
}

int32_t BullishPStorage::chartIdAt(int32_t slot) const
{
    const Set *s = set();
    if (!s || slot < 1 || slot > s->count)
        return 0;
    return s->chartIds[size_t(slot - 1)];
}

int32_t BullishPStorage::count() const
{
    const Set *s = set();
    return s ? s->count : 0;
}

int32_t BullishPStorage::capacity() const
{
    const Set *s = set();
    return s ? s->capacity : 0;
}

const PatternArray &BullishPStorage::patterns() const
{
    // Outlives the call, so the returned reference stays valid when there is no set.
    static const PatternArray none;
    const Set *s = set();
    return s ? s->patterns : none;
}
