/*
 * Turns a chart record and its price data into columns of boxes and answers questions about them.
 * The services and Initialise come first, then InitialiseChart, which settles box setting,
 * reversal count and comparison chart; a load then builds the price ladder and runs ChartBuilder
 * over the bars. Both kinds of load share startLoad, takeLadder, SetPoints and finishLoad, and
 * leave their result in m_store, m_grid and m_ladder. Lookups and pattern searches work on that
 * shared state through helper objects made for each call, so they need a finished load. Pattern
 * results go to m_results, and SetupPatterns keeps those meant for display.
 */
#include "charting/chart/clsChart.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/ChartBuilder.h"
#include "charting/chart/ChartCodes.h"
#include "charting/chart/ChartColumnLookup.h"
#include "charting/chart/ChartServices.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Utilities.h"
#include "charting/database/Charts.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>
#include <optional>

namespace {

// Serves as the fallback for the stored setting and as the replacement for a multiplier of 0 when
// a relative-strength chart is loaded.
constexpr int32_t defaultRatioMultiplier = 1000;

// A missing price becomes an invalid QVariant, so readers of the last values can tell it from a
// real 0.
QVariant variantOf(double value)
{
    return PriceBar::isNull(value) ? QVariant() : QVariant(value);
}

int32_t roundedMultiplier(const QVariant &value)
{
    return VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(value));
}

} // namespace

clsChart::clsChart()
{
    m_results.state = 0;
}

clsChart::~clsChart()
{
    // May call into the annotations object, which must therefore outlive the chart unless
    // Terminate has already run.
    Terminate();
}

// The three pointers are kept as they come and are not deleted here, so the objects must stay
// alive while the chart uses them. Each may be null; the code tests them before use.
void clsChart::setServices(IChartDataProvider *provider, IChartRowSource *rows,
                           IChartAnnotations *annotations)
{
    m_provider = provider;
    m_rows = rows;
    m_annotations = annotations;
}

// Must run before InitialiseChart, because both values choose the settings key, the row columns
// and the box setting type there.
void clsChart::Initialise(bool bRelStrength, int32_t nRSIndex, bool /*bNoDisplay*/)
{
    m_relStrength = bRelStrength;
    m_rsIndex = nRSIndex;
    m_zoom = 100;
    m_noPoints = true;
}

void clsChart::GetRSFieldNames(QString &marketAverageField, QString &ratioMultiplierField) const
{
    marketAverageField.clear();
    ratioMultiplierField.clear();
    // Any other index leaves both names empty.
    if (m_rsIndex == 0) {
        marketAverageField = ChartRowColumns::nRSMarketAverage;
        ratioMultiplierField = ChartRowColumns::nRSRatioMultiplier;
    } else if (m_rsIndex == 1) {
        marketAverageField = ChartRowColumns::nRS2MarketAverage;
        ratioMultiplierField = ChartRowColumns::nRS2RatioMultiplier;
    }
}

