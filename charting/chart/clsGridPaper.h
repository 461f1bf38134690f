#pragma once

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"

#include <cstdint>
#include <vector>

// The box ladder of one box setting: ascending rungs of a start point and a box size, from a
// table grid paper, one rung from 0 for a fixed box value, or a logarithmic ladder for a
// percentage. A price lies in the highest rung whose start is at or below it (rung 0 below all).
class clsGridPaper
{
public:
    // One rung: where its run of equal boxes starts, and their size.
    struct Rung
    {
        double startPoint = 0;
        double increment = 0;
    };

    // Builds the ladder from the store's tables (BoxScaleStore::current() when none is given).
    // False: the setting is invalid (the message has been shown) or the store failed.
    bool SetupIncrements(const clsBoxSetting &poBoxSetting);
    bool SetupIncrements(const clsBoxSetting &poBoxSetting, BoxScaleStore *store);

    // The rung that holds the price, found in one search; may extend a logarithmic ladder.
    Rung LookupRung(double dblPoint);
    double LookupIncrement(double dblPoint) { return LookupRung(dblPoint).increment; }
    double LookupStartIncrement(double dblPoint) { return LookupRung(dblPoint).startPoint; }
    // The first five-box line at or beyond the grid value in the direction (+1 up, -1 down).
    // Direction 0, or a value that is no grid value, answers the value unchanged.
    double GetRounded5Point(double dblPoint, int nDirection);

    const clsBoxSetting &BoxSetting() const { return m_boxSetting; }

    int32_t gridPaperID() const { return m_gridPaperID; }
    bool isLogarithmic() const { return m_logarithmic; }
    double logValue() const { return m_logValue; }
    bool isBuilt() const { return !m_startPoints.empty(); }
    int rungCount() const { return static_cast<int>(m_startPoints.size()); }
    double startPoint(int index) const { return m_startPoints[static_cast<size_t>(index)]; }
    const double *startPoints() const { return m_startPoints.data(); }
    double increment(int index) const { return m_increments[static_cast<size_t>(index)]; }

    // Ladders built straight from values (the builders SetupIncrements uses).
    bool SetupSingleFixed(double dblIncrement);
    bool SetupTableIncrements(const std::vector<GridIncrementRecord> &rows);
    bool SetupLogarithmic(double ratio);

    // The rung index of the price; extends a logarithmic ladder the first time its top rung is
    // reached, answering the index found before the extension.
    int GetIndex(double dblPoint);

    // The lowest rung of a logarithmic ladder from which every rung up to the one below the top
    // is one box ending exactly on the next rung's start and wider than ten rounding tolerances
    // of that start; rungCount() where there is none (other ladders).
    int evenFrom() const { return m_evenFrom; }
    // For a rung of the even band, the prices between 1 % and 99 % of its box (start plus
    // 0.01 and 0.99 times the box), each drawn in by a ten-thousandth plus 1e-12 of itself:
    // a price between the two stays between the box's own edges when it is rounded to four
    // decimals. Meaningless outside the band.
    double innerLow(int index) const { return m_innerLow[static_cast<size_t>(index)]; }
    double innerHigh(int index) const { return m_innerHigh[static_cast<size_t>(index)]; }

private:
    void SetupLogarithmicIncrements(bool bExtend);
    void findEvenRungs();
    double GetRounded5PointFixed(double dblPoint, int nDirection);
    double GetRounded5PointLog(double dblPoint, int nDirection);

    int32_t m_gridPaperID = 0;
    std::vector<double> m_startPoints;
    std::vector<double> m_increments;
    std::vector<double> m_innerLow;
    std::vector<double> m_innerHigh;
    bool m_logarithmic = false;
    bool m_extended = false;
    bool m_singleRung = false;
    int m_evenFrom = 0;
    double m_logValue = 0;
    clsBoxSetting m_boxSetting;
};
