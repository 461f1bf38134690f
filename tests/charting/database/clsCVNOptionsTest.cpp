/*
 * Checks how clsCVNOptions moves between its members and the settings store: defaults for missing
 * keys, a full save and load, one-time conversions of older keys, limits, text conversion and
 * error handling. Most tests put texts in the store, load a fresh object through the fixture and
 * compare members, then often look at what the load or save wrote back. The store lasts for the
 * whole test, so a conversion done by one load affects the next. Conversion errors arrive in the
 * fixture's scripted presenter.
 */
#include "charting/database/clsCVNOptions.h"

#include "platform/settings/SettingsStore.h"
#include "tests/charting/database/ScriptedErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kChartOptions = QStringLiteral("ChartOptions");
const QString kPrinting = QStringLiteral("Printing");

// Members are built in the order declared, so env is in place before the store is opened, and the
// error presenter is installed before a test body runs. Its default answer is Ignore.
class OptionsTest : public ::testing::Test
{
protected:
    TestEnvironment env;
    SettingsStore store = SettingsStore::corvane();
    ScriptedErrors errors;

    // Each call starts from a new object, so what a test sees comes from the store and not from
    // members left by an earlier load.
    clsCVNOptions loaded()
    {
        clsCVNOptions options;
        options.LoadOptions(store);
        return options;
    }
};

TEST_F(OptionsTest, EmptyStoreGivesEveryDefault)
{
    const clsCVNOptions o = loaded();
    EXPECT_EQ(o.nPriceDecimalPlaces, 4);
    EXPECT_TRUE(o.bShowCurrencySymbol);
    EXPECT_EQ(o.sCurrencySymbol, QString());
    // This option is a text, not a boolean, in spite of its prefix; the tests compare it with the
    // words themselves.
    EXPECT_EQ(o.bPrefixCurrencySymbol, QStringLiteral("True"));
    EXPECT_EQ(o.nChartSearchField, 3);
    EXPECT_EQ(o.nBPIgnoreWeeks, 2);
    EXPECT_FALSE(o.bDeleteImportFile);
    EXPECT_EQ(o.nStartupScreen, 1);
    EXPECT_EQ(o.dteMin, QDate(1985, 1, 1));
    EXPECT_FALSE(o.bAutoCalcBullishP);
    EXPECT_EQ(o.nBPFrequency, 2);
    EXPECT_EQ(o.nBPDOW, 6);
    EXPECT_EQ(o.nBPDOM, 1);
    EXPECT_EQ(o.nSpreadTrippleMaxCols, 9);
    EXPECT_EQ(o.nLongTailBoxes, 20);
    EXPECT_EQ(o.nPoleExcessBoxes, 3);
    EXPECT_FLOAT_EQ(o.fPoleRetracement, 0.5f);
    EXPECT_FALSE(o.bShowRSInData);
    EXPECT_FALSE(o.bUseChartcraftDisplay);
    EXPECT_TRUE(o.bDisplayComments);
    EXPECT_TRUE(o.bAttachCommentsToBoxes);
    EXPECT_TRUE(o.bShowVolumeForPrimaryChart);
    EXPECT_FALSE(o.bShowVolumeForRSChart);
    EXPECT_FALSE(o.bShowVolumeForRS2Chart);
    EXPECT_FLOAT_EQ(o.fVolumeScaling, 0.05f);
    EXPECT_EQ(o.nChartSaving, 1);
    EXPECT_EQ(o.nChartRefreshing, 2);
    EXPECT_FALSE(o.bSaveRSMarketAverage);
    EXPECT_FALSE(o.bSaveRSRatioMultiplier);
    EXPECT_TRUE(o.bSaveRS2MarketAverage);
    EXPECT_TRUE(o.bSaveRS2RatioMultiplier);
    EXPECT_EQ(o.nPrintGridLineStyle, 0);
    EXPECT_EQ(o.nPrintXThickness, 0);
    EXPECT_EQ(o.nPrintOThickness, 0);
    EXPECT_EQ(o.nPrintTrendLineThickness, 0);
    EXPECT_EQ(o.nChartDataSeries, 0);
    // The getter returns an optional, so comparing with 5 also fails when it is empty.
    EXPECT_EQ(o.nRSChartDataSeries(0), 5);
    EXPECT_EQ(o.nRSChartDataSeries(1), 5);
    EXPECT_FLOAT_EQ(o.fChartBoxDisplaySize, 2.0f);
    EXPECT_FLOAT_EQ(o.nBoxSpacingRHS, 5.0f);
    EXPECT_TRUE(o.bColorOn);
    EXPECT_EQ(o.nColorX, 16711680);
    EXPECT_EQ(o.nColorO, 255);
    EXPECT_EQ(o.nColorMonth, 0);
    EXPECT_FALSE(o.bColorLastXDaysOn);
    EXPECT_EQ(o.nColorLastXDays, 49152);
    EXPECT_EQ(o.nNumberOfDays, 1);
    EXPECT_TRUE(o.b45DegreeTrendLinesOnly);
    EXPECT_TRUE(o.bAutoPlotTrendLines);
    EXPECT_EQ(o.nTrendLineMinSize, 2);
    EXPECT_FALSE(o.bOverrideSavedTrendLines);
    EXPECT_FALSE(o.bHighlightSelectedBox);
    EXPECT_FALSE(o.bShowCrosshair);
    EXPECT_FALSE(o.bPrintInColor);
    EXPECT_TRUE(errors.reports.isEmpty());

    // The first load writes the weekday conversion and nothing else of the options.
    EXPECT_EQ(store.value(kChartOptions, QStringLiteral("NumberOfDays")), QStringLiteral("1"));
    EXPECT_EQ(store.value(kChartOptions, QStringLiteral("UpdgradedColorSetting")), QStringLiteral("True"));
    // The two keys are the ones checked just above, so the count shows that no default was written
    // to this group.
    EXPECT_EQ(store.keys(kChartOptions).size(), 2);
    EXPECT_TRUE(store.keys(kOptions).isEmpty());
}

