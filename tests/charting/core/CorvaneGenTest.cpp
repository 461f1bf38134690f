/*
 * Pins down how values become text and back, along with the list lookups, the program start and
 * the link check. Most cases are tables of an input and its exact expected result. The formatting
 * functions read their options through a source that FormatFixture installs, so a test changes the
 * fixture's options and calls again to see the effect. The default locale matters too: it supplies
 * the grouping and decimal signs, and the fixture starts with the US one.
 */
#include "charting/core/CorvaneGen.h"

#include "charting/core/DisplayOptions.h"
#include "charting/core/Language.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The US locale, "$" and the given options for the life of the object.
struct FormatFixture : CoreFixture
{
    explicit FormatFixture(DisplayOptions o = {}) : options(o)
    {
        CorvaneGen::gsCurrencySymbol = s(u"$");
        // The source refers to this object and returns its options as they are at each call, so a
        // test can change them without installing the source again.
        CorvaneGen::setDisplayOptionsSource([this] { return options; });
    }
    // Runs before `options` is destroyed, so the source never outlives what it reads.
    ~FormatFixture() { CorvaneGen::setDisplayOptionsSource({}); }
    DisplayOptions options;
};

TEST(FormatValueTest, WorkedExamples)
{
    FormatFixture f;
    using CorvaneGen::FormatValue;
    EXPECT_EQ(FormatValue(QVariant()), s(u"N/A"));
    EXPECT_EQ(FormatValue(QVariant(), true), s(u"N/A"));
    EXPECT_EQ(FormatValue(12.3456), s(u"$12.3456"));
    // Values from 1,000 up lose their decimals and the currency symbol, while 999.5 below keeps
    // both. Halves round up in size: 1234.5 gives 1,235.
    EXPECT_EQ(FormatValue(1234.5), s(u"1,235"));
    EXPECT_EQ(FormatValue(1000), s(u"1,000"));
    // The last argument is the value that decides the form. With 1500 there, 12.3 is shown as a
    // large value would be, as 12.
    EXPECT_EQ(FormatValue(12.3, false, false, QVariant(1500)), s(u"12"));
    EXPECT_EQ(FormatValue(999.5), s(u"$999.5000"));
    EXPECT_EQ(FormatValue(55.5, true), s(u"55.50%"));
    // The third argument leaves out the symbol and keeps the four decimals.
    EXPECT_EQ(FormatValue(12.3, false, true), s(u"12.3000"));
    EXPECT_EQ(FormatValue(-2.5), s(u"$-2.5000"));
    EXPECT_EQ(FormatValue(s(u"12.5")), s(u"$12.5000"));
    EXPECT_EQ(FormatValue(0.00005), s(u"$0.0001"));   // half away from zero

    f.options.bPrefixCurrencySymbol = s(u"False");
    EXPECT_EQ(FormatValue(12.3456), s(u"12.3456$"));
    f.options.bPrefixCurrencySymbol = s(u"True");
    f.options.sCurrencySymbol = s(u"EUR");
    EXPECT_EQ(FormatValue(12.3456), s(u"EUR12.3456"));
    f.options.bShowCurrencySymbol = false;
    EXPECT_EQ(FormatValue(12.3456), s(u"12.3456"));
    f.options.bShowCurrencySymbol = true;
    // With no symbol in the options, the "$" set in gsCurrencySymbol is used.
    f.options.sCurrencySymbol.clear();
    f.options.nPriceDecimalPlaces = 0;
    // No decimal places still leaves the decimal point behind the number.
    EXPECT_EQ(FormatValue(12.3), s(u"$12."));
}

TEST(FormatValueTest, NonNumbersAreReported)
{
    FormatFixture f;
    EXPECT_EQ(CorvaneGen::FormatValue(s(u"abc")), QString());
    // The error is reported exactly once. The script holds no answers, so it is answered with
    // Ignore and the result is an empty text.
    EXPECT_EQ(f.presenter.asked.size(), 1u);
}

