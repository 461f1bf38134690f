/*
 * Runs BullishPRun::Calculate against a test database and checks what it leaves behind:
 * percentages in DataDaily, member states in Charts, the last-run INI entries and the calls made
 * to the progress window. ThreeCharts supplies members whose signals fall on a known day, and its
 * run method gives every run the same options and program folder. The other tests steer a run
 * through cancellation, a failing update, inactive charts and an outside data source. Several of
 * these work through process-wide state (the abort flag, the error presenter, the installed data
 * source), which has to be put back before the next test.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/clsApplicationState.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/datasources/DataSourceServices.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/support/QtPrinters.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

constexpr double kDay0 = 38047;   // 1 March 2004

// The progress window and message boxes as calls recorded.
class RecordingWindows : public IBullishPWindows
{
public:
    void showMessage(const QString &text, const QString &, Icon) override { messages.append(text); }
    void showProgress() override { ++shown; }
    void SetStatusText(const QString &text) override { statusTexts.append(text); }
    void SetCurrentChart(const QString &code) override
    {
        charts.append(code);
        // The flag goes up from inside the run, while the chart is being announced, so the run
        // meets it in the middle of its work as it would a pressed button.
        if (cancelOnChart)
            CorvaneGen::gbAbort = true;
    }
    void setPortfoliosLabel(const QString &text) override { portfolioLabels.append(text); }
    void setViewReportEnabled(bool enabled) override { viewReport = enabled; }
    void SetAborted() override { ++aborted; }
    void SetCompleted() override { ++completed; }
    void showLoggedErrors(const QString &errors) override { loggedErrors = errors; }

    bool cancelOnChart = false;   // Cancel pressed while the first chart is worked
    int shown = 0, aborted = 0, completed = 0;
    bool viewReport = false;
    QStringList messages, statusTexts, charts, portfolioLabels;
    QString loggedErrors;
};

// Charts A and C turn bullish (double top) and B bearish (double bottom) on day 21.
struct ThreeCharts
{
    ThreeCharts()
    {
        QString code = QStringLiteral("0409");
        Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
        // At one point a day, chart A climbs to 20 on day 10, falls to 15 on day 15 and reaches 21
        // on day 21, the first price above the earlier top. Chart B mirrors this with 19 below its
        // earlier low of 20. The last bar is on day 25.
        a = data.addChart(QStringLiteral("AAA"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
        b = data.addChart(QStringLiteral("BBB"), BullishPTestDatabase::zigzag({30, 20, 25, 15}), kDay0);
        c = data.addChart(QStringLiteral("CCC"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
        bp = data.addBullishPChart(QStringLiteral("BP-ONE"));
    }
    int32_t bullishValue(int32_t chart, const char16_t *column = u"nBullishValue")
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the
        // chart id is bound.
        JetStatement q(data.db(), QStringLiteral("SELECT %1 FROM Charts WHERE nChartID = ?")
                                      .arg(QString::fromUtf16(column)));
        q.bindAll({chart});
        // -99 means no row or a Null state, which keeps "not written" apart from the stored states
        // -1, 0 and 1.
        return q.next() && !q.isNull(0) ? int32_t(q.columnInt64(0)) : -99;
    }
    BullishPRun::Outcome run(RecordingWindows &windows, BullishPRunSettings settings)
    {
        BullishPRun run(data.facade(), windows);
        ChartModelOptions options;
        // The inactivity test depends on this value: its expected message names 2 weeks.
        options.nBPIgnoreWeeks = 2;
        run.setOptions(options);
        // The run looks for its marker file in this folder, so it must be the same one in which
        // the error test creates that file.
        run.setProgramFolder(data.env().programDir());
        return run.Calculate(settings);
    }

    BullishPTestDatabase data;
    int32_t a = 0, b = 0, c = 0, bp = 0;
};

BullishPRunSettings settingsFor(int32_t selection, QList<double> dates)
{
    BullishPRunSettings s;
    s.selection = selection;
    s.dates = std::move(dates);
    return s;
}

TEST(BullishPRunTest, WritesThePortfolioSeriesAndTheMembersLatestStates)
{
    ThreeCharts f;
    f.data.addPortfolio(QStringLiteral("Three"), {f.a, f.b, f.c}, f.bp);
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("old"));

    struct Case { const char *name; QList<double> dates; QList<QVariant> expected; };
    const Case cases[] = {
        {"one date", {kDay0 + 25}, {double(float(200.0 / 3))}},
        {"before, at and after the signals", {kDay0 + 20, kDay0 + 22, kDay0 + 25},
         {QVariant(), double(float(200.0 / 3)), double(float(200.0 / 3))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one database, so rows of the case before would otherwise satisfy the
        // checks of this one.
        ASSERT_FALSE(f.data.db().execute(u"DELETE FROM DataDaily WHERE nChartID = ?", {f.bp}));
        RecordingWindows windows;
        EXPECT_EQ(f.run(windows, settingsFor(BullishP::kSelectAll, c.dates)), BullishPRun::Outcome::Completed);
        // The percentage passes through single precision, so the expected 200 / 3 is narrowed to
        // float and widened again. Compared with the plain double it would differ in the later
        // digits.
        for (qsizetype i = 0; i < c.dates.size(); ++i)
            EXPECT_EQ(f.data.closeOn(f.bp, c.dates[i]), c.expected[i]) << i;
        EXPECT_EQ(f.bullishValue(f.a), 1);
        EXPECT_EQ(f.bullishValue(f.b), 0);
        EXPECT_EQ(f.bullishValue(f.c), 1);
        // The portfolio has no relative-strength chart, so that set is not worked and its column
        // stays Null.
        EXPECT_EQ(f.bullishValue(f.a, u"nRSBullishValue"), -99);
        EXPECT_EQ(windows.shown, 1);
        EXPECT_EQ(windows.completed, 1);
        EXPECT_TRUE(windows.viewReport);
        EXPECT_EQ(windows.charts, (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC")}));
        EXPECT_EQ(windows.statusTexts.last(), QStringLiteral("Operation Completed!"));
        // Day 25 is the last date in both cases and is the one recorded, as 26 March 2004.
        EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastDate), QStringLiteral("26-Mar-04"));
        EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QStringLiteral("-1000000"));
    }
}

// Dates past the end of every chart's prices give empty percentages; the completion says how
// many charts were left out as inactive and why, instead of a bare "Operation Completed!".
TEST(BullishPRunTest, CompletionTellsHowManyChartsWereLeftOutAsInactive)
{
    ThreeCharts f;
    f.data.addPortfolio(QStringLiteral("Three"), {f.a, f.b, f.c}, f.bp);
    // The prices end on 26 March 2004; inactivity starts two weeks later.
    const QString day = QLocale().toString(QDate(2004, 4, 30), QLocale::ShortFormat);
    // Day 60 is 30 April 2004, and two weeks before it is 16 April, well after the last bar of 26
    // March. The date is formatted with the default locale, so the expected text follows the
    // machine the test runs on.
    const QString told = QStringLiteral("Operation Completed! 3 of 3 charts were left out as inactive on ") + day
                         + QStringLiteral(": they have no price bar in the 2 weeks before it.");
    struct Case { const char *name; QList<double> dates; };
    const Case cases[] = {
        {"one date", {kDay0 + 60}},
        {"the last of several", {kDay0 + 25, kDay0 + 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindows windows;
        EXPECT_EQ(f.run(windows, settingsFor(BullishP::kSelectAll, c.dates)), BullishPRun::Outcome::Completed);
        EXPECT_EQ(windows.statusTexts.last(), told);
    }
}

TEST(BullishPRunTest, WorksASharedMemberOncePerSetForEveryPortfolio)
{
    ThreeCharts f;
    const int32_t second = f.data.addBullishPChart(QStringLiteral("BP-TWO"));
    f.data.addPortfolio(QStringLiteral("One"), {f.a, f.b}, f.bp);
    f.data.addPortfolio(QStringLiteral("Two"), {f.a, f.c}, second);
    RecordingWindows windows;
    EXPECT_EQ(f.run(windows, settingsFor(BullishP::kSelectStandard, {kDay0 + 25})),
              BullishPRun::Outcome::Completed);
    // The shared chart A counts in both portfolios: with bearish B it makes 1 of 2, with bullish C
    // 2 of 2. Both results are exact in single precision, so no float conversion is needed here.
    EXPECT_EQ(f.data.closeOn(f.bp, kDay0 + 25), QVariant(50.0));
    EXPECT_EQ(f.data.closeOn(second, kDay0 + 25), QVariant(100.0));
    EXPECT_EQ(windows.portfolioLabels.last(), QStringLiteral("2 of 2"));

    // A selection by chart id writes only that chart; an id no portfolio holds completes empty.
    ASSERT_FALSE(f.data.db().execute(u"DELETE FROM DataDaily WHERE nChartID IN (?, ?)", {f.bp, second}));
    RecordingWindows one;
    EXPECT_EQ(f.run(one, settingsFor(second, {kDay0 + 25})), BullishPRun::Outcome::Completed);
    EXPECT_EQ(f.data.rowCount(f.bp), 0);
    EXPECT_EQ(f.data.closeOn(second, kDay0 + 25), QVariant(100.0));
    RecordingWindows none;
    // An unknown chart id still counts as a completed run and is recorded as the last selection,
    // unlike a group selection that finds no portfolio, which ends as NoPortfolios.
    EXPECT_EQ(f.run(none, settingsFor(99999, {kDay0 + 25})), BullishPRun::Outcome::Completed);
    EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QStringLiteral("99999"));
}

TEST(BullishPRunTest, JudgesTheRelativeStrengthSetAgainstTheMarketAverage)
{
    ThreeCharts f;
    // 26 equal prices cover the same days as the members, from day 0 to day 25.
    const int32_t average = f.data.addChart(QStringLiteral("AVG"), QList<double>(26, 10.0), kDay0);
    const int32_t rsBp = f.data.addBullishPChart(QStringLiteral("BP-RS"));
    // The zero leaves the portfolio without a standard chart, so the standard states and the chart
    // f.bp must stay untouched.
    f.data.addPortfolio(QStringLiteral("Three"), {f.a, f.b, f.c}, 0, rsBp);
    RecordingWindows windows;
    BullishPRunSettings settings = settingsFor(BullishP::kSelectRelStrength, {kDay0 + 25});
    settings.marketAverageId = average;
    settings.marketAverageCode = QStringLiteral("AVG");
    EXPECT_EQ(f.run(windows, settings), BullishPRun::Outcome::Completed);
    // Against a flat average the members' last column reversals decide: A and C up, B down.
    EXPECT_EQ(f.bullishValue(f.a, u"nRSBullishValue"), 1);
    EXPECT_EQ(f.bullishValue(f.b, u"nRSBullishValue"), 0);
    EXPECT_EQ(f.bullishValue(f.a), -99);
    EXPECT_EQ(f.data.closeOn(rsBp, kDay0 + 25), QVariant(double(float(200.0 / 3))));
    EXPECT_EQ(f.data.rowCount(f.bp), 0);
}

TEST(BullishPRunTest, TellsOfNoPortfoliosAndLeavesTheSettings)
{
    ThreeCharts f;
    f.data.addPortfolio(QStringLiteral("Plain"), {f.a}, 0);
    // A value that no run would write, so the last check can tell an untouched entry from a
    // rewritten one.
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("kept"));
    RecordingWindows windows;
    EXPECT_EQ(f.run(windows, settingsFor(BullishP::kSelectRelStrength, {kDay0 + 25})),
              BullishPRun::Outcome::NoPortfolios);
    // The lack of portfolios is found before the progress window opens; the user sees only the
    // message.
    EXPECT_EQ(windows.shown, 0);
    ASSERT_EQ(windows.messages.size(), 1);
    EXPECT_TRUE(windows.messages.first().startsWith(QStringLiteral("You have no portfolios")));
    EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QStringLiteral("kept"));
}

TEST(BullishPRunTest, CancelEndsAfterTheCurrentChart)
{
    ThreeCharts f;
    const int32_t second = f.data.addBullishPChart(QStringLiteral("BP-TWO"));
    f.data.addPortfolio(QStringLiteral("One"), {f.a, f.b, f.c}, f.bp);
    f.data.addPortfolio(QStringLiteral("Two"), {f.a, f.c}, second);
    // A completed run first: the values a cancelled one must leave alone.
    RecordingWindows first;
    BullishPRunSettings settings = settingsFor(BullishP::kSelectAll, {kDay0 + 25});
    // With clearing on, a run that removed the old rows before it had new values would lose them
    // when cancelled.
    settings.clearExisting = true;
    settings.periodFrom = kDay0;
    settings.periodTo = kDay0 + 30;
    ASSERT_EQ(f.run(first, settings), BullishPRun::Outcome::Completed);
    const QVariant before = f.data.closeOn(f.bp, kDay0 + 25);
    const int64_t rowsBefore = f.data.rowCount(f.bp);
    // Without a real value here, the later comparison could pass by matching one missing value
    // with another.
    ASSERT_TRUE(before.isValid());
    // Emptying the entry and the rows of the second chart removes traces of the completed run, so
    // whatever is found there later must come from the cancelled one.
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QString());
    ASSERT_FALSE(f.data.db().execute(QStringLiteral("DELETE FROM DataDaily WHERE nChartID = %1").arg(second)));

    RecordingWindows windows;
    windows.cancelOnChart = true;
    EXPECT_EQ(f.run(windows, settings), BullishPRun::Outcome::Aborted);
    // The portfolio cut short keeps its values: neither cleared nor written from one member.
    EXPECT_EQ(f.data.closeOn(f.bp, kDay0 + 25), before);
    EXPECT_EQ(f.data.rowCount(f.bp), rowsBefore);
    // The flag was raised at AAA, and neither BBB nor CCC was announced after it.
    EXPECT_EQ(windows.charts, QStringList{QStringLiteral("AAA")});
    EXPECT_EQ(windows.aborted, 1);
    EXPECT_FALSE(windows.viewReport);
    EXPECT_EQ(windows.statusTexts.last(), QStringLiteral("Operation Aborted"));
    EXPECT_EQ(f.data.rowCount(second), 0);
    EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QString());
    // The flag is global and would reach later tests in this process. Only EXPECT checks follow
    // the cancelled run, so a failed check does not skip this reset.
    CorvaneGen::gbAbort = false;
}

// The error window's answer, recorded.
class AnsweringPresenter : public ErrorPresenter
{
public:
    // Registers itself with the central handler for as long as it lives. The destructor sets the
    // presenter to null instead of restoring an earlier one, so two of these must not overlap.
    explicit AnsweringPresenter(ErrorAction answer) : m_answer(answer) { Errors::setPresenter(this); }
    ~AnsweringPresenter() override { Errors::setPresenter(nullptr); }
    ErrorAction askUser(int, const QString &, int, const QString &location) override
    {
        locations.append(location);
        return m_answer;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
    QStringList locations;

private:
    ErrorAction m_answer;
};

TEST(BullishPRunTest, CollectsErrorsWithTheMarkerFileOrEndsOnAbort)
{
    for (bool marker : {true, false}) {
        SCOPED_TRACE(marker);
        // A new fixture for each pass: the second one expects neither the trigger nor the marker
        // file of the first.
        ThreeCharts f;
        f.data.addPortfolio(QStringLiteral("Three"), {f.a, f.b, f.c}, f.bp);
        // Recording the state of chart B fails.
        ASSERT_FALSE(f.data.db().execute(QStringLiteral(
            "CREATE TRIGGER RefuseB BEFORE UPDATE OF nBullishValue ON Charts WHEN OLD.nChartID = %1 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(f.b)));
        QFile markerFile(f.data.env().programDir() + QStringLiteral("/IgnoreB%Errors.dat"));
        // The file is created empty, as its presence is what switches the run to collecting
        // errors.
        if (marker) {
            ASSERT_TRUE(markerFile.open(QIODevice::WriteOnly));
            markerFile.close();
        }
        General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("old"));
        AnsweringPresenter presenter(ErrorAction::Abort);
        RecordingWindows windows;
        const BullishPRun::Outcome outcome = f.run(windows, settingsFor(BullishP::kSelectAll, {kDay0 + 25}));
        if (marker) {
            EXPECT_EQ(outcome, BullishPRun::Outcome::Completed);
            EXPECT_TRUE(presenter.locations.isEmpty());
            EXPECT_TRUE(windows.loggedErrors.contains(QStringLiteral("BBB"))) << windows.loggedErrors.toStdString();
            EXPECT_EQ(f.bullishValue(f.c), 1);
            // Only the storing of B's state was refused. B still counts as bearish in the
            // percentage, which stays at 2 of 3.
            EXPECT_EQ(f.data.closeOn(f.bp, kDay0 + 25), QVariant(double(float(200.0 / 3))));
        } else {
            // An Abort answer to an error ends as Failed, not as the Aborted of a user's cancel,
            // though the window gets the same SetAborted call.
            EXPECT_EQ(outcome, BullishPRun::Outcome::Failed);
            EXPECT_EQ(presenter.locations, QStringList{QStringLiteral("BullishP.Calculate")});
            EXPECT_EQ(windows.aborted, 1);
            EXPECT_TRUE(windows.loggedErrors.isEmpty());
            // The old entry has been emptied, so a failed run leaves no earlier selection behind
            // as if it were the last result.
            EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QString());
            EXPECT_EQ(f.data.rowCount(f.bp), 0);
        }
        // Both flags must be down again on either way out of the run, since they belong to the
        // application state and not to the run object.
        EXPECT_FALSE(clsApplicationState::current().IgnoreErrors());
        EXPECT_FALSE(clsApplicationState::current().RunningCalcBP());
    }
}

// An outside source keeps what it opens for the run's charts (a MetaStock folder) until the run ends.
TEST(BullishPRunTest, HoldsTheOutsideSourcesReadsWhileItWorksItsCharts)
{
    struct Holding : ChainedDataSourceServices
    {
        std::shared_ptr<void> holdChartReads() override
        {
            ++taken;
            ++alive;
            // A shared_ptr calls its deleter even when it holds a null pointer, so alive drops
            // when the last copy is released. The deleter uses this object, which must therefore
            // outlive the run.
            return std::shared_ptr<void>(nullptr, [this](void *) { --alive; });
        }
        int taken = 0, alive = 0;
    } services;
    struct Watching : RecordingWindows
    {
        void SetCurrentChart(const QString &code) override
        {
            RecordingWindows::SetCurrentChart(code);
            // Takes a sample while a chart is being worked; counts read after the run could not
            // show that the hold was in force during it.
            held.append(services->alive);
        }
        Holding *services = nullptr;
        QList<int> held;
    } windows;
    windows.services = &services;
    ThreeCharts f;
    f.data.addPortfolio(QStringLiteral("Three"), {f.a, f.b, f.c}, f.bp);
    DataSourceServices::install(&services);
    const BullishPRun::Outcome outcome = f.run(windows, settingsFor(BullishP::kSelectStandard, {kDay0 + 25}));
    // Uninstalled before any check, because services is a local object and the registration must
    // not outlast it.
    DataSourceServices::install(nullptr);
    EXPECT_EQ(outcome, BullishPRun::Outcome::Completed);
    EXPECT_EQ(windows.held, (QList<int>{1, 1, 1}));
    // One hold spans the three charts instead of one for each, and none is left when the run has
    // returned.
    EXPECT_EQ(services.taken, 1);
    EXPECT_EQ(services.alive, 0);
}

} // namespace
