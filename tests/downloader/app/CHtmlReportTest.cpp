/*
 * Exercises the HTML report of a download run, from the profile settings that switch it on to the
 * text that ends up on disk. The report tests store the switch and file name first, then build a
 * report, open it, let it write rows or a summary, and search the resulting file for fragments of
 * markup. The remaining tests check how durations are worded and how tokens in the file name
 * expand. The week token also depends on a start time kept in the registry key, which those tests
 * set beforehand.
 */
#include "downloader/app/CHtmlReport.h"
#include "downloader/base/CRegistryKey.h"
#include "downloader/base/TickhaulProfile.h"

#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class CHtmlReportTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    QString content(const QString &path) const
    {
        // A file that cannot be opened yields a null string. Checks that a text is absent would
        // then pass, so they need a check for a present text beside them.
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    void enable(const QString &name)
    {
        // Tests call this before they construct the report, so the settings are in place whichever
        // step reads them.
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bDLReportFile"_qs, 1);
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strReportFileName"_qs, name);
    }
    static void storeWeekStart(const QDateTime &start)
    {
        // The week start is a date and time, so it goes in through the key itself, in the same
        // DownloadOptions section that the profile calls name.
        CRegistryKey key(TickhaulProfile::ProductKeyPath() + u"\\DownloadOptions"_qs, true);
        key.WriteDateTime(u"LastReportFileCreation"_qs, start);
    }

    // GoogleTest builds a new fixture for each test, so every test gets its own environment
    // object, and file() resolves names below its path.
    TestEnvironment env;
};

TEST_F(CHtmlReportTest, OffWritesNothing)
{
    CHtmlReport report;
    EXPECT_FALSE(report.OpenReport());
    // Called although OpenReport returned false: a run without a report may still end this way,
    // and it must leave no file behind.
    report.WriteSummary(false, {});
    EXPECT_FALSE(QFile::exists(report.m_strReportFile));
}

TEST_F(CHtmlReportTest, RunsAppendToOneFile)
{
    enable(file(u"sub/folder/report.html"_qs));
    {
        // The scope destroys this report before the next one is built, so the two runs share just
        // the profile and the file.
        CHtmlReport report;
        report.m_bMetaStock = 1;
        report.SetListPaths(u"/a.tkh; /b.tkh; "_qs);
        report.m_strQuoteServer = u"Yahoo USA"_qs;
        ASSERT_TRUE(report.OpenReport());
        report.WriteSummary(false, {});
    }
    {
        CHtmlReport report;
        report.m_bSingleSymbol = true;
        report.m_strDownloadSymbol = u"MSFT"_qs;
        ASSERT_TRUE(report.OpenReport());
        report.WriteSummary(true, u"/tmp/my log/_Errors.txt"_qs);
    }
    const QString html = content(file(u"sub/folder/report.html"_qs));
    // Each run appends its own opening tag, hence two in one file.
    EXPECT_EQ(html.count(u"<html>"_qs), 2);
    // Label and value are matched in one piece, line break included, so that the YES is known to
    // belong to this row.
    EXPECT_TRUE(html.contains(u"MetaStock format</font></b></td>\n  <td width=\"70%\"><font face=\"Arial\">YES"_qs));
    EXPECT_TRUE(html.contains(u"Symbol lists"_qs));
    EXPECT_TRUE(html.contains(u"Download symbol"_qs));
    EXPECT_TRUE(html.contains(u"(DER adevarar)"_qs));
    EXPECT_FALSE(html.contains(u"Periodicity"_qs));
    // The first run passes an empty error log path and gets this sentence; the second passes a
    // path and gets a link instead, which makes the count one.
    EXPECT_EQ(html.count(u"No errors occurred during the download."_qs), 1);
    EXPECT_TRUE(html.contains(u"The download was canceled."_qs));
    // The space is percent-encoded in the link target but stays a plain space in the visible text.
    EXPECT_TRUE(html.contains(u"<a href=\"file:///tmp/my%20log/_Errors.txt\">/tmp/my log/_Errors.txt</a>"_qs));
    // No closing tag is written, so the text of a later run never lands behind a closed document.
    EXPECT_FALSE(html.contains(u"</html>"_qs));
}

