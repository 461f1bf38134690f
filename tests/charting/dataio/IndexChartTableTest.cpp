/*
 * Checks that charts of the indices portfolio keep their prices when a format writes amounts in
 * cents. The fixture builds a real database with one index chart and one ordinary chart; a test
 * opens the table, wraps it in an IndexChartTable and hands that as the index test to both line
 * writers, clsFileFormat and clsExportFormat. The table must have its index set before the first
 * lookup, and the second test shows what a failed lookup does to the line.
 */
#include "charting/dataio/IndexChartTable.h"

#include "charting/database/DBUpdates.h"
#include "charting/dataio/clsExportFormat.h"
#include "charting/formats/clsFileFormat.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

PrintBar bar(int32_t chartId)
{
    PrintBar b;
    b.chartId = chartId;
    b.code = qs("XYZ");
    b.open = 1.23f;
    return b;
}

// A program database whose portfolio 2, "Indices", holds chart 7; chart 8 is in another one.
class IndexChartTableTest : public DataIoTest
{
protected:
    // A fatal assertion here keeps the test body from running. The calls on m_db return an error
    // value, so false means success, the reverse of CreateDatabase().
    void SetUp() override
    {
        DataIoTest::SetUp();
        const QString file = path(qs("CVN.mdb"));
        QString why;
        ASSERT_TRUE(DBUpdates::CreateDatabase(file, &why)) << why.toStdString();
        ASSERT_FALSE(m_db.open(file));
        const QString insert = qs("INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)");
        ASSERT_FALSE(m_db.execute(insert, {IndexChartTable::IndicesPortfolioID, 7}));
        ASSERT_FALSE(m_db.execute(insert, {3, 8}));
    }

    static clsFileFormat centsFormat()
    {
        clsFileFormat format;
        format.setColumns(qs("Code,Open"));
        format.setSeparator(qs(","));
        format.setVolumeUnits(1);
        format.setAmountInCents(true);
        return format;
    }

    JetDatabase m_db;
};

TEST_F(IndexChartTableTest, PricesInCentsLeaveIndexChartsUnscaled)
{
    JetTable table(m_db);
    ASSERT_FALSE(IndexChartTable::open(table));
    const IndexChartTable isIndex(table);

    clsFileFormat format = centsFormat();
    QByteArray lines;
    ASSERT_TRUE(format.appendLine(lines, bar(7), isIndex));
    ASSERT_TRUE(format.appendLine(lines, bar(8), isIndex));
    ASSERT_TRUE(format.appendLine(lines, bar(9), isIndex));
    // Chart 7 is an index and keeps 1.23. Chart 8 sits in portfolio 3 and chart 9 in none, so both
    // are scaled: 1.23 * 100 = 123.
    EXPECT_EQ(lines, QByteArray("XYZ,1.23\r\nXYZ,123\r\nXYZ,123\r\n"));

    clsExportFormat exported;
    exported.ReadFile(writeFile(qs("e.def"), "[Settings]\r\nColumns=Code,Open\r\nSeparator=,\r\nAmountInCents=Y\r\n"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(exported.PrintLine(buffer, bar(7), isIndex));
    ASSERT_TRUE(exported.PrintLine(buffer, bar(8), isIndex));
    EXPECT_EQ(buffer.data(), QByteArray("XYZ,1.23\r\nXYZ,123\r\n"));
}

TEST_F(IndexChartTableTest, ATableWithoutItsIndexIsReportedAndAbortPrintsNothing)
{
    JetTable table(m_db);
    ASSERT_FALSE(table.Open(qs("PortfolioCharts")));   // no index set
    const IndexChartTable isIndex(table);
    // Must exist before the lines are written, so that both failures land in its reports.
    AbortingErrorPresenter presenter;

    clsFileFormat format = centsFormat();
    QByteArray lines;
    EXPECT_FALSE(format.appendLine(lines, bar(7), isIndex));

    clsExportFormat exported;
    exported.ReadFile(writeFile(qs("e.def"), "[Settings]\r\nColumns=Code,Open\r\nAmountInCents=Y\r\n"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(exported.PrintLine(buffer, bar(7), isIndex));

    // Not even the code, which stands before the price, may be left behind by a line that was
    // given up.
    EXPECT_EQ(lines, QByteArray());
    EXPECT_EQ(buffer.data(), QByteArray());
    ASSERT_EQ(presenter.reports.size(), 2u);
    EXPECT_EQ(presenter.reports[0].first, 3019);
    // The reported source says PrintLine although the method called above is appendLine().
    EXPECT_EQ(presenter.reports[0].second, qs("clsFileFormat.PrintLine"));
    EXPECT_EQ(presenter.reports[1].second, qs("clsExportFormat.PrintLine"));
}

} // namespace
