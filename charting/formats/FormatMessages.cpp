/*
 * Supplies the wording of the format classes' messages. Both public functions hand Language an id
 * together with the English default for it, so the language table is consulted first and the
 * default serves where the table has no text. The switch runs on every call, whether or not its
 * result is then used.
 */
#include "charting/formats/FormatMessages.h"

#include "charting/core/Language.h"

namespace FormatMessages {

namespace {

// An id without a case gives an empty QString, so a new constant in the header needs its case here
// to have a default.
QString english(int id)
{
    switch (id) {
    case InvalidFileName:
        return QStringLiteral("The filename is invalid. A valid date is expected for this data format.");
    case InvalidDate:
        return QStringLiteral("Invalid date: [!Date]");
    case DateCodeTooShort:
        return QStringLiteral("The field [!Field] is too short to hold a date followed by a code.");
    case NoSeparator:
        return QStringLiteral("The line holds no separator ([!Separator]).");
    case MissingColumn:
        return QStringLiteral("The line ends before column [!Number] ([!Column]).");
    case InvalidNumber:
        return QStringLiteral("Invalid number: [!Value]");
    case HighBelowLow:
        return QStringLiteral("The high [!High] is below the low [!Low].");
    case ColumnOverflow:
        return QStringLiteral("Overflow in column [!Column]: [!Value]");
    case ColumnFailure:
        return QStringLiteral("Error in column [!Column]: [!Description]");
    case OpenFailedFile:
        return QStringLiteral("The file [!File] could not be opened.");
    case OpenFailedReason:
        return QStringLiteral("Error: [!Description]");
    case OpenFailedAccessible:
        return QStringLiteral("Please make sure the file is accessible and not currently in use by another application.");
    case OpenFailedQuestion:
        return QStringLiteral("Do you wish to Abort the operation, attempt to Retry the file, or Ignore this file?");
    case OpenFailedTitle:
        return QStringLiteral("File Error [!Number]");
    default:
        return QString();
    }
}

} // namespace

// Values are matched to place-holders by position, not by name: for MissingColumn the number comes
// first and the column second. InvalidDate with "31/02/2024" reads "Invalid date: 31/02/2024".
QString message(int id, const QStringList &values)
{
    return Language::GetMessage(id, values, english(id));
}

QString text(int id)
{
    return Language::GetString(id, english(id));
}

} // namespace FormatMessages
