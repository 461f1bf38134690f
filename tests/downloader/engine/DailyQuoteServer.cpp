/*
 * Builds the answers of a pretend quote server from a list of days and a function giving the
 * closing price. The path selects the format: a snapshot line per symbol, a fixed one-row table,
 * or a history filtered by the dates in the query. Any other path gets an empty answer.
 */
#include "DailyQuoteServer.h"

#include <QUrlQuery>

namespace {

// The history request gives its dates as year, month counted from 0, and day.
QDate queryDay(const QUrlQuery &query, const char *year, const char *month, const char *day)
{
    // QDate counts months from 1, so a query month of 0 becomes January.
    return QDate(query.queryItemValue(QString::fromLatin1(year)).toInt(),
                 query.queryItemValue(QString::fromLatin1(month)).toInt() + 1,
                 query.queryItemValue(QString::fromLatin1(day)).toInt());
}

} // namespace

// The days must be in ascending order and not empty, since the last one serves as the latest day.
QByteArray DailyQuoteServerAnswer(const QString &path, const QList<QDate> &days,
                                  const std::function<float(int security, const QDate &day)> &closeOf)
{
    const QDate lastDay = days.last();
    const QUrlQuery query(path.section(u'?', 1));
    if (path.startsWith(QStringLiteral("/d/quotes.csv"))) {
        QByteArray text;
        for (const QString &symbol : query.queryItemValue(QStringLiteral("s")).split(u'+')) {
            // The number after the first character identifies the security: S12 asks for 12.
            const QByteArray close = QByteArray::number(closeOf(symbol.mid(1).toInt(), lastDay));
            text += symbol.toLatin1() + ',' + close + ',' + lastDay.toString(QStringLiteral("M/d/yyyy")).toLatin1()
                    + ",4:00pm,+0.25," + close + ',' + close + ',' + close + ",1000\n";
        }
        return text;
    }
    if (path.startsWith(QStringLiteral("/table.csv")))
        return "Date,Open,High,Low,Close,Volume,Adj Close\n" + lastDay.toString(Qt::ISODate).toLatin1() + ",1,1,1,1,1000,1\n";
    if (!path.startsWith(QStringLiteral("/x?")))
        return {};
    const QDate from = queryDay(query, "c", "a", "b");
    const QDate to = queryDay(query, "f", "d", "e");
    const int security = query.queryItemValue(QStringLiteral("s")).mid(1).toInt();
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // Walks backwards so that the newest day comes first; both end dates are included.
    for (auto day = days.crbegin(); day != days.crend(); ++day) {
        if (*day < from || *day > to)
            continue;
        const QByteArray close = QByteArray::number(closeOf(security, *day));
        text += day->toString(Qt::ISODate).toLatin1() + ',' + close + ',' + close + ',' + close + ',' + close + ",1000,"
                + close + '\n';
    }
    return text;
}
