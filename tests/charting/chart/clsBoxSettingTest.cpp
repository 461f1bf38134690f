/*
 * Checks how clsBoxSetting turns typed text into a box setting and back, finds the default behind
 * an empty setting, and loads, saves and copies its values. A setting is held as three integers, a
 * grid paper id, a box value and a percentage, and all zeros mean that the default applies. Grid
 * papers and option defaults come from a fake store made current in SetUp, display options from a
 * callback, and validation messages are collected in a vector. These hooks are global, so TearDown
 * takes them out again before the fixture they point into is gone.
 */
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/BoxSettingChooser.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DisplayOptions.h"
#include "charting/core/Language.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Stands in for the drop-down list: each entry pairs the shown text with the number the parser
// reads to tell grid papers and defaults apart.
class FakeChooser : public BoxSettingChooser
{
public:
    std::vector<std::pair<QString, int32_t>> entries;
    int count() const override { return int(entries.size()); }
    QString itemText(int index) const override { return entries[size_t(index)].first; }
    int32_t itemData(int index) const override { return entries[size_t(index)].second; }
};

// A column that was never set reads as an invalid QVariant, which counts as null, so an empty
// MapRow behaves like a row full of nulls.
class MapRow : public BoxSettingRow
{
public:
    QHash<QString, QVariant> values;
    QVariant value(const QString &column) const override { return values.value(column); }
    void setValue(const QString &column, const QVariant &value) override { values[column] = value; }
};

class clsBoxSettingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts such as 1,500 and $2.0000 depend on US number formatting, so the locale
        // is pinned rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CorvaneGen::gsCurrencySymbol = QStringLiteral("$");
        // The callback returns the current display member at each call, so a test can change the
        // currency options after SetUp and still have them used.
        CorvaneGen::setDisplayOptionsSource([this] { return display; });
        store = std::make_shared<FakeBoxScaleStore>();
        store->papers = {{1, QStringLiteral("Standard"), std::nullopt},
                         {2, QStringLiteral("Penny Shares"), std::nullopt}};
        BoxScaleStore::setCurrent(store);
        BoxScaleMessages::setPresenter([this](const BoxScaleMessages::Message &m) { messages.push_back(m); });
    }
    // Two of the hooks capture this, so they must not outlive the fixture; the locale is put back
    // to C for the tests that follow.
    void TearDown() override
    {
        BoxScaleMessages::setPresenter({});
        BoxScaleStore::setCurrent({});
        CorvaneGen::setDisplayOptionsSource({});
        QLocale::setDefault(QLocale::c());
    }
    // Builds a setting without a chooser, so names of grid papers cannot be resolved from text.
    // With defaultObject set, it represents a default itself and has nothing further to fall back
    // on.
    static clsBoxSetting make(int32_t type, bool defaultObject = false)
    {
        clsBoxSetting s;
        s.InitialiseWithoutInterface(type, defaultObject);
        return s;
    }
    // Returns grid paper id, box value and percentage, in that order, as stored and without
    // resolving the default. BoxValue and BoxLogValue, in contrast, answer with the value in
    // force.
    static std::array<int32_t, 3> raw(const clsBoxSetting &s)
    {
        std::array<int32_t, 3> t{};
        s.GetRawSettings(t[0], t[1], t[2]);
        return t;
    }

    DisplayOptions display;
    std::shared_ptr<FakeBoxScaleStore> store;
    std::vector<BoxScaleMessages::Message> messages;
};

// Both numbers are scaled by 10000: 2 points is box 20000, and 1% is log 10000. An invalid text
// gives zeros with isDefault false, which tells it apart from a default.
struct ParseCase { const char *text; int32_t box, log; bool isDefault; };

