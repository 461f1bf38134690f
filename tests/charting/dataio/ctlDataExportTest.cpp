/*
 * Runs the chart data export from end to end and compares the bytes of the files it writes with
 * lines spelled out in the tests. The fixture builds a small database and wires it, an output
 * folder, an event sink and the control together in SetUp, so a test picks a selection, a method
 * and dates. The sink takes down messages, progress and overwrite questions, and can answer them
 * or cancel from inside a callback. A derived fixture stores a hundred and two generated charts
 * instead and works out the expected lines with the same arithmetic. Linked data comes from a
 * reader held in memory.
 */
#include "charting/database/DBUpdates.h"
#include "charting/dataio/DataExportEvents.h"
#include "charting/dataio/LinkedChartReader.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/formats/ImportExportTexts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>


namespace {

namespace T = ImportExportTexts;

// Messages share one list with a prefix for their kind, so both text and order can be checked.
// Tests reset the sink by assigning a new object over it: the address given to the control stays
// good, the lists are emptied and the answer goes back to Yes.
class RecordingExportEvents : public DataExportEvents
{
public:
    QStringList events;
    QList<float> progress;
    OverwriteAnswer answer = OverwriteAnswer::Yes;
    QStringList asked;

    void StatusChanged(float status) override { progress.append(status); }
    void StatusMessage(const QString &m) override { events.append(QStringLiteral("Status: ") + m); }
    void ErrorMessage(const QString &m) override { events.append(QStringLiteral("Error: ") + m); }
    OverwriteAnswer askOverwrite(const QString &, const QString &text) override
    {
        asked.append(text);
        return answer;
    }
    void showNoData(const QString &title, const QString &) override
    {
        events.append(QStringLiteral("NoData: ") + title);
    }
};

// Two charts with bars on Friday 1 and Saturday 2 March 2024 and Monday 4 March, a MetaStock
// mirror, and portfolios 10 (BHP) linked to 11 (BHP, RIO) three levels deep.
class ctlDataExportTest : public DataIoTest
{
protected:
    // The database file must exist before it is opened, and the charts before the bars and
    // portfolio rows that refer to them. The database calls answer something that is false on
    // success, hence ASSERT_FALSE around them, whereas CreateDatabase answers true.
    void SetUp() override
    {
        DataIoTest::SetUp();
        m_dbPath = m_env.path() + QStringLiteral("/CVN.mdb");
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(m_dbPath, &error)) << error.toStdString();
        ASSERT_FALSE(m_db.open(m_dbPath));
        addChart(100, "BHP", QStringLiteral("BHP Ltd"));
        addChart(101, "RIO", QVariant());
        addChart(102, "MSX", QStringLiteral("Mirror"));
        // This column is what sets chart 102 apart as the mirror. Its bars equal those of the
        // others, so MSX lines would turn up in the output if an export failed to leave it out.
        ASSERT_FALSE(m_db.execute(u"UPDATE Charts SET nMSDirID = 1 WHERE nChartID = 102"));
        // The middle day is a Saturday, so each chart has three stored bars of which two can be
        // exported. Volumes are stored in shares and print in hundreds: 300 on 4 March comes out
        // as 3.
        for (int chart : {100, 101, 102}) {
            addBar(chart, QDate(2024, 3, 1), 1.5, 100);
            addBar(chart, QDate(2024, 3, 2), 1.6, 200);
            addBar(chart, QDate(2024, 3, 4), 1.75, 300);
        }
        // BHP belongs to both portfolios, so portfolio 10 reaches it directly and through the link
        // below; its bars must still be printed once.
        for (auto [portfolio, chart] : {std::pair{10, 100}, {11, 100}, {11, 101}})
            ASSERT_FALSE(m_db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                      {portfolio, chart}));
        ASSERT_FALSE(m_db.execute(u"INSERT INTO LinkedPortfolios (nPortfolioID, nLinkedPortfolioID) VALUES (10, 11)"));
        m_out = m_env.path() + QStringLiteral("/out");
        QDir().mkpath(m_out);
        m_ctl.setEvents(&m_events);
        m_ctl.LoadFormats(m_env.programDir() + u'/');
    }

    void addChart(int id, const char *code, const QVariant &name)
    {
        // An invalid name is stored as Null, which prints as an empty quoted field, as in the RIO
        // lines. An ASSERT in a helper leaves only the helper: a failed insert is reported, but
        // the calling test runs on.
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, bDeleted) VALUES (?, ?, ?, 0)",
                                  {id, QString::fromLatin1(code), name.isValid() ? QVariant(name.toString()) : QVariant()}));
    }
    void addBar(int chart, QDate date, double close, double volume)
    {
        // The open is left out and stays Null, so nothing is printed between the two commas after
        // the date: 01/03/2024,,1.5,1.5,1.5,1.
        ASSERT_FALSE(m_db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose, sngHigh, sngLow, sngVolume) "
                                  u"VALUES (?, ?, ?, ?, ?, ?)",
                                  {chart, date, close, close, close, volume}));
    }
    QByteArray output(const QString &name) const { return readFile(m_out + u'/' + name); }
    // Exports with format 1, the built-in one, into m_out. With overwrite left false, a file that
    // already exists leads to a question to the sink, which answers Yes unless a test changes it.
    bool run(int32_t selection, int16_t method, const QString &name = QStringLiteral("all.CVD"),
             const QString &from = {}, const QString &to = {}, bool overwrite = false)
    {
        m_name = name;
        return m_ctl.Export(m_dbPath, selection, from, to, 1, method, overwrite, m_out, m_name);
    }

    QString m_dbPath;
    QString m_out;
    QString m_name;   // the file name Export gives back
    JetDatabase m_db;
    // Declared before the control that is given its address: members are destroyed in reverse
    // order, so the control goes first and does not outlive the sink.
    RecordingExportEvents m_events;
    ctlDataExport m_ctl;
};

