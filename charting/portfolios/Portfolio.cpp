/*
 * Keeps portfolio rows and their members in the database and imports list files into them.
 * ReadPortfolioFile reads the file twice, first to count lines and then to work: a name line goes
 * to GetPortfolio, which finds or creates the portfolio, and SavePortfolio takes the lines up to
 * the next blank one. SavePortfolio adds missing members as it reads, remembers the ids it met,
 * and afterwards deletes the members not among them. The file position and the line counter are
 * shared along this path, so whichever function handles a block must consume it whole. Database
 * calls run as numbered steps of an ErrorScope, and an RtStatus that holds a value means failure.
 */
#include "charting/portfolios/Portfolio.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/portfolios/ImportLogWindow.h"
#include "charting/portfolios/PortfolioListFile.h"
#include "charting/portfolios/PortfolioTexts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>

namespace Portfolio {

namespace {

namespace P = DBSchema::Portfolio;
namespace PC = DBSchema::PortfolioCharts;
namespace LP = DBSchema::LinkedPortfolios;
namespace C = DBSchema::Charts;

// The data source id that marks a portfolio as belonging to this database; it is written to new
// rows and is the first part of the key GetPortfolio seeks.
constexpr int kOwnDatabase = 0;
constexpr qsizetype kChartNameLength = 150;

void pumpMessages()
{
    BusyScope::pumpMessages();
}

QString number(int32_t value)
{
    return QString::number(value);
}

// Adds an own-database portfolio row on an open connection. The id counts only once the row is
// stored: a refused row must not hand out an id that other rows would point at.
int32_t addPortfolioRow(JetDatabase &db, const QString &name, ErrorScope &err)
{
    JetTable table(db);
    if (!err.step(100, [&] { return table.Open(P::Table); }))
        return 0;
    if (!err.step(110, [&] { return table.AddNew(); }))
        return 0;
    if (!err.step(120, [&] { return table.setValue(P::sName, name); }))
        return 0;
    if (!err.step(130, [&] { return table.setValue(P::nDirectDataSourceID, kOwnDatabase); }))
        return 0;
    // The id is read while the new row is still pending, and goes out only if Update then stores
    // it.
    const int32_t id = table.value(P::nPortfolioID).toInt();
    // The flag keeps Update's own status, because the answer of the step is not what decides here
    // whether the row exists.
    bool stored = true;
    err.step(140, [&] {
        const RtStatus status = table.Update();
        stored = !status;
        return status;
    });
    // Drops the pending row after a refused Update.
    if (!stored)
        table.CancelUpdate();
    return stored ? id : 0;
}

// The ids of one portfolio's rows in a membership table.
QList<int32_t> memberIds(JetDatabase &db, const QString &sql, int32_t portfolioId, ErrorScope &err,
                         int line, bool &ok)
{
    QList<int32_t> ids;
    // The list is emptied inside the step, so running the step again cannot double the ids. When
    // ok comes back false the list may be incomplete and must not be used.
    ok = err.step(line, [&]() -> RtStatus {
        ids.clear();
        JetStatement statement(db, sql);
        if (statement.status())
            return statement.status();
        statement.bindInt64(1, portfolioId);
        while (statement.next())
            ids.append(int32_t(statement.columnInt64(0)));
        // The loop ends at the last row as well as on an error; the status tells the two apart.
        return statement.status();
    });
    return ids;
}

// Deletes the rows of the portfolio whose member is not kept; answers how many went.
int32_t removeUnkept(JetDatabase &db, const QString &selectSql, const QString &deleteSql,
                     int32_t portfolioId, const QSet<int32_t> &kept, ErrorScope &err, int line)
{
    bool ok = false;
    // The ids are collected before the first delete, so no rows are removed while the select is
    // still being read. If the read fails nothing is deleted.
    const QList<int32_t> members = memberIds(db, selectSql, portfolioId, err, line, ok);
    if (!ok)
        return 0;
    int32_t removed = 0;
    for (int32_t member : members) {
        // With members 3, 5 and 8 and only 5 kept, 3 and 8 are deleted and the answer is 2. An
        // empty kept set removes them all.
        if (kept.contains(member))
            continue;
        bool deleted = false;
        // Both delete statements take the portfolio id first and the member id second. The step
        // number is the caller's plus 5, so 110 reads and 115 deletes.
        if (!err.step(line + 5, [&] {
                const RtStatus status = db.execute(deleteSql, {portfolioId, member});
                deleted = !status;
                return status;
            }))
            return removed;
        // A delete that failed is not counted, even when the step lets the loop go on.
        if (deleted)
            ++removed;
    }
    return removed;
}

// Adds the membership row when it is missing; true when one was added.
bool addMember(JetTable &table, int32_t portfolioId, int32_t memberId, const QString &memberColumn,
               const QString &portfolioColumn, ErrorScope &err, int line)
{
    // The two-part key needs the table to stand on its primary key index, which SavePortfolio
    // selects right after opening it.
    if (!err.step(line, [&] { return table.Seek({portfolioId, memberId}); }))
        return false;
    // The row exists already, from an earlier import or from a repeated line of this block, so
    // nothing is added or counted.
    if (!table.NoMatch())
        return false;
    bool added = false;
    err.step(line + 1, [&]() -> RtStatus {
        if (RtStatus s = table.AddNew())
            return s;
        // A failure after AddNew cancels the pending row before leaving, since the same table
        // object is used again for the next line of the block.
        if (RtStatus s = table.setValue(portfolioColumn, portfolioId)) {
            table.CancelUpdate();
            return s;
        }
        if (RtStatus s = table.setValue(memberColumn, memberId)) {
            table.CancelUpdate();
            return s;
        }
        if (RtStatus s = table.Update()) {
            table.CancelUpdate();
            return s;
        }
        added = true;
        return std::nullopt;
    });
    return added;
}

// Reads the rest of a block without applying it.
void skipBlock(PortfolioListFile &file, int32_t &lineCounter)
{
    // The blank line that ends the block is read and counted too, so the next line read lies
    // beyond this block and lineCounter stays in step with the file.
    while (!file.atEnd()) {
        const QString line = PortfolioListFile::trimSpaces(file.readLine());
        ++lineCounter;
        if (line.isEmpty())
            return;
    }
}

} // namespace

int32_t GetPortfolio(const QString &databasePath, const QString &name, bool create, ImportLogWindow *window)
{
    ErrorScope err(QStringLiteral("Portfolio.GetPortfolio"));
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(databasePath); }))
        return 0;
    JetTable table(db);
    if (!err.step(20, [&] { return table.Open(P::Table); }))
        return 0;
    if (!err.step(30, [&] { return table.SetIndex(P::SourceAndName); }))
        return 0;
    // Kept apart from the answer of the step: NoMatch says something about the name only after a
    // seek that worked.
    bool sought = false;
    if (!err.step(40, [&] {
            const RtStatus status = table.Seek({kOwnDatabase, name});
            sought = !status;
            return status;
        }))
        return 0;
    if (!sought)
        return 0;
    if (!table.NoMatch())
        return table.value(P::nPortfolioID).toInt();
    // Lookups for links stop here, so naming a portfolio in brackets does not create it.
    if (!create)
        return 0;
    // The lookup table is closed first; addPortfolioRow opens the same table again on this
    // connection.
    table.Close();
    const int32_t id = addPortfolioRow(db, name, err);
    // Reported only for a portfolio that was just created, not for one that was found.
    if (id > 0 && window)
        window->SetStatusText(PortfolioTexts::message(PortfolioTexts::PortfolioCreated, {name}));
    return id;
}

