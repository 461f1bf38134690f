/*
 * Fetches a symbol's quotes from a chart server and appends them to the caller's array as
 * '|'-separated lines that start with a year-month-day date. Download translates the symbol once,
 * then walks the range from start to end in consecutive pieces, requesting each through one shared
 * session. A piece whose request fails adds no lines, and the walk goes on to the next.
 */
#include "downloader/engine/CMsnChartSource.h"

#include "downloader/base/CDate.h"
#include "downloader/base/CStringArrayEx.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/TextHelpers.h"

namespace {

// Longest span of one request; Download cuts a longer range into pieces of this length.
constexpr int PieceDays = 700;

QString addDays(const QString &yyyymmdd, int days)
{
    CDate date(yyyymmdd);
    date.AddDays(days);
    return date.ToText();
}

} // namespace

QString CMsnChartSource::ServerSymbol(const QString &symbol)
{
    // An index mark '^' becomes '$', and a country suffix moves to the front: "ABC.TO" gives
    // "CA:ABC". Cutting a fixed 3 characters requires every suffix in the table to have that
    // length.
    QString s = QString(symbol).replace(u'^', u'$');
    const struct { const char *suffix, *prefix; } countries[] = {
        {".TO", "CA:"}, {".DE", "DE:"}, {".MI", "IT:"}, {".MC", "ES:"}, {".AS", "NL:"}, {".PA", "FR:"}};
    for (const auto &country : countries) {
        if (s.endsWith(QLatin1String(country.suffix)))
            s = QLatin1String(country.prefix) + s.left(s.size() - 3);
    }
    return s;
}

QString CMsnChartSource::PieceUrl(const QString &serverSymbol, const QString &pieceStart, const QString &pieceEnd)
{
    // Only month and year are sent, so 20000101 to 20011201 asks for 01/2000 to 12/2001. The
    // answer can hold days outside the piece, which Download filters out.
    return ServiceHosts::MsnChartServer() + QStringLiteral("/scripts/chrtsrv.dll?Symbol=") + serverSymbol
           + QStringLiteral("&FileDownload=&C1=2&c2=&C5=") + pieceStart.mid(4, 2) + QStringLiteral("&C6=")
           + pieceStart.left(4) + QStringLiteral("&C7=") + pieceEnd.mid(4, 2) + QStringLiteral("&C8=") + pieceEnd.left(4);
}

void CMsnChartSource::Download(const QString &symbol, const QString &start, const QString &end, CStringArrayEx &result,
                               IStatusLine *status)
{
    const QString serverSymbol = ServerSymbol(symbol);
    CWebSession session;
    QString pieceStart = start;
    QString pieceEnd = addDays(start, PieceDays);
    if (TextHelpers::TextLess(end, pieceEnd) || pieceEnd.isEmpty())
        pieceEnd = end;
    while (!TextHelpers::TextLess(end, pieceEnd) && !pieceStart.isEmpty()) {
        if (status)
            status->SetText(QStringLiteral("DL from ") + pieceStart + QStringLiteral(" to ") + pieceEnd);
        QString answer;
        if (session.ReadUrl(PieceUrl(serverSymbol, pieceStart, pieceEnd), answer, QString(), status)) {
            const QStringList lines = answer.split(u'\n');
            // Fixed for the whole piece: inserting here reverses the piece's lines but keeps
            // earlier pieces, and whatever the caller already had, in front.
            const qsizetype insertAt = result.size();
            // Five lines of heading and one of column names precede the days.
            for (qsizetype j = 6; j < lines.size(); ++j) {
                QString line = lines.at(j);
                if (line.isEmpty() || line == QString(QChar(0xCD)) || line.startsWith(QLatin1String("DATE")))
                    continue;
                const qsizetype comma = line.indexOf(u',');
                const QString dateText = comma < 0 ? line : line.left(comma);
                const QStringList parts = dateText.split(u'/');
                // Puts the year first: "12/15/2001" becomes "20011215", which sorts as text in
                // date order.
                const QString date = dateText.right(4)
                                     + TextHelpers::IntToText(TextHelpers::TextToInt(parts.value(0)), true)
                                     + TextHelpers::IntToText(TextHelpers::TextToInt(parts.value(1)), true);
                line = date + (comma < 0 ? QString() : line.mid(comma));
                line.replace(u',', u'|');
                // The server sends newest first: each line goes to the front of its piece.
                if (TextHelpers::TextLess(pieceStart, date) && !TextHelpers::TextLess(pieceEnd, date))
                    result.insert(insertAt, line);
            }
        }
        if (pieceEnd == end)
            break;
        // The next piece starts on the day this one ended; the filter excludes a piece's start
        // day, so the shared day isn't stored twice.
        pieceStart = pieceEnd;
        pieceEnd = addDays(pieceStart, PieceDays);
        if (TextHelpers::TextLess(end, pieceEnd))
            pieceEnd = end;
    }
}
