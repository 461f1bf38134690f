/*
 * Brings a chart database up to the current schema by running, in ascending order, the upgrade
 * steps whose threshold lies above the version stamped in Options. DBUpdates decides what is due:
 * a database without an Options table first gets the 2.5 step, then the stamp is read once and
 * compared with each later threshold. A step opens its own connection through Step, does its
 * database work in one transaction and writes its stamp in that same transaction, so a failed step
 * leaves the database as the previous one committed it. Settings that depend on a step are saved
 * after its commit. CreateDatabase builds the base schema and sends it through the same chain of
 * steps.
 */
#include "charting/database/DBUpdates.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/ChartCodes.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <array>

namespace DBUpdates {

namespace S = DBSchema;

namespace {

constexpr int TextUpdatingDatabase = 488;
constexpr int TextConvertingVolumes = 1309;
// Upper bound for the stored list of recent box settings. addRecentBoxSetting puts new entries at
// the front, so the cut falls on the ones added longest ago.
constexpr int RecentBoxSettingsMax = 20;

// The handler lives in a function-local static, so it is constructed on first use and can be set
// at any time. The reference lets setInformationHandler assign through the same accessor that
// DBUpdateV300 tests. It stays empty until someone sets it, and the message is then skipped.
std::function<void(const QString &, const QString &)> &informationHandler()
{
    static std::function<void(const QString &, const QString &)> handler;
    return handler;
}

void setStatus(float fraction)
{
    StatusDisplay::setFraction(fraction);
}

void setStatusText(const QString &text)
{
    StatusDisplay::setText(text);
}

// Lets waiting window messages through in the middle of a long step. DBUpdates holds a BusyScope
// around its list of steps because of these calls.
void processEvents()
{
    BusyScope::pumpMessages();
}

// A step's connection, error trap and transaction. Every statement goes through the trap:
// the pass-over numbers go on silently, Retry runs the statement again, Ignore goes on, any
// other answer leaves the step, which then rolls back whole.
class Step
{
public:
    // The name is joined to "DBUpdates." as the location the error trap works under. The passOver
    // numbers are the engine errors a step tolerates: with FieldExists, adding a column that is
    // already there leaves the step running.
    Step(const QString &path, const QString &name, std::initializer_list<int> passOver)
        : m_path(path), m_err(QStringLiteral("DBUpdates.") + name)
    {
        m_err.passOver(passOver);
    }

    JetDatabase &db() { return m_db; }
    ErrorScope &scope() { return m_err; }
    bool ok() const { return m_ok; }

    // Opens the connection first and the transaction second. If the open fails, the second run
    // call does nothing because m_ok is already false, and the caller ends in finish, which closes
    // without a stamp.
    bool open()
    {
        run(0, [&] { return m_db.open(m_path); });
        run(0, [&] { return m_db.beginTrans(); });
        return m_ok;
    }

    // The one gate for a step's work. Once m_ok is false, later calls return at once without
    // touching the database, which is why the steps below can list their changes without testing
    // each result. The line argument is a label for the error trap and may repeat for related
    // changes. Retry calls fn again, so fn can run more than once.
    bool run(int line, const std::function<RtStatus()> &fn)
    {
        if (!m_ok)
            return false;
        m_ok = m_err.step(line, fn);
        // A disk-full or I/O error ends the transaction inside the engine: nothing after it
        // may run outside the step's transaction.
        if (m_ok && m_db.transactionDepth() > 0 && !m_db.isInTransaction())
            m_ok = false;
        return m_ok;
    }

    // Values bind to the ? marks in order. Table and column names cannot be bound, so callers that
    // vary them put them into the text through JetDdl::quoted. The helpers below wrap a single
    // schema change in run in the same way.
    bool sql(int line, const QString &text, const QVariantList &values = {})
    {
        return run(line, [&] { return m_db.execute(text, values); });
    }
    bool add(int line, const QString &table, const JetColumn &column)
    {
        return run(line, [&] { return JetDdl::addColumn(m_db, table, column); });
    }
    bool drop(int line, const QString &table, const QString &column)
    {
        return run(line, [&] { return JetDdl::dropColumn(m_db, table, column); });
    }
    bool index(int line, const QString &table, const QString &name, const QStringList &columns, bool unique)
    {
        return run(line, [&] { return JetDdl::createIndex(m_db, table, name, columns, unique); });
    }
    bool dropIndex(int line, const QString &table, const QString &name)
    {
        return run(line, [&] { return JetDdl::dropIndex(m_db, table, name); });
    }
    bool alter(int line, const QString &table, const JetColumn &column)
    {
        return run(line, [&] { return JetDdl::alterColumn(m_db, table, column); });
    }