// Makes no search for the name first; a caller that wants an existing portfolio's id uses
// GetPortfolio.
int32_t CreateNewPortfolio(JetDatabase &db, const QString &name)
{
    ErrorScope err(QStringLiteral("Portfolio.CreateNewPortfolio"));
    return addPortfolioRow(db, name, err);
}

int32_t CreateBullishPChart(const QString &databasePath, const QString &code, const QString &name)
{
    ErrorScope err(QStringLiteral("Portfolio.CreateBullishPChart"));
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(databasePath); }))
        return 0;
    JetTable table(db);
    if (!err.step(20, [&] { return table.Open(C::Table); }))
        return 0;
    if (!err.step(30, [&] { return table.AddNew(); }))
        return 0;
    if (!err.step(40, [&] { return table.setValue(C::sCode, code); }))
        return 0;
    if (!err.step(50, [&] { return table.setValue(C::sChartName, name.left(kChartNameLength)); }))
        return 0;
    if (!err.step(60, [&] { return table.setValue(C::bBullishPChart, true); }))
        return 0;
    // As with portfolios, the id is taken from the pending row and returned only when Update
    // succeeded.
    const int32_t id = table.value(C::nChartID).toInt();
    bool stored = false;
    err.step(70, [&] {
        const RtStatus status = table.Update();
        stored = !status;
        return status;
    });
    if (!stored) {
        table.CancelUpdate();
        return 0;
    }
    return id;
}

