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
        ASSERT_FALSE(m_db.execute(u"UPDATE Charts SET nMSDirID = 1 WHERE nChartID = 102"));
        for (int chart : {100, 101, 102}) {
            addBar(chart, QDate(2024, 3, 1), 1.5, 100);
            addBar(chart, QDate(2024, 3, 2), 1.6, 200);
            addBar(chart, QDate(2024, 3, 4), 1.75, 300);
        }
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
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, bDeleted) VALUES (?, ?, ?, 0)",
                                  {id, QString::fromLatin1(code), name.isValid() ? QVariant(name.toString()) : QVariant()}));
    }
    void addBar(int chart, QDate date, double close, double volume)
    {
        ASSERT_FALSE(m_db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose, sngHigh, sngLow, sngVolume) "
                                  u"VALUES (?, ?, ?, ?, ?, ?)",
                                  {chart, date, close, close, close, volume}));
    }
    QByteArray output(const QString &name) const { return readFile(m_out + u'/' + name); }
    bool run(int32_t selection, int16_t method, const QString &name = QStringLiteral("all.CVD"),
             const QString &from = {}, const QString &to = {}, bool overwrite = false)
    {
        m_name = name;
        return m_ctl.Export(m_dbPath, selection, from, to, 1, method, overwrite, m_out, m_name);
    }

    TestEnvironment m_env;
    QString m_dbPath;
    QString m_out;
    QString m_name;   // the file name Export gives back
    JetDatabase m_db;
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

TEST_F(ctlDataExportTest, SelectionsAndDates)
{
    struct Case { const char *name; int32_t selection; const char *from, *to; int lines; };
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
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(output(QStringLiteral("sel.CVD")).count("\r\n"), c.lines);
        QFile::remove(m_out + QStringLiteral("/sel.CVD"));
    }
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
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name));
    EXPECT_EQ(m_events.asked.size(), 1);
    EXPECT_EQ(output(QStringLiteral("20240301.CVD")), QByteArray("old\r\n"));
    EXPECT_EQ(output(QStringLiteral("20240304.CVD")),
              QByteArray("BHP,\"BHP Ltd\",04/03/2024,,1.75,1.75,1.75,3\r\n"
                         "RIO,\"\",04/03/2024,,1.75,1.75,1.75,3\r\n"));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Status: Export has completed successfully"));

    // Overwriting without asking, and Cancel ending the run.
    m_events = RecordingExportEvents();
    ASSERT_TRUE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name, {}, {}, true));
    EXPECT_TRUE(m_events.asked.isEmpty());
    EXPECT_EQ(output(QStringLiteral("20240301.CVD")).count("\r\n"), 2);
    m_events.answer = DataExportEvents::OverwriteAnswer::Cancel;
    EXPECT_FALSE(run(ctlDataExport::AllCharts, ctlDataExport::FilePerDay, name));
    EXPECT_EQ(m_events.events.back(), QStringLiteral("Error: Export Aborted!"));
}

TEST_F(ctlDataExportTest, FilePerChartNamesFilesByCode)
{
    QString name;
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
    EXPECT_FALSE(run(100, ctlDataExport::OneFile));
    EXPECT_EQ(output(QStringLiteral("all.CVD")).count("\r\n"), 50);
    EXPECT_EQ(cancelling.events.back(), QStringLiteral("Error: Export Aborted!"));
}

// Charts of another source, with bars for the first only.
class FakeCharts : public LinkedChartReader
{
public:
    QList<Chart> charts = {{20000001, QStringLiteral("AAA"), QStringLiteral("A Co")},
                           {20000002, QStringLiteral("BBB"), QString()}};
    int row = 0;
    bool atEnd() override { return row >= charts.size(); }
    int32_t count() override { return int32_t(charts.size()); }
    Chart current() override { return charts[row]; }
    void moveNext() override { ++row; }
    void readBars(const Chart &chart, QDate, QDate, const std::function<void(const Bar &)> &onBar) override
    {
        if (chart.code != u"AAA")
            return;
        Bar bar;
        bar.date = QDate(2024, 3, 2);
        bar.close = 3.25f;
        bar.volume = 500;
        onBar(bar);
    }
};

TEST_F(ctlDataExportTest, LinkedDataWritesEveryBarOfEachChart)
{
    FakeCharts charts;
    QString name;
    ASSERT_TRUE(m_ctl.ExportLinkedData(charts, {}, {}, 1, ctlDataExport::FilePerChart, false, m_out, name));
    EXPECT_EQ(output(QStringLiteral("AAA.CVD")), QByteArray("AAA,\"A Co\",02/03/2024,,,,3.25,5\r\n"));
    EXPECT_TRUE(QFileInfo::exists(m_out + QStringLiteral("/BBB.CVD")));
    EXPECT_EQ(output(QStringLiteral("BBB.CVD")), QByteArray());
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

} // namespace