TEST_F(ctlDataExportTest, ListsFormatsAndMethods)
{
    EXPECT_EQ(m_ctl.GetExportDataFormats().size(), 1);
    EXPECT_EQ(m_ctl.GetFilenameExtention(1), QStringLiteral("CVD"));
    EXPECT_EQ(m_ctl.GetExportFileMethods(),
              (QStringList{QStringLiteral("Put all data in one file"), QStringLiteral("One file per day"),
                           QStringLiteral("One file per chart")}));
}

TEST_F(ctlDataExportTest, OneFileHoldsWeekdayBarsOfOwnChartsByCodeThenDate)
{
    // Nine bars are stored and four come out: the mirror's three are left out and the two other
    // charts each lose their Saturday.
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    EXPECT_EQ(output(QStringLiteral("all.CVD")),
              QByteArray("BHP,\"BHP Ltd\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         "BHP,\"BHP Ltd\",04/03/2024,,1.75,1.75,1.75,3\r\n"
                         "RIO,\"\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         "RIO,\"\",04/03/2024,,1.75,1.75,1.75,3\r\n"));
    EXPECT_EQ(m_events.events.front(), QStringLiteral("Status: ") + T::text(T::InitialisingExport));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Status: Export has completed successfully"));
    // Fewer than 50 rows: only the final progress.
    EXPECT_EQ(m_events.progress, QList<float>{1.0f});
}