TEST_F(clsBoxSettingTest, ParsesBoxValuesPercentagesAndDefaults)
{
    // The limits follow from the scaling: 0.00004 becomes 0.4 and rounds to 0, and 300000 becomes
    // 3,000,000,000, more than the 2,147,483,647 an int32_t can hold. 2$ fails because the symbol
    // is expected in front here.
    const ParseCase cases[] = {
        {"2", 20000, 0, false},        {"2P", 20000, 0, false},       {"2 point", 20000, 0, false},
        {"2 POINTS", 20000, 0, false}, {"$2", 20000, 0, false},       {"$2P", 20000, 0, false},
        {" 0.05 ", 500, 0, false},     {"1,500", 15000000, 0, false}, {"1%", 0, 10000, false},
        {"1 PC", 0, 10000, false},     {"1percent", 0, 10000, false}, {"0.5%", 0, 5000, false},
        {"2PC", 0, 20000, false},      {"my default", 0, 0, true},    {"", 0, 0, true},
        {"   ", 0, 0, true},
        // Invalid: nothing, zero, below zero, beyond 32 bits, a name without a chooser.
        {"%", 0, 0, false},            {"P", 0, 0, false},            {"0", 0, 0, false},
        {"0%", 0, 0, false},           {"0.00004", 0, 0, false},      {"-2", 0, 0, false},
        {"-1%", 0, 0, false},          {"300000", 0, 0, false},       {"Standard", 0, 0, false},
        {"2$", 0, 0, false},
    };
    const clsBoxSetting s = make(clsBoxSetting::Primary);
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -9 shows that GetValues writes all three numbers even when the text is
        // invalid.
        int32_t grid = -9, box = -9, log = -9;
        bool isDefault = false, own = false;
        s.GetValues(QString::fromUtf8(c.text), grid, box, log, isDefault, own);
        EXPECT_EQ(grid, 0);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(isDefault, c.isDefault);
        EXPECT_FALSE(own);
    }
}

TEST_F(clsBoxSettingTest, CurrencySymbolAfterTheNumber)
{
    display.sCurrencySymbol = QStringLiteral("kr");
    // This option is text, not a bool. Set to False, it moves the symbol behind the number, both
    // when parsing and in Text, so kr2 is no longer accepted.
    display.bPrefixCurrencySymbol = QStringLiteral("False");
    int32_t value = 0;
    EXPECT_TRUE(clsBoxSetting::IsBoxValue(QStringLiteral("2kr"), value));
    EXPECT_EQ(value, 20000);
    EXPECT_TRUE(clsBoxSetting::IsBoxValue(QStringLiteral("2.5 KR"), value));
    EXPECT_EQ(value, 25000);
    EXPECT_FALSE(clsBoxSetting::IsBoxValue(QStringLiteral("kr2"), value));

    clsBoxSetting s = make(clsBoxSetting::Primary);
    ASSERT_TRUE(s.SetValue(QStringLiteral("2"), true));
    EXPECT_EQ(s.Text(), QStringLiteral("2.0000kr"));
    // The displayed text must be valid input too, or a field left unchanged by the user would be
    // refused.
    clsBoxSetting back = make(clsBoxSetting::Primary);
    ASSERT_TRUE(back.SetValue(s.Text(), true));
    EXPECT_TRUE(back.Equals(s));
}