TEST_F(CHtmlReportTest, TextsAreEscaped)
{
    enable(file(u"escaped.html"_qs));
    CHtmlReport report;
    report.m_bSingleSymbol = true;
    report.m_strDownloadSymbol = u"S&P <500>"_qs;
    ASSERT_TRUE(report.OpenReport());
    report.WriteSummary(false, u"/data/a&b/<x>.txt"_qs);
    const QString html = content(file(u"escaped.html"_qs));
    EXPECT_TRUE(html.contains(u">S&amp;P &lt;500&gt;</font>"_qs));
    // The escaped form S&amp;P does not contain this string, so a match could come only from
    // unescaped text.
    EXPECT_FALSE(html.contains(u"S&P"_qs));
    // The two contexts differ: in the target the angle brackets are percent-encoded and the
    // ampersand becomes an entity, while the visible text uses entities for all three.
    EXPECT_TRUE(html.contains(u"<a href=\"file:///data/a&amp;b/%3Cx%3E.txt\">/data/a&amp;b/&lt;x&gt;.txt</a>"_qs));
}

TEST_F(CHtmlReportTest, HistoricalRowsAndMissingDays)
{
    enable(file(u"r.html"_qs));
    CHtmlReport report;
    DownloadRunDescription description;
    description.dateRange = true;
    description.interval = u"I"_qs;
    description.intradayInterval = u"5"_qs;
    description.from = u"20240102"_qs;
    description.to = u"20240131"_qs;
    report.SetRunDescription(description);
    ASSERT_TRUE(report.OpenReport());
    report.AddMissingDays(u"Microsoft (MSFT)"_qs, u"1/2/2024"_qs, u"1/5/2024"_qs);
    // The report is still alive and no summary has been written, so its rows must reach the disk
    // as they are added.
    const QString html = content(file(u"r.html"_qs));
    EXPECT_TRUE(html.contains(u"Intraday (5 min)"_qs));
    EXPECT_TRUE(html.contains(u"(historical download)"_qs));
    // The test sets nothing for this row, so Yes is what a description shows by default.
    EXPECT_TRUE(html.contains(u"Adjusted Close Price</font></b></td>\n  <td width=\"70%\"><font face=\"Arial\">Yes"_qs));
    EXPECT_TRUE(html.contains(u"Missing days - Microsoft (MSFT)</font></b></td>\n  <td width=\"70%\"><font face=\"Arial\">1/2/2024 to 1/5/2024"_qs));
}

TEST_F(CHtmlReportTest, DurationAcrossMidnight)
{
    // Both arguments are seconds since midnight. Here the end, 600, lies before the start, 85800,
    // so a day is added: 600 + 86400 - 85800 = 1200 seconds, or 20 minutes.
    EXPECT_EQ(CHtmlReport::DurationText(23 * 3600 + 50 * 60, 10 * 60), u"00:20:00"_qs);
    EXPECT_EQ(CHtmlReport::DurationText(3600, 3600 + 3 * 3600 + 61), u"03:01:01"_qs);
}

