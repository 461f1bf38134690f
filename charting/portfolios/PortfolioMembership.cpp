/*
 * Fills the membership editor's two lists from the portfolio and chart sources, and writes or
 * deletes single membership rows. The loads append to the lists the caller passes in and stop
 * early once gbAbort is seen. Adds and deletes share one connection, opened by the first that
 * needs it and held until endMoves() drops it; the portfolio load opens a connection of its own.
 * Charts handed to addChartSoon wait in m_keptCharts and go through the same addRow as AddChart
 * when their batch is written. An operation therefore ends with endMoves(), or leaves its last
 * batch to the destructor.
 */
#include "charting/portfolios/PortfolioMembership.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/portfolios/PortfolioListFile.h"
#include "charting/portfolios/PortfolioTexts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

namespace PC = DBSchema::PortfolioCharts;
namespace LP = DBSchema::LinkedPortfolios;

constexpr int32_t kAllChartsId = DBSchema::Portfolio::AllChartsID;
constexpr int32_t kBullishPPortfolioSelector = 1000000;
// Messages run and gbAbort is looked at after rows 20, 40, 60 and so on, so an abort can take up
// to 20 rows to be noticed.
constexpr int kPortfoliosPerPump = 20;

QString location(const char *procedure)
{
    return QStringLiteral("frmPortfolios.") + QString::fromLatin1(procedure);
}

// Gives 0 for a missing value and for one that does not convert; addRow and removeRow take 0 as
// nothing to do.
int32_t idOf(const Variant &value)
{
    bool ok = false;
    const int32_t id = value.isMissing() ? 0 : value.toInt32(&ok);
    return ok ? id : 0;
}

QString textOf(const Variant &value)
{
    return value.isMissing() ? QString() : value.toString();
}

void pumpMessages()
{
    BusyScope::pumpMessages();
}

} // namespace

PortfolioMembership::PortfolioMembership(QString databasePath, int32_t portfolioId, std::function<void(float)> progress)
    : m_databasePath(std::move(databasePath)), m_portfolioId(portfolioId), m_progress(std::move(progress))
{
}

// Rows still kept are written here; m_db is destroyed only after this body has run, so an open
// connection can still be used.
PortfolioMembership::~PortfolioMembership()
{
    writeKeptCharts();
}

void PortfolioMembership::progress(float fraction)
{
    if (m_progress)
        m_progress(fraction);
}

// Puts each candidate into one of the two lists, decided by a look-up in LinkedPortfolios. For
// "All Charts", or when the database does not open, the lists stay as they were and the answer is
// still true, since false stands for an abort only.
bool PortfolioMembership::LoadPortfoliosIntoLists(IRSPortfolio &portfolios, MembershipLists &lists)
{
    if (m_portfolioId == kAllChartsId)
        return true;
    ErrorScope err(location("LoadPortfoliosIntoLists"));
    const BusyWork work;
    pumpMessages();
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(m_databasePath); }) || !db.isOpen())
        return true;
    progress(0.15f);
    JetStatement linked(db, QStringLiteral("Select 1 From LinkedPortfolios Where nPortfolioID = ? And nLinkedPortfolioID = ?"));
    int32_t count = 0;
    bool aborted = false;
    for (portfolios.MoveFirst(); !portfolios.IsEOF(); portfolios.MoveNext()) {
        ++count;
        const int32_t softId = idOf(portfolios.GetData(PortfolioField::SoftId));
        const bool candidate = portfolios.CanBeComposite().toBool() && !portfolios.IsPortfolio(kAllChartsId)
            && !portfolios.IsPortfolio(kBullishPPortfolioSelector) && softId != m_portfolioId;
        if (candidate) {
            bool isSelected = false;
            // Only a hard record is looked up; any other candidate goes straight to the available
            // list.
            if (portfolios.IsHardRecord()) {
                const int32_t hardId = idOf(portfolios.GetData(PortfolioField::HardId));
                err.step(20, [&]() -> RtStatus {
                    // The one statement serves all rows, so the previous run is ended before new
                    // ids are bound.
                    linked.reset();
                    linked.bindInt64(1, m_portfolioId);
                    linked.bindInt64(2, hardId);
                    isSelected = linked.next();
                    return linked.status();
                });
            }
            // A portfolio named "Tech" with soft id 7 becomes "(Tech)" with item data -7. The
            // look-up above goes by the hard id, the entry carries the soft one. linkedEntryCount
            // recognises links by these brackets.
            const MembershipEntry entry{u'(' + textOf(portfolios.GetData(PortfolioField::Name)) + u')', -softId, {}};
            (isSelected ? lists.selected : lists.available).append(entry);
        }
        if (count % kPortfoliosPerPump == 0) {
            pumpMessages();
            if (CorvaneGen::gbAbort) {
                aborted = true;
                break;
            }
        }
    }
    progress(1.0f);
    return !aborted;
}