TEST_F(clsBoxSettingTest, InvalidTextShowsTheMessageOnlyWhenValidating)
{
    clsBoxSetting s = make(clsBoxSetting::Primary);
    ASSERT_TRUE(s.SetValue(QStringLiteral("3"), true));
    EXPECT_FALSE(s.SetValue(QStringLiteral("abc"), true));
    // The refused text leaves the earlier 3 points, 30000, in place.
    EXPECT_EQ(raw(s), (std::array<int32_t, 3>{0, 30000, 0}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, BoxScaleMessages::Icon::Information);
    EXPECT_EQ(messages[0].title, QStringLiteral("Invalid Box Setting"));
    const QString &text = messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "The box setting you have entered is invalid. You must enter one of the following:\r\n\r\n"
        "1. The name of an existing grid page configuration (as appearing in the drop down list).\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "4. The default box setting configuration by deleting the contents of this field.\r\n\r\n")));

    // Without validation an invalid text stands for the default.
    EXPECT_TRUE(s.SetValue(QStringLiteral("abc"), false));
    EXPECT_EQ(raw(s), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(clsBoxSettingTest, InvalidSettingMessageFromTheShippedTable)
{
    // Points 2 and 3 have no text of their own in the code: they come from the table.
    QString code = QStringLiteral("0409");
    ASSERT_TRUE(Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code));
    const QString points = QStringLiteral(
        "The box setting you have entered is invalid. You must enter one of the following:\r\n\r\n"
        "1. The name of an existing grid page configuration (as appearing in the drop down list).\r\n"
        "2. A fixed box size, for example 0.5 or 0.5 points.\r\n"
        "3. A box size as a percentage of the price, for example 0.5%.\r\n");
    EXPECT_EQ(make(clsBoxSetting::Primary).invalidSettingMessage(),
              points + QStringLiteral("4. The default box setting configuration by deleting the contents of this field.\r\n\r\n"));
    // A default object cannot refer to a default, so its message stops after point 3.
    EXPECT_EQ(make(clsBoxSetting::Primary, true).invalidSettingMessage(), points);
    // The table is global; unloading it lets later tests see the texts built into the code again.
    Language::unload();
}

TEST_F(clsBoxSettingTest, DefaultObjectCannotStandForADefault)
{
    clsBoxSetting s = make(clsBoxSetting::Primary, true);
    // Empty text means use the default, which a default object has none of, so it is refused with
    // the shorter message.
    EXPECT_FALSE(s.SetValue(QString(), true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].text.contains(QStringLiteral("4. ")));
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("\r\n")));
    // The word itself ends the parse before that rule.
    EXPECT_TRUE(s.SetValue(QStringLiteral("Default"), true));
    EXPECT_EQ(raw(s), (std::array<int32_t, 3>{0, 0, 0}));
}

TEST_F(clsBoxSettingTest, ChooserEntriesNameGridPapersAndDefaults)
{
    FakeChooser chooser;
    // The number decides what an entry means: -1 is the default, -2 the chart's own default, a
    // positive number a grid paper id, and 0 a text that is parsed as a box size.
    chooser.entries = {{QStringLiteral("Default (1%)"), -1},
                       {QStringLiteral("(Chart's Own Default)"), -2},
                       {QStringLiteral("Standard"), 1},
                       {QStringLiteral("Penny Shares"), 2},
                       {QStringLiteral("2.5"), 0}};
    clsBoxSetting s;
    s.Initialise(clsBoxSetting::Primary, &chooser, false, true);

    // Names match regardless of case and of surrounding blanks, and Text returns the spelling of
    // the list.
    ASSERT_TRUE(s.SetValue(QStringLiteral(" penny shares"), true));
    EXPECT_EQ(raw(s), (std::array<int32_t, 3>{2, 0, 0}));
    EXPECT_EQ(s.Text(), QStringLiteral("Penny Shares"));

    ASSERT_TRUE(s.SetValue(QStringLiteral("(chart's own default)"), true));
    EXPECT_TRUE(s.ChartsOwnDefault());
    EXPECT_EQ(s.Text(), QStringLiteral("(Chart's Own Default)"));

    ASSERT_TRUE(s.SetValue(QStringLiteral("2.5"), true));
    EXPECT_EQ(raw(s), (std::array<int32_t, 3>{0, 25000, 0}));
    // A new value also clears the own-default mark left by the previous choice.
    EXPECT_FALSE(s.ChartsOwnDefault());

    ASSERT_TRUE(s.SetValue(QString(), true));
    EXPECT_EQ(s.Text(), QStringLiteral("Default (1%)"));

    // The text form reads back through the parser.
    for (const char *text : {"Standard", "$1.2500", "0.5%", "Default (1%)", "(Chart's Own Default)"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(s.SetValue(QString::fromUtf8(text), true));
        clsBoxSetting back;
        back.Initialise(clsBoxSetting::Primary, &chooser, false, true);
        ASSERT_TRUE(back.SetValue(s.Text(), true));
        EXPECT_TRUE(back.Equals(s));
        // Compared separately because Equals looks at the values in force, and a chart's own
        // default holds the same zeros as the ordinary default.
        EXPECT_EQ(back.ChartsOwnDefault(), s.ChartsOwnDefault());
    }
}

TEST_F(clsBoxSettingTest, TextForms)
{
    struct TextCase { int32_t type; const char *input; const char *text; };
    // The currency symbol belongs to Primary alone, since relative strength and bullish percent
    // values are not prices. Small values show four decimals, 1500 is grouped without decimals or
    // symbol, and 0.0001% is the smallest percentage the scaling can hold, stored as 1.
    const TextCase cases[] = {
        {clsBoxSetting::Primary, "2", "$2.0000"},
        {clsBoxSetting::RelativeStrength, "2", "2.0000"},
        {clsBoxSetting::BullishPercentChart, "0.05", "0.0500"},
        {clsBoxSetting::Primary, "1500", "1,500"},
        {clsBoxSetting::Primary, "1%", "1%"},
        {clsBoxSetting::Primary, "0.5%", "0.5%"},
        {clsBoxSetting::Primary, "0.0001%", "0.0001%"},
        {clsBoxSetting::Primary, "", ""},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input);
        clsBoxSetting s = make(c.type);
        ASSERT_TRUE(s.SetValue(QString::fromUtf8(c.input), true));
        EXPECT_EQ(s.Text(), QString::fromUtf8(c.text));
    }

    // A grid paper reads as its name where the grid paper list is loaded.
    clsBoxSetting defaults = make(clsBoxSetting::Primary, true);
    MapRow row;
    row.values[BoxColumns::nBoxGridPaperID] = 2;
    defaults.LoadValue(row);
    EXPECT_EQ(defaults.Text(), QStringLiteral("Penny Shares"));
    // The same row loaded into an ordinary setting without a chooser has no list to find the name
    // in, so the text stays empty.
    clsBoxSetting plain = make(clsBoxSetting::Primary);
    plain.LoadValue(row);
    EXPECT_EQ(plain.Text(), QString());
}

