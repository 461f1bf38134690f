/*
 * Checks the price cursor MSRSChartData and the change time from MSChartInfo against MetaStock
 * files written for each test. The usual path is to write a folder, call MS::InitializeCharts so
 * that the symbol gets a chart id, and then open a cursor on that id. The written closes count up
 * from 1, so a value read back tells which record the cursor stands on. Cursors and chart infos
 * hold their folder open while they live, which is why some tests end them in a set order or
 * scope.
 */
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSChartInfo.h"
#include "charting/datasources/metastock/MSRSChartData.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Days since 1899-12-30, the zero of OLE dates: day(1900, 1, 1) is 2. It is worked out with QDate,
// so the expected values do not come from the conversions under test.
double day(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

struct PriceCursorTest : MetaStockFixture
{
    // Opens a cursor on the symbol's chart; an empty start or end leaves that side open. The tests
    // read from it at once, as Initialise already puts it on a record. InitializeCharts must have
    // run before, or chartOf finds no chart.
    std::unique_ptr<MSRSChartData> cursor(const QString &symbol, const Variant &start = {}, const Variant &end = {})
    {
        auto data = std::make_unique<MSRSChartData>();
        data->Initialise(t.db(), chartOf(symbol), start, end);
        return data;
    }
};

TEST(MetaStockDates, ConversionsOfDatesAndPackedTimes)
{
    struct DateCase { int32_t number; double date; };
    // Month 13 runs over into January of the next year, and day 0 means the last day of the month
    // before, so 20200300 is 29 February. Numbers with seven or nine digits give 0.
    for (const DateCase &c : {DateCase{20200131, day(2020, 1, 31)}, DateCase{20201301, day(2021, 1, 1)},
                              DateCase{20200300, day(2020, 2, 29)}, DateCase{2020013, 0.0}, DateCase{202001311, 0.0}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(MS::ConvertMetastockDate(c.number), c.date);
    }
    // The fraction .75 is the time 18:00 and must not affect the date.
    EXPECT_EQ(MS::GetMetastockDate(day(2020, 2, 29) + 0.75), 20200229);
    struct TimeCase { int32_t time; const char16_t *low; const char16_t *plain; };
    // The last three digits are the low part, the two before them the minutes and the rest the
    // hour: 2359999 splits into 23, 59 and 999. The flag decides whether the low part is shown.
    for (const TimeCase &c : {TimeCase{930000, u"9:30:000", u"9:30"}, TimeCase{959000, u"9:59:000", u"9:59"},
                              TimeCase{2359999, u"23:59:999", u"23:59"}, TimeCase{0, u"0:00:000", u"0:00"}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MS::FormatLTime(c.time, true), QString::fromUtf16(c.low));
        EXPECT_EQ(MS::FormatLTime(c.time, false), QString::fromUtf16(c.plain));
    }
}

// 4500 records need several batches with a short last one. 2000 records end exactly on a batch
// boundary, where the cursor must report its end and not repeat or invent a record.
TEST_F(PriceCursorTest, LongSeriesAreReadInBatchesWithoutLossOrRepeat)
{
    writeFolder(QString(), {{u"LONG"_qs, u"Long"_qs, 4500}, {u"EXACT"_qs, u"Exact"_qs, 2000}});
    ASSERT_TRUE(MS::InitializeCharts());
    for (const auto &[symbol, count] : {std::pair{u"LONG"_qs, 4500}, std::pair{u"EXACT"_qs, 2000}}) {
        SCOPED_TRACE(symbol.toStdString());
        auto data = cursor(symbol);
        EXPECT_EQ(data->loadError(), 0);
        int n = 0;
        double lastDate = 0;
        while (!data->IsEOF()) {
            ++n;
            // The close must equal the running count, so a lost or repeated record fails at once.
            // As an ASSERT it also ends the loop if the cursor stops moving forward.
            ASSERT_EQ(data->GetData(ChartDataField::Close).toDouble(), double(n));
            const double date = data->GetData(ChartDataField::Date).toDouble();
            ASSERT_GT(date, lastDate);
            lastDate = date;
            data->MoveNext();
        }
        EXPECT_EQ(n, count);
        // The first record is on the start date itself, so 4500 records end 4499 days later.
        EXPECT_EQ(lastDate, day(2020, 1, 1) + count - 1);
        EXPECT_FALSE(data->IsIntradayData());
        EXPECT_FALSE(data->IsEditable());
    }
}

TEST_F(PriceCursorTest, FilesOutOfDateOrderAreWalkedToTheirEndOnceEachRecord)
{
    // Records appended after the written ones (closes from 9001): falling dates, a last date
    // given twice, and a date given twice across the 2,000-record refill.
    struct Case { const char *symbol; int records; QList<int> appended; };
    // FALL's appended dates lie before its first record. TWICE repeats its last date, 2020-01-03.
    // EDGE's 1,999 daily records end on 2025-06-21, so that date comes again as record 2,000 and
    // one more record follows it.
    const Case cases[] = {
        {"FALL", 3, {20191201, 20191101}},
        {"TWICE", 3, {20200103}},
        {"EDGE", 1999, {20250621, 20250622}},
    };
    std::vector<TestSecurity> securities;
    for (const Case &c : cases)
        securities.push_back({QString::fromLatin1(c.symbol), QString::fromLatin1(c.symbol), c.records});
    const QString folder = writeFolder(QString(), securities);
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder), 0);
        for (const Case &c : cases) {
            ASSERT_EQ(writer.FindSecurity(QString::fromLatin1(c.symbol)), 0);
            // Closes from 9001 on cannot be mistaken for the written ones, which stop at 1999.
            float close = 9001;
            for (int date : c.appended)
                ASSERT_EQ(writer.AppendRecord(date, 0, 1, 2, 0.5f, close++, 100, 0), 0);
        }
        writer.CloseDirectory();
    }
    ASSERT_TRUE(MS::InitializeCharts());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        QList<double> expected;
        for (int i = 1; i <= c.records; ++i)
            expected << i;
        // For FALL the expected list is 1, 2, 3, 9001, 9002.
        for (qsizetype i = 0; i < c.appended.size(); ++i)
            expected << 9001 + double(i);
        auto data = cursor(QString::fromLatin1(c.symbol));
        QList<double> closes;
        double lastDate = 0;
        // The guard ends the loop for a cursor that never reaches its end; the IsEOF check after
        // the loop then fails, and the test does not hang.
        for (int guard = 0; !data->IsEOF() && guard < 10000; ++guard) {
            closes << data->GetData(ChartDataField::Close).toDouble();
            const double date = data->GetData(ChartDataField::Date).toDouble();
            // Equal dates are allowed because of the repeated ones, but the walk must not go back
            // in time even where the file does.
            EXPECT_GE(date, lastDate);
            lastDate = date;
            data->MoveNext();
        }
        EXPECT_TRUE(data->IsEOF());
        // The walk goes by date and not by place in the file, so the closes are sorted before the
        // comparison. That leaves the question of whether each record came exactly once.
        std::sort(closes.begin(), closes.end());
        EXPECT_EQ(closes, expected);
    }
}

