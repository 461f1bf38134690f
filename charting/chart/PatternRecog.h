#pragma once

#include "charting/chart/clsPattern.h"

#include <QList>

// The pattern catalogue and its list services.
namespace PatternRecog {

// Catalogue ids and families, as the scans and the stored choices name them.
enum PatternId {
    DoubleTop = 1, DoubleBottom, TripleTop, TripleBottom, SpreadTripleTop, SpreadTripleBottom,
    BullishTriangle, BearishTriangle, BullishSignal, BearishSignal, BullishCatapult,
    BearishCatapult, LongTailDown, LongTailUp, HighPoleWarning, LowPoleWarning, RSBullish,
    RSBearish, LastEntryX, LastEntryO, XReversal, OReversal
};
enum PatternFamily {
    Catapult = 1, TripleFamily, Triangle, Signal, DoubleFamily, SpreadTriple, LongTail,
    PoleWarning, LastColumn, ColumnReversal
};
constexpr int PatternCount = 22;

// A new pattern of the catalogue id, or nullptr for an id outside 1 to 22.
PatternPtr CreatePattern(int id);

// The visible patterns (ids 1 to 20), new objects in id order; the key of each is its id.
struct PatternListEntry
{
    QString key;
    PatternPtr pattern;
};
QList<PatternListEntry> GetPatternList();

// Orders by PatternType 1 to 10, keeping the given order within a type; patterns of other
// types drop out and the array keeps its length with empty slots at the end.
void SortPatternArray(PatternArray &patterns);

// The first date to load for a scan from vdteDate (a day number; 0 means today): nine calendar
// months back; for the bullish-percent run the ignore-weeks window plus 26 weeks when the nine
// months hold fewer Sundays than that window.
double GetLoadDate(double vdteDate, bool vbBullishPercent, int bpIgnoreWeeks);

} // namespace PatternRecog
