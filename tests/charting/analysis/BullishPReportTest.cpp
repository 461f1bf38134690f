/*
 * Checks the tables and chart lists that BullishPReport builds from states already stored in the
 * Charts table, without running a calculation. ReportData writes those states straight to the
 * database, then each report test joins the members to bullish-percent charts through portfolios
 * and compares the cells as text. The last test covers the INI entries from which lastRun learns
 * the date and selection of the last run.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPReport.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Members with stored states (Null: an invalid QVariant) in portfolios owning bullish-percent charts.
struct ReportData
{
    ReportData()
    {
        // The expected headings and labels are English texts from the resources, so the language
        // has to be loaded before a report is built.
        QString code = QStringLiteral("0409");
        Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
    }
    QList<int32_t> members(const QString &prefix, const QList<QVariant> &states, const QList<QVariant> &rsStates = {})
    {
        QList<int32_t> ids;
        // Names count from 1, so prefix M gives M1, M2 and so on. A chart beyond the end of
        // rsStates gets a Null relative-strength state. The charts have no prices, as the reports
        // under test need only the states.
        for (qsizetype i = 0; i < states.size(); ++i) {
            const int32_t id = data.addChart(prefix + QString::number(i + 1), {}, 0);
            EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET nBullishValue = ?, nRSBullishValue = ? WHERE nChartID = ?",
                                           {states[i], i < rsStates.size() ? rsStates[i] : QVariant(), id}));
            ids.append(id);
        }
        return ids;
    }
    BullishPTestDatabase data;
};

QStringList column(const BullishPReport::Table &t, int c)
{
    QStringList out;
    for (const QStringList &row : t.rows)
        out.append(row.value(c));
    return out;
}

TEST(BullishPReportTest, DetailedReportGroupsTheMembersByState)
{
    ReportData r;
    // M1, M2 and M4 are bullish and M3 is bearish, so the value is 3 / (3 + 1) = 75%. The two
    // members at -1 are listed as invalid and stay out of the division, while M7 with its Null
    // state appears in no group.
    const QList<int32_t> charts = r.members(QStringLiteral("M"), {1, 1, 0, 1, -1, -1, QVariant()});
    const int32_t bp = r.data.addBullishPChart(QStringLiteral("BP"));
    r.data.addPortfolio(QStringLiteral("P"), charts, bp);
    const double date = 38047;

    const BullishPReport::Table t = BullishPReport::LoadReport(r.data.facade(), {QStringLiteral("BP"), bp}, date);
    EXPECT_EQ(column(t, 2).mid(0, 4),
              (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("3 / (3 + 1)"), QStringLiteral("75.00%")}));
    EXPECT_EQ(column(t, 0),
              (QStringList{QStringLiteral("Total Bullish Charts"), QStringLiteral("Total Bearish Charts"),
                           QStringLiteral("Bullish % Value"), {}, {}, QStringLiteral("Charts that are bullish: 3"),
                           QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M4"), {},
                           QStringLiteral("Charts that are bearish: 1"), QStringLiteral("M3"), {},
                           QStringLiteral("Charts that are invalid: 2"), QStringLiteral("M5"), QStringLiteral("M6")}));
    // Indexes into the rows of the three group headings. They move with the group sizes: the four
    // total rows and a blank put the first at 5, then three members and a blank put the next at
    // 10.
    EXPECT_EQ(t.headingRows, (QList<int>{5, 10, 13}));
    EXPECT_EQ(column(t, 2).at(6), QString());   // no weight cells unweighted

    // Weighted 0.25, 0.25 and 0.5: two bullish, one bearish.
    const QList<int32_t> weighted = r.members(QStringLiteral("W"), {1, 1, 0});
    const int32_t wbp = r.data.addBullishPChart(QStringLiteral("WBP"));
    const int32_t portfolio = r.data.addPortfolio(QStringLiteral("Weighted"), weighted, wbp);
    for (int i = 0; i < 3; ++i)
        r.data.addWeighting(portfolio, weighted[i], i == 2 ? 0.5 : 0.25);
    const BullishPReport::Table w = BullishPReport::LoadReport(r.data.facade(), {QStringLiteral("WBP"), wbp}, date);
    // Weighted totals add up the weights instead of counting charts: 0.25 + 0.25 against 0.5 gives
    // 50%, where counting would give 2 of 3. A member's own cell shows its weight times 100, so
    // 0.25 reads 25.0000.
    EXPECT_EQ(column(w, 2),
              (QStringList{QStringLiteral("0.5000"), QStringLiteral("0.5000"),
                           QStringLiteral("0.5000 / (0.5000 + 0.5000)"), QStringLiteral("50.00%"), {}, {},
                           QStringLiteral("25.0000"), QStringLiteral("25.0000"), {}, {}, QStringLiteral("50.0000"),
                           {}, {}}));

    // Without members (or a chart no portfolio owns): four rows, no state.
    const int32_t lone = r.data.addBullishPChart(QStringLiteral("LONE"));
    r.data.addPortfolio(QStringLiteral("Empty"), {}, lone);
    for (int32_t id : {lone, int32_t(99999)}) {
        const BullishPReport::Table e = BullishPReport::LoadReport(r.data.facade(), {QStringLiteral("X"), id}, date);
        // With nothing to divide by, the value reads Invalid instead of a percentage, and the two
        // totals stay blank.
        EXPECT_EQ(column(e, 2), (QStringList{{}, {}, QStringLiteral("0 / (0 + 0)"), QStringLiteral("Invalid")}));
    }
}

TEST(BullishPReportTest, ListsTheChartsOfTheSelectionAndSummarisesThem)
{
    ReportData r;
    // The two state lists differ on purpose: the standard states give 2 / (2 + 1) = 66.67% and the
    // relative-strength states 1 / (1 + 3) = 25%, so a report reading the wrong column fails.
    const QList<int32_t> first = r.members(QStringLiteral("A"), {1, 1, 0, -1}, {0, 0, 0, 1});
    const QList<int32_t> second = r.members(QStringLiteral("B"), {-1, QVariant()});
    const int32_t zStd = r.data.addBullishPChart(QStringLiteral("Z-STD"));
    const int32_t aRs = r.data.addBullishPChart(QStringLiteral("A-RS"));
    const int32_t mStd = r.data.addBullishPChart(QStringLiteral("M-STD"));
    // The third argument is the standard chart of the portfolio and the fourth its
    // relative-strength chart, so First feeds two reports from the same members.
    r.data.addPortfolio(QStringLiteral("First"), first, zStd, aRs);
    r.data.addPortfolio(QStringLiteral("Second"), second, mStd);

    const auto names = [](const QList<BullishPReport::ChartEntry> &entries) {
        QStringList out;
        for (const auto &e : entries)
            out.append(e.name);
        return out;
    };
    // The charts were created in the order Z, A, M, which shows that the combo sorts by name. The
    // summary report further down keeps Z-STD, A-RS, M-STD.
    EXPECT_EQ(names(BullishPReport::LoadCombo(r.data.facade(), BullishP::kSelectAll)),
              (QStringList{QStringLiteral("A-RS"), QStringLiteral("M-STD"), QStringLiteral("Z-STD")}));
    EXPECT_EQ(names(BullishPReport::LoadCombo(r.data.facade(), BullishP::kSelectStandard)),
              (QStringList{QStringLiteral("M-STD"), QStringLiteral("Z-STD")}));
    EXPECT_EQ(names(BullishPReport::LoadCombo(r.data.facade(), aRs)), QStringList{QStringLiteral("A-RS")});
    EXPECT_TRUE(BullishPReport::LoadCombo(r.data.facade(), 99999).isEmpty());

    // The relative-strength chart reports the members' RS states.
    const BullishPReport::Table rs = BullishPReport::LoadReport(r.data.facade(), {QStringLiteral("A-RS"), aRs}, 38047);
    EXPECT_EQ(rs.rows.at(3).at(2), QStringLiteral("25.00%"));

    const BullishPReport::Table s = BullishPReport::LoadSummaryReport(r.data.facade(), 38047, BullishP::kSelectAll);
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.headers.size(), 6);
    EXPECT_EQ(s.headers.at(3), QStringLiteral("Bullish % Value"));
    EXPECT_EQ(s.rows.at(0).mid(1), (QStringList{QStringLiteral("Z-STD"), QStringLiteral("Z-STD"), QStringLiteral("66.67%"),
                                                QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(s.rows.at(1).mid(1), (QStringList{QStringLiteral("A-RS"), QStringLiteral("A-RS"), QStringLiteral("25.00%"),
                                                QStringLiteral("1"), QStringLiteral("3")}));
    // The members of Second are -1 and Null, so neither count rises and the percentage becomes
    // N/A.
    EXPECT_EQ(s.rows.at(2).mid(3), (QStringList{QStringLiteral("N/A"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(BullishPReport::LoadSummaryReport(r.data.facade(), 38047, aRs).rows.size(), 1);
    EXPECT_TRUE(BullishPReport::LoadSummaryReport(r.data.facade(), 38047, 99999).rows.isEmpty());
}

TEST(BullishPReportTest, NeedsACompletedRun)
{
    ReportData r;
    General::WriteIni(QStringLiteral("BullishP"), QStringLiteral("LastDate"), QStringLiteral("26-Mar-04"));
    // A date alone is not enough: while the portfolio entry is empty, lastRun reports no run.
    General::WriteIni(QStringLiteral("BullishP"), QStringLiteral("LastPortfolioID"), QString());
    EXPECT_FALSE(BullishPReport::lastRun().has_value());
    General::WriteIni(QStringLiteral("BullishP"), QStringLiteral("LastPortfolioID"), QStringLiteral("-1000002"));
    const auto last = BullishPReport::lastRun();
    ASSERT_TRUE(last.has_value());
    // 26 March 2004 is 25 days after 38047, the serial number of 1 March.
    EXPECT_EQ(last->date, 38072.0);
    EXPECT_EQ(last->selection, -1000002);
}

} // namespace