// Both ends of the range belong to it: 5 to 10 January gives six bars, and the first has close 5
// as it is the fifth record.
TEST_F(PriceCursorTest, DateRangeBoundsTheWalkAndMoveFirstFindsTheStart)
{
    writeFolder(QString(), {{u"R"_qs, u"R"_qs, 30}});
    ASSERT_TRUE(MS::InitializeCharts());
    auto data = cursor(u"R"_qs, Variant::date(day(2020, 1, 5)), Variant::date(day(2020, 1, 10)));
    PriceBars bars;
    data->ReadAllBars(bars);
    // The walk starts with MoveFirst, which reads one record; the next move refills from it.
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(bars.front().date, day(2020, 1, 5));
    EXPECT_EQ(bars.back().date, day(2020, 1, 10));
    EXPECT_EQ(bars.front().close, 5.0);
    EXPECT_EQ(data->RecordCount(), 6);
    // Here the start lies after the end. MoveFirst still lands on the start date's record, and the
    // next move brings the cursor to its end.
    auto later = cursor(u"R"_qs, Variant::date(day(2020, 1, 20)), Variant::date(day(2020, 1, 10)));
    later->MoveFirst();
    ASSERT_FALSE(later->IsEOF());
    EXPECT_EQ(later->GetData(ChartDataField::Date).toDouble(), day(2020, 1, 20));
    later->MoveNext();
    EXPECT_TRUE(later->IsEOF());
}