// vnRSChartID and vsRSChartCode are in-out: they bring the caller's comparison chart, and for a
// new chart they may return the one stored with the chart itself.
void clsChart::InitialiseChart(IRSChart &oRSChart, const clsBoxSetting *poBoxSetting,
                               int32_t vnReversalBoxes, double vdteStart, double vdteEnd,
                               int32_t &vnRSChartID, QString &vsRSChartCode, bool bNewChart)
{
    // Read first, since the ratio multiplier and the volume scaling below depend on the options.
    refreshOptions();
    m_idSoft = oRSChart.GetData(ChartField::SoftId).toInt32();
    // 0 marks a chart without a stored record; no row is then looked up, and settings and defaults
    // decide.
    m_idHard = oRSChart.IsHardRecord() ? oRSChart.GetData(ChartField::HardId).toInt32() : 0;
    m_dteStart = vdteStart;
    m_dteEnd = vdteEnd;
    m_chartCode = oRSChart.GetData(ChartField::Code).toString();
    m_chartName = oRSChart.GetData(ChartField::Name).toString();
    m_dataOffset = 0;
    // The offset is kept as an integer times 10,000, rounded to the nearest: 0.25 becomes 2500.
    // Null or empty leaves it at 0.
    const Variant offset = oRSChart.GetData(ChartField::DataOffset);
    if (!offset.isNull() && !offset.isEmpty())
        m_dataOffset = static_cast<int64_t>(std::nearbyint(offset.toDouble() * 10000.0));

    const QString ratioKey = m_rsIndex == 1 ? ChartSettingsKeys::RatioMultiplier2
                                            : ChartSettingsKeys::RatioMultiplier;
    const QString ratioDefault = QString::number(defaultRatioMultiplier);
    // The general setting is the starting value. The chart's own stored multiplier replaces it
    // further down, if the option for this index is on and the column is not Null.
    m_rsRatioMultiplier = roundedMultiplier(
        m_rows ? m_rows->chartSetting(ChartSettingsKeys::ChartOptions, ratioKey, ratioDefault)
               : SettingsStore::corvane().value(ChartSettingsKeys::ChartOptions, ratioKey, ratioDefault));
    m_bullishP = false;
    int32_t ownMarketAverage = 0;
    std::unique_ptr<BoxSettingRow> row;
    // Can stay null, so everything that takes the row below has to cope with that.
    if (m_rows && m_idHard != 0)
        row = m_rows->seekChart(m_idHard);
    if (row) {
        QString marketField;
        QString ratioField;
        GetRSFieldNames(marketField, ratioField);
        m_bullishP = row->value(ChartRowColumns::bBullishPChart).toBool();
        ownMarketAverage = row->value(marketField).toInt();
        const bool saveRatio = (m_options.bSaveRSRatioMultiplier && m_rsIndex == 0)
            || (m_options.bSaveRS2RatioMultiplier && m_rsIndex == 1);
        const QVariant ratio = row->value(ratioField);
        if (saveRatio && ratio.isValid() && !ratio.isNull())
            m_rsRatioMultiplier = roundedMultiplier(ratio);
    }
    // Comes after the row was read, because m_bullishP overrides the box setting type.
    SetBoxSetting(poBoxSetting, row.get());
    SetReversalBoxes(vnReversalBoxes, row.get());
    if (bNewChart && ownMarketAverage != 0 && m_provider) {
        std::unique_ptr<IRSChart> list = m_provider->GetChartListFromHardChartID(ownMarketAverage);
        // If the stored market average no longer leads to a chart, the caller's choice stays in
        // force.
        if (list && !list->IsEOF()) {
            vnRSChartID = list->GetData(ChartField::SoftId).toInt32();
            vsRSChartCode = list->GetData(ChartField::Code).toString();
        }
    }
    SetRSMarketAverage(vnRSChartID, vsRSChartCode);
    // A bullish percent chart is not compared with another chart, so the ids just set are dropped
    // again. The caller's variables keep their values.
    if (m_bullishP) {
        m_rsChartID = 0;
        m_rsChartCode.clear();
    }
    // A scaling above 1 is taken as 0, not cut down to 1.
    m_volumeScaling = m_options.fVolumeScaling > 1 ? 0.0 : static_cast<double>(m_options.fVolumeScaling);
    // A new list instead of clearing the old one, because m_displayPatterns may still share the
    // old one.
    m_results.patterns = std::make_shared<PatternInstances>();
}

void clsChart::SetBoxSetting(const clsBoxSetting *poBoxSetting, const BoxSettingRow *row)
{
    int32_t type = ChartBoxSettingType::Primary;
    if (m_relStrength)
        type = m_rsIndex == 0 ? ChartBoxSettingType::RelativeStrength : ChartBoxSettingType::RelativeStrength2;
    // Comes last so that it wins over the relative-strength types.
    if (m_bullishP)
        type = ChartBoxSettingType::BullishPercent;
    // Needed before initialising, which would otherwise leave the previous chart's triple in
    // place.
    m_boxSetting.Clear();
    m_boxSetting.InitialiseWithoutInterface(type, false, false,
                                            m_rows ? m_rows->boxScaleStore() : BoxScaleStore::current());
    // The caller's setting wins over the row. With neither of them the triple stays 0 and the
    // default object answers.
    if (!poBoxSetting) {
        if (row)
            m_boxSetting.LoadValue(*row);
    } else {
        m_boxSetting.CopyData(*poBoxSetting);
    }
}

