/*
 * Fills a database with the sample charts from a folder of text files. The two portfolios are
 * obtained first, through the path; the database is then opened here and every chart, its bars and
 * its portfolio rows are stored inside one transaction. Each file is read in full and its bars
 * flushed before its chart is put in a portfolio. The first failure ends the work with a reason,
 * and the commit is reached only after the last file.
 */
#include "charting/dataio/SampleCharts.h"

#include "charting/dataio/ImportLineStore.h"
#include "charting/portfolios/Portfolio.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace SampleCharts {

namespace {

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

bool failed(QString *error, const RtStatus &status)
{
    return fail(error, status ? status->description : QString());
}

} // namespace

bool addSampleCharts(const QString &databasePath, const QString &sampleFolder, QString *error)
{
    const int32_t samples = Portfolio::GetPortfolio(databasePath, QStringLiteral("Samples"), true);
    const int32_t indices = Portfolio::GetPortfolio(databasePath, QStringLiteral("Indices"), true);
    if (samples <= 0 || indices <= 0)
        return fail(error, QStringLiteral("the portfolios Samples and Indices cannot be made"));

    JetDatabase db;
    if (RtStatus status = db.open(databasePath))
        return failed(error, status);
    ImportLineStore store(db);
    if (RtStatus status = store.prepare())
        return failed(error, status);
    if (RtStatus status = db.beginTrans())
        return failed(error, status);
    for (const Sample &sample : kSamples) {
        QFile file(QDir(sampleFolder).filePath(QString::fromLatin1(sample.file)));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(error, file.fileName() + QStringLiteral(": ") + file.errorString());
        int32_t chartId = 0;
        if (RtStatus status = store.addChart(QString::fromLatin1(sample.code), QString::fromUtf8(sample.name),
                                             sample.index, chartId))
            return failed(error, status);
        file.readLine();   // the heading
        int line = 1;
        while (!file.atEnd()) {
            ++line;
            const QList<QByteArray> fields = file.readLine().trimmed().split(',');
            // Splitting an empty line gives one empty piece, so blank lines, such as one at the
            // end, are passed over.
            if (fields.size() == 1 && fields.first().isEmpty())
                continue;
            const QDate date = QDate::fromString(QString::fromLatin1(fields.value(0)), Qt::ISODate);
            // The count is tested before any field is indexed: the loop and the volume below run
            // only while ok holds, and the first bad number stops them.
            bool ok = fields.size() == 6 && date.isValid();
            float prices[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                prices[i] = fields[i + 1].toFloat(&ok);
            const double volume = ok ? fields[5].toDouble(&ok) : 0;
            if (!ok)
                return fail(error, QStringLiteral("%1 line %2 is not a daily bar").arg(file.fileName()).arg(line));
            store.queueBar(chartId, OleDate::fromDate(date), prices[0], prices[1], prices[2], prices[3], volume);
        }
        RtStatus barFailure;
        // Flushing can report several failures; the first is kept as the reason. The flush comes
        // before the next chart, so no bar of this one is still queued then.
        store.flushBars([&](qsizetype, const RtError &e) {
            if (!barFailure)
                barFailure = e;
        });
        if (barFailure)
            return failed(error, barFailure);
        // A chart that is no index gets 0 in the second place, which is skipped: AAPL gets one
        // row, SP500 two.
        for (int32_t portfolio : {samples, sample.index ? indices : 0}) {
            if (portfolio == 0)
                continue;
            if (RtStatus status = db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                             {portfolio, chartId}))
                return failed(error, status);
        }
    }
    if (RtStatus status = db.commitTrans(true))
        return failed(error, status);
    return true;
}

} // namespace SampleCharts
