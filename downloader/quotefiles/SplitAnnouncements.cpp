/*
 * Builds the request address for the split and dividend lists and turns their answer lines into
 * display and clipboard texts. Fields does the cutting at "|", and ClipboardText relies on it for
 * each line.
 */
#include "downloader/quotefiles/SplitAnnouncements.h"

#include "downloader/base/CStringArrayEx.h"
#include "downloader/quotefiles/CPriceDataTest.h"
#include "downloader/quotefiles/TextHelpers.h"

namespace SplitAnnouncements {

namespace {

const QString NotAvailable = QStringLiteral("N/A");

} // namespace

QString RequestUrl(const QString &baseUrl, ISplitListSource::Kind kind, int number)
{
    const QString script = kind == ISplitListSource::Kind::Splits ? QStringLiteral("getsplits.php?")
                                                                   : QStringLiteral("getdividends.php?");
    // The number follows the question mark bare, without a parameter name: splits with number 1
    // end in "getsplits.php?1".
    return baseUrl + script + QString::number(number);
}

QStringList Fields(const QString &line)
{
    CStringArrayEx pieces;
    TextHelpers::SplitText(line, pieces, QStringLiteral("|"));
    QStringList fields;
    // Exactly four entries come out whatever the line holds, so callers may use at(0) to at(3)
    // unchecked; pieces beyond the fourth are dropped.
    for (int i = 0; i < 4; ++i)
        fields.append(pieces.GetAtOr(i, QString()));
    return fields;
}

QString DisplayDate(const QString &dateField)
{
    if (dateField == NotAvailable)
        return dateField;
    return FormatDateLocale(TextHelpers::TextToInt(dateField));
}

QString ClipboardText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        const QStringList fields = Fields(line);
        text += fields.at(1) + u';' + fields.at(2) + u';' + fields.at(3) + u'\n';
    }
    return text;
}

void RatioParts(const QString &ratio, QString &a, QString &b)
{
    // "2-1" gives a = "2" and b = "1".
    CStringArrayEx parts;
    TextHelpers::SplitText(ratio, parts, QStringLiteral("-"));
    a = parts.GetAtOr(0, QString());
    b = parts.GetAtOr(1, QString());
}

} // namespace SplitAnnouncements