// Resolves only the code for the chart's own count. Without a row, or with Null in it, the code
// becomes the program default, which DefaultedReversalBoxes turns into a number at load time.
void clsChart::SetReversalBoxes(int32_t vnReversalBoxes, const BoxSettingRow *row)
{
    int32_t code = vnReversalBoxes;
    if (code == ReversalBoxesCode::ChartsOwn) {
        code = ReversalBoxesCode::ProgramDefault;
        if (row) {
            const QVariant own = row->value(ChartRowColumns::nReversalBoxes);
            if (own.isValid() && !own.isNull())
                code = own.toInt();
        }
    }
    setReversalBoxes(code);
}

void clsChart::setReversalBoxes(int32_t code)
{
    m_reversalBoxes = code;
    m_oneBox = code == ReversalBoxesCode::OneBox;
}

// Returns the number of boxes and sets m_oneBox on the way, so SetPoints has to call it before
// reading that flag. m_reversalBoxes keeps its code, which lets a changed program default take
// effect at the next load.
int32_t clsChart::DefaultedReversalBoxes()
{
    int32_t n = m_reversalBoxes;
    m_oneBox = false;
    if (n == ReversalBoxesCode::ProgramDefault)
        n = m_rows ? m_rows->GetDefaultReversalBoxes() : ReversalBoxesCode::DefaultWhenNone;
    // The one-box code gives a count of 1 with m_oneBox set, whereas a plain count of 1 leaves the
    // flag false.
    if (n == ReversalBoxesCode::OneBox) {
        n = 1;
        m_oneBox = true;
    }
    // A count below one box would never reverse: take the one-box count.
    if (n < 1)
        n = 1;
    return n;
}

void clsChart::SetRSMarketAverage(int32_t nChartID, const QString &sChartCode)
{
    m_rsChartID = nChartID;
    m_rsChartCode = sChartCode;
}

void clsChart::Terminate()
{
    // Unloading needs the pointer, so it is cleared only afterwards. That also makes a second
    // call, such as the one from the destructor, skip this step.
    if (m_annotations) {
        m_annotations->UnloadLines();
        m_annotations->UnloadNotes();
    }
    m_annotations = nullptr;
    m_store.clearPoints();
    m_results.patterns.reset();
    m_displayPatterns.reset();
    m_store.inactivePeriods.clear();
    m_store.inactivePeriodsMade = false;
}

// Answers false when no ladder could be made. SetPoints dereferences the ladder without a test, so
// callers must stop on false.
bool clsChart::takeLadder()
{
    m_ladder = GridPaper::SetupIncrements(m_boxSetting,
                                          m_rows ? m_rows->boxScaleStore() : BoxScaleStore::current());
    // Set even when null, so that the grid does not keep the ladder of an earlier load.
    m_grid.setLadder(m_ladder);
    return m_ladder != nullptr;
}

void clsChart::startLoad()
{
    m_store.clearPoints();
    // Starts with 101 zeros, for indexes 0 to 100.
    m_store.columnVolume.assign(101, 0.0);
    m_store.maxColumnVolume = 0;
    m_store.hasVolume = false;
}

void clsChart::finishLoad()
{
    m_lastColumn = m_store.curColumn;
    // The entries run from 0 to the last column, hence the extra one: a last column of 12 keeps 13
    // entries.
    if (m_lastColumn > 0 && m_store.columnUpperBound() > m_lastColumn)
        m_store.columnStart.resize(static_cast<size_t>(m_lastColumn) + 1);
    m_store.points.shrink_to_fit();
}

void clsChart::LoadChart(float sngInitialStatus, float sngThisStatus)
{
    refreshOptions();
    startLoad();
    if (m_relStrength && m_rsRatioMultiplier == 0)
        m_rsRatioMultiplier = defaultRatioMultiplier;
    // A display load without a ladder raises the program-wide abort flag. The points are already
    // gone at this stage, because startLoad empties the store.
    if (!takeLadder()) {
        CorvaneGen::gbAbort = true;
        return;
    }
    if (m_status)
        m_status(sngInitialStatus + sngThisStatus * 0.1f);
    // Uses the dates kept by InitialiseChart, takes all points and tracks no inactive periods.
    SetPoints(sngInitialStatus + sngThisStatus * 0.1f, sngThisStatus, m_dteStart, m_dteEnd, true, false);
    finishLoad();
}

