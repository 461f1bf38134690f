#include "charting/chart/clsGridPaper.h"

#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/LadderCursor.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "platform/runtime/VbNumbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Built ladders stop at the first start above this; the one extension at the first above the
// second bound.
constexpr double LogBuildBound = 100000.0;
constexpr double LogExtendBound = 5000000.0;
constexpr float LogFirstStart = 0.01f;

void showInvalidBoxSetting()
{
    BoxScaleMessages::show({BoxScaleMessages::Icon::Critical,
                            Language::GetString(591, QStringLiteral("Invalid Box Setting")),
                            Language::GetString(606, QStringLiteral("This chart cannot be displayed as it contains an invalid box setting."))});
}

} // namespace

using VbNumbers::toSingle;

bool clsGridPaper::SetupIncrements(const clsBoxSetting &poBoxSetting)
{
    return SetupIncrements(poBoxSetting, BoxScaleStore::current());
}

bool clsGridPaper::SetupIncrements(const clsBoxSetting &poBoxSetting, BoxScaleStore *store)
{
    ErrorScope err(QStringLiteral("clsGridPaper.SetupIncrements"));
    m_boxSetting = clsBoxSetting();
    m_boxSetting.Copy(poBoxSetting);

    bool built = false;
    const int32_t gridPaperID = poBoxSetting.BoxGridPaperID();
    if (gridPaperID > 0) {
        m_gridPaperID = gridPaperID;
        if (!store) {
            err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
            return false;
        }
        std::optional<GridPaperRecord> row;
        if (!err.step(20, [&] { return store->readGridPaper(gridPaperID, row); }))
            return false;
        if (row && row->dblLogValue) {
            built = SetupLogarithmic(*row->dblLogValue / 100.0);
        } else if (row) {
            std::vector<GridIncrementRecord> rows;
            if (!err.step(30, [&] { return store->readIncrements(gridPaperID, rows); }))
                return false;
            built = SetupTableIncrements(rows);
        }
    } else if (const float boxValue = poBoxSetting.BoxValue(); boxValue != 0) {
        built = SetupSingleFixed(static_cast<double>(boxValue));
    } else if (const float logValue = poBoxSetting.BoxLogValue(); logValue != 0) {
        built = SetupLogarithmic(static_cast<double>(logValue));
    }
    if (!built) {
        m_startPoints.clear();
        m_increments.clear();
        m_evenFrom = 0;
        showInvalidBoxSetting();
    }
    return built;
}

bool clsGridPaper::SetupSingleFixed(double dblIncrement)
{
    // A box of 0 or below would never move a price onto another line.
    if (!(dblIncrement > 0))
        return false;
    m_startPoints.assign(1, 0.0);
    m_increments.assign(1, dblIncrement);
    m_singleRung = true;
    m_logarithmic = false;
    m_evenFrom = rungCount();
    return true;
}

bool clsGridPaper::SetupTableIncrements(const std::vector<GridIncrementRecord> &input)
{
    if (input.empty())
        return false;
    std::vector<GridIncrementRecord> rows(input);
    std::stable_sort(rows.begin(), rows.end(), [](const GridIncrementRecord &a, const GridIncrementRecord &b) {
        return a.sngLookupPoint < b.sngLookupPoint;
    });
    for (const GridIncrementRecord &row : rows) {
        if (!(row.sngGridIncrement > 0))
            return false;
    }

    m_startPoints.clear();
    m_increments.clear();
    m_startPoints.reserve(rows.size() * 2);
    m_increments.reserve(rows.size() * 2);
    for (size_t k = 0; k < rows.size(); ++k) {
        const float lookup = rows[k].sngLookupPoint;
        if (k > 0) {
            const float prevLookup = rows[k - 1].sngLookupPoint;
            const double prevBox = static_cast<double>(rows[k - 1].sngGridIncrement);
            const double range = static_cast<double>(lookup) - static_cast<double>(prevLookup);
            const double tolerance = Charts::GetFloatAccuracy(range);
            float boxes = toSingle(std::floor(range / prevBox + tolerance));
            // A range shorter than the box before it still gets one box, so rungs stay in order.
            if (boxes < 1)
                boxes = 1;
            const float fitted = toSingle(static_cast<double>(boxes) * prevBox);
            if (!(fitted >= toSingle(range - tolerance) && fitted <= toSingle(range + tolerance))) {
                const float stretched = toSingle(range - (static_cast<double>(boxes) - 1) * prevBox);
                const float start = toSingle(static_cast<double>(lookup) - static_cast<double>(stretched));
                // A single stretched box starts where the range does and replaces its rung.
                if (!m_startPoints.empty() && m_startPoints.back() == static_cast<double>(start)) {
                    m_increments.back() = stretched;
                } else {
                    m_startPoints.push_back(start);
                    m_increments.push_back(stretched);
                }
            }
        }
        m_startPoints.push_back(lookup);
        m_increments.push_back(rows[k].sngGridIncrement);
    }
    m_singleRung = false;
    m_logarithmic = false;
    m_evenFrom = rungCount();
    return true;
}

bool clsGridPaper::SetupLogarithmic(double ratio)
{
    // A ratio of 0 or below never reaches the bound.
    if (!(ratio > 0))
        return false;
    m_logarithmic = true;
    m_singleRung = false;
    m_extended = false;
    m_logValue = ratio;
    SetupLogarithmicIncrements(false);
    return !m_startPoints.empty();
}

