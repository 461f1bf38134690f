/*
 * Generates the history file the import benchmarks read: the weekday dates are worked out once,
 * then each chart's lines are built in memory and written in large pieces.
 */
#include "bench/charting/dataio/HistoryFile.h"

#include <QDate>
#include <QFile>
#include <QList>

namespace HistoryFile {

QString write(const QString &folder)
{
    const QString path = folder + QStringLiteral("/history.CVD");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QList<QByteArray> dates;
    for (QDate d(2015, 1, 5); dates.size() < Days; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            dates.append(d.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
    }
    QByteArray chunk;
    for (int c = 0; c < Charts; ++c) {
        const QByteArray code = "C" + QByteArray::number(c);
        for (int d = 0; d < Days; ++d) {
            // Chart 51 on day 21 gets 10 + 1 + 0.25 = 11.25.
            const QByteArray price = QByteArray::number(10 + (c % 50) + (d % 20) * 0.25);
            chunk += code + ",Company " + code + "," + dates[d] + "," + price + "," + price + ","
                + price + "," + price + ",1234\r\n";
        }
        // Checked after each chart, so the buffer passes 1 MiB by less than one chart's lines.
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    return path;
}

} // namespace HistoryFile