// Every member, so that a key saved under another name than it is loaded from shows.
#define EVERY_OPTION(X)                                                                                 \
    X(nPriceDecimalPlaces) X(bShowCurrencySymbol) X(sCurrencySymbol) X(bPrefixCurrencySymbol)           \
    X(nChartSearchField) X(nBPIgnoreWeeks) X(bDeleteImportFile) X(nStartupScreen) X(dteMin)             \
    X(bAutoCalcBullishP) X(nBPFrequency) X(nBPDOW) X(nBPDOM) X(nSpreadTrippleMaxCols) X(nLongTailBoxes) \
    X(nPoleExcessBoxes) X(fPoleRetracement) X(bShowRSInData) X(bUseChartcraftDisplay)                   \
    X(bDisplayComments) X(bAttachCommentsToBoxes) X(bShowVolumeForPrimaryChart)                         \
    X(bShowVolumeForRSChart) X(bShowVolumeForRS2Chart) X(fVolumeScaling) X(nChartSaving)                \
    X(nChartRefreshing) X(bSaveRSMarketAverage) X(bSaveRSRatioMultiplier) X(bSaveRS2MarketAverage)      \
    X(bSaveRS2RatioMultiplier) X(nPrintGridLineStyle) X(nPrintXThickness) X(nPrintOThickness)           \
    X(nPrintTrendLineThickness) X(nChartDataSeries) X(fChartBoxDisplaySize) X(nBoxSpacingRHS)           \
    X(bColorOn) X(nColorX) X(nColorO) X(nColorMonth) X(bColorLastXDaysOn) X(nColorLastXDays)            \
    X(nNumberOfDays) X(b45DegreeTrendLinesOnly) X(bAutoPlotTrendLines) X(nTrendLineMinSize)             \
    X(bOverrideSavedTrendLines) X(bHighlightSelectedBox) X(bShowCrosshair) X(bPrintInColor)