// The count must match the given range without a walk through the records first.
TEST_F(PriceCursorTest, RecordCountCoversTheRecordsTheCursorReads)
{
    // Eight records a day on the intraday security.
    writeFolder(QString(), {{u"R"_qs, u"R"_qs, 30}, {u"I"_qs, u"Intra"_qs, 40, 30, 8}});
    ASSERT_TRUE(MS::InitializeCharts());
    struct Case
    {
        const char16_t *symbol;
        Variant start, end;
        int32_t count;
    };
    const Case cases[] = {
        {u"R", {}, {}, 30},                                       // open at both ends
        {u"R", Variant::date(day(2020, 1, 5)), {}, 26},           // open-ended
        {u"R", {}, Variant::date(day(2020, 1, 10)), 10},
        {u"I", {}, Variant::date(day(2020, 1, 2)), 16},           // the end day's records all count
        {u"I", Variant::date(day(2020, 1, 3)), {}, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.symbol).toStdString() + " " + std::to_string(c.count));
        auto data = cursor(QString::fromUtf16(c.symbol), c.start, c.end);
        EXPECT_EQ(data->RecordCount(), c.count);
    }
}

// A zero price or volume in the file stands for no value and reads as Null. The row id is a real
// 0, and an unknown field number is Empty, so the three cases stay distinct.
TEST_F(PriceCursorTest, ZeroValuesReadAsNullAndTheRowIdIsZero)
{
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(root.path(), false), 0);
        ASSERT_EQ(writer.CreateSecurity(u"Z"_qs, u"Z"_qs, 1), 0);
        // Open, low and volume are 0 here; high is 3 and close 2.5.
        writer.AppendRecord(20200102, 0, 0, 3, 0, 2.5f, 0, 0);
        writer.CloseDirectory();
    }
    ASSERT_TRUE(MS::InitializeCharts());
    auto data = cursor(u"Z"_qs);
    ASSERT_FALSE(data->IsEOF());
    EXPECT_EQ(data->GetData(ChartDataField::RowId), Variant(int32_t(0)));
    EXPECT_TRUE(data->GetData(ChartDataField::Open).isNull());
    EXPECT_TRUE(data->GetData(ChartDataField::Low).isNull());
    EXPECT_TRUE(data->GetData(ChartDataField::Volume).isNull());
    EXPECT_EQ(data->GetData(ChartDataField::High).toDouble(), 3.0);
    EXPECT_EQ(data->GetData(ChartDataField::Close).toDouble(), 2.5);
    EXPECT_TRUE(data->GetData(42).isEmpty());
    // The whole bar must mark the missing open just as the single field does.
    const PriceBar bar = data->GetBar();
    EXPECT_TRUE(PriceBar::isNull(bar.open));
    EXPECT_EQ(bar.close, 2.5);
}

// No chart has this id. The cursor keeps the reason in loadError and behaves like an empty series,
// and nothing is shown to the user until DisplayErrorMessage is called.
TEST_F(PriceCursorTest, AChartWithoutSecurityIsAtItsEndAndSaysSo)
{
    auto data = std::make_unique<MSRSChartData>();
    data->Initialise(t.db(), 987654);
    EXPECT_EQ(data->loadError(), MSRSChartData::NoSecurity);
    EXPECT_TRUE(data->IsEOF());
    EXPECT_EQ(data->RecordCount(), 0);
    data->DisplayErrorMessage();
    ASSERT_EQ(prompts.notices.size(), 1);
    // The scripted prompts join title and text with a bar, so this checks the full title.
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Error Loading Data|"_qs));
}

// OpenFolderCount counts folders, not cursors, so it stays at 1 with two cursors on the same
// folder. The references are counted for each folder, and the last cursor to go closes it.
TEST_F(PriceCursorTest, CursorsHoldTheFolderOpenUntilTheyEnd)
{
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 3}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t dirId = dirOf(rootPath());
    auto first = cursor(u"A"_qs);
    EXPECT_EQ(MS::OpenFolderCount(), 1);
    auto second = cursor(u"A"_qs);
    // Adding 0 leaves the count unchanged and simply reads it.
    EXPECT_EQ(MS::AddDirectoryReference(dirId, 0), 2);
    second.reset();
    EXPECT_EQ(MS::OpenFolderCount(), 1);
    first.reset();
    EXPECT_EQ(MS::OpenFolderCount(), 0);
    EXPECT_EQ(MS::AddDirectoryReference(dirId, 0), 0);
}