void clsGridPaper::SetupLogarithmicIncrements(bool bExtend)
{
    const double factor = 1.0 + m_logValue;
    double bound;
    size_t n;
    float s;
    if (!bExtend) {
        s = LogFirstStart;
        m_startPoints.assign({0.0, static_cast<double>(s)});
        m_increments.assign({static_cast<double>(s), 0.0});
        m_startPoints.reserve(2048);
        m_increments.reserve(2048);
        n = 1;
        bound = LogBuildBound;
    } else {
        n = m_startPoints.size() - 1;
        s = toSingle(m_startPoints[n]);
        bound = LogExtendBound;
    }
    while (static_cast<double>(s) <= bound) {
        const float next = toSingle(static_cast<double>(s) * factor);
        // Too small a ratio for single precision would never grow the ladder: a new ladder is
        // refused, an extension (its lookup already holds a rung index) stops where it is.
        if (!(next > s)) {
            if (bExtend)
                break;
            m_startPoints.clear();
            m_increments.clear();
            m_evenFrom = 0;
            return;
        }
        s = next;
        ++n;
        m_startPoints.push_back(static_cast<double>(s));
        m_increments[n - 1] = static_cast<double>(s) - m_startPoints[n - 1];
        m_increments.push_back(0.0);
    }
    m_increments[n] = factor * m_increments[n - 1];
    findEvenRungs();
}

void clsGridPaper::findEvenRungs()
{
    // Rung 0 (from 0) and the top rung (whose box is a guess until the ladder grows) never
    // count; the tolerance's share of a box falls as the prices rise, so the band reaches down
    // from the top.
    int k = rungCount() - 2;
    while (k >= 1) {
        const double s = m_startPoints[static_cast<size_t>(k)];
        const double next = m_startPoints[static_cast<size_t>(k + 1)];
        const double box = m_increments[static_cast<size_t>(k)];
        if (!(box > 0 && s + box == next && 10 * toleranceBound(next) <= box
              && next - toleranceBound(next) > s))
            break;
        --k;
    }
    m_evenFrom = k + 1;
    // Looked up for every bar of a chart while its point stays in the band: worked out once.
    const size_t count = m_startPoints.size();
    m_innerLow.assign(count, 0.0);
    m_innerHigh.assign(count, 0.0);
    for (size_t i = static_cast<size_t>(m_evenFrom); i < count; ++i) {
        const double low = m_startPoints[i] + 0.01 * m_increments[i];
        const double high = m_startPoints[i] + 0.99 * m_increments[i];
        m_innerLow[i] = low + (0.0001 + 1e-12 * std::fabs(low));
        m_innerHigh[i] = high - (0.0001 + 1e-12 * std::fabs(high));
    }
}

int clsGridPaper::GetIndex(double dblPoint)
{
    if (m_singleRung || m_startPoints.size() < 2)
        return 0;
    // The highest rung whose start is at or below the price; rung 0 below them all.
    const auto it = std::upper_bound(m_startPoints.begin(), m_startPoints.end(), dblPoint);
    const int index = it == m_startPoints.begin() ? 0 : static_cast<int>(it - m_startPoints.begin()) - 1;
    if (m_logarithmic && !m_extended && index == static_cast<int>(m_startPoints.size()) - 1) {
        m_extended = true;
        SetupLogarithmicIncrements(true);
    }
    return index;
}

clsGridPaper::Rung clsGridPaper::LookupRung(double dblPoint)
{
    if (m_singleRung)
        return {0.0, m_increments[0]};
    if (m_startPoints.empty())
        return {};
    const size_t index = static_cast<size_t>(GetIndex(dblPoint));
    return {m_startPoints[index], m_increments[index]};
}

double clsGridPaper::GetRounded5Point(double dblPoint, int nDirection)
{
    if (m_startPoints.empty() || nDirection == 0)
        return dblPoint;
    return m_logarithmic ? GetRounded5PointLog(dblPoint, nDirection)
                         : GetRounded5PointFixed(dblPoint, nDirection);
}

double clsGridPaper::GetRounded5PointFixed(double dblPoint, int nDirection)
{
    const Rung rung = LookupRung(dblPoint);
    const double step = nDirection > 0 ? rung.increment : -rung.increment;
    // One rule at every size: distances in 1/10,000ths, in 64 bits.
    const std::optional<int64_t> fiveBoxes = VbNumbers::toInt64(rung.increment * 5 * 10000);
    if (!fiveBoxes || *fiveBoxes <= 0)
        return dblPoint;
    double d = dblPoint - rung.startPoint;
    // A grid value reaches a five-box line within four boxes; anything else is no grid value.
    for (int k = 0; k < 5; ++k) {
        const std::optional<int64_t> scaled = VbNumbers::toInt64(d * 10000);
        if (!scaled)
            return dblPoint;
        if (*scaled % *fiveBoxes == 0)
            return d + rung.startPoint;
        d += step;
    }
    return dblPoint;
}

double clsGridPaper::GetRounded5PointLog(double dblPoint, int nDirection)
{
    const int index = GetIndex(dblPoint);
    const int step = nDirection > 0 ? 1 : -1;
    int n = index;
    while (n % 5 != 0)
        n += step;
    const int top = static_cast<int>(m_startPoints.size()) - 1;
    if (n <= top)
        return m_startPoints[static_cast<size_t>(n)];
    const size_t t = static_cast<size_t>(top);
    return m_startPoints[t] + (n - top) * m_increments[t];
}