void SavePortfolio(PortfolioListFile &file, const QString &databasePath, int32_t portfolioId,
                   const QString &portfolioName, int32_t &lineCounter, ImportLogWindow &window)
{
    ErrorScope err(QStringLiteral("Portfolio.SavePortfolio"));
    const BusyWork work;
    // Ids of the charts and portfolios this block names, whether newly added or already members.
    // Whatever is missing here at the end of the block is removed from the portfolio.
    QSet<int32_t> keptCharts;
    QSet<int32_t> keptLinks;
    PortfolioBlockCounts counts;

    // The connection is declared before the tables that use it, so it is destroyed after them.
    JetDatabase db;
    JetTable portfolioCharts(db);
    JetTable linkedPortfolios(db);
    JetTable charts(db);
    // The chain stops at the first step that fails. The primary key indexes serve the seeks in
    // addMember, the code index the chart lookup below.
    const bool opened = err.step(10, [&] { return db.open(databasePath); })
        && err.step(20, [&] { return portfolioCharts.Open(PC::Table); })
        && err.step(30, [&] { return portfolioCharts.SetIndex(DBSchema::PrimaryKey); })
        && err.step(40, [&] { return linkedPortfolios.Open(LP::Table); })
        && err.step(50, [&] { return linkedPortfolios.SetIndex(DBSchema::PrimaryKey); })
        && err.step(60, [&] { return charts.Open(C::Table); })
        && err.step(70, [&] { return charts.SetIndex(C::sCode); });
    if (!opened) {
        // The block is still read, so the next name line is found where it stands.
        skipBlock(file, lineCounter);
        return;
    }

    while (!file.atEnd()) {
        const QString line = PortfolioListFile::trimSpaces(file.readLine());
        ++lineCounter;
        if (line.isEmpty())
            break;
        // A bracketed line names a linked portfolio, any other line a chart code. "(Growth)" has 8
        // characters, of which 6 are taken from position 1, giving Growth.
        if (line.startsWith(u'(')) {
            // The last character is dropped whatever it is; blanks inside stay part of the name.
            const QString name = line.mid(1, line.size() - 2);
            // The target has to exist by now: a new portfolio whose own block comes further down
            // the file is logged as not found.
            const int32_t linkedId = GetPortfolio(databasePath, name, false);
            if (linkedId > 0) {
                if (addMember(linkedPortfolios, portfolioId, linkedId, LP::nLinkedPortfolioID,
                              LP::nPortfolioID, err, 80))
                    ++counts.linksAdded;
                // Marked whether or not a row was added, because addMember also answers false for
                // a link that was already there.
                keptLinks.insert(linkedId);
            } else {
                window.LogError(PortfolioTexts::message(PortfolioTexts::LinkedNotFound, {name}));
            }
            continue;
        }
        // Stays 0 when the code has no chart, and 0 counts as unknown below.
        int32_t chartId = 0;
        if (err.step(90, [&] { return charts.Seek({line}); }) && !charts.NoMatch())
            chartId = charts.value(C::nChartID).toInt();
        if (chartId > 0) {
            if (addMember(portfolioCharts, portfolioId, chartId, PC::nChartID, PC::nPortfolioID, err, 100))
                ++counts.chartsAdded;
            // A code listed twice is one entry in the set and is added at most once, but raises
            // codesFound twice.
            keptCharts.insert(chartId);
            ++counts.codesFound;
        } else {
            ++counts.unknownCodes;
        }
    }

    // Links are settled before charts.
    linkedPortfolios.Close();
    // The links table is closed before its rows are read and deleted through SQL on the same
    // connection. A block without links leaves keptLinks empty, which removes every link the
    // portfolio had.
    counts.linksRemoved = removeUnkept(
        db, QStringLiteral("Select nLinkedPortfolioID From LinkedPortfolios Where nPortfolioID = ?"),
        QStringLiteral("Delete From LinkedPortfolios Where nPortfolioID = ? And nLinkedPortfolioID = ?"),
        portfolioId, keptLinks, err, 110);
    portfolioCharts.Close();
    // Same settlement for the charts: with A and B stored and a block naming B and C, C was added
    // while reading and A goes here, so the summary shows one added and one removed.
    counts.chartsRemoved = removeUnkept(
        db, QStringLiteral("Select nChartID From PortfolioCharts Where nPortfolioID = ?"),
        QStringLiteral("Delete From PortfolioCharts Where nPortfolioID = ? And nChartID = ?"), portfolioId,
        keptCharts, err, 120);

    window.LogStatus(blockSummary(portfolioName, counts));
    pumpMessages();
}

