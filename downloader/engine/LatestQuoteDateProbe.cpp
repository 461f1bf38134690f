/*
 * Asks the quote service for one symbol in each of three markets and picks the date out of the
 * first answer line. The three requests run one after the other over a shared session that carries
 * the cancel flag. Each probe adds exactly one entry, so the result keeps the order of the table
 * even after failures.
 */
#include "downloader/engine/LatestQuoteDateProbe.h"

#include "downloader/base/CStringArrayEx.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/quotefiles/TextHelpers.h"

namespace LatestQuoteDateProbe {

QStringList ProbeLatestQuoteDates(const std::atomic<bool> *cancel)
{
    const struct { const char *symbol; int market; const char *separator; } probes[] = {
        {"MSFT", 22, ","}, {"BMW.DE", 8, ";"}, {"^HSI", 9, ","}};
    CWebSession session;
    session.SetCancelFlag(cancel);
    QStringList dates;
    for (const auto &probe : probes) {
        QString answer;
        if (cancel && cancel->load()) {
            dates.append(QStringLiteral("N/A"));
            continue;
        }
        const QString url = MarketPlaces::BuildSnapshotQuoteUrl(QString::fromLatin1(probe.symbol), probe.market);
        // The check refers to this pass's url, so it has to be set again in each pass before
        // ReadUrl.
        session.ExpectLines([&url](const QString &line) { return MarketPlaces::SnapshotLineWhole(url, line); });
        if (!session.ReadUrl(url, answer, QStringLiteral("DER Adevarar"), nullptr)) {
            dates.append(QStringLiteral("N/A"));
            continue;
        }
        const QString firstLine = answer.section(u'\n', 0, 0).remove(u'\r');
        CStringArrayEx fields;
        TextHelpers::SplitText(firstLine, fields, QString::fromLatin1(probe.separator));
        // The date is the third field in the layout these markets are asked for. Markets 7 and 15
        // have the time there and would not work as probes.
        dates.append(fields.GetAtOr(2, QString()).remove(u'"'));
    }
    return dates;
}

} // namespace LatestQuoteDateProbe