void clsChart::LoadChartForAnalysis(double vdteStart, double vdteEnd, bool bAllPoints,
                                    bool vbTrackInactivePeriods, bool /*vbStateBased*/)
{
    refreshOptions();
    startLoad();
    // Unlike LoadChart this leaves the abort flag alone, so one chart without a ladder does not
    // stop a run over many.
    if (!takeLadder())
        return;
    m_store.lastTrackedDate = 0;
    m_store.inactivePeriods.clear();
    // Set even if no period is found later, so that InactivePeriods answers an empty list and not
    // null.
    m_store.inactivePeriodsMade = true;
    // The ratio multiplier 0 becomes 1000 here too, so a scan sees the chart the display shows.
    if (m_relStrength && m_rsRatioMultiplier == 0)
        m_rsRatioMultiplier = defaultRatioMultiplier;
    // The zero progress share means no status calls, no window messages and no cancelling during
    // this load.
    SetPoints(0, 0, vdteStart, vdteEnd, bAllPoints, vbTrackInactivePeriods);
    finishLoad();
}

void clsChart::clearLastData()
{
    m_lastDate = 0;
    // Zeros, not invalid values: a chart without data shows date 0 and prices of 0.
    m_lastOpen = m_lastHigh = m_lastLow = m_lastClose = m_lastVolume = QVariant(0.0);
}

void clsChart::setLastData(const PriceBar &bar)
{
    m_lastDate = bar.date;
    m_lastClose = variantOf(bar.close);
    m_lastHigh = variantOf(bar.high);
    m_lastLow = variantOf(bar.low);
    m_lastOpen = variantOf(bar.open);
    m_lastVolume = variantOf(bar.volume);
}

