/*
 * Checks how CQuoteSeries turns a downloaded price answer into records. AdjustPrices reads lines
 * that come newest first, takes splits and dividends from the answer or from a separate text,
 * adjusts the older prices and leaves the records oldest first. Two outcomes are kept apart: a bad
 * split or dividend makes the whole call return false, while a bad price line is merely left out.
 * In both cases m_strError is expected to name the date. Each check uses a fresh series.
 */
#include "downloader/quotefiles/CQuoteSeries.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {

CStringArrayEx lines(std::initializer_list<const char *> texts)
{
    CStringArrayEx array;
    for (const char *text : texts)
        array.append(QString::fromLatin1(text));
    return array;
}

TEST(CQuoteSeriesTest, PlainAnswerTurnsOldestFirst)
{
    CQuoteSeries series;
    // The heading line is skipped. With the flag false and the divisor 0, volumes are taken over
    // undivided.
    ASSERT_TRUE(series.AdjustPrices(lines({"Date,Open,High,Low,Close,Volume,Adj Close", "20100511,10,11,9,10.5,1000,10.5",
                                           "20100510,10,11,9,10,2000,10"}), 3, false, 0, QString()));
    ASSERT_EQ(series.m_records.size(), 2);
    EXPECT_EQ(series.m_records[0].strDate, u"20100510"_qs);
    EXPECT_EQ(series.m_records[0].nVolume, 2000);
    EXPECT_EQ(series.m_records[1].fClose, 10.5f);
    EXPECT_EQ(series.m_records[1].nVolume, 1000);
}

TEST(CQuoteSeriesTest, SplitLineAdjustsEarlierDays)
{
    CQuoteSeries series;
    // 2:1 gives the factor 1 / 2 = 0.5 for days before 20100511: the close goes from 10 to 5, the
    // high from 11 to 5.5, and the volume from 2000 to 4000. The day of the split keeps its prices
    // and a factor of 1. These values are exact in binary, so plain equality works.
    ASSERT_TRUE(series.AdjustPrices(lines({"Date,Open", "SPLIT, 20100511,2:1", "20100511,10,11,9,10.5,1000",
                                           "20100510,10,11,9,10,2000"}), 3, false, 0, QString()));
    ASSERT_EQ(series.m_records.size(), 2);
    const QuoteRecord &old = series.m_records[0];
    EXPECT_EQ(old.fClose, 5.0f);
    EXPECT_EQ(old.fHigh, 5.5f);
    EXPECT_EQ(old.nVolume, 4000);
    EXPECT_EQ(old.fSplit, 0.5f);
    EXPECT_EQ(old.fUnadjClose, 10.0f);
    EXPECT_EQ(series.m_records[1].fClose, 10.5f);
    EXPECT_EQ(series.m_records[1].fSplit, 1.0f);
}

TEST(CQuoteSeriesTest, DividendTextAndDates)
{
    CQuoteSeries series;
    ASSERT_TRUE(series.AdjustPrices(lines({"Date", "2010-05-11,10,11,9,10,1000", "2010-05-10,10,11,9,10,1000"}), 3,
                                    true, 10, u"Type,Date,Value\nDIVIDEND, 20100511,0.5\nDIVIDEND, 20090101,0.1"_qs));
    ASSERT_EQ(series.m_records.size(), 2);
    EXPECT_EQ(series.m_records[0].strDate, u"20100510"_qs);
    // The dividend is 0.5 / 10 = 5 % of the close, so the older close becomes 10 * 0.95 = 9.5. The
    // amount is found on the record of 20100510, although the dividend is dated a day later.
    EXPECT_FLOAT_EQ(series.m_records[0].fClose, 9.5f);
    EXPECT_EQ(series.m_records[0].fDividend, 0.5f);
    EXPECT_EQ(series.m_records[0].nVolume, 100);   // a dividend changes no share count: 1000 / 10
    EXPECT_EQ(series.m_pendingDividends.size(), 1);  // no price line on its day

    CQuoteSeries plain;
    // Without a heading the first line already counts as a price line. The dashes leave the date,
    // the sign leaves the volume, and 3000000000 does not fit in 32 signed bits.
    plain.AdjustPrices(lines({"2010-05-10,1,1,1,1,-3000000000"}), 3, false, 0, QString());
    EXPECT_EQ(plain.m_records[0].strDate, u"20100510"_qs);
    EXPECT_EQ(plain.m_records[0].nVolume, 3000000000LL);
    CQuoteSeries broken;
    // A split needs two numbers with a colon between them. The form is checked both in the answer
    // and in the separate text, and a bad text leaves no records.
    EXPECT_FALSE(broken.AdjustPrices(lines({"SPLIT, 20100511,2"}), 3, false, 0, QString()));
    CQuoteSeries brokenText;
    EXPECT_FALSE(brokenText.AdjustPrices(lines({"20100510,1,1,1,1,1"}), 3, false, 0, u"h\nSPLIT, 20100511,2"_qs));
    EXPECT_TRUE(brokenText.m_records.isEmpty());
}