// EVERY_OPTION is expanded twice, once to change each member and once to compare it. A new option
// must be added to that list to be covered here. The relative strength series are reached by index
// through methods, so they are handled separately.
TEST_F(OptionsTest, SaveThenLoadGivesTheSameMembers)
{
    clsCVNOptions o = loaded();
    // Booleans flipped, numbers moved off their defaults, texts and the date changed.
    int step = 0;
    // The member's type picks the change, and each branch gives a value other than the default.
    // The step varies the amount, so neighbours with equal defaults part: nPrintXThickness is the
    // 33rd member and goes from 0 to 1, nPrintOThickness is the 34th and goes from 0 to 2, so
    // exchanged keys would show.
    auto change = [&step](auto &member) {
        using T = std::decay_t<decltype(member)>;
        ++step;
        if constexpr (std::is_same_v<T, bool>)
            member = !member;
        else if constexpr (std::is_same_v<T, QString>)
            member = member == QLatin1String("True") ? QStringLiteral("False") : QStringLiteral("p");
        else if constexpr (std::is_same_v<T, QDate>)
            member = QDate(1999, 12, 31);
        else if constexpr (std::is_floating_point_v<T>)
            member += T(0.125) * T(step % 4 + 1);
        else
            member = T(member + 1 + step % 3);
    };
#define CHANGE(m) change(o.m);
    EVERY_OPTION(CHANGE)
#undef CHANGE
    o.fPoleRetracement = 0.33f;
    // An empty status means success. Only series 1 is changed, so the check of series 0 below
    // shows that the two are stored apart.
    ASSERT_FALSE(o.setRSChartDataSeries(1, 3));
    o.SaveOptions(store);

    const clsCVNOptions back = loaded();
#define SAME(m) EXPECT_EQ(back.m, o.m) << #m;
    EVERY_OPTION(SAME)
#undef SAME
    EXPECT_EQ(back.nRSChartDataSeries(0), 5);
    EXPECT_EQ(back.nRSChartDataSeries(1), 3);
    // The float must be written in its short form, not with the digits that a widening to double
    // would bring out.
    EXPECT_EQ(store.value(kOptions, QStringLiteral("PRPoleRetracement")), QStringLiteral("0.33"));
    EXPECT_EQ(store.value(kOptions, QStringLiteral("MinDate")), QStringLiteral("1999-12-31"));
    // Keys of older versions are read, never written.
    EXPECT_FALSE(store.contains(kPrinting, QStringLiteral("XOThickness")));
    EXPECT_FALSE(store.contains(kOptions, QStringLiteral("DefaultZoomSquareSize")));
}