// What FormatValue, FormatCur and plain numbers show reads back as its number; words, codes and
// sums do not.
TEST(ShownNumberTest, ReadsBackShownNumbersOnly)
{
    FormatFixture f;
    struct Case { const char16_t *text; std::optional<double> number; };
    // No number and zero are different results: "0.00%" gives 0 and "N/A" gives none. The percent
    // sign is dropped without dividing, so "55.50%" gives 55.5.
    const Case cases[] = {
        {u"$171.2100", 171.21}, {u"4,288", 4288},     {u"0.00%", 0},          {u"55.50%", 55.5},
        {u"$-2.5000", -2.5},    {u"12.3456$", 12.3456}, {u" 25.0000 ", 25},    {u"$12.", 12},
        {u"-40", -40},          {u"1,234.50", 1234.5}, {u"N/A", std::nullopt}, {u"", std::nullopt},
        {u"1E5", std::nullopt}, {u"nan", std::nullopt}, {u"3 / (3 + 1)", std::nullopt},
        {u"Charts that are bullish: 3", std::nullopt}, {u"$", std::nullopt}, {u"%", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(CorvaneGen::ShownNumber(QString::fromUtf16(c.text)), c.number);
    }
    // Letters normally make a text no number; "EUR" is accepted because it is the symbol in the
    // options.
    f.options.sCurrencySymbol = s(u"EUR");
    EXPECT_EQ(CorvaneGen::ShownNumber(CorvaneGen::FormatValue(12.3456)), 12.3456);
    EXPECT_EQ(CorvaneGen::ShownNumber(CorvaneGen::FormatCur(-1234.5, 2)), -1234.5);
}

TEST(FormatCurTest, AmountsAndNonNumbers)
{
    FormatFixture f;
    EXPECT_EQ(CorvaneGen::FormatCur(s(u"letters"), 2), QString());
    EXPECT_EQ(CorvaneGen::FormatCur(s(u""), 2), QString());
    // Unlike FormatValue, this keeps the symbol and the decimals for amounts above 1,000.
    EXPECT_EQ(CorvaneGen::FormatCur(1234.5, 2), s(u"$1,234.50"));
    EXPECT_EQ(CorvaneGen::FormatCur(0.5, 2), s(u"$0.50"));
}

// The report's once-read format must give FormatCur's texts: grouping, signs, rounding,
// the symbol before or after, and a locale with other signs.
TEST(FormatCurTest, OnceReadFormatGivesTheSameTexts)
{
    struct Case
    {
        double amount;
        int decimals;
        const char16_t *text;
    };
    // The cases sit where rounding changes more than the last digit: 999.995 carries over into a
    // new thousands group, -0.004 becomes zero and loses its minus sign, and 12.5 rounds away from
    // zero to 13.
    const Case cases[] = {
        {-1234567.891, 2, u"$-1,234,567.89"}, {999.995, 2, u"$1,000.00"}, {-0.004, 2, u"$0.00"},
        {1234567, 0, u"$1,234,567"},          {-999.5, 0, u"$-1,000"},     {12.5, 0, u"$13"},
        {123, 2, u"$123.00"},
    };
    FormatFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CorvaneGen::FormatCur(c.amount, c.decimals), s(c.text));
        EXPECT_EQ(CorvaneGen::CurrencyFormat().format(c.amount, c.decimals), s(c.text));
    }
    // An amount this large gets no text at all, so a caller has to handle the empty result.
    EXPECT_EQ(CorvaneGen::CurrencyFormat().format(1e16, 2), std::nullopt);

    f.options.bPrefixCurrencySymbol = s(u"False");
    // CurrencyFormat() is called anew after each change, since a format keeps the options and the
    // locale it was made with.
    EXPECT_EQ(CorvaneGen::CurrencyFormat().format(-1234.5, 1), s(u"-1,234.5$"));
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CorvaneGen::CurrencyFormat().format(-1234567.5, 2), s(u"-1.234.567,50$"));
    EXPECT_EQ(CorvaneGen::FormatCur(-1234567.5, 2), s(u"-1.234.567,50$"));
    QLocale::setDefault(before);
}

