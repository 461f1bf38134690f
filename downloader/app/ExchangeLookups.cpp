/*
 * Asks the server for exchanges, securities or codes and turns the answer lines into table data.
 * The Fetch functions do the request and return nothing on failure, as distinct from an empty
 * list; ExchangeRows and CodesOfRows work on lines already fetched. CodesOfRows matches codes to
 * rows by position alone, so the symbols sent and the rows filled must be in the same order.
 */
#include "downloader/app/ExchangeLookups.h"

#include "downloader/quotefiles/HttpGet.h"

#include <QUrl>

namespace ExchangeLookups {

namespace {

std::optional<QStringList> fetchLines(const QString &url, const std::atomic_bool *stop)
{
    const std::optional<QByteArray> body = HttpGet::Fetch(url, QByteArrayLiteral("Tickhaul"), stop);
    if (!body)
        return std::nullopt;
    return HttpGet::Lines(*body);
}

// Query texts are percent-encoded so that blanks and "&" in names reach the server intact.
QString encoded(const QString &text)
{
    // The "|" stays as it is because it separates the fields: "0|A&B" becomes "0|A%26B".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "|"));
}

} // namespace

std::optional<QStringList> FetchExchanges(const QString &server, const std::atomic_bool *stop)
{
    std::optional<QStringList> lines = fetchLines(server + QStringLiteral("/getexchanges.php"), stop);
    if (lines)
        lines->removeAll(QString());
    return lines;
}

std::optional<QStringList> FetchExchangeData(const QString &server, const QString &exchange, const std::atomic_bool *stop)
{
    // Empty lines are not taken out here, as ExchangeRows ends at the first one.
    return fetchLines(server + QStringLiteral("/tkh/getexchangedata.php?") + encoded(exchange), stop);
}

QString CodesQuery(int codeType, const QStringList &downloadSymbols)
{
    QString query = QString::number(codeType);
    for (const QString &symbol : downloadSymbols)
        query += u'|' + symbol;
    return query;
}

std::optional<QStringList> FetchCodes(const QString &server, int codeType, const QStringList &downloadSymbols,
                                      const std::atomic_bool *stop)
{
    return fetchLines(server + QStringLiteral("/tkh/getisinwkn.php?") + encoded(CodesQuery(codeType, downloadSymbols)), stop);
}

QList<SymbolListEdits::Row> ExchangeRows(const QStringList &lines, const QStringList &tableSymbols, bool checkDuplicates,
                                         bool returnIsin, QString &report)
{
    QList<SymbolListEdits::Row> rows;
    for (const QString &line : lines) {
        if (line.isEmpty())
            break;
        const QStringList fields = line.split(u'|');
        // A line without a symbol field names no security.
        if (fields.size() < 2)
            continue;
        // The symbol is compared, not the ISIN, even when returnIsin is set.
        if (checkDuplicates && tableSymbols.contains(fields.at(1))) {
            report += fields.at(0) + QStringLiteral(" (") + fields.at(1)
                + QStringLiteral(") was not added, because this symbol already exists in this list!\n");
            continue;
        }
        QString symbol = fields.at(1);
        // With returnIsin, "Name|ABC|X1" gives the row Name, X1, ABC, and "Name|ABC|N/A" gives
        // Name, ABC, ABC.
        if (returnIsin && fields.value(2) != u"N/A")
            symbol = fields.value(2);
        rows << SymbolListEdits::Row{fields.at(0), symbol, fields.at(1)};
    }
    return rows;
}

QStringList CodesOfRows(const QStringList &lines, int rowCount)
{
    QStringList codes;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (codes.size() == rowCount)
            break;
        // A line without "|" gives an empty code, which keeps the later codes on their rows. The
        // result is shorter than rowCount when fewer lines came.
        codes << line.split(u'|').value(1);
    }
    return codes;
}

} // namespace ExchangeLookups