// Collects the builder's settings, asks the provider for the bars, runs the builder over them and
// then works out the last values and the first highlighted date. The ladder must have been taken
// before.
void clsChart::SetPoints(float sngInitialStatus, float sngThisStatus, double dteStart,
                         double dteEnd, bool bAllPoints, bool bTrackInactivePeriods)
{
    clearLastData();
    m_store.boxesInColumn = 0;
    ChartBuilder::Settings settings;
    // Has to precede the next line, because the call also sets m_oneBox.
    settings.reversalBoxes = DefaultedReversalBoxes();
    settings.oneBox = m_oneBox;
    int32_t series = m_options.nChartDataSeries;
    // Bullish percent charts use daily closes whatever the options say. A relative-strength chart
    // has its own series option for each index, which may point back to the main series.
    if (m_bullishP) {
        series = DataSeriesCode::DailyClose;
    } else if (m_relStrength) {
        series = m_options.nRSChartDataSeries[m_rsIndex == 1 ? 1 : 0];
        if (series == DataSeriesCode::UseMainSeries)
            series = m_options.nChartDataSeries;
    }
    settings.dataSeries = series;
    settings.relStrength = m_relStrength;
    settings.bullishP = m_bullishP;
    settings.allPoints = bAllPoints;
    settings.trackInactivePeriods = bTrackInactivePeriods;
    settings.bpIgnoreWeeks = m_options.nBPIgnoreWeeks;
    settings.dataOffset = m_dataOffset;
    settings.dteStart = dteStart;
    settings.dteEnd = dteEnd;
    settings.now = Clock::nowDay();
    settings.setLastValuesDifferently = m_options.bSetLastValuesDifferently;
    settings.debugLogging = m_options.bDebugLogging;
    settings.chartCode = m_chartCode;
    // A load that shows its progress lets window messages run: it is work.
    std::optional<BusyWork> work;
    // The share of the progress bar also acts as the switch for an interactive load.
    if (sngThisStatus != 0) {
        work.emplace();
        // The builder calls this during its run. With a start of 10 and a share of 80, 500 of 2000
        // records report 30. The answer turns false once the abort flag is set, which may happen
        // while messages are pumped.
        settings.progress = [this, sngInitialStatus, sngThisStatus](int32_t records, int32_t total) {
            if (total > 0 && m_status)
                m_status(sngInitialStatus + sngThisStatus * static_cast<float>(records) / static_cast<float>(total));
            BusyScope::pumpMessages();
            return !CorvaneGen::gbAbort;
        };
    }
    const bool weekly = series == DataSeriesCode::Weekly;
    const bool monthly = series == DataSeriesCode::Monthly;

    // Declared outside the block because the reader is destroyed at its end; the shared pointer
    // keeps the bars alive for the builder and for the last values.
    std::shared_ptr<const PriceBars> bars;
    bool intraday = false;
    QString heldBy;
    QString unreadReason;
    if (m_provider) {
        std::unique_ptr<IRSChartData> data;
        if (m_relStrength)
            data = m_provider->GetRSChartDataNew(m_bullishP ? 0 : m_idSoft,
                                                 m_bullishP ? QString() : m_chartCode, m_rsChartID,
                                                 m_rsChartCode, m_rsRatioMultiplier, dteStart, dteEnd,
                                                 weekly, monthly);
        else
            data = m_provider->GetChartDataNew(m_idSoft, m_chartCode, dteStart, dteEnd, weekly, monthly);
        if (data) {
            data->DisplayErrorMessage();
            heldBy = data->HeldBy();
            unreadReason = data->UnreadReason();
            intraday = data->IsIntradayData();
            bars = data->SharedBars();
        }
    }
    // Stands in when there is no provider or no data, so the builder still runs, over zero bars.
    static const PriceBars noBars;
    const PriceBars &barsRead = bars ? *bars : noBars;

    LadderCursor cursor(*m_ladder);
    // Labels of an earlier load must go before the builder receives the grid.
    m_grid.clearAxisLabels();
    ChartBuilder builder(settings, cursor, m_grid, m_store);
    const ChartBuilder::Result result = builder.run(barsRead.data(), barsRead.size(), intraday);
    m_store.heldBy = heldBy;
    m_store.unreadReason = unreadReason;
    // A negative index means that no bar supplied data, and the cleared values stay.
    if (result.lastDataBar >= 0)
        setLastData(barsRead[static_cast<size_t>(result.lastDataBar)]);
    // Unless the option says otherwise, the last values are read afresh from the provider for the
    // last bar's period. A weekly bar dated 45000 asks for 45000 to 45006, a monthly one for 30
    // days more, a daily one for its single date.
    if (result.found && !settings.setLastValuesDifferently && result.lastBarDate != 0 && m_provider) {
        const double extra = series == DataSeriesCode::Weekly ? 6 : (series == DataSeriesCode::Monthly ? 30 : 0);
        std::unique_ptr<IRSChartData> last = m_relStrength
            ? m_provider->GetRSChartDataNew(m_idSoft, m_chartCode, m_rsChartID, m_rsChartCode,
                                            m_rsRatioMultiplier, result.lastBarDate,
                                            result.lastBarDate + extra, weekly, monthly)
            : m_provider->GetChartDataNew(m_idSoft, m_chartCode, result.lastBarDate,
                                          result.lastBarDate + extra, weekly, monthly);
        // Takes the reader's current bar; if there is none, the values set from the builder's
        // result remain.
        if (last && !last->IsEOF())
            setLastData(last->GetBar());
    }

    // First date drawn in the colour of the last days.
    QDate colour = m_dteEnd == 0 ? Clock::today() : OleDate::toDate(m_dteEnd);
    // The end date counts as the first day, so the loop steps back one time less than the number
    // of days and passes over weekends. With 3 days ending on a Monday it goes to Friday and then
    // Thursday, so Thursday, Friday and Monday are coloured.
    for (int i = 1, days = ChartModelOptions::boundedNumberOfDays(m_options.nNumberOfDays); i < days; ++i) {
        colour = colour.addDays(-1);
        if (colour.dayOfWeek() == Qt::Sunday)
            colour = colour.addDays(-2);
        if (colour.dayOfWeek() == Qt::Saturday)
            colour = colour.addDays(-1);
    }
    m_store.colourFromDate = OleDate::fromDate(colour);
    // Only a load that lets events run can be cancelled part-way; an analysis load meets a flag
    // set before it, for the run, which stops after this chart: the chart is built whole.
    if (sngThisStatus != 0 && CorvaneGen::gbAbort)
        m_store.clearPoints();
    if (m_options.bDebugLogging)
        Utilities::PrintLogFileMessage(m_chartCode + QStringLiteral(" ")
                                       + (m_relStrength ? QStringLiteral("RS") : QString())
                                       + QStringLiteral(" SetPoints-Done!"));
    // Comes after the possible clearing above, so a cancelled load counts as having no points.
    m_noPoints = m_store.points.empty();
}