TEST_F(ctlDataExportTest, OneFileAndFilePerChartTakeTheChartsInCodeOrderWhateverTheirCaseOrAge)
{
    // Charts added after BHP and RIO whose codes sort around them, as codes compare: without
    // regard to case.
    addChart(103, "zed", QVariant());
    addChart(104, "Cat", QVariant());
    addChart(105, "aaa", QVariant());
    // Charts and bars both go in against the wanted order: zed before aaa, 4 March before 1 March.
    // A plain byte comparison of the codes would give BHP, Cat, RIO, aaa, zed, so a file that
    // starts with aaa rules out both insertion order and byte order.
    for (int chart : {103, 104, 105}) {
        addBar(chart, QDate(2024, 3, 4), 2.5, 500);
        addBar(chart, QDate(2024, 3, 1), 2, 400);
    }
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    EXPECT_EQ(output(QStringLiteral("all.CVD")),
              QByteArray("aaa,\"\",01/03/2024,,2,2,2,4\r\n"
                         "aaa,\"\",04/03/2024,,2.5,2.5,2.5,5\r\n"
                         "BHP,\"BHP Ltd\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         "BHP,\"BHP Ltd\",04/03/2024,,1.75,1.75,1.75,3\r\n"
                         "Cat,\"\",01/03/2024,,2,2,2,4\r\n"
                         "Cat,\"\",04/03/2024,,2.5,2.5,2.5,5\r\n"
                         "RIO,\"\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         "RIO,\"\",04/03/2024,,1.75,1.75,1.75,3\r\n"
                         "zed,\"\",01/03/2024,,2,2,2,4\r\n"
                         "zed,\"\",04/03/2024,,2.5,2.5,2.5,5\r\n"));
    // The last file written is the last chart's.
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerChart));
    EXPECT_TRUE(m_name.endsWith(QStringLiteral("zed.CVD"))) << m_name.toStdString();
}

TEST_F(ctlDataExportTest, SelectionsAndDates)
{
    // A positive selection is a chart id and a negative one a portfolio id with its sign turned,
    // while -1 here takes in both BHP and RIO. A line count of 0 means that the run must fail for
    // want of data.
    struct Case { const char *name; int32_t selection; const char *from, *to; int lines; };
    // Each chart gives two rows, 1 and 4 March. Portfolio 10 lists only BHP itself and gets RIO
    // through its link, so it gives 2 + 2 = 4, the same as portfolio 11 alone. From 2 March on
    // only 4 March is left, one row for each of the two charts; the upper date is inclusive, so up
    // to 1 March gives 2 as well.
    const Case cases[] = {
        {"one chart",                100, "", "", 2},
        {"a mirror even by its id",  102, "", "", 0},
        {"portfolio with its links", -10, "", "", 4},
        {"portfolio without links",  -11, "", "", 4},
        {"from a date",              -1, "02/03/2024", "", 2},
        {"up to a date",             -1, "", "01/03/2024", 2},
        {"bullish percent charts",   ctlDataExport::BullishPCharts, "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_events = RecordingExportEvents();
        const bool ok = run(c.selection, ctlDataExport::OneFile, QStringLiteral("sel.CVD"),
                            QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        if (c.lines == 0) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(m_events.events.contains(QStringLiteral("NoData: No Data")));
            EXPECT_EQ(m_events.events.back(), QStringLiteral("Error: Export Aborted!"));
            // The user, told there was no data, cancelled nothing.
            EXPECT_FALSE(m_ctl.cancelledByUser());
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(output(QStringLiteral("sel.CVD")).count("\r\n"), c.lines);
        // Left in place, this file could pass for the output of the next case.
        QFile::remove(m_out + QStringLiteral("/sel.CVD"));
    }
    // The last case has no data and the one before it removed its file, so a file found here could
    // only come from the run that failed.
    EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("/sel.CVD")));
}

