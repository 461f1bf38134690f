/*
 * Builds pattern objects from a fixed table and helps to list, order and date them. CreatePattern
 * copies one table row into a new object; GetPatternList calls it for each id in turn and keeps
 * the visible results. Nothing here holds state between calls, so callers may change what they get
 * back.
 */
#include "charting/chart/PatternRecog.h"

#include "charting/core/Language.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

namespace PatternRecog {

namespace {

// One row per PatternId value, in the enum's order; a row out of place would give its id another
// pattern's name and flags.
struct CatalogueRow
{
    // Text ids do not follow the row order: id 14 has 1206 and id 15 has 528.
    int textId;
    const char16_t *english;
    int type;
    bool bullish;
    bool rs;
    bool breakout;
    bool continuous;
    bool visible;
};

// Indexed by id - 1.
constexpr CatalogueRow catalogue[PatternCount] = {
    {516, u"Double Top", DoubleFamily, true, false, true, false, true},
    {517, u"Double Bottom", DoubleFamily, false, false, true, false, true},
    {518, u"Triple Top", TripleFamily, true, false, true, false, true},
    {519, u"Triple Bottom", TripleFamily, false, false, true, false, true},
    {520, u"Spread Triple Top", SpreadTriple, true, false, true, true, true},
    {521, u"Spread Triple Bottom", SpreadTriple, false, false, true, true, true},
    {522, u"Bullish Triangle", Triangle, true, false, true, false, true},
    {523, u"Bearish Triangle", Triangle, false, false, true, false, true},
    {524, u"Bullish Signal", Signal, true, false, true, false, true},
    {525, u"Bearish Signal", Signal, false, false, true, false, true},
    {526, u"Bullish Catapult", Catapult, true, false, true, false, true},
    {527, u"Bearish Catapult", Catapult, false, false, true, false, true},
    {529, u"Long Tail Down", LongTail, true, false, false, false, true},
    {1206, u"Long Tail Up", LongTail, false, false, false, false, true},
    {528, u"High Pole Warning", PoleWarning, false, false, false, false, true},
    {530, u"Low Pole Warning", PoleWarning, true, false, false, false, true},
    {531, u"Bullish", DoubleFamily, true, true, true, false, true},
    {532, u"Bearish", DoubleFamily, false, true, true, false, true},
    {533, u"Last Entry is an X", LastColumn, true, true, false, false, true},
    {534, u"Last Entry is a O", LastColumn, false, true, false, false, true},
    {1078, u"X Reversal", ColumnReversal, true, false, false, false, false},
    {1079, u"O Reversal", ColumnReversal, false, false, false, false, false},
};

} // namespace

PatternPtr CreatePattern(int id)
{
    if (id < 1 || id > PatternCount)
        return nullptr;
    const CatalogueRow &row = catalogue[id - 1];
    auto pattern = std::make_shared<clsPattern>();
    pattern->setName(Language::GetString(row.textId, QString::fromUtf16(row.english)));
    pattern->setPatternID(id);
    pattern->setPatternType(row.type);
    pattern->setIsBullish(row.bullish);
    pattern->setIsRSPattern(row.rs);
    pattern->setIsBreakoutPattern(row.breakout);
    pattern->setIsContinuousBreakout(row.continuous);
    pattern->setVisible(row.visible);
    return pattern;
}

QList<PatternListEntry> GetPatternList()
{
    QList<PatternListEntry> list;
    for (int id = 1; id <= PatternCount; ++id) {
        PatternPtr pattern = CreatePattern(id);
        if (pattern && pattern->Visible())
            list.append({QString::number(id), pattern});
    }
    return list;
}

void SortPatternArray(PatternArray &patterns)
{
    // Starts as all null pointers, so the slots left over by dropped or null entries stay empty at
    // the end.
    PatternArray sorted(patterns.size());
    size_t count = 0;
    // One pass per type keeps the given order within a type: types 5, 1, 5 come out as 1, 5, 5.
    for (int type = 1; type <= 10; ++type) {
        for (const PatternPtr &pattern : patterns) {
            if (pattern && pattern->PatternType() == type)
                sorted[count++] = pattern;
        }
    }
    patterns = std::move(sorted);
}

double GetLoadDate(double vdteDate, bool vbBullishPercent, int bpIgnoreWeeks)
{
    const QDate from = vdteDate == 0 ? Clock::now().date() : OleDate::toDate(vdteDate);
    QDate d = from.addMonths(-9);
    if (vbBullishPercent && bpIgnoreWeeks != 0) {
        // Sundays after d up to and including the date.
        const qint64 days = d.daysTo(from);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday gives 7 - 3 = 4 and a
        // Sunday gives 7, which leaves d itself uncounted.
        const int toFirstSunday = 7 - d.dayOfWeek() % 7;   // days from d to the next Sunday
        const qint64 weeks = days < toFirstSunday ? 0 : (days - toFirstSunday) / 7 + 1;
        // With d a Wednesday 273 days back, weeks is (273 - 4) / 7 + 1 = 39. A window of 39 keeps
        // the nine months; 40 goes back 40 + 26 = 66 weeks, summed in 64 bits so that a large
        // window cannot overflow.
        if (weeks < bpIgnoreWeeks)
            d = from.addDays(-7 * (static_cast<qint64>(bpIgnoreWeeks) + 26));
    }
    return OleDate::fromDate(d);
}

} // namespace PatternRecog
