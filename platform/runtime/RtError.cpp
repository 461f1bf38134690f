/*
 * Turns run-time error numbers into RtError values through a fixed table of English texts. The
 * lookup keeps no state and depends on nothing but the number, so it can be called from any
 * thread.
 */
#include "platform/runtime/RtError.h"

QString RtError::standardDescription(int number)
{
    // A number without a case gives an empty string rather than an error, so a caller that shows
    // the text must be ready for none. The texts are not passed through translation.
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 94: return QStringLiteral("Invalid use of Null");
    case 380: return QStringLiteral("Invalid property value");
    case 381: return QStringLiteral("Invalid property array index");
    case 429: return QStringLiteral("ActiveX component can't create object");
    default: return {};
    }
}

RtError RtError::fromNumber(int number)
{
    // The number is kept even when the table has no text: 61 gives "Disk full", while 3022 gives
    // an error numbered 3022 with an empty description. Callers should therefore test the number,
    // not the text.
    return RtError{number, standardDescription(number)};
}