// An older zoom size is turned into a box size when BoxDisplaySize is missing, and the result is
// stored. Both cases fit a division by 50: 100 gives 2 and 125 gives 2.5.
TEST_F(OptionsTest, ZoomSquareSizeBecomesBoxSizeOnce)
{
    struct Case { const char *stored; QString expectedText; float expected; };
    const Case cases[] = {{"100", QStringLiteral("2"), 2.0f}, {"125", QStringLiteral("2.5"), 2.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // The load in the previous round stored this key, and while it exists the older one is not
        // converted.
        store.remove(kChartOptions, QStringLiteral("BoxDisplaySize"));
        store.setValue(kOptions, QStringLiteral("DefaultZoomSquareSize"), QString::fromLatin1(c.stored));
        EXPECT_FLOAT_EQ(loaded().fChartBoxDisplaySize, c.expected);
        EXPECT_EQ(store.value(kChartOptions, QStringLiteral("BoxDisplaySize")), c.expectedText);
    }
    // BoxDisplaySize is still there from the last case, so 300 is ignored and 2.5 stays.
    store.setValue(kOptions, QStringLiteral("DefaultZoomSquareSize"), QStringLiteral("300"));
    EXPECT_FLOAT_EQ(loaded().fChartBoxDisplaySize, 2.5f);
}

// Two days are taken off for each whole week, and the rest is kept: 10 is one week and 3 days, so
// 10 - 2 = 8, while 6 holds no whole week and stays 6. Negative counts mirror this, -7 giving -5.
TEST_F(OptionsTest, CalendarDaysBecomeWeekdaysOnce)
{
    struct Case { const char *stored; int expected; };
    const Case cases[] = {{"7", 5}, {"10", 8}, {"14", 10}, {"6", 6}, {"3", 3}, {"-7", -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // This key marks the conversion as done. Without its removal the second case would be
        // loaded unconverted.
        store.remove(kChartOptions, QStringLiteral("UpdgradedColorSetting"));
        store.setValue(kChartOptions, QStringLiteral("NumberOfDays"), QString::fromLatin1(c.stored));
        EXPECT_EQ(loaded().nNumberOfDays, c.expected);
        EXPECT_EQ(store.value(kChartOptions, QStringLiteral("NumberOfDays")), QString::number(c.expected));
    }
    // The mark is now set, so 7 is taken as weekdays already and is not reduced to 5.
    store.setValue(kChartOptions, QStringLiteral("NumberOfDays"), QStringLiteral("7"));
    EXPECT_EQ(loaded().nNumberOfDays, 7);
}

// XOThickness only fills in for an X or O thickness that has no key of its own.
TEST_F(OptionsTest, OlderThicknessIsTheDefaultOfBoth)
{
    store.setValue(kPrinting, QStringLiteral("XOThickness"), QStringLiteral("30"));
    clsCVNOptions o = loaded();
    EXPECT_EQ(o.nPrintXThickness, 30);
    EXPECT_EQ(o.nPrintOThickness, 30);
    o.nPrintOThickness = 10;
    o.SaveOptions(store);
    // The save gave both thicknesses their own keys, so a later change of the older key has no
    // effect.
    store.setValue(kPrinting, QStringLiteral("XOThickness"), QStringLiteral("99"));
    o = loaded();
    EXPECT_EQ(o.nPrintXThickness, 30);
    EXPECT_EQ(o.nPrintOThickness, 10);
}

// The range 0 to 52 is enforced on loading and again on saving.
TEST_F(OptionsTest, WeeksAreHeldWithinAYear)
{
    store.setValue(kOptions, QStringLiteral("BPIgnoreWeeks"), QStringLiteral("60"));
    EXPECT_EQ(loaded().nBPIgnoreWeeks, 52);
    store.setValue(kOptions, QStringLiteral("BPIgnoreWeeks"), QStringLiteral("-3"));
    clsCVNOptions o = loaded();
    EXPECT_EQ(o.nBPIgnoreWeeks, 0);
    o.nBPIgnoreWeeks = 99;
    o.SaveOptions(store);
    // Saving corrects the member itself as well as the stored text, so object and store agree
    // afterwards.
    EXPECT_EQ(o.nBPIgnoreWeeks, 52);
    EXPECT_EQ(store.value(kOptions, QStringLiteral("BPIgnoreWeeks")), QStringLiteral("52"));
}

TEST_F(OptionsTest, StoredTextsConvertAsTheOldProgramDid)
{
    store.setValue(kOptions, QStringLiteral("ShowCurrencySymbol"), QStringLiteral("0"));
    store.setValue(kOptions, QStringLiteral("DeleteImportFile"), QStringLiteral("-1"));
    store.setValue(kOptions, QStringLiteral("StartupScreen"), QStringLiteral("2.5"));
    store.setValue(kOptions, QStringLiteral("BPDOM"), QStringLiteral("3.5"));
    store.setValue(kOptions, QStringLiteral("MinDate"), QStringLiteral("not a date"));
    store.setValue(kOptions, QStringLiteral("PrefixCurrencySymbol"), QStringLiteral("whatever"));
    const clsCVNOptions o = loaded();
    EXPECT_FALSE(o.bShowCurrencySymbol);
    EXPECT_TRUE(o.bDeleteImportFile);
    EXPECT_EQ(o.nStartupScreen, 2);   // halves to even
    EXPECT_EQ(o.nBPDOM, 4);
    // An unreadable date falls back to the default without a report, unlike the unreadable number
    // in the next test.
    EXPECT_EQ(o.dteMin, QDate(1985, 1, 1));
    EXPECT_EQ(o.bPrefixCurrencySymbol, QStringLiteral("whatever"));
    EXPECT_TRUE(errors.reports.isEmpty());
}

// Two of the three stored values cannot be converted: "abc" is no number, and 40000 is beyond a
// 16-bit integer. The good value between them shows whether the load went on after the first
// error.
TEST_F(OptionsTest, BadValueIsReportedAndIgnoredOrEndsTheLoad)
{
    store.setValue(kOptions, QStringLiteral("PriceDecimalPlaces"), QStringLiteral("abc"));
    store.setValue(kOptions, QStringLiteral("ShowCurrencySymbol"), QStringLiteral("False"));
    store.setValue(kOptions, QStringLiteral("ChartSearchField"), QStringLiteral("40000"));

    clsCVNOptions ignored;
    // A value that is neither the default 4 nor zero, to show that a failed conversion leaves the
    // member untouched.
    ignored.nPriceDecimalPlaces = 7;
    ignored.LoadOptions(store);
    ASSERT_EQ(errors.reports.size(), 2);
    EXPECT_EQ(errors.reports[0].number, RtErrorNumber::TypeMismatch);
    EXPECT_EQ(errors.reports[0].location, QStringLiteral("clsCVNOptions.LoadOptions"));
    EXPECT_EQ(errors.reports[1].number, RtErrorNumber::Overflow);
    EXPECT_EQ(ignored.nPriceDecimalPlaces, 7);
    EXPECT_FALSE(ignored.bShowCurrencySymbol);
    // The member keeps the 0 it had before the load; the default of 3 is for a missing key, not
    // for a bad one.
    EXPECT_EQ(ignored.nChartSearchField, 0);
    EXPECT_EQ(ignored.nLongTailBoxes, 20);

    // This takes over as presenter from the fixture's errors object, which gets no more reports.
    // When it goes out of scope no presenter is installed, so nothing that may report should
    // follow it in this test.
    ScriptedErrors aborting(ErrorAction::Abort);
    clsCVNOptions aborted;
    aborted.LoadOptions(store);
    EXPECT_EQ(aborting.reports.size(), 1);
    EXPECT_FALSE(aborted.bShowCurrencySymbol);
    // The load stopped at the first bad value, so later options keep their initial zero instead of
    // the default 20.
    EXPECT_EQ(aborted.nLongTailBoxes, 0);
}

// The defaults are written to the store, so they must be applied before the load that is to see
// them.
TEST_F(OptionsTest, UkLanguageShowsPenceAfterTheNumberOnce)
{
    clsCVNOptions::ApplyLanguageDefaults(store, QStringLiteral("0409"));
    // Another language leaves no mark, so the UK settings can still be applied later.
    EXPECT_FALSE(store.contains(kOptions, QStringLiteral("DoneUKSettings")));
    clsCVNOptions::ApplyLanguageDefaults(store, QStringLiteral("0809"));
    clsCVNOptions o = loaded();
    EXPECT_EQ(o.sCurrencySymbol, QStringLiteral("p"));
    EXPECT_EQ(o.bPrefixCurrencySymbol, QStringLiteral("False"));
    // The user's own later choice stands.
    o.sCurrencySymbol = QStringLiteral("£");
    o.SaveOptions(store);
    // The mark left by the first UK call makes this one do nothing; otherwise the symbol would go
    // back to "p".
    clsCVNOptions::ApplyLanguageDefaults(store, QStringLiteral("0809"));
    EXPECT_EQ(loaded().sCurrencySymbol, QStringLiteral("£"));
}

// Valid indexes are 0 and 1. Outside them the getter returns an empty optional and the setter
// returns an error status, so a caller has to check both.
TEST_F(OptionsTest, OnlyTwoRelativeStrengthSeriesExist)
{
    clsCVNOptions o;
    EXPECT_FALSE(o.nRSChartDataSeries(2).has_value());
    EXPECT_FALSE(o.nRSChartDataSeries(-1).has_value());
    const RtStatus error = o.setRSChartDataSeries(2, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, RtErrorNumber::SubscriptOutOfRange);
    EXPECT_FALSE(o.setRSChartDataSeries(0, 4));
    EXPECT_EQ(o.nRSChartDataSeries(0), 4);
}

} // namespace