    // The stamp goes in with the step's changes; a failed or abandoned step rolls back whole.
    bool finish(float version, bool clearStatus = true)
    {
        // Version 0 means no stamp: early exits use it, and DBUpdateV250, which inserts its own.
        // The row with the lowest rowid is stamped because the readers take that same row. A float
        // widened to double survives the trip: 2.6f is stored as about 2.5999999 and narrows back
        // to exactly 2.6f, so the step is not due again.
        if (m_ok && version > 0)
            sql(9000, QStringLiteral("UPDATE Options SET sngVersion = ? WHERE rowid = (SELECT min(rowid) FROM Options)"),
                {double(version)});
        if (m_ok)
            run(9001, [&] { return m_db.commitTrans(true); });
        // Tested afresh because the stamp or the commit just above can also clear m_ok. The depth
        // is checked since a step that failed to open has no transaction to roll back.
        if (!m_ok) {
            if (m_db.transactionDepth() > 0)
                m_db.rollback();
            m_db.close();
            return false;
        }
        m_db.close();
        // DBUpdateV300 passes false so that its text and progress stay on display while
        // DBUpdateV301 carries on from there.
        if (clearStatus) {
            setStatusText(QString());
            setStatus(1.0f);
        }
        return true;
    }

private:
    QString m_path;
    JetDatabase m_db;
    ErrorScope m_err;
    // Goes from true to false at most once in a step's life: run returns before assigning it when
    // it is already false, so an early failure cannot be hidden by a later success.
    bool m_ok = true;
};

// Shorthand that leaves the fourth JetColumn member false. Columns that need it true are written
// out as JetColumn instead.
JetColumn col(const QString &name, JetType type, int width = 0, bool noCase = false)
{
    return JetColumn{name, type, width, false, noCase};
}

// Settings texts read as the program's Variant conversions read them (see VbNumbers).
std::optional<bool> toBoolean(const QString &text)
{
    // Accepts the two words in any letter case, otherwise a number where anything but zero is
    // true: "-1" gives true, "0" gives false. Text such as "yes", or no text, gives nullopt, which
    // the callers turn into conversionError.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

std::optional<int32_t> toLong(const QString &text)
{
    // Parsed as a double first, so "4.0" is accepted where a plain integer parse would refuse it;
    // VbNumbers then does the narrowing. Text that is no number gives nullopt.
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return VbNumbers::toInt32(number);
}

// Returned by the settings readers so that an unreadable setting passes through the step's error
// trap just as a database error does.
RtError conversionError()
{
    return RtError::fromNumber(RtErrorNumber::TypeMismatch);
}

// Codes stay unique: rows keep their code in id order, a later duplicate takes its id as code,
// or its id with a suffix when that is taken too. No row is left without a code.
QHash<qint64, QString> uniqueCodes(const QList<QPair<qint64, QString>> &rows, const QSet<QString> &reserved)
{
    // Holds case-folded codes, because "ABC" and "abc" count as the same code. The reserved set
    // must therefore arrive folded too.
    QSet<QString> used = reserved;
    QHash<qint64, QString> result;
    for (const auto &row : rows) {
        QString code = row.second;
        // With rows (5, "ABC") and (9, "abc"), row 5 keeps its code and row 9 is sent to
        // CodeFromId with id 9. The callback lets CodeFromId test its candidates against the codes
        // given out so far.
        if (code.isEmpty() || used.contains(code.toCaseFolded()))
            code = ChartCodes::CodeFromId(row.first, [&](const QString &c) { return used.contains(c.toCaseFolded()); });
        // Added at once, fallback codes included, so that later rows avoid them.
        used.insert(code.toCaseFolded());
        result.insert(row.first, code);
    }
    return result;
}

// Writes new codes in two passes so that no intermediate state breaks the unique index.
RtStatus writeCodes(JetDatabase &db, const QString &column, const QHash<qint64, QString> &codes)
{
    const QString setTemp = QStringLiteral("UPDATE Charts SET %1 = ? WHERE nChartID = ?").arg(JetDdl::quoted(column));
    // An RtStatus that tests true carries an error; std::nullopt is success. The first pass parks
    // each chart on a marker character plus its own id, which differs from chart to chart. Without
    // it, giving chart 3 a code that chart 7 still holds would hit the unique index, although
    // chart 7 is about to change as well.
    for (auto it = codes.begin(); it != codes.end(); ++it)
        if (RtStatus s = db.execute(setTemp, {QStringLiteral("\x01") + QString::number(it.key()), it.key()}))
            return s;
    // By now the listed charts have let go of their old codes, so the order of the hash does not
    // matter. The new codes must already be unique among themselves and against the charts not
    // listed, which the callers see to. An error halfway leaves markers behind until the step
    // rolls back.
    for (auto it = codes.begin(); it != codes.end(); ++it)
        if (RtStatus s = db.execute(setTemp, {it.value(), it.key()}))
            return s;
    return std::nullopt;
}

// Makes the codes of a column unique and gives every chart one: coded charts keep their code
// in id order (a later duplicate takes a fallback), then uncoded charts take their id, or their
// id with a suffix, never a code another chart holds.
RtStatus makeCodesUnique(JetDatabase &db, const QString &column)
{
    QList<QPair<qint64, QString>> coded, uncoded;
    {
        // The inner block ends the SELECT before writeCodes updates the same table.
        JetStatement s(db, QStringLiteral("SELECT nChartID, %1 FROM Charts ORDER BY nChartID").arg(JetDdl::quoted(column)));
        while (s.next())
            (s.columnText(1).isEmpty() ? uncoded : coded).append({s.columnInt64(0), s.columnText(1)});
        if (s.status())
            return s.status();
    }
    // Coded charts are settled first so that an uncoded chart cannot take a code someone already
    // uses. With chart 1 "ABC", chart 2 "abc" and chart 3 empty, chart 1 keeps its code, 2 gets
    // one from id 2 and 3 one from id 3, or a suffixed one if "3" is already a code.
    QHash<qint64, QString> codes = uniqueCodes(coded, {});
    QSet<QString> used;
    for (const QString &code : std::as_const(codes))
        used.insert(code.toCaseFolded());
    codes.insert(uniqueCodes(uncoded, used));
    QHash<qint64, QString> changed;
    // Rows whose code stays the same are left out, which keeps the two-pass write down to the
    // charts that really change.
    for (const auto &row : coded + uncoded)
        if (codes.value(row.first) != row.second)
            changed.insert(row.first, codes.value(row.first));
    return writeCodes(db, column, changed);
}

// The database's re-casing of chart names: lower case, then a capital at the start and
// after every space.
QString properCase(const QString &name)
{
    // A space is the one character that starts a new capital: "MIDCAP 50" becomes "Midcap 50",
    // while "A/B CO" becomes "A/b Co".
    QString result = name.toLower();
    bool capital = true;
    for (QChar &c : result) {
        if (capital)
            c = c.toUpper();
        capital = c == QLatin1Char(' ');
    }
    return result;
}

void addRecentBoxSetting(const QString &text)
{
    // Keeps a most-recent-first list stored as TotalItems plus Item1, Item2 and so on. Adding "1%"
    // to the list "5%", "1%" gives "1%", "5%", still two items, because the old copy is dropped
    // while reading.
    SettingsStore settings = SettingsStore::corvane();
    const QString section = QStringLiteral("BoxSettings");
    QStringList items;
    // A missing or non-numeric count reads as 0 and leads to a new list holding just this text.
    const int total = settings.value(section, QStringLiteral("TotalItems"), QStringLiteral("0")).toInt();
    for (int i = 1; i <= total; ++i) {
        const QString item = settings.value(section, QStringLiteral("Item%1").arg(i));
        if (!item.isEmpty() && item.compare(text, Qt::CaseInsensitive) != 0)
            items.append(item);
    }
    items.prepend(text);
    while (items.size() > RecentBoxSettingsMax)
        items.removeLast();
    // Blank entries are dropped on reading, so the list can get shorter. Items left above the new
    // total stay in the settings but are not read, since the loop stops at TotalItems.
    settings.setValue(section, QStringLiteral("TotalItems"), QString::number(items.size()));
    for (int i = 0; i < items.size(); ++i)
        settings.setValue(section, QStringLiteral("Item%1").arg(i + 1), items.at(i));
}

// ---------------------------------------------------------------------------------------------

bool DBUpdateV250(const QString &path)
{
    // Takes a database of the first schema to 2.5. TableExists is passed over so that a table
    // already present does not stop the step.
    Step step(path, QStringLiteral("DBUpdateV250"), {JetError::TableExists});
    if (!step.open())
        return step.finish(0);
    JetDatabase &db = step.db();
    step.run(1, [&] {
        return JetDdl::createTable(db, S::GridPaper::Table,
                                   {col(S::GridPaper::nGridPaperID, JetType::Counter),
                                    JetColumn{S::GridPaper::sName, JetType::Text, 100, true, true}},
                                   {S::GridPaper::nGridPaperID});
    });
    // The order of these two inserts matters: the statements below refer to the papers by number,
    // 1 for Standard and 2 for Penny Shares, relying on the counter of the new table.
    step.sql(2, QStringLiteral("INSERT INTO GridPaper (sName) VALUES (?)"), {QStringLiteral("Standard")});
    step.sql(3, QStringLiteral("INSERT INTO GridPaper (sName) VALUES (?)"), {QStringLiteral("Penny Shares")});
    // The old key on the start point gives way to a counter key; existing rows are paper 1's.
    step.run(4, [&] {
        using namespace S::GridIncrements;
        // The third list names, position by position, the old column that fills each new one. The
        // last two positions have no source, because the paper id and the counter are new here.
        return JetDdl::rebuildTable(db, Table,
                                    {col(sngLookupPoint, JetType::Single), col(sngGridIncrement, JetType::Single),
                                     col(nGridPaperID, JetType::Long), col(nGridIncrementID, JetType::Counter)},
                                    {sngLookupPoint, sngGridIncrement, QString(), QString()}, {nGridIncrementID});
    });
    // Has to run before the penny share rows go in, as it sets every row to paper 1 and would
    // otherwise take those rows over as well. It also fills the first column of the unique index
    // created next.
    step.sql(5, QStringLiteral("UPDATE GridIncrements SET nGridPaperID = 1"));
    step.index(6, S::GridIncrements::Table, S::SecondaryKey,
               {S::GridIncrements::nGridPaperID, S::GridIncrements::sngLookupPoint}, true);
    // Each pair is a starting point and the increment stored with it: {0.2, 0.005} becomes a row
    // for paper 2 with lookup point 0.2. The same starting point may exist under paper 1, because
    // the unique index includes the paper.
    static constexpr std::array<std::pair<double, double>, 18> pennyShares{{
        {0, 0.001}, {0.1, 0.002}, {0.2, 0.005}, {0.5, 0.01}, {1, 0.02}, {2, 0.05}, {5, 0.1}, {10, 0.2},
        {20, 0.5}, {50, 1}, {100, 2}, {500, 5}, {1000, 10}, {2000, 20}, {5000, 50}, {10000, 100},
        {20000, 200}, {50000, 500}}};
    for (const auto &[from, box] : pennyShares)
        step.sql(7, QStringLiteral("INSERT INTO GridIncrements (nGridPaperID, sngLookupPoint, sngGridIncrement) VALUES (2, ?, ?)"),
                 {from, box});
    step.add(8, S::ChartLines::Table, col(S::ChartLines::nReversalBoxes, JetType::Byte));
    step.add(9, S::ChartLines::Table, col(S::ChartLines::nGridPaperID, JetType::Long));
    // Existing trend lines have no value in the two new columns; they are taken to belong to
    // three-box reversal charts on the Standard paper.
    step.sql(10, QStringLiteral("UPDATE ChartLines SET nReversalBoxes = 3, nGridPaperID = 1"));
    step.run(11, [&] {
        // DBUpdates takes the existence of this table as the sign that this step has run, so it is
        // created inside the transaction with the other changes.
        return JetDdl::createTable(db, S::Options::Table, {JetColumn{S::Options::sngVersion, JetType::Single, 0, true}}, {});
    });
    // The table is new and has no row to update, so the stamp is inserted here and finish gets 0.
    // The value 2.5 is exact as a float.
    step.sql(12, QStringLiteral("INSERT INTO Options (sngVersion) VALUES (?)"), {double(2.5f)});
    return step.finish(0, false);
}

// Rebuilds the code and name columns of Charts by way of two temporary columns, giving each chart
// a unique code on the way, then re-cases the names.
bool DBUpdateV260(const QString &path)
{
    setStatusText(Language::GetString(TextUpdatingDatabase, QStringLiteral("Updating your database...")));
    Step step(path, QStringLiteral("DBUpdateV260"), {JetError::FieldExists});
    if (!step.open())
        return step.finish(0);
    JetDatabase &db = step.db();
    using namespace S::Charts;
    step.add(1, S::DataDaily::Table, col(S::DataDaily::sngOpen, JetType::Single));
    step.add(2, S::DataDaily::Table, col(S::DataDaily::nVolume, JetType::Long));
    step.add(3, Table, col(sCodeTemp, JetType::Text, 10, true));
    step.add(4, Table, col(sChartNameTemp, JetType::Text, 70, true));
    // The originals are copied aside because both columns are dropped and created again below. The
    // code changes are made on the copies, while the old indexes still cover the originals.
    step.sql(5, QStringLiteral("UPDATE Charts SET sCodeTemp = sCode"));
    step.sql(6, QStringLiteral("UPDATE Charts SET sChartNameTemp = sChartName"));
    setStatus(0.1f);
    // Runs ahead of makeCodesUnique, which leaves no chart uncoded and so nothing for the index
    // codes to fill. It also compares names as they are stored, before the re-casing at the end.
    // It does not go through run, hence the explicit test of ok().
    if (step.ok())
        InsertIndexCodes(db);
    setStatus(0.3f);
    // Charts still without a code take their id; old databases may also hold one code twice
    // (the old index allowed it for deleted charts). The code becomes unique now.
    step.run(8, [&] { return makeCodesUnique(db, sCodeTemp); });
    // The indexes over the two columns go first, then the columns themselves.
    step.dropIndex(9, Table, CodeAndDeleted);
    step.dropIndex(10, Table, NameAndDeleted);
    step.dropIndex(11, Table, sChartName);
    step.dropIndex(12, Table, sCode);
    step.drop(13, Table, sCode);
    step.drop(14, Table, sChartName);
    step.add(15, Table, col(sCode, JetType::Text, 10, true));
    step.add(16, Table, col(sChartName, JetType::Text, 70, true));
    setStatus(0.4f);
    step.sql(17, QStringLiteral("UPDATE Charts SET sCode = sCodeTemp"));
    step.sql(18, QStringLiteral("UPDATE Charts SET sChartName = sChartNameTemp"));
    // The column now ignores letter case, in line with the case folding in makeCodesUnique. The
    // unique index that follows depends on both: two codes differing just in case would collide in
    // it.
    step.alter(19, Table, JetColumn{sCode, JetType::Text, 10, true, true});
    step.index(20, Table, sCode, {sCode}, true);
    step.drop(21, Table, sCodeTemp);
    step.drop(22, Table, sChartNameTemp);
    step.index(23, Table, CodeAndDeleted, {bDeleted, sCode}, true);
    // Not unique, unlike the code indexes, because two charts may share a name.
    step.index(24, Table, NameAndDeleted, {bDeleted, sChartName}, false);
    step.index(25, Table, sChartName, {sChartName}, false);
    setStatus(0.5f);
    step.run(26, [&]() -> RtStatus {
        JetDynaset rs(db);
        if (RtStatus s = rs.Open(QStringLiteral("SELECT nChartID, sChartName FROM Charts ORDER BY nChartID")))
            return s;
        // Read before the loop as the divisor for the progress display. It cannot be zero where it
        // is used, since that line is reached only with a row at hand.
        const int64_t total = rs.RecordCount();
        int64_t n = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            ++n;
            const QVariant name = rs.value(1);
            // A chart without a name keeps it empty.
            if (!name.isNull())
                if (RtStatus s = db.execute(u"UPDATE Charts SET sChartName = ? WHERE nChartID = ?",
                                            {properCase(name.toString()), rs.value(0)}))
                    return s;
            // Every fifty charts the bar moves through its second half and messages get a turn.
            // With 200 charts, the fiftieth sets 0.5 + 0.5 * 50 / 200 = 0.625.
            if (n % 50 == 0) {
                setStatus(float(0.5 + 0.5 * double(n) / double(total)));
                processEvents();
            }
        }
        return std::nullopt;
    });
    return step.finish(2.6f);
}

// Turns a flag column of the first schema into a portfolio.
void ConvertPortfolio(JetDatabase &db, const QString &flagColumn, const QString &name, bool alwaysCreate)
{
    // Works on the caller's connection, so its rows belong to the step's transaction. It needs
    // Portfolio and PortfolioCharts to exist already. One portfolio row is added, then one
    // membership row for each flagged chart in id order.
    ErrorScope err(QStringLiteral("DBUpdates.ConvertPortfolio"));
    JetDynaset charts(db);
    if (!err.step(1, [&] {
            return charts.Open(QStringLiteral("SELECT nChartID FROM Charts WHERE coalesce(%1, 0) <> 0 ORDER BY nChartID")
                                   .arg(JetDdl::quoted(flagColumn)));
        }))
        return;
    // A flag that no chart carries creates no portfolio unless alwaysCreate is set, as it is for
    // Indices. A null flag counts as not set through the coalesce above.
    if (!alwaysCreate && charts.RecordCount() == 0)
        return;
    JetTable portfolio(db);
    QVariant id;
    if (!err.step(2, [&] { return portfolio.Open(S::Portfolio::Table); })
        || !err.step(3, [&] { return portfolio.AddNew(); })
        || !err.step(4, [&] { return portfolio.setValue(S::Portfolio::sName, name); }))
        return;
    // The counter value can be read between AddNew and Update, while the new record is the current
    // one. It is kept here for the membership rows.
    id = portfolio.value(S::Portfolio::nPortfolioID);
    if (!err.step(5, [&] { return portfolio.Update(); }))
        return;
    for (; !charts.Eof(); charts.MoveNext())
        if (!err.step(6, [&] {
                return db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                  {id, charts.value(0)});
            }))
            return;
}

// Adds portfolios and the bullish percent grid paper. The id of that paper goes back as text
// through bullishPaperId, which must point to a string; DBUpdates saves it to the settings after
// this step has committed, and DBUpdateV350 reads it from there.
bool DBUpdateV300(const QString &path, QString *bullishPaperId)
{
    Step step(path, QStringLiteral("DBUpdateV300"), {JetError::FieldExists});
    bool australian = false;
    // The edition is read before the database is opened. An unreadable setting can then leave
    // through the plain return below, with no transaction to undo.
    step.run(1, [&]() -> RtStatus {
        const auto value = toBoolean(SettingsStore::corvane().value(QStringLiteral("General"), QStringLiteral("AustralianEdition"),
                                                                   QStringLiteral("False")));
        if (!value)
            return conversionError();
        australian = *value;
        return std::nullopt;
    });
    if (!step.ok())
        return false;
    if (australian && informationHandler())
        informationHandler()(QStringLiteral("Upgrading Database"),
                             QStringLiteral("Corvane has detected that your database needs to be upgraded to version 3.0. "
                                            "This operation may take a few minutes. During this time your computer may "
                                            "appear to halt at 50%. Please wait until the operation is complete."));
    setStatusText(Language::GetString(TextUpdatingDatabase, QStringLiteral("Updating your database...")));
    setStatus(0.1f);
    if (!step.open())
        return step.finish(0);
    JetDatabase &db = step.db();
    step.run(2, [&] {
        using namespace S::Portfolio;
        return JetDdl::createTable(db, Table,
                                   {col(nPortfolioID, JetType::Counter), col(sName, JetType::Text, 200, true),
                                    col(nBullishPChartID, JetType::Long)},
                                   {nPortfolioID});
    });
    step.index(3, S::Portfolio::Table, S::Portfolio::sNameUnique, {S::Portfolio::sName}, true);
    setStatus(0.12f);
    step.run(4, [&] {
        using namespace S::PortfolioCharts;
        return JetDdl::createTable(db, Table, {col(nPortfolioID, JetType::Long), col(nChartID, JetType::Long)},
                                   {nPortfolioID, nChartID});
    });
    // A chart's memberships are looked up by chart whenever a chart is deleted.
    step.index(5, S::PortfolioCharts::Table, S::PortfolioCharts::ChartIndex, {S::PortfolioCharts::nChartID}, false);
    setStatus(0.15f);
    step.add(6, S::Charts::Table, col(S::Charts::bBullishPChart, JetType::YesNo));
    step.add(7, S::Charts::Table, col(S::Charts::nBullishValue, JetType::Integer));
    setStatus(0.2f);
    step.add(8, S::GridPaper::Table, col(S::GridPaper::dblLogValue, JetType::Double));
    step.sql(9, QStringLiteral("INSERT INTO GridPaper (sName, dblLogValue) VALUES (?, ?)"), {QStringLiteral("1% Logarithmic"), 0.01});
    QVariant bullishId;
    // Uses a table cursor where the paper above uses plain SQL, because the new counter id is
    // needed for the increment row and for the caller.
    step.run(10, [&]() -> RtStatus {
        JetTable paper(db);
        if (RtStatus s = paper.Open(S::GridPaper::Table))
            return s;
        if (RtStatus s = paper.AddNew())
            return s;
        paper.setValue(S::GridPaper::sName, QStringLiteral("Bullish %"));
        bullishId = paper.value(S::GridPaper::nGridPaperID);
        return paper.Update();
    });
    // The bullish paper gets a single row: from 0 upwards, an increment of 2.
    step.sql(11, QStringLiteral("INSERT INTO GridIncrements (nGridPaperID, sngLookupPoint, sngGridIncrement) VALUES (?, 0, 2)"),
             {bullishId});
    *bullishPaperId = bullishId.toString();
    setStatus(0.4f);
    step.sql(12, QStringLiteral("INSERT INTO Portfolio (sName) VALUES (?)"), {QStringLiteral("All Charts")});
    // The conversions do not go through run, so they are guarded here. They read the old flag
    // columns and write to the two tables created above, which fixes their place in the step.
    if (step.ok()) {
        ConvertPortfolio(db, S::Charts::bIndex, QStringLiteral("Indices"), true);
        ConvertPortfolio(db, S::Charts::bPortfolio, QStringLiteral("Portfolio #1"), false);
        ConvertPortfolio(db, S::Charts::bPortfolio2, QStringLiteral("Portfolio #2"), false);
        ConvertPortfolio(db, S::Charts::bPortfolio3, QStringLiteral("Portfolio #3"), false);
        ConvertPortfolio(db, S::Charts::bDataEntry, QStringLiteral("Data Entry Charts"), false);
    }
    setStatus(0.44f);
    step.add(13, S::Charts::Table, col(S::Charts::sNotes, JetType::Memo));
    setStatus(0.45f);
    step.add(14, S::ChartLines::Table, col(S::ChartLines::nEndColumn, JetType::Integer));
    step.add(15, S::ChartLines::Table, col(S::ChartLines::sngEndPrice, JetType::Single));
    setStatus(0.5f);
    if (australian) {
        // Stored volumes are scaled up, 250 becoming 25000. Running this twice would scale twice;
        // sharing a transaction with the stamp means the change and the record of it are kept or
        // undone together.
        step.sql(16, QStringLiteral("UPDATE DataDaily SET nVolume = nVolume * 100 WHERE nVolume IS NOT NULL"));
        setStatus(0.75f);
    }
    return step.finish(3.0f, false);
}

bool DBUpdateV301(const QString &path)
{
    // Continues the bar where DBUpdateV300 left it, at 0.75 at most.
    setStatus(0.8f);
    Step step(path, QStringLiteral("DBUpdateV301"), {JetError::FieldExists});
    if (!step.open())
        return step.finish(0);
    JetDatabase &db = step.db();
    step.run(1, [&] {
        using namespace S::MetastockDirectory;
        return JetDdl::createTable(db, Table,
                                   {col(nMSDirID, JetType::Counter), col(sDir, JetType::Text, 250),
                                    col(nPortfolioID, JetType::Long), col(nDirNo, JetType::Byte)},
                                   {nMSDirID});
    });
    step.index(2, S::MetastockDirectory::Table, S::MetastockDirectory::sDirUnique, {S::MetastockDirectory::sDir}, true);
    using namespace S::Charts;
    step.add(3, Table, col(nMSDirID, JetType::Long));
    step.add(4, Table, col(sMSSymbol, JetType::Text, 15, true));
    step.add(5, Table, col(sMSPeriodicity, JetType::Text, 1, true));
    step.add(6, Table, col(nMSInterval, JetType::Long));
    step.add(7, Table, col(sMSCompOperator, JetType::Text, 1, true));
    step.add(8, Table, col(nMShSecurity, JetType::Long));
    // The five columns are new and still null in the existing charts, so the unique index has to
    // admit many charts without these values.
    step.index(9, Table, MetastockKey, {nMSDirID, sMSSymbol, sMSPeriodicity, nMSInterval, sMSCompOperator}, true);
    step.add(10, S::Portfolio::Table, col(S::Portfolio::bMSPortfolio, JetType::YesNo));
    setStatus(0.9f);
    // sCode grows from 10 to 20 characters, and the indexes on it are dropped before the change.
    // Only the index on sCode alone is created again; the two combined with the deleted flag are
    // given up here.
    step.dropIndex(11, Table, CodeAndDeleted);
    step.dropIndex(12, Table, NameAndDeleted);
    step.dropIndex(13, Table, sCode);
    step.alter(14, Table, JetColumn{sCode, JetType::Text, 20, true, true});
    step.index(15, Table, sCode, {sCode}, true);
    // Both columns form the key, so a given pair of portfolios can be linked once in each
    // direction.
    step.run(16, [&] {
        namespace L = S::LinkedPortfolios;
        return JetDdl::createTable(db, L::Table, {col(L::nPortfolioID, JetType::Long), col(L::nLinkedPortfolioID, JetType::Long)},
                                   {L::nPortfolioID, L::nLinkedPortfolioID});
    });
    return step.finish(3.01f);
}

bool DBUpdateV302(const QString &path)
{
    Step step(path, QStringLiteral("DBUpdateV302"), {JetError::FieldExists});
    // When the open fails nothing is added, and finish, though it gets the real version, sees m_ok
    // false and closes without a stamp. The other short steps rely on this as well.
    if (step.open())
        step.add(1, S::Options::Table, col(S::Options::sMSRootDir, JetType::Text, 255));
    return step.finish(3.02f);
}

bool DBUpdateV303(const QString &path)
{
    Step step(path, QStringLiteral("DBUpdateV303"), {JetError::FieldExists});
    if (step.open())
        step.add(1, S::Charts::Table, col(S::Charts::sMSChartName, JetType::Text, 100, true));
    return step.finish(3.03f);
}

bool DBUpdateV304(const QString &path)
{
    setStatusText(QStringLiteral("Updating your database (please wait)..."));
    // Gives the window a chance to show the text before the delete starts, which runs as a single
    // statement without progress.
    processEvents();
    Step step(path, QStringLiteral("DBUpdateV304"), {JetError::FieldExists});
    if (step.open())
        step.sql(1, QStringLiteral("DELETE FROM PortfolioCharts WHERE nChartID IS NOT NULL AND nChartID NOT IN (SELECT nChartID FROM Charts)"));
    // From here on stamps are written as whole numbers, 304 instead of 3.04. The order still
    // holds, since 304 is greater than 3.03, but a new threshold must follow this scale.
    return step.finish(304.0f);
}

bool DBUpdateV305(const QString &path)
{
    setStatus(0.9f);
    Step step(path, QStringLiteral("DBUpdateV305"), {JetError::FieldExists});
    if (step.open()) {
        // The values are already held at full precision; only the declared type widens.
        step.sql(1, QStringLiteral("UPDATE GridIncrements SET sngGridIncrement = 0 WHERE sngGridIncrement IS NULL"));
        step.alter(2, S::GridIncrements::Table, col(S::GridIncrements::sngGridIncrement, JetType::Double));
    }
    return step.finish(305.0f);
}

bool DBUpdateV306(const QString &path)
{
    setStatus(0.0f);
    Step step(path, QStringLiteral("DBUpdateV306"), {JetError::FieldExists});
    if (step.open()) {
        JetDatabase &db = step.db();
        // The condition limits the write to names that really change.
        step.sql(1, QStringLiteral("UPDATE Charts SET sChartName = trim(sChartName) WHERE sChartName <> trim(sChartName)"));
        // Codes that become equal once trimmed stay unique: a code that needs no trimming keeps
        // its text, and a later chart whose trimmed code is taken gets a code of its own.
        step.run(2, [&]() -> RtStatus {
            // Codes are split by whether trimming alters them, and the second list already holds
            // the trimmed text. If chart 4 has " ABC" and chart 9 has "ABC", chart 9 keeps its
            // code and chart 4 gets one from its id, although it comes first in id order.
            QList<QPair<qint64, QString>> unchanged, trimmed;
            JetStatement s(db, u"SELECT nChartID, sCode FROM Charts ORDER BY nChartID");
            while (s.next()) {
                const QString code = s.columnText(1);
                (code.trimmed() == code ? unchanged : trimmed).append({s.columnInt64(0), code.trimmed()});
            }
            if (s.status())
                return s.status();
            // Folded here because uniqueCodes compares folded codes with the reserved set.
            QSet<QString> kept;
            for (const auto &row : unchanged)
                kept.insert(row.second.toCaseFolded());
            return writeCodes(db, S::Charts::sCode, uniqueCodes(trimmed, kept));
        });
        setStatus(0.75f);
    }
    return step.finish(306.0f);
}

// A box setting's grid paper resolved: a logarithmic paper becomes its percentage.
struct ResolvedPaper
{
    // Becomes 0 when the paper turns out to be logarithmic, so that the two members are not both
    // set.
    int32_t gridPaperId = 0;
    // Held in millionths of the price, not in percent: 10000 stands for 1 %.
    int32_t percentage = 0;
};

RtStatus resolvePaper(JetDatabase &db, int32_t id, ResolvedPaper *out)
{
    out->gridPaperId = id;
    out->percentage = 0;
    JetStatement s(db, u"SELECT dblLogValue FROM GridPaper WHERE nGridPaperID = ?");
    s.bindInt64(1, id);
    if (s.next() && !s.isNull(0)) {
        // A log value of 0.01 gives 0.01 * 1000000 = 10000. A paper that is not found, has a null
        // log value or comes to 0 here keeps its id with percentage 0.
        out->percentage = VbNumbers::toInt32Clamped(s.columnDouble(0) * 1000000.0);
        if (out->percentage != 0)
            out->gridPaperId = 0;
    }
    return s.status();
}

bool DBUpdateV350(const QString &path, QStringList *recentBoxSettings)
{
    // Moves charts, lines and options from grid papers to box settings, and trend lines from
    // charts to chart instances. Columns are filled from older ones before those are dropped, so
    // the order of the changes below matters throughout. The percentages for recentBoxSettings are
    // just collected; DBUpdates stores them after the commit.
    Step step(path, QStringLiteral("DBUpdateV350"), {JetError::FieldExists});
    if (!step.open())
        return step.finish(0);
    setStatus(0.0f);
    JetDatabase &db = step.db();
    SettingsStore settings = SettingsStore::corvane();

    QVariant bullishPortfolio;
    // The new portfolio's counter id is read before Update and goes into Options below, so that
    // the portfolio can be found without relying on its name.
    step.run(3, [&]() -> RtStatus {
        JetTable portfolio(db);
        if (RtStatus s = portfolio.Open(S::Portfolio::Table))
            return s;
        if (RtStatus s = portfolio.AddNew())
            return s;
        portfolio.setValue(S::Portfolio::sName, QStringLiteral("Bullish % Charts"));
        bullishPortfolio = portfolio.value(S::Portfolio::nPortfolioID);
        return portfolio.Update();
    });
    step.add(10, S::Options::Table, col(S::Options::nBullishPPortfolioID, JetType::Long));
    step.sql(11, QStringLiteral("UPDATE Options SET nBullishPPortfolioID = ?"), {bullishPortfolio});

    step.add(12, S::Options::Table, col(S::Options::nDirectDataSourceID, JetType::Long));
    bool useMetastock = false;
    step.run(13, [&]() -> RtStatus {
        const auto value = toBoolean(settings.value(QStringLiteral("Options"), QStringLiteral("UseMetastock"), QStringLiteral("False")));
        if (!value)
            return conversionError();
        useMetastock = *value;
        return std::nullopt;
    });
    step.sql(14, QStringLiteral("UPDATE Options SET nDirectDataSourceID = ?"), {useMetastock ? 1 : 0});
    // With several data sources a name has to be unique only within its source. The old index on
    // the name alone goes, and the source is filled in before the new pair index is built.
    step.dropIndex(15, S::Portfolio::Table, S::Portfolio::sNameUnique);
    step.add(16, S::Portfolio::Table, col(S::Portfolio::nDirectDataSourceID, JetType::Long));
    step.sql(17, QStringLiteral("UPDATE Portfolio SET nDirectDataSourceID = CASE WHEN coalesce(bMSPortfolio, 0) <> 0 THEN 1 ELSE 0 END"));
    step.index(18, S::Portfolio::Table, S::Portfolio::SourceAndName, {S::Portfolio::nDirectDataSourceID, S::Portfolio::sName}, true);
    step.add(19, S::Charts::Table, col(S::Charts::nDirectDataSourceID, JetType::Long));
    // A chart linked to a directory belongs to source 1, the others to source 0. These are the
    // same numbers the portfolios and Options receive above.
    step.sql(20, QStringLiteral("UPDATE Charts SET nDirectDataSourceID = CASE WHEN nMSDirID IS NULL THEN 0 ELSE 1 END"));

    step.add(21, S::Charts::Table, col(S::Charts::nTCNo, JetType::Long));
    step.index(22, S::Charts::Table, S::Charts::TCLookup, {S::Charts::nDirectDataSourceID, S::Charts::nTCNo}, true);
    step.add(23, S::Charts::Table, col(S::Charts::bValid, JetType::YesNo));
    step.add(24, S::Portfolio::Table, col(S::Portfolio::bValid, JetType::YesNo));
    step.run(25, [&] {
        using namespace S::TC2000PortfolioTypes;
        return JetDdl::createTable(db, Table,
                                   {col(nTC2000TypeID, JetType::Long), col(sName, JetType::Text, 100, true),
                                    col(bInclude, JetType::YesNo)},
                                   {nTC2000TypeID});
    });
    // The position in this array is the stored type id, 0 to 8, so entries must not be reordered.
    // The loop bound of 9 has to follow the length of the array.
    static const char *const tc2000Types[] = {
        "Global Lists", "Chart Scans", "Hard Drive Charts", "Charts With Notes",
        "MediaGeneral Sub Industry Group Component Stocks", "MediaGeneral Main Industry Group Component Stocks",
        "Worden Brothers Industry Group Component Stocks", "Manually Created Chart Lists",
        "Worden Brothers Maintained Lists"};
    for (int n = 0; n < 9; ++n)
        step.sql(26, QStringLiteral("INSERT INTO TC2000PortfolioTypes (nTC2000TypeID, sName, bInclude) VALUES (?, ?, 1)"),
                 {n, QString::fromLatin1(tc2000Types[n])});

    // A box setting is spread over three columns: a grid paper id, a value and a log value.
    // ConvertChartLines reads such a triple by taking the first member that is not zero.
    for (const QString &c : {S::Charts::nBoxGridPaperID, S::Charts::nBoxValue, S::Charts::nBoxLogValue,
                             S::Charts::nRSBoxGridPaperID, S::Charts::nRSBoxValue, S::Charts::nRSBoxLogValue})
        step.add(27, S::Charts::Table, col(c, JetType::Long));

    // The start column and the chart id of a trend line become 32-bit.
    step.alter(28, S::ChartLines::Table, col(S::ChartLines::nStartColumn, JetType::Long));
    step.alter(35, S::ChartLines::Table, col(S::ChartLines::nChartID, JetType::Long));

    step.add(42, S::ChartLines::Table, col(S::ChartLines::nBoxGridPaperID, JetType::Long));
    step.add(43, S::ChartLines::Table, col(S::ChartLines::nBoxValue, JetType::Long));
    step.add(44, S::ChartLines::Table, col(S::ChartLines::nBoxLogValue, JetType::Long));
    // Carries the old paper id over before its column is dropped. Lines on logarithmic papers are
    // moved to the log value further down, once the papers are looked up.
    step.sql(45, QStringLiteral("UPDATE ChartLines SET nBoxGridPaperID = nGridPaperID, nBoxValue = 0, nBoxLogValue = 0"));
    step.drop(48, S::ChartLines::Table, S::ChartLines::nGridPaperID);
    step.index(49, S::ChartLines::Table, S::SecondaryKey,
               {S::ChartLines::nChartID, S::ChartLines::nReversalBoxes, S::ChartLines::nBoxGridPaperID,
                S::ChartLines::nBoxValue, S::ChartLines::nBoxLogValue},
               false);

    for (const QString &c : {S::Options::nBoxGridPaperID, S::Options::nBoxValue, S::Options::nBoxLogValue,
                             S::Options::nRSBoxGridPaperID, S::Options::nRSBoxValue, S::Options::nRSBoxLogValue,
                             S::Options::nBPBoxGridPaperID, S::Options::nBPBoxValue, S::Options::nBPBoxLogValue})
        step.add(50, S::Options::Table, col(c, JetType::Long));

    // The default grid papers move from the settings into Options.
    const QString chartOptions = QStringLiteral("ChartOptions");
    // Reads one default paper from the settings and resolves it against the GridPaper table. A
    // missing setting yields the fallback, text that is no number a conversion error. The second
    // run depends on the id set by the first and is skipped if that failed.
    auto readPaper = [&](int line, const QString &key, int32_t fallback, ResolvedPaper *out) {
        int32_t id = fallback;
        step.run(line, [&]() -> RtStatus {
            const auto value = toLong(settings.value(chartOptions, key, QString::number(fallback)));
            if (!value)
                return conversionError();
            id = *value;
            return std::nullopt;
        });
        step.run(line, [&] { return resolvePaper(db, id, out); });
    };
    ResolvedPaper primary, bullish, relative;
    // Has to come before the logarithmic papers are deleted, or their percentages could not be
    // looked up. The primary paper is read first because its id is the fallback for the relative
    // strength one. Fallback 4 fits the order in which the earlier steps insert papers: Standard,
    // Penny Shares, 1% Logarithmic, Bullish %.
    readPaper(51, QStringLiteral("DefaultGridPaper"), 1, &primary);
    readPaper(52, QStringLiteral("GridPaperBullishPDefault"), 4, &bullish);
    readPaper(53, QStringLiteral("GridPaperRSDefault"), primary.gridPaperId, &relative);
    // Zero is not written, so that column stays null, which ConvertChartLines reads as zero. With
    // the 1% paper as the default, the id is 0 and skipped, and nBoxLogValue becomes 10000.
    auto setOption = [&](const QString &column, int32_t value) {
        if (value != 0)
            step.sql(55, QStringLiteral("UPDATE Options SET %1 = ? WHERE rowid = (SELECT min(rowid) FROM Options)")
                             .arg(JetDdl::quoted(column)),
                     {value});
    };
    setOption(S::Options::nBoxGridPaperID, primary.gridPaperId);
    setOption(S::Options::nBoxLogValue, primary.percentage);
    setOption(S::Options::nRSBoxGridPaperID, relative.gridPaperId);
    setOption(S::Options::nRSBoxLogValue, relative.percentage);
    setOption(S::Options::nBPBoxGridPaperID, bullish.gridPaperId);
    setOption(S::Options::nBPBoxLogValue, bullish.percentage);

    // Trend lines on logarithmic grid papers take the paper's percentage; the papers go, and
    // their percentages join the recent box settings.
    step.run(57, [&]() -> RtStatus {
        JetDynaset papers(db);
        if (RtStatus s = papers.Open(QStringLiteral("SELECT nGridPaperID, dblLogValue FROM GridPaper WHERE dblLogValue IS NOT NULL ORDER BY nGridPaperID")))
            return s;
        // For a paper with log value 0.01, its lines get nBoxLogValue 10000 and lose their paper
        // id, and the text "1%" is collected. Fifteen significant digits keep binary rounding
        // noise out of that text.
        for (; !papers.Eof(); papers.MoveNext()) {
            const double logValue = papers.value(1).toDouble();
            if (RtStatus s = db.execute(u"UPDATE ChartLines SET nBoxLogValue = ?, nBoxGridPaperID = NULL WHERE nBoxGridPaperID = ?",
                                        {VbNumbers::toInt32Clamped(logValue * 1000000.0), papers.value(0)}))
                return s;
            recentBoxSettings->append(QString::number(logValue * 100.0, 'g', 15) + QLatin1Char('%'));
        }
        return std::nullopt;
    });
    // Comes after the loop above, which still needs both the papers and the line references to
    // them.
    step.sql(63, QStringLiteral("DELETE FROM GridPaper WHERE dblLogValue IS NOT NULL"));

    step.add(64, S::Charts::Table, col(S::Charts::nReversalBoxes, JetType::Byte));
    step.add(65, S::Options::Table, col(S::Options::nReversalBoxes, JetType::Byte));
    int reversal = 3;
    // A value below 1 falls back to 3. One beyond the 16-bit range, such as 40000, goes to the
    // error trap as an overflow instead of being cut.
    step.run(66, [&]() -> RtStatus {
        const double value = CorvaneGen::SafeVal(settings.value(chartOptions, QStringLiteral("ReversalBoxes"), QStringLiteral("3")));
        const auto n = VbNumbers::toInt16(value);
        if (!n)
            return RtError::fromNumber(RtErrorNumber::Overflow);
        reversal = *n < 1 ? 3 : *n;
        return std::nullopt;
    });
    step.sql(68, QStringLiteral("UPDATE Options SET nReversalBoxes = ?"), {reversal});

    step.add(69, S::ChartLines::Table, col(S::ChartLines::nColLen, JetType::Long));
    // A line now stores its length and offset in place of two column positions: start 12 and end
    // 20 become length 8 and offset 12. The length needs both old columns, so neither is dropped
    // before it is computed.
    step.sql(70, QStringLiteral("UPDATE ChartLines SET nColLen = nEndColumn - nStartColumn"));
    step.drop(71, S::ChartLines::Table, S::ChartLines::nEndColumn);
    step.add(72, S::ChartLines::Table, col(S::ChartLines::nColOffset, JetType::Long));
    step.sql(73, QStringLiteral("UPDATE ChartLines SET nColOffset = nStartColumn"));
    step.drop(74, S::ChartLines::Table, S::ChartLines::nStartColumn);
    step.add(75, S::ChartLines::Table, col(S::ChartLines::dteStart, JetType::Date));

    step.run(76, [&] {
        using namespace S::ChartInstance;
        return JetDdl::createTable(db, Table,
                                   {col(nChartInstanceID, JetType::Counter), col(nChartID, JetType::Long),
                                    col(nBoxGridPaperID, JetType::Long), col(nBoxValue, JetType::Long),
                                    col(nBoxLogValue, JetType::Long), col(nReversalBoxes, JetType::Integer),
                                    col(nRSChartID, JetType::Long), col(nRSRatioMultiplier, JetType::Long),
                                    col(nDataSeries, JetType::Byte)},
                                   {nChartInstanceID});
    });
    // The column order here is the order in which ConvertChartLines builds its search key; the two
    // must be changed together.
    step.index(76, S::ChartInstance::Table, S::ChartInstance::Lookup,
               {S::ChartInstance::nChartID, S::ChartInstance::nBoxGridPaperID, S::ChartInstance::nBoxValue,
                S::ChartInstance::nBoxLogValue, S::ChartInstance::nReversalBoxes, S::ChartInstance::nRSChartID,
                S::ChartInstance::nRSRatioMultiplier, S::ChartInstance::nDataSeries},
               false);
    step.add(76, S::ChartLines::Table, col(S::ChartLines::nChartInstanceID, JetType::Long));
    // Needs the instance table, its index and the new nChartInstanceID column from above, and the
    // old line columns that are dropped right after. It does not go through run, so ok() is tested
    // first.
    if (step.ok())
        ConvertChartLines(db);
    step.dropIndex(78, S::ChartLines::Table, S::SecondaryKey);
    step.dropIndex(78, S::ChartLines::Table, S::ChartLines::nChartID);
    // These values now live in the chart instance a line points to. The indexes that cover them
    // were removed just above.
    for (const QString &c : {S::ChartLines::nChartID, S::ChartLines::nBoxGridPaperID, S::ChartLines::nBoxValue,
                             S::ChartLines::nBoxLogValue, S::ChartLines::nReversalBoxes})
        step.drop(78, S::ChartLines::Table, c);
    // A chart instance's lines are read by instance whenever a chart is drawn.
    step.index(78, S::ChartLines::Table, S::ChartLines::nChartInstanceID, {S::ChartLines::nChartInstanceID}, false);
    setStatus(0.75f);
    return step.finish(350.0f);
}

// The steps from 4.00 on: each a list of changes, stamped with its number.
bool DBUpdateV4xx(const QString &path, int version)
{
    Step step(path, QStringLiteral("DBUpdateV%1").arg(version), {JetError::FieldExists});
    if (version == 415) {
        setStatusText(Language::GetString(TextConvertingVolumes));
        processEvents();
    }
    if (version != 400)
        setStatus(0.0f);
    if (!step.open())
        return step.finish(0);
    JetDatabase &db = step.db();
    namespace C = S::Charts;
    namespace P = S::Portfolio;
    namespace O = S::Options;
    // Adding a step takes a case here and a higher DBSchema::CurrentVersion, which sets the end of
    // the list in DBUpdates. Step labels need be unique only within one version.
    switch (version) {
    case 400:
        step.add(1, C::Table, col(C::sABCode, JetType::Text, 15, true));
        step.index(2, C::Table, C::ABLookup, {C::nDirectDataSourceID, C::sABCode}, true);
        step.add(3, P::Table, col(P::nABTypeID, JetType::Long));
        step.add(4, P::Table, col(P::nABPortfolioID, JetType::Long));
        step.add(5, P::Table, col(P::nRSBullishPChartID, JetType::Long));
        step.add(6, C::Table, col(C::nRSBullishValue, JetType::Integer));
        break;
    case 401:
        setStatus(0.2f);
        step.add(1, C::Table, col(C::sTEXTPath, JetType::Text, 150));
        step.index(2, C::Table, C::TEXTLookup, {C::nDirectDataSourceID, C::sTEXTPath}, true);
        setStatus(0.4f);
        step.add(3, P::Table, col(P::sTEXTPath, JetType::Text, 150));
        step.index(4, P::Table, P::TEXTLookup, {P::nDirectDataSourceID, P::sTEXTPath}, true);
        setStatus(0.5f);
        step.add(5, O::Table, col(O::sTEXTPath, JetType::Text, 250));
        step.add(6, O::Table, col(O::sTEXTDataFormat, JetType::Text, 50));
        break;
    case 402:
        step.add(1, P::Table, col(P::bInvisible, JetType::YesNo));
        break;
    case 403:
        step.add(1, O::Table, col(O::sAmiBrokerPath, JetType::Text, 250));
        break;
    case 404:
        step.add(1, C::Table, col(C::nRSMarketAverage, JetType::Long));
        break;
    case 405: {
        namespace M = S::MetastockDirectory;
        step.add(1, O::Table, col(O::sTKHRootDir, JetType::Text, 255));
        // The downloader's folders default to MetaStock/ in the user's home.
        step.sql(2, QStringLiteral("UPDATE Options SET sTKHRootDir = ?"), {QString::fromUtf16(kOnlineDefaultRoot)});
        step.add(3, M::Table, col(M::nDirectDataSourceID, JetType::Long));
        step.dropIndex(4, M::Table, M::sDirUnique);
        step.index(5, M::Table, M::DirUnique, {M::nDirectDataSourceID, M::sDir}, true);
        // Every row gets the same source after the pair index is in place. This cannot collide,
        // because the folders were already unique under the index dropped above.
        step.sql(6, QStringLiteral("UPDATE MetastockDirectory SET nDirectDataSourceID = ?"), {1});
        // The index keeps its name but gains the data source as its first column, so the old one
        // has to go before the new one is created.
        step.dropIndex(7, C::Table, C::MetastockKey);
        step.index(8, C::Table, C::MetastockKey,
                   {C::nDirectDataSourceID, C::nMSDirID, C::sMSSymbol, C::sMSPeriodicity, C::nMSInterval, C::sMSCompOperator},
                   true);
        break;
    }
    case 406: {
        namespace N = S::ChartNotes;
        step.run(1, [&] {
            return JetDdl::createTable(db, N::Table,
                                       {col(N::nChartNoteID, JetType::Counter), col(N::nChartID, JetType::Long),
                                        col(N::nRSChartID, JetType::Long), col(N::dteNote, JetType::Date),
                                        col(N::nColOffset, JetType::Long), col(N::dblValue, JetType::Double),
                                        col(N::sNote, JetType::Memo)},
                                       {N::nChartNoteID});
        });
        // Not unique: a chart, or a chart paired with another, can carry many notes.
        step.index(2, N::Table, N::Chart, {N::nChartID, N::nRSChartID}, false);
        break;
    }
    case 407:
        step.add(1, S::ChartLines::Table, col(S::ChartLines::sngThickness, JetType::Single));
        step.add(2, S::ChartLines::Table, col(S::ChartLines::nColour, JetType::Long));
        step.add(3, S::ChartLines::Table, col(S::ChartLines::nStyle, JetType::Byte));
        break;
    case 408: {
        namespace W = S::BullishPercentWeightings;
        step.run(1, [&] {
            return JetDdl::createTable(db, W::Table,
                                       {col(W::nWeightingID, JetType::Counter), col(W::nPortfolioID, JetType::Long),
                                        col(W::nChartID, JetType::Long), col(W::sngWeighting, JetType::Single)},
                                       {W::nWeightingID});
        });
        step.index(2, W::Table, W::PortfolioAndChart, {W::nPortfolioID, W::nChartID}, false);
        break;
    }
    case 409:
        step.add(1, C::Table, col(C::nRSRatioMultiplier, JetType::Long));
        break;
    case 410: {
        namespace N = S::ChartNotes;
        step.add(1, N::Table, col(N::dtePosNote, JetType::Date));
        step.add(2, N::Table, col(N::nPosColOffset, JetType::Long));
        step.add(3, N::Table, col(N::sngPosPrice, JetType::Single));
        step.add(4, N::Table, col(N::nWidth, JetType::Long));
        step.add(5, N::Table, col(N::nHeight, JetType::Long));
        break;
    }
    case 411: {
        namespace A = S::MovingAverages;
        step.run(1, [&] {
            return JetDdl::createTable(db, A::Table,
                                       {col(A::nMovingAverageID, JetType::Counter), col(A::nType, JetType::Long),
                                        col(A::nBoxes, JetType::Long), col(A::nColor, JetType::Long)},
                                       {A::nMovingAverageID});
        });
        break;
    }
    case 412:
        // Shifts stored offsets by one column, 7 becoming 8. A second run would shift them again,
        // so the change relies on being committed together with its stamp.
        step.sql(1, QStringLiteral("UPDATE ChartNotes SET nColOffset = nColOffset + 1"));
        step.sql(2, QStringLiteral("UPDATE ChartNotes SET nPosColOffset = nPosColOffset + 1 WHERE nPosColOffset IS NOT NULL AND dtePosNote IS NOT NULL"));
        break;
    case 413:
        for (const QString &c : {C::nRS2BoxGridPaperID, C::nRS2BoxValue, C::nRS2BoxLogValue, C::nRS2MarketAverage,
                                 C::nRS2RatioMultiplier})
            step.add(1, C::Table, col(c, JetType::Long));
        break;
    case 414:
        step.add(1, O::Table, col(O::nTC2000Type, JetType::Long));
        break;
    case 415:
        // Volumes keep their full value: the column holds doubles, never single floats.
        step.add(1, S::DataDaily::Table, col(S::DataDaily::sngVolume, JetType::Single));
        // The copy comes before the old column is dropped. Days without a volume stay null.
        step.sql(2, QStringLiteral("UPDATE DataDaily SET sngVolume = nVolume WHERE nVolume IS NOT NULL"));
        step.drop(3, S::DataDaily::Table, S::DataDaily::nVolume);
        break;
    case 416:
        // The index is dropped around the widening from 100 or fewer characters to 150 and then
        // built again. The path columns in 418 and 420 follow the same pattern.
        step.dropIndex(3, C::Table, C::sChartName);
        step.alter(5, C::Table, col(C::sChartName, JetType::Text, 150, true));
        step.index(8, C::Table, C::sChartName, {C::sChartName}, false);
        break;
    case 417:
        // Many charts can share a directory, so this index is not unique.
        step.index(1, C::Table, C::nMSDirID, {C::nMSDirID}, false);
        break;
    case 418:
        step.dropIndex(3, P::Table, P::TEXTLookup);
        step.alter(5, P::Table, col(P::sTEXTPath, JetType::Text, 255));
        step.index(8, P::Table, P::TEXTLookup, {P::nDirectDataSourceID, P::sTEXTPath}, true);
        break;
    case 419:
        step.add(1, C::Table, col(C::dblDataOffset, JetType::Double));
        break;
    case 420:
        // Whole Linux paths for the text-file source: a longer path no longer merges folders
        // or is refused. Rows stored cut short before this step are rewritten when the source
        // finds them.
        step.dropIndex(1, C::Table, C::TEXTLookup);
        step.alter(2, C::Table, col(C::sTEXTPath, JetType::Text, kTextPathWidth));
        step.index(3, C::Table, C::TEXTLookup, {C::nDirectDataSourceID, C::sTEXTPath}, true);
        step.dropIndex(4, P::Table, P::TEXTLookup);
        step.alter(5, P::Table, col(P::sTEXTPath, JetType::Text, kTextPathWidth));
        step.index(6, P::Table, P::TEXTLookup, {P::nDirectDataSourceID, P::sTEXTPath}, true);
        // No index covers the path in Options, so widening it needs no drop and rebuild.
        step.alter(7, O::Table, col(O::sTEXTPath, JetType::Text, kTextPathWidth));
        break;
    // A number without a case changes nothing, but finish still stamps it, so the chain moves on
    // to the next version.
    default:
        break;
    }
    setStatus(0.75f);
    return step.finish(float(version));
}

// Opens the database and reads the stamp, through the handler under the driver's location.
bool readStampForDriver(const QString &path, float *stamp)
{
    // Unlike ReadVersion, this treats a missing row or a null stamp as an error to report, since
    // by this point an Options row must exist. The output is set only when the read succeeds.
    ErrorScope err(QStringLiteral("DBUpdates.DBUpdates"));
    JetDatabase db;
    if (!err.step(6, [&] { return db.open(path); }))
        return false;
    return err.step(7, [&]() -> RtStatus {
        JetStatement s(db, u"SELECT sngVersion FROM Options ORDER BY rowid LIMIT 1");
        if (!s.next())
            return s.status() ? s.status() : RtStatus(JetError::make(JetError::NoCurrentRecord));
        if (s.isNull(0))
            return RtError::fromNumber(RtErrorNumber::InvalidUseOfNull);
        *stamp = float(s.columnDouble(0));
        return std::nullopt;
    });
}

} // namespace

