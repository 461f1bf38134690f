#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class BoxScaleStore;
class clsBoxSetting;
class clsGridPaper;

// A list control the grid papers are listed in; the window layer adapts its list box to it.
class GridPaperList
{
public:
    virtual ~GridPaperList() = default;
    virtual void clear() = 0;
    // Adds an entry and answers the position the list gave it.
    virtual int addItem(const QString &text) = 0;
    virtual void setItemData(int index, int32_t data) = 0;
    virtual int count() const = 0;
    virtual int32_t itemData(int index) const = 0;
    virtual void setCurrentIndex(int index) = 0;
};

// The one door through which prices become boxes: a cache of the last six ladders, one per
// distinct box setting, and the current ladder that every call without a ladder works on.
// User-interface thread only.
namespace GridPaper {

// Set after every save and delete of a grid paper; the chart toolbox reloads its lists and
// clears it.
extern bool gbGridPaperChanged;

// Directions of RoundPoint: a falling price (2) rounds up, anything else down.
constexpr int DirectionUp = 1;
constexpr int DirectionDown = 2;

// The ladder of the box setting, cached or newly built; it becomes current. Empty when the
// setting is invalid (the message has been shown); the current ladder is then left alone.
std::shared_ptr<clsGridPaper> SetupIncrements(const clsBoxSetting &poBoxSetting);
// The same with a grid paper's rows read through store (an analysis run's, which reads them
// once for the run) instead of the installed one.
std::shared_ptr<clsGridPaper> SetupIncrements(const clsBoxSetting &poBoxSetting, BoxScaleStore *store);
void SetCurGridPage(std::shared_ptr<clsGridPaper> poGridPaper);
const std::shared_ptr<clsGridPaper> &CurGridPaper();

double RoundPoint(double dblPoint, int nDirection);
double RoundPointUsing(double dblPoint, int nDirection, std::shared_ptr<clsGridPaper> poGridPaper);
double RoundNearestPoint(double dblPoint);
double RoundNearestPointUsing(double dblPoint, std::shared_ptr<clsGridPaper> poGridPaper);

// Rounding on a given ladder without making it current.
double RoundPointOn(clsGridPaper &ladder, double dblPoint, int nDirection);
double RoundNearestPointOn(clsGridPaper &ladder, double dblPoint);

double LookupIncrement(double dblPoint);
double LookupStartIncrement(double dblPoint);
double GetRounded5Point(double dblPoint, int nDirection);

// Drops the cached ladder built on the grid paper.
void RefreshIncrements(int32_t nGridPaperID);
// Fills the list with the stored grid papers, item data their ids; false on a store error.
bool LoadList(GridPaperList &objList);
bool SelectFromID(GridPaperList &objList, int32_t nGridPaperID);

// The cache, oldest first, for inspection; and emptying it (tests, a new database).
int cachedCount();
std::shared_ptr<clsGridPaper> cachedAt(int index);
void ResetCache();

} // namespace GridPaper
