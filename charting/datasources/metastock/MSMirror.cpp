/*
 * Mirrors an open MetaStock folder in the database: a Charts row for each security it can read,
 * and portfolio membership to match. UpdateCharts opens two cursors on Charts for the pass, which
 * lists handles in batches and writes each security by prepared statement when its row is known,
 * otherwise through the key cursor. nMShSecurity carries the outcome, since the folder's rows
 * still at 0 after a full listing are deleted. UpdatePortfolios works from the Charts rows alone,
 * so it reflects what earlier passes stored. Database failures travel as exceptions to the
 * enclosing ErrorScope step, whose answer decides whether work goes on.
 */
#include "charting/datasources/metastock/MS.h"

#include "charting/core/Errors.h"
#include "charting/database/ChartRemoval.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/metastock/MSState.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/msfl/Msfl.h"
#include "platform/runtime/AnsiText.h"

#include <cstring>

using namespace MSDetail;
namespace C = DBSchema::Charts;
namespace P = DBSchema::Portfolio;

namespace {

// An empty status means success; anything else is thrown, so a chain of database calls stops at
// its first failure.
void check(const RtStatus &status)
{
    if (status)
        throw RtException(*status);
}

// A fixed text field of the information block: up to its first NUL (empty without one), trimmed.
QString fieldText(const char *field, size_t size)
{
    const void *nul = std::memchr(field, 0, size);
    if (!nul)
        return QString();
    return AnsiText::decode(QByteArray(field, int(static_cast<const char *>(nul) - field))).trimmed();
}

// A folder opens at the start of every run over it, and mostly holds the securities it held
// before: the row of such a security is found and given its new handle by two statements
// prepared once, not by a cursor that reads and writes whole rows. The search is the key
// cursor's own (its columns, their collation, its order).
class KnownCharts
{
public:
    explicit KnownCharts(JetDatabase &db) : m_db(db) {}

    // Writes a known security's handle and names; false when the folder did not hold it.
    bool update(const QVariantList &key, const QString &name, int32_t handle)
    {
        JetStatement &find = ready(m_find, kFind);
        find.bindAll(key);
        // A false answer can mean no row or a failure. The status check separates them, so an
        // error cannot pass for an unknown security and lead to a second row.
        const bool found = find.next();
        check(find.status());
        if (!found)
            return false;
        const QVariant chartId = find.column(0);
        const QString chartName = find.column(1).toString();
        find.reset();
        // A chart name that extends the security's name (marked, or by the user) stays; it is
        // written only when it changes, as two indexes carry it.
        if (!name.isEmpty() && chartName.left(name.size()).toUpper() != name.toUpper()) {
            // With the name "Acme", a chart called "ACME weekly" agrees in its first 4 letters and
            // takes the other branch, while one called "Apex" is renamed here. An empty name never
            // renames.
            JetStatement &rename = ready(m_rename, kRename);
            rename.bindAll({name, name, handle, chartId});
            check(rename.exec());
        } else {
            JetStatement &write = ready(m_write, kWrite);
            write.bindAll({name, handle, chartId});
            check(write.exec());
        }
        return true;
    }

private:
    // IS, unlike =, also matches null with null, which the key needs: a security without a
    // composite operator has null there. If several rows share a key, the order ends on nChartID,
    // so the lowest id is taken.
    static constexpr QStringView kFind =
        u"SELECT nChartID, sChartName FROM Charts WHERE nDirectDataSourceID IS ? AND nMSDirID IS ?"
        u" AND sMSSymbol IS ? AND sMSPeriodicity IS ? AND nMSInterval IS ? AND sMSCompOperator IS ?"
        u" ORDER BY nDirectDataSourceID, nMSDirID, sMSSymbol, sMSPeriodicity, nMSInterval,"
        u" sMSCompOperator, nChartID LIMIT 1";
    static constexpr QStringView kWrite =
        u"UPDATE Charts SET sMSChartName = ?, nMShSecurity = ? WHERE nChartID = ?";
    static constexpr QStringView kRename =
        u"UPDATE Charts SET sChartName = ?, sMSChartName = ?, nMShSecurity = ? WHERE nChartID = ?";

    // A statement that met an error keeps it: the next attempt prepares it afresh.
    JetStatement &ready(JetStatement &statement, QStringView sql)
    {
        if (!statement.isValid() || statement.status())
            check(statement.prepare(m_db, sql));
        statement.reset();
        return statement;
    }