TEST_F(ctlDataExportTest, FilePerDayAsksBeforeOverwritingAndNoSkipsTheDate)
{
    {
        QFile old(m_out + QStringLiteral("/20240301.CVD"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    m_events.answer = DataExportEvents::OverwriteAnswer::No;
    QString name;
    // Refusing one date is not a failure: the run leaves that date out, goes on to 4 March and
    // still answers true. The name passed in is empty, since files per day take theirs from the
    // date, as yyyyMMdd.
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name));
    EXPECT_EQ(m_events.asked.size(), 1);
    EXPECT_EQ(output(QStringLiteral("20240301.CVD")), QByteArray("old\r\n"));
    EXPECT_EQ(output(QStringLiteral("20240304.CVD")),
              QByteArray("BHP,\"BHP Ltd\",04/03/2024,,1.75,1.75,1.75,3\r\n"
                         "RIO,\"\",04/03/2024,,1.75,1.75,1.75,3\r\n"));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Status: Export has completed successfully"));

    // Overwriting without asking, and Cancel ending the run.
    m_events = RecordingExportEvents();
    // Files for both dates exist by now. With overwrite on there is no question about either, and
    // the two lines counted below are those of BHP and RIO in place of the single old one.
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name, {}, {}, true));
    EXPECT_TRUE(m_events.asked.isEmpty());
    EXPECT_EQ(output(QStringLiteral("20240301.CVD")).count("\r\n"), 2);
    m_events.answer = DataExportEvents::OverwriteAnswer::Cancel;
    // Overwrite is off again, so the question comes up and its Cancel ends the run. Unlike an
    // export that finds no data, this counts as the user's doing, and cancelledByUser tells the
    // two apart.
    EXPECT_FALSE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Error: Export Aborted!"));
    EXPECT_TRUE(m_ctl.cancelledByUser());
}

TEST_F(ctlDataExportTest, FilePerChartNamesFilesByCode)
{
    QString name;
    // The name given back is that of the last file written, with its folder; RIO is last in code
    // order. MSX has bars too, so the missing file shows that mirrors are skipped by this method
    // as well.
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerChart, name));
    EXPECT_EQ(m_name, m_out + QStringLiteral("/RIO.CVD"));
    EXPECT_EQ(output(QStringLiteral("BHP.CVD")).count("\r\n"), 2);
    EXPECT_EQ(output(QStringLiteral("RIO.CVD")).count("\r\n"), 2);
    EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("/MSX.CVD")));
}

TEST_F(ctlDataExportTest, ProgressEveryFiftyRowsAndCancel)
{
    ASSERT_FALSE(m_db.execute(u"DELETE FROM DataDaily"));
    QDate day(2024, 1, 1);
    // Steps over weekends so that the export keeps all 120 bars: 1 January 2024 is a Monday, and a
    // Saturday (6) moves on by 2 days to the next Monday. Weekend bars would be dropped and change
    // the row total that the fractions below divide by.
    for (int i = 0; i < 120; ++i, day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            day = day.addDays(8 - day.dayOfWeek());
        addBar(100, day, 2, 1);
    }
    ASSERT_TRUE(run(100, ctlDataExport::OneFile));
    EXPECT_EQ(m_events.progress, (QList<float>{50.0f / 120, 100.0f / 120, 1.0f}));

    class Cancelling : public RecordingExportEvents
    {
    public:
        ctlDataExport *ctl = nullptr;
        void StatusChanged(float) override { ctl->Cancel(); }
    } cancelling;
    cancelling.ctl = &m_ctl;
    m_ctl.setEvents(&cancelling);
    // Writes to the same all.CVD as the run above. The sink answers Yes to overwriting, so it is
    // the cancel after the first fifty rows, not a refusal, that keeps the old file.
    EXPECT_FALSE(run(100, ctlDataExport::OneFile));
    // The earlier export's file stays whole: fifty lines of this one would pass for all of it.
    EXPECT_EQ(output(QStringLiteral("all.CVD")).count("\r\n"), 120);
    EXPECT_EQ(cancelling.events.back(), QStringLiteral("Error: Export Aborted!"));
    EXPECT_TRUE(m_ctl.cancelledByUser());
    EXPECT_EQ(m_ctl.cancelledRun().text(), QStringLiteral("Export Aborted! Nothing was written before the Cancel."));
}

// A hundred charts of a month each, whose codes sort without regard to case; one chart of
// eight years, longer than many reads hand over at once; and one with bars on alternate days.
// Prices and volumes print as whole numbers and quarters; some highs and volumes are missing;
// every fifth chart has no name.
class ctlDataExportManyChartsTest : public ctlDataExportTest
{
protected:
    // Describes a generated chart by numbers alone. SetUp stores bars from it and linesOf works
    // out the lines those bars must give, so the two loops have to stay in step.
    struct Chart
    {
        int id;
        QString code;
        QVariant name;
        int days;        // calendar days from 1 January 2020
        int firstDay;    // the first of them with a bar
        int step;        // a bar every so many days
    };