TEST(SafeValTest, CoercesLikeTheOldRunTime)
{
    FormatFixture f;
    struct Case { QVariant value; double expected; };
    // True counts as -1. A text that is not a number as a whole gives 0, so "12abc" is not read as
    // 12. "&H1F" is hexadecimal: 1 * 16 + 15 = 31.
    const Case cases[] = {
        {s(u"12.5"), 12.5}, {s(u"1,234"), 1234}, {true, -1}, {false, 0}, {s(u""), 0},
        {QVariant(), 0}, {s(u"12abc"), 0}, {s(u" -3 "), -3}, {42, 42}, {s(u"&H1F"), 31},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(CorvaneGen::SafeVal(c.value), c.expected);
    }
}

TEST(TextHelpersTest, WorkedExamples)
{
    FormatFixture f;
    using namespace CorvaneGen;
    // An empty folder stays empty. Adding a backslash would turn it into the root of a drive.
    EXPECT_EQ(FormatFolder(QString()), QString());
    EXPECT_EQ(FormatFolder(s(u"C:\\Data")), s(u"C:\\Data\\"));
    EXPECT_EQ(FormatFolder(s(u"C:\\Data\\")), s(u"C:\\Data\\"));
    // Every ampersand goes, the doubled one included, so "Fish&&Chips" becomes "FishChips" with no
    // "&" left in it.
    EXPECT_EQ(CaptionToText(s(u"Fish&&Chips E&xit")), s(u"FishChips Exit"));
    EXPECT_EQ(CountStrOccurances(s(u"\r\n"), s(u"a\r\nb\r\n")), 2);
    EXPECT_EQ(CountStrOccurances(s(u"\t"), s(u"ab")), 0);
    // Matches do not overlap: "aaaa" holds two of "aa", and "aaa" only one, as its last letter has
    // no partner left.
    EXPECT_EQ(CountStrOccurances(s(u"aa"), s(u"aaaa")), 2);
    EXPECT_EQ(CountStrOccurances(s(u"aa"), s(u"aaa")), 1);
    EXPECT_EQ(RemoveChr(s(u".,"), s(u"1,234.50")), s(u"123450"));
    EXPECT_EQ(ReplaceChr(s(u"'"), s(u"`"), s(u"O'Neil's")), s(u"O`Neil`s"));
    // The value is held between the two limits and shown with two decimals: 0.2 is raised to 0.50
    // and 7 is lowered to 5.00.
    EXPECT_EQ(millimeterText(0.2f, 0.5f, 5), s(u"0.50"));
    EXPECT_EQ(millimeterText(7, 0.5f, 5), s(u"5.00"));
    EXPECT_EQ(millimeterText(1.234f, 0.5f, 5), s(u"1.23"));
}

TEST(TextHelpersTest, RestrictionCaption)
{
    FormatFixture f;
    // The first line names the columns, the second gives the language code of each, and the texts
    // follow by number.
    ASSERT_TRUE(f.loadTable({{s(u"ID"), s(u"English")}, {QString(), s(u"0409")},
                             {s(u"428"), s(u"Ignore inactive charts older than [!Weeks] weeks")}}));
    f.options.nBPIgnoreWeeks = 2;
    EXPECT_EQ(CorvaneGen::restrictionText(), s(u"Ignore inactive charts older than 2 weeks"));
    // For a single week the word itself changes too, although the table holds the plural alone.
    f.options.nBPIgnoreWeeks = 1;
    EXPECT_EQ(CorvaneGen::restrictionText(), s(u"Ignore inactive charts older than 1 week"));
    f.options.nBPIgnoreWeeks = 0;
    EXPECT_EQ(CorvaneGen::restrictionText(), s(u"No restrictions"));
}