// Made anew for each call from the current state. It receives the bare ladder pointer, so a lookup
// must not be kept across a load, which replaces the ladder.
ChartColumnLookup clsChart::lookup() const
{
    return ChartColumnLookup(m_store, m_lastColumn, m_grid, m_ladder.get(), m_oneBox);
}

const QList<double> *clsChart::InactivePeriods() const
{
    // Null means that no analysis load has made the list, which differs from an empty one. The
    // pointer leads into m_store, so the next analysis load changes what it shows.
    return m_store.inactivePeriodsMade ? &m_store.inactivePeriods : nullptr;
}

int32_t clsChart::TotLines() const
{
    return m_annotations ? m_annotations->TotLines() : 0;
}

bool clsChart::GetColumnInfo(int32_t nColumn, double &rdtStart, double &rdtEnd,
                             double &rdblValueStart, double &rdblValueEnd, double &rfVolume)
{
    return lookup().GetColumnInfo(nColumn, rdtStart, rdtEnd, rdblValueStart, rdblValueEnd, rfVolume);
}

double clsChart::GetBoxDate(int32_t nColumn, double dblValue)
{
    return lookup().GetBoxDate(nColumn, dblValue);
}

double clsChart::GetBoxSize(double dblValue)
{
    return lookup().GetBoxSize(dblValue);
}

int32_t clsChart::GetCol(double dtePoint) const
{
    return lookup().GetCol(dtePoint);
}

void clsChart::GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const
{
    lookup().GetDate(vnCol, rdtePoint, rnColOffset);
}

bool clsChart::IsAproximatelyEqual(double vdblVal1, double vdblVal2) const
{
    // The tolerance comes from the second value alone, so swapping the arguments can change the
    // answer. Both limits are exclusive.
    const double t = Charts::GetFloatAccuracy(vdblVal2);
    return vdblVal2 - t < vdblVal1 && vdblVal1 < vdblVal2 + t;
}

QString clsChart::GetMonthChar(double dtePoint)
{
    // One character for each month, so October, November and December become A, B and C.
    static const char16_t chars[] = u"123456789ABC";
    const int month = OleDate::toDate(dtePoint).month();
    // An invalid date has month 0 and gives an empty string.
    return month >= 1 && month <= 12 ? QString(QChar(chars[month - 1])) : QString();
}

// Reads the options again and passes the reversal setting as its code, not as a resolved count.
// The search works on the loaded store and reports through m_results, which later searches use as
// well.
bool clsChart::FindPattern(const PatternArray &poPatterns, double vdteFrom, bool vbStateBased,
                           double vdtValidStartDate)
{
    refreshOptions();
    ChartColumnLookup columns = lookup();
    ChartPatternSearch search(m_store, columns, m_grid, m_options, m_reversalBoxes, m_results);
    return search.FindPattern(poPatterns, vdteFrom, vbStateBased, vdtValidStartDate);
}

bool clsChart::FindPatternNew(const PatternArray &poPatterns, ITradeCriteria &poBuyCriteria,
                              ITradeCriteria &poSellCriteria, double vdteFrom, bool vbStateBased)
{
    refreshOptions();
    ChartColumnLookup columns = lookup();
    ChartPatternSearch search(m_store, columns, m_grid, m_options, m_reversalBoxes, m_results);
    // The lowest and highest chart values go along here, which the plain search does not receive.
    return search.FindPatternNew(poPatterns, poBuyCriteria, poSellCriteria, vdteFrom, vbStateBased,
                                 m_store.chartMin, m_store.chartMax);
}

int32_t clsChart::CalculateBullishValue()
{
    // An empty pattern list makes this a search for the chart's state alone, so it has to run
    // before State is asked.
    FindPattern(PatternArray(), 0, true);
    return State();
}

void clsChart::SetupPatterns()
{
    PatternArray patterns;
    for (const PatternRecog::PatternListEntry &entry : PatternRecog::GetPatternList()) {
        // Price charts and relative-strength charts each look only for their own kind of pattern.
        if (entry.pattern->IsRSPattern() == m_relStrength)
            patterns.push_back(entry.pattern);
    }
    PatternRecog::SortPatternArray(patterns);
    FindPattern(patterns, 0, false);
    // Shares the list for GetPatternInfo, which answers false as long as nothing has been set
    // here.
    m_displayPatterns = m_results.patterns;
}