    void SetUp() override
    {
        ctlDataExportTest::SetUp();
        ASSERT_FALSE(m_db.execute(u"DELETE FROM DataDaily"));
        ASSERT_FALSE(m_db.execute(u"DELETE FROM PortfolioCharts"));
        ASSERT_FALSE(m_db.execute(u"DELETE FROM Charts"));
        for (int i = 0; i < 100; ++i) {
            // The case of the letter changes while the numbers run on: a000, A001, A002, a003.
            // Without regard to case that is plain number order; a byte comparison would put A001
            // ahead of a000.
            const QString code = (i % 3 == 0 ? QStringLiteral("a") : QStringLiteral("A"))
                + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'));
            m_charts.append({1000 + i, code, i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("Name %1").arg(i)), 30, 0, 1});
        }
        // Added in an order other than the codes'.
        m_charts.prepend({999, QStringLiteral("big"), QStringLiteral("Big One"), 2922, 0, 1});
        // Bars on days 1, 3, 5 and so on up to 39, 20 in all. The list now holds big at 0, the A
        // codes at 1 to 100 and dup at 101, positions that expected() and the tests rely on.
        m_charts.append({2000, QStringLiteral("dup"), QStringLiteral("Every other day"), 40, 1, 2});
        ASSERT_FALSE(m_db.beginTrans());
        for (const Chart &c : m_charts) {
            ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, bDeleted) VALUES (?, ?, ?, 0)",
                                      {c.id, c.code, c.name}));
            for (int day = c.firstDay; day < c.days; day += c.step) {
                // k runs from 1 to 90 and then starts again; low is k, close k and a quarter, high
                // k and a half, all values a single holds exactly. Day 13 has k = 14 and no high,
                // and prints as 14/01/2020,,,14,14.25,14.
                const int k = day % 90 + 1;
                ASSERT_FALSE(m_db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, sngVolume) "
                                          u"VALUES (?, ?, ?, ?, ?, ?)",
                                          {c.id, QDate(2020, 1, 1).addDays(day),
                                           day % 13 == 0 ? QVariant() : QVariant(k + 0.5), k, k + 0.25,
                                           day % 9 == 0 ? QVariant() : QVariant(100.0 * k)}));
            }
        }
        ASSERT_FALSE(m_db.commitTrans());
    }

    // The lines of a chart's weekday bars within the dates, as the built-in format prints them.
    QByteArrayList linesOf(const Chart &c, QDate from = {}, QDate to = {}) const
    {
        QByteArrayList lines;
        for (int day = c.firstDay; day < c.days; day += c.step) {
            const QDate date = QDate(2020, 1, 1).addDays(day);
            // Weekend bars are stored but not exported, so they are dropped here too. Both limits
            // are inclusive, and an invalid date means no limit on that side.
            if (date.dayOfWeek() > 5 || (from.isValid() && date < from) || (to.isValid() && date > to))
                continue;
            const QByteArray k = QByteArray::number(day % 90 + 1);
            lines.append(c.code.toLatin1() + ",\"" + c.name.toString().toLatin1() + "\","
                         + date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + ",,"
                         + (day % 13 == 0 ? QByteArray() : k + ".5") + ',' + k + ',' + k + ".25,"
                         + (day % 9 == 0 ? QByteArray() : k) + "\r\n");
        }
        return lines;
    }
    // The lines of the charts given (all when none), in code order: "big" after the A codes.
    QByteArray expected(const QList<int> &ids, QDate from = {}, QDate to = {}) const
    {
        QByteArray all;
        // Positions in code order: 1 together with the 99 after it for the A codes, then 0 for
        // big, then 101 for dup.
        for (int i : {1, 0, 101}) {
            for (const Chart &c : m_charts.mid(i, i == 1 ? 100 : 1))
                if (ids.isEmpty() || ids.contains(c.id))
                    all += linesOf(c, from, to).join();
        }
        return all;
    }

    QList<Chart> m_charts;
};

