/*
 * Builds chart codes and names that tell apart charts of the same symbol or name in several
 * MetaStock folders. Codes are tested against the Charts table through a cursor that the caller
 * has opened and set to the code index, and a number is raised until a code is free. Names come
 * from the row alone, without a look-up. NameDuplicatesBetter applies both, first the codes and
 * then the names, to charts that share a symbol or a name.
 */
#include "charting/datasources/metastock/MS.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/metastock/MSState.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"

#include <algorithm>
#include <limits>

using namespace MSDetail;
namespace C = DBSchema::Charts;

namespace {

void check(const RtStatus &status)
{
    if (status)
        throw RtException(*status);
}

// The width of Charts.sCode.
constexpr int kCodeWidth = 20;

// Pads to two digits but cuts nothing: 7 gives "07" and 123 gives "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The seek uses the cursor's current index, so any index but the one on the code would test the
// wrong column.
bool codeTaken(JetTable &codeCursor, const QString &code)
{
    check(codeCursor.Seek({code}));
    return !codeCursor.NoMatch();
}

// Reads by position, so the order must match the SELECT list in NameDuplicatesBetter.
MSChartRow rowOf(const QVariantList &r)
{
    MSChartRow row;
    row.chartId = r.value(0).toInt();
    row.symbol = r.value(1).toString();
    row.periodicity = r.value(2).toString();
    row.compOperator = r.value(3);
    row.dirId = r.value(4).toInt();
    row.msChartName = r.value(5).toString();
    return row;
}

} // namespace

namespace MS {

QString GetUniqueCode(const QString &symbol, JetTable &codeCursor)
{
    ErrorScope err(QStringLiteral("MS.GetUniqueCode"));
    QString candidate = symbol;
    err.step(10, [&] {
        int counter = 0;
        // The plain symbol is tried first: if "ABC" is taken, "ABC01" follows, then "ABC02". The
        // result is not cut to the column's width.
        while (codeTaken(codeCursor, candidate)) {
            ++counter;
            candidate = symbol + (counter < 100 ? twoDigits(counter) : QString::number(counter));
        }
    });
    return candidate;
}

QString GetExtraIDStr(const MSChartRow &row)
{
    return row.periodicity + (row.compOperator.isNull() ? QString() : row.compOperator.toString());
}

QString GetUniqueCodeSmart(const MSChartRow &row, JetTable &codeCursor)
{
    ErrorScope err(QStringLiteral("MS.GetUniqueCodeSmart"));
    QString accepted;
    err.step(10, [&] {
        const QString mark = u'-' + GetExtraIDStr(row);
        // The counter is a 16-bit integer, as the codes' numbers always were.
        if (row.dirId > std::numeric_limits<int16_t>::max())
            throw RtException(RtError::fromNumber(RtErrorNumber::Overflow));
        // Numbering starts at the folder's id, so equal symbols in different folders mostly get
        // different codes at the first try. For a 20-letter symbol, periodicity "D" and folder 7,
        // the tail is "-D07" and 16 letters of the symbol remain.
        int counter = row.dirId;
        for (;;) {
            // A long symbol gives way to the mark and number, so the code fits its column; the
            // loop resolves the clashes that shortening can make.
            const QString tail = mark + twoDigits(counter);
            const QString candidate = row.symbol.left(std::max<qsizetype>(0, kCodeWidth - tail.size())) + tail;
            if (counter == std::numeric_limits<int16_t>::max())
                throw RtException(RtError::fromNumber(RtErrorNumber::Overflow));
            ++counter;
            check(codeCursor.Seek({candidate}));
            // A code the chart already has counts as free, so a second pass does not push it to a
            // higher number.
            if (codeCursor.NoMatch() || codeCursor.value(C::nChartID).toInt() == row.chartId) {
                accepted = candidate;
                return;
            }
        }
    });
    return accepted;
}

QString GetUniqueNameSmart(const MSChartRow &row)
{
    return row.msChartName + QStringLiteral(" (") + GetExtraIDStr(row) + twoDigits(row.dirId) + u')';
}

void NameDuplicatesBetter()
{
    ErrorScope err(QStringLiteral("MS.NameDuplicatesBetter"));
    JetDatabase *db = nullptr;
    if (!err.step(10, [&] { db = &database(); }))
        return;
    JetTable codeCursor(*db);
    if (!err.step(20, [&] {
            check(codeCursor.Open(C::Table));
            return codeCursor.SetIndex(C::sCode);
        }))
        return;
    // The self-join gives one row per partner, so a symbol shared by three charts lists each of
    // them twice. Charts without a folder (id 0) stay out on both sides.
    const QString columns = QStringLiteral(
        "SELECT C1.nChartID, C1.sMSSymbol, C1.sMSPeriodicity, C1.sMSCompOperator, C1.nMSDirID, C1.sMSChartName"
        " FROM Charts AS C1, Charts AS C2 WHERE C1.%1 = C2.%1 AND C1.nChartID <> C2.nChartID"
        " AND C1.nMSDirID <> 0 AND C2.nMSDirID <> 0 ORDER BY C1.nChartID, C2.nChartID");
    QList<QVariantList> rows;
    if (!err.step(30, [&] { rows = select(columns.arg(C::sMSSymbol)); }))
        return;
    for (const QVariantList &r : rows) {
        const MSChartRow row = rowOf(r);
        const QString code = GetUniqueCodeSmart(row, codeCursor);
        // GetUniqueCodeSmart answers empty when its step failed; the chart then keeps its old
        // code.
        if (code.isEmpty())
            continue;
        if (!err.step(40, [&] { exec(u"UPDATE Charts SET sCode = ? WHERE nChartID = ?", {code, row.chartId}); }))
            return;
    }
    // This pass matches on the MetaStock name but writes the chart's own name, so a later run
    // still finds the same duplicates.
    if (!err.step(50, [&] { rows = select(columns.arg(C::sMSChartName)); }))
        return;
    for (const QVariantList &r : rows) {
        const MSChartRow row = rowOf(r);
        const QString name = GetUniqueNameSmart(row);
        if (!err.step(60, [&] { exec(u"UPDATE Charts SET sChartName = ? WHERE nChartID = ?", {name, row.chartId}); }))
            return;
    }
}

} // namespace MS
