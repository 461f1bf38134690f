#pragma once

#include "charting/datasources/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ErrorScope;
class IRSChart;
class IRSPortfolio;
class JetDatabase;

// One entry of the membership editor's lists: a chart (item data its id as the source shows
// it) or a linked portfolio ("(" name ")", item data minus its id as the list shows it).
struct MembershipEntry
{
    QString text;
    int32_t itemData = 0;
    QString code;   // the chart's code; empty for a linked portfolio

    bool operator==(const MembershipEntry &other) const
    {
        return text == other.text && itemData == other.itemData && code == other.code;
    }
};

// What the editor's two lists are loaded with: the portfolio's direct members and the rest.
struct MembershipLists
{
    QList<MembershipEntry> selected;
    QList<MembershipEntry> available;
};

// The membership editor without its lists: loads the entries of one portfolio's charts and
// linked portfolios, and writes and deletes its membership rows. Loads let waiting messages
// run and stop when CorvaneGen::gbAbort is set; progress receives the fraction for the main
// window's progress bar.
class PortfolioMembership
{
public:
    PortfolioMembership(QString databasePath, int32_t portfolioId,
                        std::function<void(float)> progress = {});
    ~PortfolioMembership();
    PortfolioMembership(const PortfolioMembership &) = delete;
    PortfolioMembership &operator=(const PortfolioMembership &) = delete;

    int32_t portfolioId() const { return m_portfolioId; }

    // The portfolios that may be linked into this one: own-database and MetaStock rows, neither
    // "All Charts", the bullish-percent portfolio nor this portfolio. False when aborted.
    bool LoadPortfoliosIntoLists(IRSPortfolio &portfolios, MembershipLists &lists);
    // members: the portfolio's own members (top level only); allCharts: every chart of the
    // source, asked for once the members are read. False when aborted.
    bool LoadChartsIntoLists(IRSChart &members, const std::function<IRSChart *()> &allCharts,
                             int16_t searchField, MembershipLists &lists);

    // The membership rows; a row that exists is not added again, a missing one not deleted.
    // Each answers whether it changed a row; chart or portfolio id 0 does nothing. The first
    // opens a connection that the moves of one operation share until endMoves().
    bool AddChart(int32_t chartId);
    bool AddPortfolio(int32_t linkedPortfolioId);
    bool RemoveChart(int32_t chartId);
    bool RemovePortfolio(int32_t linkedPortfolioId);
    // Writes the rows addChartSoon has kept, then lets go of the connection.
    void endMoves();
    // A chart row of a run that finds its charts one by one: kept, and written with others in
    // one transaction once enough are kept and at the latest by endMoves() (or the
    // destructor), each as AddChart writes it.
    void addChartSoon(int32_t chartId);

    // A chart's entry text by the option nChartSearchField: 1 its code; 2 and 3 its name, or
    // its code when the name is Null or holds only spaces.
    static QString chartEntryText(const Variant &name, const Variant &code, int16_t searchField);
    // The leading entries that read "(" ... ")" with at least 3 characters.
    static int32_t linkedEntryCount(const QStringList &selectedTexts);
    // Message 1222 with the chart count, or 1221 with the chart and linked-portfolio counts.
    static QString selectedItemsLabel(const QStringList &selectedTexts);

private:
    JetDatabase *connection(ErrorScope &err);
    bool addRow(const QString &table, const QString &memberColumn, int32_t memberId, const char *procedure);
    bool removeRow(const QString &table, const QString &memberColumn, int32_t memberId, const char *procedure);
    void progress(float fraction);
    void writeKeptCharts();

    QString m_databasePath;
    int32_t m_portfolioId;
    std::function<void(float)> m_progress;
    std::unique_ptr<JetDatabase> m_db;
    std::vector<int32_t> m_keptCharts;   // rows addChartSoon has not written yet
};