    JetDatabase &m_db;
    JetStatement m_find;
    JetStatement m_write;
    JetStatement m_rename;
};

// The pass over one open folder (see UpdateCharts).
void updateDirectoryCharts(int32_t dirId, uint8_t dirNo, JetTable &keyCursor, JetTable &codeCursor,
                           KnownCharts &known)
{
    ErrorScope err(QStringLiteral("MS.UpdateDirectoryCharts"));
    const int32_t source = MS::Source();
    int32_t handles[MSLimits::HandleBatch] = {};
    int32_t after = 0;
    bool complete = true;
    MetaStockSecurityInfo info;
    // The library expects the caller to state the structure's size; set once, it serves each read
    // in the loop.
    info.size = int32_t(sizeof(MetaStockSecurityInfo));
    for (;;) {
        int32_t count = 0;
        const int32_t listed = MSFL2_GetSecurityHandles(dirNo, after, MSLimits::HandleBatch, handles, &count);
        if (listed != 0) {
            MS::ReportMSError(int16_t(listed), QStringLiteral("UpdateDirectoryCharts"));
            complete = false;
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t handle = handles[i];
            // Moved on before the read, so a security that cannot be read is passed over and the
            // next batch still starts after it.
            after = handle;
            const int32_t read = MSFL1_GetSecurityInfo(handle, &info);
            if (read != 0) {
                MS::ReportMSError(int16_t(read), QStringLiteral("UpdateDirectoryCharts-GetSecurityInfo"));
                // One unreadable security does not stop the listing, but its row may still stand
                // at 0, so the removal is given up for the whole folder.
                complete = false;
                continue;
            }
            const QString name = fieldText(info.name, sizeof info.name);
            const QString symbol = fieldText(info.symbol, sizeof info.symbol);
            const QString periodicity = QString(QChar(char16_t(uint8_t(info.periodicity))));
            const int32_t interval = info.interval;
            const QVariant compOperator =
                info.compositeOperator == 0 ? QVariant() : QVariant(QString(QChar(char16_t(uint8_t(info.compositeOperator)))));
            const QVariantList key{source, dirId, symbol, periodicity, interval, compOperator};
            const bool carryOn = err.step(10, [&]() -> RtStatus {
                if (known.update(key, name, handle))
                    return std::nullopt;
                // Reached only when the prepared search found nothing. The cursor seeks for
                // itself, and a row is added only if it finds none either.
                check(keyCursor.Seek(key));
                if (keyCursor.NoMatch()) {
                    check(keyCursor.AddNew());
                    // The unique code is looked up on the second cursor, because this one has a
                    // new row pending and is set to another index.
                    check(keyCursor.setValue(C::sCode, MS::GetUniqueCode(symbol, codeCursor).trimmed()));
                    check(keyCursor.setValue(C::sChartName, name));
                    check(keyCursor.setValue(C::nDirectDataSourceID, source));
                    check(keyCursor.setValue(C::nMSDirID, dirId));
                    check(keyCursor.setValue(C::sMSSymbol, symbol));
                    check(keyCursor.setValue(C::sMSPeriodicity, periodicity));
                    check(keyCursor.setValue(C::nMSInterval, interval));
                    check(keyCursor.setValue(C::sMSCompOperator, compOperator));
                } else {
                    check(keyCursor.Edit());
                }
                // A chart name that extends the security's name (marked, or by the user) stays.
                const QString chartName = keyCursor.value(C::sChartName).toString();
                if (!name.isEmpty() && chartName.left(name.size()).toUpper() != name.toUpper())
                    check(keyCursor.setValue(C::sChartName, name));
                check(keyCursor.setValue(C::sMSChartName, name));
                check(keyCursor.setValue(C::nMShSecurity, handle));
                return keyCursor.Update();
            });
            if (!carryOn) {
                // Drops a row that AddNew or Edit left pending. Returning here also skips the
                // removal, as the listing was not finished.
                keyCursor.CancelUpdate();
                return;
            }
        }
        // A short batch is the last one. When the number of securities is an exact multiple of the
        // batch size, one more call brings 0 handles and ends the loop here.
        if (count < MSLimits::HandleBatch)
            break;
    }
    // Rows still without a handle belong to securities that are gone. After an incomplete
    // listing they may only be unread, so nothing is removed then.
    if (!complete)
        return;
    // The pass writes no zeros itself: the folder's rows must be at 0 when it starts, or a
    // vanished security keeps its old handle and its chart stays. The ids are gathered in full
    // before the first deletion.
    QList<QVariantList> gone;
    if (!err.step(20, [&] {
            gone = select(u"SELECT nChartID FROM Charts WHERE nMSDirID = ? AND nMShSecurity = 0", {dirId});
        }))
        return;
    for (const QVariantList &row : gone) {
        if (!err.step(30, [&] { return ChartRemoval::DeleteChart(database(), row.value(0).toLongLong()); }))
            return;
    }
}

} // namespace

