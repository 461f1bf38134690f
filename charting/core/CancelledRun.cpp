/*
 * Builds the closing message of a cancelled run by appending sentences to its own words: first the
 * chart count, then what was written. Each part is left out when its fields say nothing about it.
 */
#include "charting/core/CancelledRun.h"

#include "charting/core/Language.h"

namespace {

// A message names this many of what was written; a run of thousands of files says how many more.
constexpr qsizetype kNamesShown = 10;

} // namespace

QString CancelledRun::text() const
{
    QString said = aborted;
    // Ends the text so far with a full stop unless it has one or a "!", so "Operation Aborted"
    // gets one before the next sentence.
    const auto sentence = [&said](const QString &next) {
        if (!said.isEmpty() && !said.endsWith(u'.') && !said.endsWith(u'!'))
            said += u'.';
        if (!said.isEmpty())
            said += u' ';
        said += next;
    };
    if (total > 0)
        sentence(Language::GetMessage(9811, {QString::number(done), QString::number(total)},
                                      QStringLiteral("[!Count] of [!Total] charts were worked before the Cancel.")));
    if (!written.isEmpty()) {
        QString names = written.mid(0, kNamesShown).join(QStringLiteral(", "));
        // With 12 names, 10 are listed and 2 counted as more.
        if (written.size() > kNamesShown)
            names = Language::GetMessage(9819, {names, QString::number(written.size() - kNamesShown)},
                                         QStringLiteral("[!Names] and [!Count] more"));
        sentence(Language::GetMessage(9817, {QString::number(written.size()), names},
                                      QStringLiteral("Written before the Cancel ([!Count]): [!Names].")));
    } else if (writes) {
        sentence(Language::GetString(9818, QStringLiteral("Nothing was written before the Cancel.")));
    }
    return said;
}