std::vector<float> clsChart::SetupMovingAverage(int32_t vnBoxes, int32_t vnAverageType)
{
    ChartColumnLookup columns = lookup();
    ChartPatternSearch search(m_store, columns, m_grid, m_options, m_reversalBoxes, m_results);
    return search.SetupMovingAverage(vnBoxes, vnAverageType);
}

// Finds the displayed pattern at a box and works out its price targets. The fields cleared at the
// top are the only ones reset, so the others have meaning only when the answer is true.
bool clsChart::GetPatternInfo(double dteBox, int32_t nColumn, double dblValue, PatternInfo &info)
{
    info.patternName.clear();
    info.patternDate = 0;
    info.patternPrice = 0;
    info.verticalCount = 0;
    info.horizontalCount = 0;
    info.verticalCountIncomplete = false;
    if (!m_displayPatterns)
        return false;
    for (const std::shared_ptr<clsPatternInstance> &instance : *m_displayPatterns) {
        // Dates are compared exactly, so the caller must pass the date as the box holds it. An
        // instance with an exact value of 0 has no price to match.
        if (instance->InstanceDate != dteBox || instance->ValueExact == 0)
            continue;
        // Resolves the code as DefaultedReversalBoxes does, but leaves m_oneBox untouched, since a
        // query must not change the chart.
        int32_t reversal = m_reversalBoxes;
        if (reversal == ReversalBoxesCode::ProgramDefault)
            reversal = m_rows ? m_rows->GetDefaultReversalBoxes() : ReversalBoxesCode::DefaultWhenNone;
        if (reversal == ReversalBoxesCode::OneBox)
            reversal = 1;
        info.reversalBoxes = reversal;
        const bool bullish = instance->Pattern->IsBullish();
        const double sign = bullish ? 1.0 : -1.0;
        if (instance->ValueExact * sign != dblValue * sign)
            continue;
        info.patternName = instance->Pattern->Name();
        info.patternDate = instance->InstanceDate;
        info.patternPrice = instance->ValueExact;
        info.patternIsBullish = bullish;
        info.horizontalCountCols = instance->PatternWidth;
        // Without a width no target can be projected, and both counts stay 0.
        if (instance->PatternWidth != 0) {
            ChartColumnLookup columns = lookup();
            const double box = columns.GetBoxSize(instance->HorizontalCountStartPoint);
            // Width times reversal times box size, added for a bullish pattern and subtracted for
            // a bearish one. A width of 5, a reversal of 3 and a box of 2 from 100 give 130 or 70.
            info.horizontalCount = static_cast<double>(instance->PatternWidth * reversal) * box * sign
                + instance->HorizontalCountStartPoint;
            info.horizontalCountStartPoint = instance->HorizontalCountStartPoint;
            info.boxSize = box;
            int32_t start = 0;
            int32_t end = 0;
            columns.GetColumnStartEndIndex(nColumn, start, end);
            const auto valueAt = [this](int32_t i) {
                // Points are numbered from 1; an index outside the loaded range counts as 0.
                return i >= 1 && i <= m_store.pointCount() ? m_store.point(i).dblValue : 0.0;
            };
            const double size = valueAt(end) - valueAt(start);
            // The column size carries its own sign, so no direction factor is needed. A column
            // from 100 to 112 with a reversal of 3 and a start point of 98 gives 12 * 3 + 98 =
            // 134; a falling column projects downwards.
            info.verticalCount = size * reversal + instance->VerticalCountStartPoint;
            info.verticalCountStartPoint = instance->VerticalCountStartPoint;
            info.verticalCountSize = size;
            // The last column can still grow with new data, so its count is not final.
            info.verticalCountIncomplete = nColumn == m_lastColumn;
        }
        // A downward projection can pass zero, which no price can: 20 less 10 * 3 would be -10 and
        // becomes 0. The horizontal count is held in the same way.
        if (info.verticalCount < 0)
            info.verticalCount = 0;
        if (info.horizontalCount < 0)
            info.horizontalCount = 0;
        // The first matching instance wins, so the order of the list decides when several share a
        // box.
        return true;
    }
    return false;
}