TEST_F(clsBoxSettingTest, DefaultsOfEachTypeFromTheOptionsRow)
{
    // Here box is in points and log is a fraction of the price, unscaled: a stored 5000 is 0.5
    // points, and a stored 25000 is 2.5%, or 0.025.
    struct DefaultCase { int32_t type; int32_t grid; float box; float log; };
    // With no options stored, price and relative strength charts fall back to 1% and both bullish
    // percent types to 2 points.
    const DefaultCase empty[] = {
        {clsBoxSetting::Primary, 0, 0, 0.01f},
        {clsBoxSetting::RelativeStrength, 0, 0, 0.01f},
        {clsBoxSetting::BullishPercentChart, 0, 2, 0},
        {clsBoxSetting::BullishPercentDefault, 0, 2, 0},
        {clsBoxSetting::RelativeStrength2, 0, 0, 0.01f},
    };
    for (const DefaultCase &c : empty) {
        SCOPED_TRACE(c.type);
        const clsBoxSetting s = make(c.type);
        EXPECT_EQ(s.BoxGridPaperID(), c.grid);
        EXPECT_EQ(s.BoxValue(), c.box);
        EXPECT_EQ(s.BoxLogValue(), c.log);
    }

    // One stored value replaces the whole built-in default: with a box value of 0.5 the 1%
    // disappears instead of standing beside it. RelativeStrength2 reads the same option columns as
    // RelativeStrength, and BullishPercentChart reads the nBP columns.
    store->options[BoxColumns::nBoxValue] = 5000;
    store->options[BoxColumns::nRSBoxLogValue] = 25000;
    store->options[BoxColumns::nBPBoxGridPaperID] = 2;
    const DefaultCase filled[] = {
        {clsBoxSetting::Primary, 0, 0.5f, 0},
        {clsBoxSetting::RelativeStrength, 0, 0, 0.025f},
        {clsBoxSetting::BullishPercentChart, 2, 0, 0},
        {clsBoxSetting::BullishPercentDefault, 2, 0, 0},
        {clsBoxSetting::RelativeStrength2, 0, 0, 0.025f},
    };
    for (const DefaultCase &c : filled) {
        SCOPED_TRACE(c.type);
        const clsBoxSetting s = make(c.type);
        EXPECT_EQ(s.BoxGridPaperID(), c.grid);
        EXPECT_EQ(s.BoxValue(), c.box);
        EXPECT_EQ(s.BoxLogValue(), c.log);
        ASSERT_TRUE(s.DefaultBoxSetting());
        // The default must be marked as such, so that looking up a default ends there and does not
        // go on to another one.
        EXPECT_TRUE(s.DefaultBoxSetting()->isDefaultObject());
    }
}

