/*
 * Words a run's state as one short note, which Text picks from how the run ended or, while it is
 * still running, from its step and counts, and which Tip and Title join with the program's name.
 */
#include "downloader/engine/DownloadProgressNote.h"

#include <algorithm>

namespace DownloadProgressNote {

namespace {

const QString Program = QStringLiteral("Tickhaul");

QString counted(const QString &step, int done, int total)
{
    if (total <= 0)
        return step;
    // Counts outside the range are pulled in before the share is taken: 130 of 120 shows as "120
    // of 120 (100%)".
    const int shown = std::clamp(done, 0, total);
    // The product is formed in 64 bits, since 30000000 times 100 overflows an int; the division
    // rounds down, so 2 of 3 gives 66%.
    const qint64 percent = qint64(shown) * 100 / total;
    return QStringLiteral("%1 %2 of %3 (%4%)").arg(step, QString::number(shown), QString::number(total),
                                                   QString::number(percent));
}

} // namespace

QString Text(int step, int done, int total, End end)
{
    switch (end) {
    case End::Finished:
        return QStringLiteral("Download finished");
    case End::WithErrors:
        return QStringLiteral("Download finished with errors");
    case End::Cancelled:
        return QStringLiteral("Download canceled");
    case End::Running:
        break;
    }
    switch (step) {
    case 0:
        // The list phase has no total bar: the lists' latest quotes come in a few requests.
        return QStringLiteral("Downloading latest quotes");
    case 1:
    case 3:
    case 4:
        return counted(QStringLiteral("Downloading"), done, total);
    case 2:
        return counted(QStringLiteral("Storing"), done, total);
    default:
        return {};
    }
}

QString Tip(const QString &note)
{
    return note.isEmpty() ? Program : Program + QStringLiteral(" - ") + note;
}

QString Title(const QString &note, const QString &caption)
{
    return note.isEmpty() ? caption : note + QStringLiteral(" - ") + Program;
}

} // namespace DownloadProgressNote