// The 4000 records make 500 days of eight, each from 9:30 to 13:00.
TEST_F(PriceCursorTest, IntradayTimesAndDailyClosesAcrossRefills)
{
    // Eight records a day: 2,000 is a whole number of days, so a refill starts on a new day.
    writeFolder(QString(), {{u"I"_qs, u"Intra"_qs, 4000, 30, 8}});
    ASSERT_TRUE(MS::InitializeCharts());
    auto data = cursor(u"I"_qs);
    ASSERT_TRUE(data->IsIntradayData());
    EXPECT_EQ(data->GetData(ChartDataField::TimeText).toString(), u"9:30:000"_qs);
    // 9:30 is 570 of the day's 1440 minutes, added to the date as a fraction.
    EXPECT_DOUBLE_EQ(data->GetData(ChartDataField::DateTime).toDouble(), day(2020, 1, 1) + (9 * 60 + 30) / 1440.0);
    data->MoveFirstDailyClose();
    int days = 0;
    while (!data->IsEOF()) {
        SCOPED_TRACE(days);
        ASSERT_EQ(data->GetData(ChartDataField::TimeText).toString(), u"13:00:000"_qs);
        ASSERT_EQ(data->GetData(ChartDataField::Date).toDouble(), day(2020, 1, 1) + days);
        // A day's last record is its eighth: day 0 closes at 8 and day 1 at 16. A refill that
        // skipped or repeated records would shift these numbers.
        ASSERT_EQ(data->GetData(ChartDataField::Close).toDouble(), double(days * 8 + 8));
        ++days;
        data->MoveNextDailyClose();
    }
    EXPECT_EQ(days, 500);
}

TEST_F(PriceCursorTest, ChartInfoAnswersTheDataFilesLastChange)
{
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 42}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t chart = chartOf(u"A"_qs);
    // QDir's name filters ignore case by default, so the file is found whether it is written as
    // F1.DAT or f1.dat.
    const QString dataFile = rootPath() + QDir(rootPath()).entryList({u"f1.dat"_qs}).value(0);
    {
        MSChartInfo info;
        info.Initialise({chart, 0, 0});
        const QDateTime changed = QFileInfo(dataFile).lastModified();
        // The answer is an OLE date in UTC, compared to within one second, which is 1/86400 of a
        // day.
        EXPECT_NEAR(info.LastModified(), OleDate::fromDateTime(changed.toUTC()), 1.0 / 86400);
        EXPECT_EQ(MS::OpenFolderCount(), 1);
    }
    EXPECT_EQ(MS::OpenFolderCount(), 0);
    MSChartInfo none;
    none.Initialise({999999, 0, 0});
    // An unknown chart answers 0 and not an error.
    EXPECT_EQ(none.LastModified(), 0.0);
}

// One MSChartInfo lives through both changes, so it must look at the file again on each call and
// not keep its first answer.
TEST_F(PriceCursorTest, ChartInfoMovesAfterAnAppendAndARewriteOfTheSameSize)
{
    // Intraday, 400 a day, so the dates stay in range; more records than a 16-bit count holds.
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 33000, 1, 400}});
    ASSERT_TRUE(MS::InitializeCharts());
    const QString dataFile = rootPath() + QDir(rootPath()).entryList({u"f1.dat"_qs}).value(0);
    const auto age = [&dataFile] {
        // As last written an hour ago: every write below changes the time for sure.
        QFile file(dataFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    age();
    MSChartInfo info;
    info.Initialise({chartOf(u"A"_qs), 0, 0});
    const double first = info.LastModified();
    EXPECT_GT(first, 0.0);
    // Asking twice without a write in between must give the same value.
    EXPECT_EQ(info.LastModified(), first);
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(rootPath()), 0);
        ASSERT_EQ(writer.FindSecurity(u"A"_qs), 0);
        writer.AppendRecord(20210104, 93000, 1, 2, 0.5f, 1, 100, 0);
        writer.CloseDirectory();
    }
    const double appended = info.LastModified();
    EXPECT_NE(appended, first);
    // Sets the time back again so that the rewrite gets a clearly different one from the append.
    age();
    const qint64 size = QFileInfo(dataFile).size();
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(rootPath()), 0);
        ASSERT_EQ(writer.FindSecurity(u"A"_qs), 0);
        // Changes the appended record in place. The size stays the same, so the change cannot be
        // seen from the file's length.
        ASSERT_GE(writer.ChangeRecord(20210104, -1, 93000, 5, 5, 5, 5, 100, 0), 0);
        writer.CloseDirectory();
    }
    EXPECT_EQ(QFileInfo(dataFile).size(), size);
    EXPECT_NE(info.LastModified(), appended);
    EXPECT_NE(info.LastModified(), first);
}

} // namespace
