/*
 * Tests the rows of the price grid and the texts in them. The fixture stores a Friday, a Saturday
 * and a Monday bar, reads them through the database facade and turns each row into a short text,
 * so that one comparison covers the days, the closes and whether a stored bar stands behind the
 * row. The default locale applies to the whole process and decides the separators, so the tests
 * switch to US English and put the system locale back afterwards.
 */
#include "charting/maintenance/PriceGridRows.h"

#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChartData.h"
#include "tests/charting/maintenance/MaintenanceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

namespace {

TEST(PriceGridRowsTest, PriceAndVolumeTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PriceGridRows::priceText(1.5, 2), u"1.50"_qs);
    // The 2 is a minimum: 1.5 is padded to two decimals, while 1.234 keeps its third instead of
    // being rounded.
    EXPECT_EQ(PriceGridRows::priceText(1.234, 2), u"1.234"_qs);
    EXPECT_EQ(PriceGridRows::volumeText(0), u"0"_qs);
    EXPECT_EQ(PriceGridRows::volumeText(1234567), u"1,234,567"_qs);
    QLocale::setDefault(QLocale::system());
}

class PriceGridRowsDbTest : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        chart = addChart(u"AAA"_qs, u"Alpha"_qs);
        addBar(chart, QDate(2024, 1, 5), 1.0, 2.0, 0.5, 1.5);    // Friday
        addBar(chart, QDate(2024, 1, 6), 1.0, 2.0, 0.5, 1.234);  // Saturday
        addBar(chart, QDate(2024, 1, 8), 1.0, 2.0, 0.5, 1.0);    // Monday
        ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    }
    QStringList rows(QDate start, QDate end)
    {
        // An open end goes to the data source as 0.0, but to ChartRows as an invalid date.
        std::unique_ptr<IRSChartData> bars = facade.GetChartDataNew(
            int32_t(chart), u"AAA"_qs, start.isValid() ? OleDate::fromDate(start) : 0.0,
            end.isValid() ? OleDate::fromDate(end) : 0.0);
        QStringList shown;
        // The star marks a row with a bar ID, that is, one backed by a stored bar.
        for (const PriceGridRow &row :
             PriceGridRows::ChartRows(*bars, nullptr, int32_t(chart), u"AAA"_qs, u"Alpha"_qs, start, end, 2))
            shown.append(row.date.toString(u"ddd"_qs) + u' ' + row.close + (row.rowId ? u"*"_qs : QString()));
        return shown;
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        MaintenanceFixture::TearDown();
    }
    int64_t chart = 0;
    CVNDatabase facade;
};

TEST_F(PriceGridRowsDbTest, WeekdaysAndWeekendBarsBetweenTheDates)
{
    // A weekday without a bar still gets a row, so Thursday and Tuesday appear with an empty close
    // and no star. A weekend day needs a bar to appear: Saturday has one, Sunday 7 January has
    // none and is left out.
    EXPECT_EQ(rows(QDate(2024, 1, 4), QDate(2024, 1, 9)),
              (QStringList{u"Thu "_qs, u"Fri 1.50*"_qs, u"Sat 1.234*"_qs, u"Mon 1.00*"_qs, u"Tue "_qs}));
    // Open ends: from the first bar to the last.
    EXPECT_EQ(rows({}, {}), (QStringList{u"Fri 1.50*"_qs, u"Sat 1.234*"_qs, u"Mon 1.00*"_qs}));
    // From set, To open, no bars: no rows.
    EXPECT_TRUE(rows(QDate(2024, 2, 1), {}).isEmpty());
}

} // namespace