// Replaces any earlier handler. Passing an empty function turns the message in DBUpdateV300 off.
void setInformationHandler(std::function<void(const QString &, const QString &)> handler)
{
    informationHandler() = std::move(handler);
}

std::optional<float> ReadVersion(JetDatabase &db)
{
    // Checked first because the query would fail on a database that has not had its first step. A
    // missing table, an empty one and a null stamp all come back as nullopt.
    if (!db.tableExists(S::Options::Table))
        return std::nullopt;
    JetStatement s(db, u"SELECT sngVersion FROM Options ORDER BY rowid LIMIT 1");
    if (!s.next() || s.isNull(0))
        return std::nullopt;
    return float(s.columnDouble(0));
}

// Usable only inside DBUpdateV260, between the creation and the removal of sCodeTemp and
// sChartNameTemp, on which the statement works.
void InsertIndexCodes(JetDatabase &db)
{
    struct IndexCode { const char *name, *code; };
    static constexpr IndexCode codes[] = {
        {"Gold", "XGO"}, {"Other Metals", "XOM"}, {"DIVERS. RESOURCES", "XDR"}, {"Energy", "XEY"},
        {"INFRA & UTILITIES", "XIU"}, {"DEV & CONTRACTOR", "XDC"}, {"Building Materials", "XBM"},
        {"Alcohol & Tobacco", "XAT"}, {"FOOD & H/HOLD GOODS", "XFH"}, {"Chemicals", "XCE"}, {"Engineering", "XEG"},
        {"Paper & Packaging", "XPP"}, {"Retail", "XRE"}, {"Transport", "XTP"}, {"Media", "XME"}, {"BANKS", "XBF"},
        {"Insurance", "XIN"}, {"Telecommunications", "XTE"}, {"INVEST. & FIN. SERV", "XIF"},
        {"Property Trusts", "XPT"}, {"HEALTHCARE & BIOTECH", "XHB"}, {"MISC. INDUSTRIALS", "XMI"},
        {"DIVERS INDUSTRIAL", "XDI"}, {"Tourism & Leisure", "XTU"}, {"ASX100", "XTO"}, {"20 Leaders", "XTL"},
        {"All Mining", "XAM"}, {"ALL RESOURCES", "XAR"}, {"All Industrials", "XAI"}, {"All Ordinaries", "XAO"},
        {"50 Leaders", "XFL"}, {"Midcap 50", "XMD"}, {"Midcap Resources", "XMR"}, {"Midcap Industrials", "XMT"},
        {"Small Ordinaries", "XSO"}, {"Small Resources", "XSR"}, {"Small Industrials", "XSI"},
        {"ASX100 Resources", "XTR"}, {"ASX100 Industrials", "XTI"}, {"Bancassurance", "XBI"},
        {"Trans Tasman 100", "XTT"}, {"ASX/RUSSELL ALL VAL", "XAV"}, {"ASX/RUSSELL ALL GRO", "XAG"},
        {"ASX/RUSSELL VAL 100", "XLV"}, {"ASX/RUSSELL GRO 100", "XLG"}, {"ASX/RUSSELL SML VAL", "XSV"},
        {"ASX/RUSSELL SML GRO", "XSW"}, {"ASIAN INDEX", "XCN"}, {"Dow Jones", "98DJI"}, {"FTSE 100", "98FT1"},
        {"Nikkei 225 Av", "98NI2"}, {"S&P 500", "98SP5"}};
    ErrorScope err(QStringLiteral("DBUpdates.InsertIndexCodes"));
    // Only the first uncoded chart of a listed name takes the code, and only while no chart
    // holds it: codes become unique in this step, and the others take their id as code.
    const QString sql = QStringLiteral(
        "UPDATE Charts SET sCodeTemp = ?1 WHERE nChartID = "
        "(SELECT min(nChartID) FROM Charts WHERE sCodeTemp IS NULL AND sChartNameTemp = ?2) "
        "AND NOT EXISTS (SELECT 1 FROM Charts WHERE sCodeTemp = ?1)");
    // If charts 12 and 40 are both named "Gold" and have no code, chart 12 gets XGO and chart 40
    // is left for makeCodesUnique. If some chart already holds XGO, neither gets it. The numbered
    // marks let one bound code serve twice in the statement.
    for (const IndexCode &entry : codes)
        if (!err.step(1, [&] { return db.execute(sql, {QString::fromLatin1(entry.code), QString::fromLatin1(entry.name)}); }))
            return;
}

