/*
 * Turns the server's answer about splits and dividends into marks in symbol lists.
 * FetchEventSymbols downloads the text and keeps the symbols dated to the reference day; MarkLists
 * then takes those symbols and rewrites the lists that hold them. The two steps share no state, so
 * the caller hands the symbols on.
 */
#include "downloader/app/SplitScan.h"

#include "downloader/app/CSymbolList.h"
#include "downloader/quotefiles/HttpGet.h"

namespace SplitScan {

QDate ReferenceDate(const QDate &today)
{
    return today.addDays(today.dayOfWeek() == Qt::Sunday ? -2 : -1);
}

QStringList EventSymbols(const QStringList &lines, const QDate &reference)
{
    const QString day = reference.toString(QStringLiteral("yyyyMMdd"));
    QStringList symbols;
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'|');
        // The size test keeps at(2) in range: "20240105|x|ABC" gives ABC, while a line cut after
        // two fields is passed over.
        if (fields.value(0) == day && fields.size() > 2)
            symbols << fields.at(2);
    }
    return symbols;
}

std::optional<QStringList> FetchEventSymbols(const QString &server, const QDate &today, const std::atomic_bool *stop)
{
    const std::optional<QByteArray> body =
        HttpGet::Fetch(server + QStringLiteral("/getdivandsplits.php?0"), QByteArrayLiteral("Tickhaul"), stop);
    if (!body)
        return std::nullopt;
    return EventSymbols(HttpGet::Lines(*body), ReferenceDate(today));
}

Marks MarkLists(const QStringList &listPaths, const QStringList &symbols)
{
    Marks marks;
    for (const QString &path : listPaths) {
        if (path.endsWith(QStringLiteral("no_split.tkh")))
            continue;
        TickhaulApp::CSymbolList list;
        if (!list.Read(path, true, false))
            continue;
        QString listMarks;
        for (const QString &symbol : symbols) {
            if (!list.m_arrSymbols.contains(symbol))
                continue;
            listMarks += symbol + u';';
            marks.report += symbol + QStringLiteral(" - (") + path + QStringLiteral(")\r\n");
        }
        // A list without a hit is not written; hits on ABC and XYZ are stored as "ABC;XYZ;".
        if (!listMarks.isEmpty()) {
            marks.listPaths << path;
            list.Write(path, listMarks);
        }
    }
    return marks;
}

} // namespace SplitScan