TEST(ListLookupTest, ItemDataAndTexts)
{
    EXPECT_EQ(CorvaneGen::findItemData({}, 5), -1);
    // With duplicates, the first position is returned.
    EXPECT_EQ(CorvaneGen::findItemData({3, 5, 5}, 5), 1);
    EXPECT_EQ(CorvaneGen::findItemData({3}, 4), -1);
    EXPECT_EQ(CorvaneGen::findItemText({s(u"abc"), s(u"Abc")}, s(u"Abc")), 1);
}

TEST(ListLookupTest, ComboIndexSortedAndUnsorted)
{
    using CorvaneGen::findComboListIndex;
    const QStringList unsorted = {s(u"xyz"), s(u"Abc"), s(u"abc")};
    // The third argument asks for matching case. Without it "Abc" at 1 is found first; with it the
    // search goes on to "abc" at 2.
    EXPECT_EQ(findComboListIndex(unsorted, false, false, s(u"abc")), 1);
    EXPECT_EQ(findComboListIndex(unsorted, false, true, s(u"abc")), 2);
    EXPECT_EQ(findComboListIndex(unsorted, false, false, s(u"none")), -1);
    EXPECT_EQ(findComboListIndex({}, true, false, s(u"a")), -1);

    // Every entry of a long sorted list is found, beyond 16-bit positions too.
    QStringList sorted;
    // Padding to six digits makes the order of the texts the order of the numbers, which a search
    // in a sorted list relies on.
    for (int i = 0; i < 40000; ++i)
        sorted.append(QString::number(i).rightJustified(6, u'0'));
    // Takes in both ends of the list and the two sides of 32767, the largest signed 16-bit number.
    for (int i : {0, 1, 7, 8, 9, 1234, 32767, 32768, 39998, 39999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(findComboListIndex(sorted, true, false, sorted[i]), i);
    }
    EXPECT_EQ(findComboListIndex(sorted, true, false, s(u"zzz")), -1);
}

TEST(RunProgTest, StartsOnlyExistingVisiblePrograms)
{
    CoreFixture f;
    EXPECT_EQ(CorvaneGen::RunProg(f.env.path() + s(u"/missing.exe")), QString());
    // A hidden program counts as missing: nothing is started, nothing asked.
    QFile hidden(f.env.path() + s(u"/.hidden.sh"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    // The script leaves a file named after itself with ".ran" added, which shows whether it was
    // run.
    hidden.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    hidden.close();
    hidden.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CorvaneGen::RunProg(hidden.fileName(), true), QString());
    EXPECT_FALSE(QFile::exists(hidden.fileName() + s(u".ran")));

    const QString visible = f.env.path() + s(u"/prog.sh");
    // The copy has the same content, so the leading dot in the name is what sets the two runs
    // apart.
    ASSERT_TRUE(QFile::copy(hidden.fileName(), visible));
    QFile(visible).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CorvaneGen::RunProg(visible, true), QString());
    // Looked for straight after the call, so with true as second argument RunProg must not return
    // before the program has finished. The returned text is empty in the cases above as well and
    // proves nothing by itself.
    EXPECT_TRUE(QFile::exists(visible + s(u".ran")));
    EXPECT_TRUE(f.presenter.asked.empty());
}

TEST(LinkTest, OnlyWebAndMailLinksOpen)
{
    EXPECT_TRUE(CorvaneGen::isOpenableLink(QUrl(s(u"https://example.org/notes"))));
    // QUrl turns the scheme into lower case, so the spelling in the link makes no difference.
    EXPECT_TRUE(CorvaneGen::isOpenableLink(QUrl(s(u"HTTP://example.org"))));
    EXPECT_TRUE(CorvaneGen::isOpenableLink(QUrl(s(u"mailto:support@example.org"))));
    EXPECT_FALSE(CorvaneGen::isOpenableLink(QUrl(s(u"file:///etc/passwd"))));
    // A plain path has no scheme and is refused like the schemes that are not on the list.
    EXPECT_FALSE(CorvaneGen::isOpenableLink(QUrl(s(u"/usr/bin/xterm"))));
    EXPECT_FALSE(CorvaneGen::isOpenableLink(QUrl(s(u"javascript:alert(1)"))));
}

} // namespace