// Reads members from where the source stands, without moving it to the first row. allCharts must
// hold a function, because calling an empty std::function throws; it may answer null, and then the
// available list gets nothing.
bool PortfolioMembership::LoadChartsIntoLists(IRSChart &members, const std::function<IRSChart *()> &allCharts,
                                              int16_t searchField, MembershipLists &lists)
{
    if (m_portfolioId == kAllChartsId) {
        progress(1.0f);
        return true;
    }
    QList<int32_t> memberIds;
    bool aborted = false;
    const BusyWork work;
    for (; !members.IsEOF(); members.MoveNext()) {
        const Variant code = members.GetData(ChartField::Code);
        lists.selected.append({chartEntryText(members.GetData(ChartField::Name), code, searchField),
                               idOf(members.GetData(ChartField::SoftId)), textOf(code)});
        // The hard id decides membership in the second pass, although the entry carries the soft
        // id.
        memberIds.append(idOf(members.GetData(ChartField::HardId)));
        // The first pass moves the bar from 0.3 towards 0.5 and the second from 0.5 towards 1: a
        // GetStatus of 0.5 shows as 0.4 here and as 0.75 there.
        progress(0.3f + 0.2f * members.GetStatus());
        pumpMessages();
        if (CorvaneGen::gbAbort) {
            aborted = true;
            break;
        }
    }
    // One sorted pass instead of a look-up per chart.
    std::sort(memberIds.begin(), memberIds.end());
    IRSChart *all = aborted ? nullptr : allCharts();
    if (all) {
        progress(0.5f);
        for (; !all->IsEOF(); all->MoveNext()) {
            // A chart that is no hard record cannot match a member and is listed as available. The
            // binary search depends on the sort above.
            const bool member = all->IsHardRecord() && !memberIds.isEmpty()
                && std::binary_search(memberIds.cbegin(), memberIds.cend(), idOf(all->GetData(ChartField::HardId)));
            if (!member) {
                const Variant code = all->GetData(ChartField::Code);
                lists.available.append({chartEntryText(all->GetData(ChartField::Name), code, searchField),
                                        idOf(all->GetData(ChartField::SoftId)), textOf(code)});
            }
            progress(0.5f + 0.5f * all->GetStatus());
            pumpMessages();
            if (CorvaneGen::gbAbort) {
                aborted = true;
                break;
            }
        }
    }
    progress(1.0f);
    return !aborted;
}

// The pointer stays owned by m_db and must not be used after endMoves(). Null means the database
// did not open; the error goes through the caller's scope.
JetDatabase *PortfolioMembership::connection(ErrorScope &err)
{
    if (m_db && m_db->isOpen())
        return m_db.get();
    auto db = std::make_unique<JetDatabase>();
    if (!err.step(10, [&] { return db->open(m_databasePath); }) || !db->isOpen())
        return nullptr;
    // Stored only once it is open, so a failed attempt is not kept and the next call tries again.
    m_db = std::move(db);
    return m_db.get();
}

void PortfolioMembership::endMoves()
{
    // Writing comes first because it needs the connection; after the reset it would open a new one
    // that outlives the operation.
    writeKeptCharts();
    m_db.reset();
}

// An id handed over twice is still inserted once, as addRow looks for the row on the same
// connection before it inserts. RemoveChart does not know of kept ids until they are written.
void PortfolioMembership::addChartSoon(int32_t chartId)
{
    // A commit of its own for every row would cost more than a run's chart; a batch as large
    // as an import's transaction is what a kill of the program may lose.
    constexpr size_t RowsPerTransaction = 200;
    m_keptCharts.push_back(chartId);
    if (m_keptCharts.size() >= RowsPerTransaction)
        writeKeptCharts();
}

void PortfolioMembership::writeKeptCharts()
{
    if (m_keptCharts.empty())
        return;
    // The ids move to a local list, so m_keptCharts is free for new ones while the step below can
    // go over the whole batch again.
    const std::vector<int32_t> charts = std::exchange(m_keptCharts, {});
    ErrorScope err(location("AddChart"));
    JetDatabase *db = connection(err);
    if (!db)
        return;
    // Each row reports its own error as AddChart does; should no transaction begin, each is
    // written on its own. A failed commit loses the batch: Retry writes it again.
    err.step(40, [&]() -> RtStatus {
        // An RtStatus tests true on an error, so together is true when the transaction did begin;
        // otherwise there is nothing to commit.
        const bool together = !db->beginTrans();
        for (const int32_t chartId : charts)
            addRow(PC::Table, PC::nChartID, chartId, "AddChart");
        return together ? db->commitTrans() : RtStatus();
    });
}