namespace MS {

// The folder must already be open under dirNo, through which its securities are listed; dirId is
// what its rows carry in nMSDirID.
void UpdateCharts(int32_t dirId, uint8_t dirNo)
{
    ErrorScope err(QStringLiteral("MS.UpdateCharts"));
    JetDatabase *db = nullptr;
    if (!err.step(10, [&] { db = &database(); }))
        return;
    JetTable keyCursor(*db);
    JetTable codeCursor(*db);
    if (!err.step(20, [&] {
            check(keyCursor.Open(C::Table));
            check(keyCursor.SetIndex(C::MetastockKey));
            check(codeCursor.Open(C::Table));
            return codeCursor.SetIndex(C::sCode);
        }))
        return;
    KnownCharts known(*db);
    updateDirectoryCharts(dirId, dirNo, keyCursor, codeCursor, known);
}

// Returns false only when the last error was answered with Abort; any other stop ends the work
// early but still returns true. Progress runs from start to start + range: with 50, 20 and 4
// folders, the first one done reports 55.
bool UpdatePortfolios(float start, float range)
{
    ErrorScope err(QStringLiteral("MS.UpdatePortfolios"));
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT nMSDirID, nPortfolioID FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                          u" ORDER BY nMSDirID",
                          {Source()});
        }))
        return err.lastAction() != ErrorAction::Abort;
    int n = 0;
    for (const QVariantList &row : rows) {
        const QVariant portfolio = row.value(1);
        if (!portfolio.isNull() && portfolio.toInt() != 0) {
            const QVariant dir = row.value(0);
            // NOT IN keeps the insert from entering a chart twice, so a repeated run adds nothing
            // new; the delete then takes out charts that are not in the folder. If the first step
            // says stop, the second is not run.
            const bool carryOn =
                err.step(20, [&] {
                    exec(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) SELECT ?, nChartID FROM Charts"
                         u" WHERE Charts.nMSDirID = ? AND nChartID NOT IN"
                         u" (SELECT nChartID FROM PortfolioCharts WHERE nPortfolioID = ?)",
                         {portfolio, dir, portfolio});
                }) &&
                err.step(30, [&] {
                    exec(u"DELETE FROM PortfolioCharts WHERE nPortfolioID = ? AND nChartID NOT IN"
                         u" (SELECT nChartID FROM Charts WHERE nMSDirID = ?)",
                         {portfolio, dir});
                });
            if (!carryOn)
                return err.lastAction() != ErrorAction::Abort;
        }
        ++n;
        status(start + float(n) / float(rows.size()) * range);
    }
    return true;
}

int32_t GetPortfolio(const QString &name, int32_t source)
{
    bool lookedUp = false;
    return GetPortfolio(name, source, lookedUp);
}

// Finds the portfolio by source and name, or creates it. As 0 can mean two things, lookedUp tells
// them apart: true with 0 is normally a portfolio of that name without the bMSPortfolio mark,
// false is a lookup that failed.
int32_t GetPortfolio(const QString &name, int32_t source, bool &lookedUp)
{
    ErrorScope err(QStringLiteral("MS.GetPortfolio"));
    int32_t answer = 0;
    lookedUp = false;
    err.step(10, [&] {
        JetTable table(database());
        check(table.Open(P::Table));
        check(table.SetIndex(P::SourceAndName));
        check(table.Seek({source, name}));
        if (!table.NoMatch()) {
            answer = table.value(P::bMSPortfolio).toLongLong() != 0 ? table.value(P::nPortfolioID).toInt() : 0;
            lookedUp = true;
            return;
        }
        check(table.AddNew());
        check(table.setValue(P::sName, name));
        check(table.setValue(P::nDirectDataSourceID, source));
        check(table.setValue(P::bMSPortfolio, true));
        // The id is read while the new row is pending but handed out only after Update succeeds,
        // so a failed save leaves the answer at 0.
        const int32_t id = table.value(P::nPortfolioID).toInt();
        check(table.Update());
        answer = id;
        lookedUp = true;
    });
    return answer;
}

} // namespace MS