QString blockSummary(const QString &portfolioName, const PortfolioBlockCounts &c)
{
    using namespace PortfolioTexts;
    QString line;
    // Decided by the four membership counts alone; found and unknown codes do not make a portfolio
    // count as updated.
    if (c.chartsAdded == 0 && c.chartsRemoved == 0 && c.linksAdded == 0 && c.linksRemoved == 0) {
        line = message(Unchanged, {portfolioName});
        if (c.codesFound > 0) {
            line += u' ' + message(UnchangedFound, {number(c.codesFound)});
            if (c.unknownCodes > 0)
                line += QStringLiteral(", ") + message(UnchangedUnknown, {number(c.unknownCodes)});
            else
                line += u'.';
        }
        return line;
    }
    line = message(Updated, {portfolioName});
    line += u' ' + message(ChartsAdded, {number(c.chartsAdded)}) + QStringLiteral(", ");
    line += u' ' + message(ChartsRemoved, {number(c.chartsRemoved)}) + QStringLiteral(", ");
    line += u' ' + message(LinksAdded, {number(c.linksAdded)}) + QStringLiteral(", ");
    line += u' ' + message(LinksRemoved, {number(c.linksRemoved)}) + u'.';
    // Unknown codes are mentioned only beside found ones: 12 found and 2 unknown shows both
    // numbers, 0 found and 3 unknown shows neither.
    if (c.codesFound > 0) {
        line += u' ' + message(CodesFound, {number(c.codesFound)});
        if (c.unknownCodes > 0)
            line += QStringLiteral(", ") + message(CodesUnknown, {number(c.unknownCodes)}) + u'.';
        else
            line += u'.';
    }
    return line;
}

void ReadPortfolioFile(const QString &databasePath, const QString &path, ImportLogWindow &window)
{
    using namespace PortfolioTexts;
    ErrorScope err(QStringLiteral("Portfolio.ReadPortfolioFile"));
    // A reference, so each test below sees the flag as the window's Cancel last left it.
    bool &abort = CorvaneGen::gbAbort;
    const BusyWork work;

    // Has to come before the first test of the flag, because it clears what an earlier run may
    // have left set.
    window.ProcessStart();
    window.SetStatusText(text(ImportPreparing));

    // A file that cannot be read ends the run as a cancel does, never as a completed import.
    bool failed = false;
    PortfolioListFile file;
    int32_t lineCount = 0;
    if (err.step(10, [&] { return file.open(path); }) && file.isOpen()) {
        // First pass: only counts lines, giving the total that the progress fraction is divided
        // by.
        while (!file.atEnd()) {
            file.readLine();
            ++lineCount;
            if (abort)
                break;
        }
    } else {
        failed = true;
    }
    file.close();

    if (!failed && !abort) {
        window.SetStatusText(text(ImportUpdating));
        if (err.step(20, [&] { return file.open(path); }) && file.isOpen()) {
            int32_t lineCounter = 0;
            // One turn handles a blank line or a whole block, as the name line's members are
            // consumed further down. Extra blank lines between blocks are therefore harmless.
            while (!file.atEnd()) {
                const QString line = PortfolioListFile::trimSpaces(file.readLine());
                ++lineCounter;
                if (!line.isEmpty()) {
                    const int32_t id = GetPortfolio(databasePath, line, true, &window);
                    // Without an id the members are still read past; otherwise they would be taken
                    // for portfolio names and created as such.
                    if (id > 0)
                        SavePortfolio(file, databasePath, id, line, lineCounter, window);
                    else
                        skipBlock(file, lineCounter);
                }
                // The first pass counted the same lines, so the fraction never passes 1.
                window.SetStatus(lineCount > 0 ? float(lineCounter) / float(lineCount) : 1.0f);
                // Lets a click on Cancel arrive before the flag is tested. A cancel noticed here
                // takes effect between blocks, and nothing in this function takes back the blocks
                // already saved.
                pumpMessages();
                if (abort)
                    break;
            }
        } else {
            failed = true;
        }
        file.close();
    }

    // Runs after success, cancel and failure alike, so the window gets its Close button back in
    // each case.
    window.ProcessEnd();
    if (abort || failed) {
        window.SetStatus(0.0f);
        window.SetStatusText(text(ImportAborted));
    } else {
        window.SetStatus(1.0f);
        window.SetStatusText(text(ImportComplete));
    }
}

} // namespace Portfolio