TEST_F(CHtmlReportTest, WeekTokenStartsNewFileOnMondayOrAfterElevenDays)
{
    const QDateTime monday(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(CHtmlReport::ExpandFileNameAt(u"w<WEEK>.html"_qs, monday), u"w20240115.html"_qs);
    EXPECT_EQ(CHtmlReport::ExpandFileNameAt(u"<DATE>_<TIME>.html"_qs, monday), u"20240115_120000.html"_qs);
    EXPECT_EQ(CHtmlReport::ExpandFileNameAt(u"plain.html"_qs, monday), u"plain.html"_qs);

    struct Row { QDate stored; QDate now; const char *expected; };
    const Row rows[] = {
        {QDate(2024, 1, 9), QDate(2024, 1, 15), "w20240109"},   // six days, Monday: same file
        {QDate(2024, 1, 8), QDate(2024, 1, 15), "w20240115"},   // seven days, Monday: new file
        {QDate(2024, 1, 8), QDate(2024, 1, 18), "w20240108"},   // ten days, Thursday: same file
        {QDate(2024, 1, 8), QDate(2024, 1, 19), "w20240119"},   // eleven days: new file
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        // Stored anew for each row, so that no row depends on what the previous expansion left in
        // the key.
        storeWeekStart(QDateTime(row.stored, QTime(12, 0), Qt::UTC));
        EXPECT_EQ(CHtmlReport::ExpandFileNameAt(u"w<WEEK>"_qs, QDateTime(row.now, QTime(12, 0), Qt::UTC)),
                  QString::fromLatin1(row.expected));
    }
}

// The week's file is decided by the clock in universal time: a Monday there, at least seven whole
// days after the week began, or eleven days whatever the weekday, starts a new file.
TEST_F(CHtmlReportTest, WeekFileFollowsTheClockInUniversalTime)
{
    const QTimeZone berlin("Europe/Berlin");
    // The rows below build times in this zone, so without its data their results would mean
    // nothing.
    ASSERT_TRUE(berlin.isValid());
    const auto utc = [](QDate date, int hour) { return QDateTime(date, QTime(hour, 0), Qt::UTC); };
    struct Row { const char *name; QDateTime stored, now; const char *expected; };
    // Berlin is one hour ahead in December: 00:30 on Monday the 14th is 23:30 on Sunday in
    // universal time, 01:30 is 00:30 on Monday. Both lie over seven days after the stored start,
    // so the weekday alone decides. In the row with 10 o'clock, 6 days and 22 hours count as six
    // whole days. After the clocks change, 13:00 in Berlin is 11:00 universal time, exactly seven
    // days on.
    const Row rows[] = {
        {"a Monday seven days on", utc(QDate(2026, 12, 7), 12), utc(QDate(2026, 12, 14), 12), "w20261214.html"},
        {"a Monday six days on", utc(QDate(2026, 12, 8), 12), utc(QDate(2026, 12, 14), 12), "w20261208.html"},
        {"a Monday two hours short of seven days", utc(QDate(2026, 12, 7), 12), utc(QDate(2026, 12, 14), 10),
         "w20261207.html"},
        {"Monday 00:30 in Berlin is still Sunday in universal time",
         utc(QDate(2026, 12, 6), 12), QDateTime(QDate(2026, 12, 14), QTime(0, 30), berlin), "w20261206.html"},
        {"Monday 01:30 in Berlin is Monday in universal time",
         utc(QDate(2026, 12, 6), 12), QDateTime(QDate(2026, 12, 14), QTime(1, 30), berlin), "w20261214.html"},
        {"a weekend ten days on", utc(QDate(2026, 12, 3), 12), utc(QDate(2026, 12, 13), 12), "w20261203.html"},
        {"eleven days on, across the year's end", utc(QDate(2026, 12, 22), 12), utc(QDate(2027, 1, 2), 12),
         "w20270102.html"},
        {"the Monday after the clocks go forward", utc(QDate(2026, 3, 23), 11),
         QDateTime(QDate(2026, 3, 30), QTime(13, 0), berlin), "w20260330.html"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        storeWeekStart(row.stored);
        // ExpandFileName takes no time, so the clock must be fixed before it is called.
        FixedClock clock(row.now);
        CHtmlReport report;
        EXPECT_EQ(report.ExpandFileName(u"w<WEEK>.html"_qs), QString::fromLatin1(row.expected));
    }
}

// A run started at 23:59 and ended after midnight: its file and title carry the day it started,
// its duration the minutes it took.
TEST_F(CHtmlReportTest, ARunFrom2359AcrossMidnight)
{
    enable(file(u"<DATE>_report.html"_qs));
    FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0)));
    {
        CHtmlReport report;
        ASSERT_TRUE(report.OpenReport());
        // Moved between opening and summary: 23:59:00 to 00:01:30 is 150 seconds, the 00:02:30
        // expected below.
        clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 1, 30)));
        report.WriteSummary(false, {});
    }
    const QString html = content(file(u"20261231_report.html"_qs));
    EXPECT_TRUE(html.contains(u"31. December 2026, 23:59:00"_qs)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"Duration</font></b></td>\n  <td width=\"70%\"><font face=\"Arial\">00:02:30<"_qs))
        << html.toStdString();
    // The date token must not be expanded again for the summary, or the run would be split over
    // two files.
    EXPECT_FALSE(QFile::exists(file(u"20270101_report.html"_qs)));
}

} // namespace