// Moves what each trend line stores about its chart, box setting and reversal into a shared
// ChartInstance row and points the line at that row. It works on the caller's connection, inside
// its transaction, and leaves the old line columns for the caller to drop.
void ConvertChartLines(JetDatabase &db)
{
    ErrorScope err(QStringLiteral("DBUpdates.ConvertChartLines"));
    // The primary default box setting as Options holds it now; none there means 1 %.
    std::array<QVariant, 3> defaults{0, 0, 10000};
    if (!err.step(1, [&]() -> RtStatus {
            JetStatement s(db, u"SELECT nBoxGridPaperID, nBoxValue, nBoxLogValue FROM Options ORDER BY rowid LIMIT 1");
            if (s.next()) {
                for (int i = 0; i < 3; ++i) {
                    const int64_t v = s.isNull(i) ? 0 : s.columnInt64(i);
                    // The first member that is neither null nor zero wins, in the order paper,
                    // value, log value. Clearing the triple first leaves exactly one member set: a
                    // paper id of 1 gives {1, 0, 0} in place of the initial {0, 0, 10000}.
                    if (v != 0) {
                        defaults = {0, 0, 0};
                        defaults[i] = qlonglong(v);
                        break;
                    }
                }
            }
            return s.status();
        }))
        return;
    JetTable instances(db);
    JetDynaset lines(db);
    // Seek searches the current index, so Lookup has to be selected before the loop starts.
    if (!err.step(2, [&] { return instances.Open(S::ChartInstance::Table); })
        || !err.step(3, [&] { return instances.SetIndex(S::ChartInstance::Lookup); })
        || !err.step(4, [&] {
               return lines.Open(QStringLiteral("SELECT nChartLineID, nChartID, nReversalBoxes, nBoxGridPaperID, nBoxValue, "
                                                "nBoxLogValue FROM ChartLines ORDER BY nChartLineID"));
           }))
        return;
    for (; !lines.Eof(); lines.MoveNext()) {
        const QVariant lineId = lines.value(0), chartId = lines.value(1), reversal = lines.value(2);
        // Without a chart or a reversal no instance can be keyed, so such a line is deleted
        // instead of converted.
        if (chartId.isNull() || reversal.isNull()) {
            if (!err.step(5, [&] { return db.execute(u"DELETE FROM ChartLines WHERE nChartLineID = ?", {lineId}); }))
                return;
            continue;
        }
        // The first non-zero member of the line's triple wins; none means the default.
        std::array<QVariant, 3> box{0, 0, 0};
        bool found = false;
        // A null member reads as 0. A line from a logarithmic paper arrives with a null paper id,
        // value 0 and log value 10000, and ends up as {0, 0, 10000}.
        for (int i = 0; i < 3 && !found; ++i) {
            const qlonglong v = lines.value(3 + i).toLongLong();
            if (v != 0) {
                box[i] = v;
                found = true;
            }
        }
        if (!found)
            box = defaults;
        // In the column order of the Lookup index. The two relative strength members are null and
        // the data series is 0 for every converted line.
        const QVariantList key{chartId, box[0], box[1], box[2], reversal, QVariant(), QVariant(), 0};
        QVariant instanceId;
        // Finds the instance for the key or adds it. Of two lines on chart 5 with paper 1 and
        // reversal 3, the first creates the instance and the second finds it, so both end up with
        // the same id.
        if (!err.step(6, [&]() -> RtStatus {
                if (RtStatus s = instances.Seek(key))
                    return s;
                if (!instances.NoMatch()) {
                    instanceId = instances.value(S::ChartInstance::nChartInstanceID);
                    return std::nullopt;
                }
                if (RtStatus s = instances.AddNew())
                    return s;
                // Must list the columns in the order of key, since the loop pairs them by
                // position.
                const QStringList columns{S::ChartInstance::nChartID, S::ChartInstance::nBoxGridPaperID,
                                          S::ChartInstance::nBoxValue, S::ChartInstance::nBoxLogValue,
                                          S::ChartInstance::nReversalBoxes, S::ChartInstance::nRSChartID,
                                          S::ChartInstance::nRSRatioMultiplier, S::ChartInstance::nDataSeries};
                for (int i = 0; i < columns.size(); ++i)
                    instances.setValue(columns.at(i), key.at(i));
                instanceId = instances.value(S::ChartInstance::nChartInstanceID);
                return instances.Update();
            }))
            return;
        if (!err.step(7, [&] {
                return db.execute(u"UPDATE ChartLines SET nChartInstanceID = ? WHERE nChartLineID = ?", {instanceId, lineId});
            }))
            return;
    }
}

