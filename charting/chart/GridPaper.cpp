/*
 * Turns prices into box boundaries by way of ladders built from box settings. SetupIncrements
 * finds or builds a ladder and makes it current; the rounding and lookup calls that take no ladder
 * then work on that one, so it must be set first. The cache and the current ladder belong to the
 * calling thread, and a ladder set on one thread is not seen on another. When a stored grid paper
 * changes, RefreshIncrements drops its cached ladder so that the next setup builds it anew. The
 * list functions fill and position a list of the stored grid papers.
 */
#include "charting/chart/GridPaper.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/core/Errors.h"
#include "charting/database/Charts.h"

#include <cmath>
#include <vector>

namespace GridPaper {

bool gbGridPaperChanged = false;

namespace {

// The cache keeps this many ladders, oldest first.
constexpr size_t CacheSize = 6;

// The current ladder need not be in the cache: it may have been evicted, dropped or handed in
// through SetCurGridPage. Shared ownership keeps it alive.
struct State
{
    std::vector<std::shared_ptr<clsGridPaper>> cache;
    std::shared_ptr<clsGridPaper> current;
};

// One cache per thread: a logarithmic ladder grows itself when a lookup reaches its top rung,
// so the worker threads of an analysis run each build and grow their own. They live for a run.
State &state()
{
    thread_local State s;
    return s;
}

// Reports the missing current ladder as an object that is not set (error 91).
bool haveCurrent(const char *procedure)
{
    if (state().current)
        return true;
    Errors::HandleError(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet), 0,
                        QStringLiteral("GridPaper.") + QString::fromLatin1(procedure));
    return false;
}

} // namespace

std::shared_ptr<clsGridPaper> SetupIncrements(const clsBoxSetting &poBoxSetting)
{
    return SetupIncrements(poBoxSetting, BoxScaleStore::current());
}

std::shared_ptr<clsGridPaper> SetupIncrements(const clsBoxSetting &poBoxSetting, BoxScaleStore *store)
{
    // The match looks at the box setting alone, so on a hit store is not used. A hit does not move
    // the ladder either: eviction follows the order of building, not of last use.
    State &s = state();
    for (const std::shared_ptr<clsGridPaper> &ladder : s.cache) {
        if (ladder->BoxSetting().Equals(poBoxSetting)) {
            s.current = ladder;
            return ladder;
        }
    }
    if (s.cache.size() >= CacheSize)
        s.cache.erase(s.cache.begin());
    auto ladder = std::make_shared<clsGridPaper>();
    if (!ladder->SetupIncrements(poBoxSetting, store))
        return {};
    s.cache.push_back(ladder);
    s.current = ladder;
    return ladder;
}

void SetCurGridPage(std::shared_ptr<clsGridPaper> poGridPaper)
{
    state().current = std::move(poGridPaper);
}

// The reference follows the thread's current ladder and shows a later change. Copy the pointer to
// hold on to one ladder.
const std::shared_ptr<clsGridPaper> &CurGridPaper()
{
    return state().current;
}

// Counts boxes from the start of the rung. With start 20 and increment 1, 23.4 gives n = 3.4:
// DirectionUp floors it to 23, DirectionDown makes it 4.399 and gives 24.
double RoundPointOn(clsGridPaper &ladder, double dblPoint, int nDirection)
{
    const clsGridPaper::Rung rung = ladder.LookupRung(dblPoint);
    const double offset = dblPoint - rung.startPoint;
    if (!(rung.increment > 0))
        return offset;
    double n = offset / rung.increment;
    // Adding 0.999 rather than 1 keeps a price already on a boundary where it is: 3 becomes 3.999
    // and floors to 3.
    if (nDirection == DirectionDown)
        n += 0.999;
    else
        n += Charts::GetFloatAccuracy(n);
    return std::floor(n) * rung.increment + rung.startPoint;
}

// The directions name the price movement, so DirectionDown yields the boundary above. A tie goes
// to the lower one: 23.5 between 23 and 24 gives 23.
double RoundNearestPointOn(clsGridPaper &ladder, double dblPoint)
{
    const double up = RoundPointOn(ladder, dblPoint, DirectionDown);
    const double down = RoundPointOn(ladder, dblPoint, DirectionUp);
    return std::fabs(down - dblPoint) > std::fabs(up - dblPoint) ? up : down;
}

double RoundPoint(double dblPoint, int nDirection)
{
    if (!haveCurrent("RoundPoint"))
        return dblPoint;
    return RoundPointOn(*state().current, dblPoint, nDirection);
}

// The ladder handed in stays current after the call, and an empty pointer clears the current one.
double RoundPointUsing(double dblPoint, int nDirection, std::shared_ptr<clsGridPaper> poGridPaper)
{
    SetCurGridPage(std::move(poGridPaper));
    return RoundPoint(dblPoint, nDirection);
}

double RoundNearestPoint(double dblPoint)
{
    if (!haveCurrent("RoundNearestPoint"))
        return dblPoint;
    return RoundNearestPointOn(*state().current, dblPoint);
}

double RoundNearestPointUsing(double dblPoint, std::shared_ptr<clsGridPaper> poGridPaper)
{
    SetCurGridPage(std::move(poGridPaper));
    return RoundNearestPoint(dblPoint);
}

double LookupIncrement(double dblPoint)
{
    if (!haveCurrent("LookupIncrement"))
        return 0;
    return state().current->LookupIncrement(dblPoint);
}

double LookupStartIncrement(double dblPoint)
{
    if (!haveCurrent("LookupStartIncrement"))
        return 0;
    return state().current->LookupStartIncrement(dblPoint);
}

double GetRounded5Point(double dblPoint, int nDirection)
{
    if (!haveCurrent("GetRounded5Point"))
        return 0;
    return state().current->GetRounded5Point(dblPoint, nDirection);
}

// Works on the calling thread's cache and leaves the current ladder as it is until the next
// SetupIncrements. Id 0 means no grid paper.
void RefreshIncrements(int32_t nGridPaperID)
{
    if (nGridPaperID == 0)
        return;
    auto &cache = state().cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if ((*it)->BoxSetting().BoxGridPaperID() == nGridPaperID) {
            cache.erase(it);
            return;
        }
    }
}

bool LoadList(GridPaperList &objList)
{
    objList.clear();
    ErrorScope err(QStringLiteral("GridPaper.LoadList"));
    BoxScaleStore *store = BoxScaleStore::current();
    if (!store) {
        err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        return false;
    }
    std::vector<GridPaperRecord> rows;
    if (!err.step(20, [&] { return store->readGridPapers(rows); }))
        return false;
    for (const GridPaperRecord &row : rows) {
        // The id goes to the position the list reports, which need not be the end if the list
        // orders its entries itself.
        const int index = objList.addItem(row.sName);
        objList.setItemData(index, row.nGridPaperID);
    }
    return !err.failed();
}

bool SelectFromID(GridPaperList &objList, int32_t nGridPaperID)
{
    const int count = objList.count();
    for (int i = 0; i < count; ++i) {
        if (objList.itemData(i) == nGridPaperID) {
            objList.setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

int cachedCount()
{
    return static_cast<int>(state().cache.size());
}

// An index outside the cache throws std::out_of_range; a negative one turns into a huge size_t and
// throws as well.
std::shared_ptr<clsGridPaper> cachedAt(int index)
{
    return state().cache.at(static_cast<size_t>(index));
}

void ResetCache()
{
    state().cache.clear();
    state().current.reset();
}

} // namespace GridPaper