// Looks before it inserts. False covers id 0, a row that is already there and an error alike;
// procedure only names the place in error reports.
bool PortfolioMembership::addRow(const QString &table, const QString &memberColumn, int32_t memberId,
                                 const char *procedure)
{
    if (memberId == 0)
        return false;
    ErrorScope err(location(procedure));
    JetDatabase *db = connection(err);
    if (!db)
        return false;
    // Table and column names are our own constants; the ids are bound.
    bool exists = true;
    // exists starts out true, so only a look-up that ran can clear the way for the insert.
    if (!err.step(20, [&]() -> RtStatus {
            JetStatement s(*db, QStringLiteral("Select 1 From %1 Where %2 = ? And %3 = ?")
                                    .arg(table, PC::nPortfolioID, memberColumn));
            s.bindInt64(1, m_portfolioId);
            s.bindInt64(2, memberId);
            exists = s.next();
            return s.status();
        })
        || exists)
        return false;
    bool added = false;
    err.step(30, [&] {
        const RtStatus status = db->execute(
            QStringLiteral("Insert Into %1 (%2, %3) Values (?, ?)").arg(table, PC::nPortfolioID, memberColumn),
            {m_portfolioId, memberId});
        // Taken from the insert's own status rather than from what step answers, so true means
        // that a row was inserted.
        added = !status;
        return status;
    });
    return added;
}

bool PortfolioMembership::removeRow(const QString &table, const QString &memberColumn, int32_t memberId,
                                    const char *procedure)
{
    if (memberId == 0)
        return false;
    ErrorScope err(location(procedure));
    JetDatabase *db = connection(err);
    if (!db)
        return false;
    bool removed = false;
    err.step(20, [&] {
        const RtStatus status = db->execute(
            QStringLiteral("Delete From %1 Where %2 = ? And %3 = ?").arg(table, PC::nPortfolioID, memberColumn),
            {m_portfolioId, memberId});
        // A Delete that matches no row succeeds as well; the affected count tells it from one that
        // removed something.
        removed = !status && db->recordsAffected() > 0;
        return status;
    });
    return removed;
}

bool PortfolioMembership::AddChart(int32_t chartId)
{
    return addRow(PC::Table, PC::nChartID, chartId, "AddChart");
}

bool PortfolioMembership::AddPortfolio(int32_t linkedPortfolioId)
{
    return addRow(LP::Table, LP::nLinkedPortfolioID, linkedPortfolioId, "AddPortfolio");
}

bool PortfolioMembership::RemoveChart(int32_t chartId)
{
    return removeRow(PC::Table, PC::nChartID, chartId, "RemoveCharts");
}

// Errors here carry the same place as those of RemoveChart, "frmPortfolios.RemoveCharts".
bool PortfolioMembership::RemovePortfolio(int32_t linkedPortfolioId)
{
    return removeRow(LP::Table, LP::nLinkedPortfolioID, linkedPortfolioId, "RemoveCharts");
}

// With searchField 2, the name "  " and the code "ABC" give "ABC", while the name " Abc " is
// returned with its spaces. A name holding a TAB counts as a name, because trimSpaces keeps it.
// Any searchField other than 2 or 3 gives the code.
QString PortfolioMembership::chartEntryText(const Variant &name, const Variant &code, int16_t searchField)
{
    if (searchField == 2 || searchField == 3) {
        const QString nameText = textOf(name);
        // A name of spaces only shows the code; any other name is shown as it stands.
        if (!PortfolioListFile::trimSpaces(nameText).isEmpty())
            return nameText;
    }
    return textOf(code);
}

// Stops at the first text that does not fit, so links must stand before the charts: "(Tech)",
// "ABC", "(Oil)" counts 1. "()" has only two characters and ends the count too.
int32_t PortfolioMembership::linkedEntryCount(const QStringList &selectedTexts)
{
    int32_t count = 0;
    for (const QString &text : selectedTexts) {
        if (text.size() < 3 || !text.startsWith(u'(') || !text.endsWith(u')'))
            break;
        ++count;
    }
    return count;
}

// Whatever is not a leading link counts as a chart: five texts of which the first two are links
// give 3 charts and 2 links.
QString PortfolioMembership::selectedItemsLabel(const QStringList &selectedTexts)
{
    const int32_t links = linkedEntryCount(selectedTexts);
    const QString charts = QString::number(selectedTexts.size() - links);
    if (links == 0)
        return PortfolioTexts::message(PortfolioTexts::SelectedCharts, {charts});
    return PortfolioTexts::message(PortfolioTexts::SelectedChartsAndLinks, {charts, QString::number(links)});
}