TEST(CQuoteSeriesTest, FactorsThatWouldMakePricesInfiniteOrZeroAreRefused)
{
    struct Case { const char *line; const char *dividendText; const char *named; };
    // Since 2:1 gives 0.5, the factor is the second number divided by the first. 1:0 would make
    // every older price 0, 0:1 would divide by 0, and abc is no number. In the last case the line
    // is an ordinary price and the fault sits in the text.
    const Case cases[] = {
        {"SPLIT, 20100511,1:0", "", "20100511"},
        {"SPLIT, 20100511,0:1", "", "20100511"},
        {"SPLIT, 20100511,abc:2", "", "20100511"},
        {"20100510,1,1,1,1,1", "h\nSPLIT, 20100512,1:0", "20100512"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        CQuoteSeries series;
        EXPECT_FALSE(series.AdjustPrices(lines({"2010-05-12,1,1,1,1,1", c.line}), 3, false, 0,
                                         QString::fromLatin1(c.dividendText)));
        EXPECT_TRUE(series.m_strError.contains(QString::fromLatin1(c.named))) << series.m_strError.toStdString();
        // The loop also passes when a refusal leaves no records; it asks only that those which
        // remain have usable prices.
        for (const QuoteRecord &record : series.m_records)
            EXPECT_TRUE(std::isfinite(record.fClose) && record.fClose != 0.0f);
    }
    // A dividend against a close of 0.
    CQuoteSeries zero;
    // The share of the close would be 0.5 / 0. The zero stands on 20100510, the day before the
    // dividend, yet the error has to name the dividend's own date.
    EXPECT_FALSE(zero.AdjustPrices(lines({"20100511,1,1,1,1,1", "20100510,1,1,1,0,1000"}), 3, false, 0,
                                   u"h\nDIVIDEND, 20100511,0.5"_qs));
    EXPECT_TRUE(zero.m_strError.contains(u"20100511"_qs)) << zero.m_strError.toStdString();
}

// A dividend or split beyond reason inside a good answer is refused by its date, whatever the
// dividend method: no older price becomes infinite or zero.
TEST(CQuoteSeriesTest, DividendsAndSplitsBeyondReasonAreRefusedForEveryMethod)
{
    // (Method 1 ends the pass where a low reaches 0; that is no refusal. Method 0 leaves
    // dividends out of the prices.) Each split on its own is a finite factor; three together
    // are not.
    const char *const manySplits[] = {"20100514,2,2,2,2,1", "SPLIT, 20100513,1e20:1", "SPLIT, 20100512,1e20:1",
                                      "SPLIT, 20100511,1e20:1", "20100510,2,2,2,2,1000"};
    // The reverse case: each factor is 1e20, and two of them give 2e40, beyond the largest float
    // of about 3.4e38.
    const char *const manyMerges[] = {"20100514,2,2,2,2,1", "SPLIT, 20100513,1:1e20", "SPLIT, 20100512,1:1e20",
                                      "SPLIT, 20100511,1:1e20", "20100510,2,2,2,2,1000"};
    const char *const twoDays[] = {"20100511,2,2,2,2,1", "20100510,2,2,2,2,1000"};
    struct Case
    {
        const char *name;
        QList<const char *> answer;
        const char *text;
        const char *named;
        QList<int> methods;
    };
    // 9.99e307 is finite only as a double, while 3e38 still fits in a float; method 1 is listed
    // for the first alone. The split cases name the date without its last digit, so any of the
    // three splits may be the one refused.
    const Case cases[] = {
        {"a dividend of 9.99e307", {std::begin(twoDays), std::end(twoDays)}, "h\nDIVIDEND, 20100511,9.99e307",
         "The dividend of 20100511", {1, 2, 3}},
        {"a dividend of 3e38", {std::begin(twoDays), std::end(twoDays)}, "h\nDIVIDEND, 20100511,3e38",
         "The dividend of 20100511", {2, 3}},
        {"splits to zero", {std::begin(manySplits), std::end(manySplits)}, "", "The split of 2010051", {0, 1, 2, 3}},
        {"merges to infinity", {std::begin(manyMerges), std::end(manyMerges)}, "", "The split of 2010051", {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        for (const int method : c.methods) {
            SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
            CStringArrayEx answer;
            for (const char *line : c.answer)
                answer.append(QString::fromLatin1(line));
            CQuoteSeries series;
            EXPECT_FALSE(series.AdjustPrices(answer, method, false, 0, QString::fromLatin1(c.text)));
            EXPECT_TRUE(series.m_strError.contains(QString::fromLatin1(c.named))) << series.m_strError.toStdString();
            for (const QuoteRecord &record : series.m_records) {
                for (const float price : {record.fOpen, record.fHigh, record.fLow, record.fClose})
                    EXPECT_TRUE(std::isnormal(price)) << record.strDate.toStdString();
            }
        }
    }
}

TEST(CQuoteSeriesTest, DividendsAtOrAboveTheCloseAreRefused)
{
    // Method 3 takes the dividend's share of the close off every older price.
    for (const char *amount : {"1", "1.5"}) {
        SCOPED_TRACE(amount);
        CQuoteSeries series;
        EXPECT_FALSE(series.AdjustPrices(lines({"20100511,1,1,1,1,1", "20100510,1,1,1,1,1000"}), 3, false, 0,
                                         u"h\nDIVIDEND, 20100511,"_qs + QString::fromLatin1(amount)));
        EXPECT_TRUE(series.m_strError.contains(u"20100511"_qs)) << series.m_strError.toStdString();
        for (const QuoteRecord &record : series.m_records)
            EXPECT_GT(record.fClose, 0.0f);
    }
    CQuoteSeries below;
    ASSERT_TRUE(below.AdjustPrices(lines({"20100511,2,2,2,2,1", "20100510,2,2,2,2,1000"}), 3, false, 0,
                                   u"h\nDIVIDEND, 20100511,1"_qs));
    // Half the close is still allowed: 1 / 2 leaves a factor of 0.5, and the older close goes from
    // 2 to 1.
    EXPECT_FLOAT_EQ(below.m_records[0].fClose, 1.0f);
}

TEST(CQuoteSeriesTest, BadLinesAreLeftOutAndNamed)
{
    // Days that no calendar has, and prices beyond what a stored single holds.
    struct Case { const char *line; const char *named; };
    // 1e39 is above the largest float, about 3.4e38, and is tried as a high and, negative, as a
    // close. 2005 is no leap year, so its 29 February is refused, while the same day of 2004 in
    // the line after it must be kept.
    const Case cases[] = {
        {"2005-02-30,1,1,1,1,1", "20050230"},
        {"2005-04-31,1,1,1,1,1", "20050431"},
        {"2005-02-29,1,1,1,1,1", "20050229"},
        {"2005-13-01,1,1,1,1,1", "20051301"},
        {"2005-00-10,1,1,1,1,1", "20050010"},
        {"2005-03-01,1,1e39,1,1,1", "20050301"},
        {"2005-03-01,1,1,1,-1e39,1", "20050301"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        CQuoteSeries series;
        series.AdjustPrices(lines({"Date", "2005-05-02,1,1,1,1,1", c.line, "2004-02-29,2,2,2,2,2"}), 3, false, 0,
                            QString());
        // The bad line stands between two good ones, so both surviving shows that reading went on
        // after it. The error names the day without dashes, even though the call kept the other
        // records.
        ASSERT_EQ(series.m_records.size(), 2);
        EXPECT_EQ(series.m_records[0].strDate, u"20040229"_qs);
        EXPECT_EQ(series.m_records[1].strDate, u"20050502"_qs);
        EXPECT_TRUE(series.m_strError.contains(QString::fromLatin1(c.named))) << series.m_strError.toStdString();
    }
}

} // namespace