TEST_F(ctlDataExportManyChartsTest, OneFileHoldsEveryLineInCodeThenDateOrder)
{
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    const QByteArray all = expected({});
    // Guards against an expectation that is short by mistake. The hundred short charts have 22
    // weekdays each, which makes 2,200 lines, and big adds 2,088.
    ASSERT_GT(all.count("\r\n"), 3000);
    EXPECT_EQ(output(QStringLiteral("all.CVD")), all);

    // A portfolio of every third chart and the last, between two dates.
    QList<int> members = {2000};
    for (int id = 999; id < 1100; id += 3)
        members.append(id);
    ASSERT_FALSE(m_db.beginTrans());
    for (int id : members)
        ASSERT_FALSE(m_db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (20, ?)", {id}));
    ASSERT_FALSE(m_db.commitTrans());
    // Both limits are weekdays, a Monday and a Friday, so bars fall on the limits themselves and a
    // wrong comparison at either end would show.
    ASSERT_TRUE(run(-20, ctlDataExport::OneFile, QStringLiteral("some.CVD"), QStringLiteral("06/01/2020"),
                    QStringLiteral("21/01/2022")));
    EXPECT_EQ(output(QStringLiteral("some.CVD")), expected(members, QDate(2020, 1, 6), QDate(2022, 1, 21)));
}

TEST_F(ctlDataExportManyChartsTest, FilePerChartWritesEachChartWhole)
{
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerChart));
    EXPECT_EQ(output(QStringLiteral("big.CVD")), linesOf(m_charts.front()).join());
    EXPECT_EQ(output(QStringLiteral("A050.CVD")), linesOf(m_charts[51]).join());
    EXPECT_EQ(m_name, m_out + QStringLiteral("/dup.CVD"));
    EXPECT_EQ(output(QStringLiteral("dup.CVD")), linesOf(m_charts.back()).join());
}

TEST_F(ctlDataExportManyChartsTest, CancelLeavesNoPartOfTheFile)
{
    class Cancelling : public RecordingExportEvents
    {
    public:
        ctlDataExport *ctl = nullptr;
        int calls = 0;
        // At one call per fifty rows the sixtieth comes after about 3,000 of some 4,300 rows, so
        // the cancel lands in the middle of the long chart.
        void StatusChanged(float) override
        {
            if (++calls == 60)
                ctl->Cancel();
        }
    } cancelling;
    cancelling.ctl = &m_ctl;
    m_ctl.setEvents(&cancelling);
    EXPECT_FALSE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    EXPECT_FALSE(QFile::exists(m_out + QStringLiteral("/all.CVD")));
    EXPECT_EQ(cancelling.events.back(), QStringLiteral("Error: Export Aborted!"));

    // The same control exports the whole selection afterwards.
    m_ctl.setEvents(&m_events);
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    EXPECT_EQ(output(QStringLiteral("all.CVD")), expected({}));
}

// Charts of another source, with bars for the first only.
class FakeCharts : public LinkedChartReader
{
public:
    QList<Chart> charts = {{20000001, QStringLiteral("AAA"), QStringLiteral("A Co")},
                           {20000002, QStringLiteral("BBB"), QString()}};
    // The cursor shared by atEnd, current and moveNext. Nothing sets it back, so a reader serves
    // one export and the tests make a new one for each.
    int row = 0;
    bool atEnd() override { return row >= charts.size(); }
    int32_t count() override { return int32_t(charts.size()); }
    Chart current() override { return charts[row]; }
    void moveNext() override { ++row; }
    // Hands each bar to onBar and answers true for success, which includes a chart without bars.
    // The two dates are ignored.
    bool readBars(const Chart &chart, QDate, QDate, const std::function<void(const Bar &)> &onBar) override
    {
        if (chart.code != u"AAA")
            return true;
        Bar bar;
        // A Saturday: linked bars are written for weekends too, unlike those of the charts in the
        // database.
        bar.date = QDate(2024, 3, 2);
        bar.close = 3.25f;
        bar.volume = 500;
        onBar(bar);
        return true;
    }
};

