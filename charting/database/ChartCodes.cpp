/*
 * Makes codes for charts known only by their row id and reduces written codes to a comparable
 * form; SetCodeFromId gives CodeFromId a test against the Charts table.
 */
#include "charting/database/ChartCodes.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"

namespace ChartCodes {

QString CodeFromId(int64_t id, const std::function<bool(const QString &code)> &taken)
{
    const QString number = QString::number(id);
    QString code = number;
    // Id 57 is tried as 57, then 57_2, then 57_3; only a false from taken ends the loop.
    for (int n = 2; taken(code); ++n)
        code = number + u'_' + QString::number(n);
    return code;
}

QString IdentityKey(QStringView code)
{
    QString key;
    key.reserve(code.size());
    bool blank = false;
    for (const QChar c : code.trimmed()) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // The space is written only when another character follows, so a run of blanks counts
        // once.
        if (blank)
            key += u' ';
        blank = false;
        key += c;
    }
    // Case folding is the collation's own equality: texts equal without case fold alike.
    return key.toCaseFolded();
}

RtStatus SetCodeFromId(JetDatabase &db, JetTable &charts)
{
    namespace C = DBSchema::Charts;
    JetStatement find(db, QStringLiteral("SELECT 1 FROM Charts WHERE sCode = ?"));
    RtStatus failure = find.status();
    const QString code = CodeFromId(charts.value(C::nChartID).toLongLong(), [&](const QString &candidate) {
        // After a failed query the answer is "not taken", which ends the search; the resulting
        // code is discarded below.
        if (failure)
            return false;
        find.reset();
        find.bind(1, candidate);
        const bool held = find.next();
        failure = find.status();
        return held;
    });
    if (failure)
        return failure;
    return charts.setValue(C::sCode, code);
}

} // namespace ChartCodes