TEST_F(clsBoxSettingTest, EqualsComparesTheSettingsInForce)
{
    clsBoxSetting a = make(clsBoxSetting::Primary);
    clsBoxSetting b = make(clsBoxSetting::RelativeStrength);
    ASSERT_TRUE(b.SetValue(QStringLiteral("1%"), true));
    // Setting a has no value of its own and falls back to 1%, so it equals an explicit 1% even
    // though the types and the raw numbers differ.
    EXPECT_TRUE(a.Equals(b));
    ASSERT_TRUE(b.SetValue(QStringLiteral("2%"), true));
    EXPECT_FALSE(a.Equals(b));
}

TEST_F(clsBoxSettingTest, SaveAndLoadRoundTripWithNulls)
{
    clsBoxSetting s = make(clsBoxSetting::RelativeStrength2);
    MapRow row;
    ASSERT_TRUE(s.SetValue(QStringLiteral("0.25"), true));
    ASSERT_TRUE(s.Save(row));
    EXPECT_EQ(row.values.value(BoxColumns::nRS2BoxValue), QVariant(2500));
    // A zero is saved as null rather than 0, so that the column says not set.
    EXPECT_TRUE(row.values.value(BoxColumns::nRS2BoxGridPaperID).isNull());

    // Saving the default has to overwrite the 2500 left in the row by the first save; otherwise
    // the old box size would come back on the next load.
    ASSERT_TRUE(s.SetValue(QString(), true));
    ASSERT_TRUE(s.Save(row));
    for (const QString &column : {BoxColumns::nRS2BoxGridPaperID, BoxColumns::nRS2BoxValue, BoxColumns::nRS2BoxLogValue})
        EXPECT_TRUE(row.values.value(column).isNull()) << column.toStdString();

    clsBoxSetting loaded = make(clsBoxSetting::RelativeStrength2);
    // Given a value first, to show that loading nulls clears it rather than leaving it alone.
    ASSERT_TRUE(loaded.SetValue(QStringLiteral("3"), true));
    ASSERT_TRUE(loaded.LoadValue(row));
    EXPECT_EQ(raw(loaded), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(loaded.GetFieldName(clsBoxSetting::FieldLogValue), BoxColumns::nRS2BoxLogValue);
    // On a chart row, bullish percent charts share the columns of Primary; just their defaults
    // come from separate ones. A type outside the known range, such as 7, gives an empty name.
    EXPECT_EQ(make(clsBoxSetting::BullishPercentChart).GetFieldName(0), BoxColumns::nBoxGridPaperID);
    EXPECT_EQ(make(7).GetFieldName(0), QString());
}

TEST_F(clsBoxSettingTest, CopySharesTheDefaultObject)
{
    clsBoxSetting a = make(clsBoxSetting::RelativeStrength2);
    clsBoxSetting b;
    b.Copy(a);
    EXPECT_EQ(b.BoxSettingType(), clsBoxSetting::RelativeStrength2);
    // Copy hands over the default object itself, not a duplicate, so changing it through a shows
    // up in b, which has no value of its own and therefore answers 4.
    ASSERT_TRUE(a.DefaultBoxSetting()->SetValue(QStringLiteral("4"), true));
    EXPECT_EQ(b.BoxValue(), 4.0f);

    clsBoxSetting c = make(clsBoxSetting::Primary);
    ASSERT_TRUE(c.SetValue(QStringLiteral("7"), true));
    // CopyData takes over the value but leaves the type, so b keeps its own set of columns.
    b.CopyData(c);
    EXPECT_EQ(b.BoxSettingType(), clsBoxSetting::RelativeStrength2);
    EXPECT_EQ(b.BoxValue(), 7.0f);
    // Choosing the chart's own default drops the copied 7 points, because a default must not keep
    // a value beside it.
    b.setChartsOwnDefault(true);
    EXPECT_EQ(raw(b), (std::array<int32_t, 3>{0, 0, 0}));
}

} // namespace