TEST_F(ctlDataExportTest, LinkedDataWritesEveryBarOfEachChart)
{
    FakeCharts charts;
    QString name;
    ASSERT_TRUE(m_ctl.ExportLinkedData(charts, {}, {}, 1, ctlDataExport::FilePerChart, false, m_out, name));
    // Open, high and low were not set and print as nothing, and the volume of 500 prints as 5. BBB
    // has no bars and still gets a file, an empty one.
    EXPECT_EQ(output(QStringLiteral("AAA.CVD")), QByteArray("AAA,\"A Co\",02/03/2024,,,,3.25,5\r\n"));
    EXPECT_TRUE(QFileInfo::exists(m_out + QStringLiteral("/BBB.CVD")));
    EXPECT_EQ(output(QStringLiteral("BBB.CVD")), QByteArray());
    // Progress goes by charts here, 1 of 2 and 2 of 2, followed by the final 1.
    EXPECT_EQ(m_events.progress, (QList<float>{0.5f, 1.0f, 1.0f}));

    // One file per date holds every chart's bars of that date.
    FakeCharts perDay;
    ASSERT_TRUE(m_ctl.ExportLinkedData(perDay, {}, {}, 1, ctlDataExport::FilePerDay, true, m_out, name));
    EXPECT_EQ(name, m_out + QStringLiteral("/20240302.CVD"));
    EXPECT_EQ(output(QStringLiteral("20240302.CVD")), QByteArray("AAA,\"A Co\",02/03/2024,,,,3.25,5\r\n"));

    FakeCharts none;
    none.charts.clear();
    EXPECT_FALSE(m_ctl.ExportLinkedData(none, {}, {}, 1, ctlDataExport::OneFile, false, m_out, name));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Error: Export Aborted!"));
}


// A name Windows-1252 cannot hold is kept: the file it goes into, and only that one, is UTF-8
// behind the byte-order mark, the lines before it included; other files keep their bytes.
TEST_F(ctlDataExportTest, ANameWindows1252CannotHoldIsKeptInAFileOfUtf8)
{
    const QByteArray mark("\xEF\xBB\xBF");
    // The last letter exists in Windows-1252 and the Greek ones do not, so converting only the
    // letters that do not fit would give other bytes than the ones expected.
    const QString greek = QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1 \u00e9");   // Αθήνα é
    ASSERT_FALSE(m_db.execute(u"UPDATE Charts SET sChartName = ? WHERE nChartID = 101", {greek}));
    const QByteArray bhp("BHP,\"BHP Ltd\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         "BHP,\"BHP Ltd\",04/03/2024,,1.75,1.75,1.75,3\r\n");
    const QByteArray rio = "RIO,\"" + greek.toUtf8() + "\",01/03/2024,,1.5,1.5,1.5,1\r\n"
                         + "RIO,\"" + greek.toUtf8() + "\",04/03/2024,,1.75,1.75,1.75,3\r\n";
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::OneFile));
    // BHP's lines are plain ASCII, the same bytes in both encodings, and come before the Greek
    // name; the mark must nevertheless stand at the very start of the file.
    EXPECT_EQ(output(QStringLiteral("all.CVD")), mark + bhp + rio);
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerChart, {}, {}, {}, true));
    EXPECT_EQ(output(QStringLiteral("BHP.CVD")), bhp);
    EXPECT_EQ(output(QStringLiteral("RIO.CVD")), mark + rio);

    // Charts of another source, read through the data facade, the same.
    FakeCharts charts;
    charts.charts[0].name = greek;
    QString name = QStringLiteral("linked.CVD");
    ASSERT_TRUE(m_ctl.ExportLinkedData(charts, {}, {}, 1, ctlDataExport::OneFile, false, m_out, name));
    EXPECT_EQ(output(QStringLiteral("linked.CVD")), mark + "AAA,\"" + greek.toUtf8() + "\",02/03/2024,,,,3.25,5\r\n");
}

} // namespace