// Returns Current when nothing was due, Upgraded when at least one step ran, and CannotOpen or
// StepFailed otherwise. Steps above upTo are not run. After StepFailed the steps that came before
// stay committed.
UpgradeResult DBUpdates(const QString &databasePath, float upTo)
{
    bool needsFirstStep = true;
    {
        // This connection serves just to test that the file opens and whether Options exists. The
        // block closes it before a step opens its own.
        JetDatabase db;
        if (RtStatus status = db.open(databasePath)) {
            LogFile::WriteLogLine(QStringLiteral("An error has occurred while attempting to open the database to check "
                                                 "for upgrades. Error details are: ")
                                  + QString::number(status->number) + QStringLiteral(" - ") + status->description);
            return UpgradeResult::CannotOpen;
        }
        needsFirstStep = !db.tableExists(S::Options::Table);
    }
    bool ranAny = false;
    if (needsFirstStep) {
        if (upTo < 2.5f)
            return UpgradeResult::Current;
        if (!DBUpdateV250(databasePath))
            return UpgradeResult::StepFailed;
        ranAny = true;
    }
    // Read after the first step, which is what creates the stamp in an old database. It is not
    // read again between steps: as they run in ascending order, comparing with the starting value
    // picks the right ones. A stamp of 3.01 skips three entries and starts at 3.02.
    float stamp = 0;
    if (!readStampForDriver(databasePath, &stamp))
        return UpgradeResult::StepFailed;

    // Declared outside the lambdas, which capture them by reference; they carry results from a
    // step to the settings code that follows it.
    QString bullishPaperId;
    QStringList recentBoxSettings;
    struct Due { float threshold; std::function<bool()> run; };
    const QString &p = databasePath;
    // Must stay in ascending order, because the loop below stops at the first threshold above upTo
    // and later steps build on earlier ones.
    std::vector<Due> steps{
        {2.6f, [&] { return DBUpdateV260(p); }},
        {3.0f, [&] {
             if (!DBUpdateV300(p, &bullishPaperId))
                 return false;
             // Saved after the step has committed and before DBUpdateV350 runs, which reads this
             // very setting to find the bullish paper.
             SettingsStore::corvane().setValue(QStringLiteral("ChartOptions"), QStringLiteral("GridPaperBullishPDefault"),
                                               bullishPaperId);
             return true;
         }},
        {3.01f, [&] { return DBUpdateV301(p); }},
        {3.02f, [&] { return DBUpdateV302(p); }},
        {3.03f, [&] { return DBUpdateV303(p); }},
        {304.0f, [&] { return DBUpdateV304(p); }},
        {305.0f, [&] { return DBUpdateV305(p); }},
        {306.0f, [&] { return DBUpdateV306(p); }},
        {350.0f, [&] {
             if (!DBUpdateV350(p, &recentBoxSettings))
                 return false;
             // Each text goes to the front of the list, so the percentage of the last paper ends
             // up first.
             for (const QString &text : recentBoxSettings)
                 addRecentBoxSetting(text);
             return true;
         }},
    };
    // The version is captured by value because the loop variable has changed, and is gone, by the
    // time the step runs.
    for (int v = 400; v <= int(DBSchema::CurrentVersion); ++v)
        steps.push_back({float(v), [&p, v] { return DBUpdateV4xx(p, v); }});
    // The steps let window messages run; nothing may start or close under them, and none stops
    // half done.
    const BusyScope upgrading;
    for (const Due &due : steps) {
        if (due.threshold > upTo)
            break;
        // An exact float comparison is enough here: a stamp is written from the same constant as
        // its threshold and reads back unchanged, so a finished step compares equal and is
        // skipped.
        if (stamp < due.threshold) {
            // A failed step is tried again at the next start; later steps need its changes.
            if (!due.run())
                return UpgradeResult::StepFailed;
            ranAny = true;
        }
    }
    return ranAny ? UpgradeResult::Upgraded : UpgradeResult::Current;
}

bool CreateDatabase(const QString &path, QString *errorString, float upTo)
{
    {
        // The block closes the new database before DBUpdates opens it again. The status passes
        // from one call to the next, so the first failure skips the rest and is the one reported.
        JetDatabase db;
        RtStatus status = db.create(path);
        if (!status) {
            JetTransaction tx(db);
            status = tx.beginStatus();
            if (!status)
                status = DBSchema::CreateBaseSchema(db);
            if (!status)
                status = tx.commit(true);
        }
        if (status) {
            if (errorString)
                *errorString = status->description;
            return false;
        }
    }
    // Anything but Upgraded counts as failure, Current included, since a new database is expected
    // to need at least the first step. The caller may pass a null errorString when it does not
    // want the text.
    if (DBUpdates(path, upTo) != UpgradeResult::Upgraded) {
        if (errorString)
            *errorString = QStringLiteral("an upgrade step failed");
        return false;
    }
    return true;
}

} // namespace DBUpdates
