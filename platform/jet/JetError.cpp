/*
 * Turns SQLite failures and the engine's own refusals into an RtError that carries a Jet number
 * and readable text. A failed call enters through fromConnection, which collects code and message,
 * or directly through fromSqlite; numberFor then picks the number and make builds the text. Errors
 * raised without SQLite start at make. Nothing here keeps state, but fromConnection reads the
 * connection's last error, so it has to run before another call on that connection.
 */
#include "platform/jet/JetError.h"

#include <sqlite3.h>

namespace JetError {

QString description(int number)
{
    switch (number) {
    case InvalidArgument: return QStringLiteral("Invalid argument.");
    case OperationInvalidWithoutIndex: return QStringLiteral("Operation invalid without a current index.");
    case UpdateWithoutAddNewOrEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case NoCurrentRecord: return QStringLiteral("No current record.");
    case DuplicateKey:
        return QStringLiteral("The changes you requested to the table were not successful because they would "
                              "create duplicate values in the index, primary key, or relationship.");
    case CouldNotFindFile: return QStringLiteral("Could not find file.");
    case DiskFull: return QStringLiteral("Not enough space on disk.");
    case ReadOnly: return QStringLiteral("Cannot update. Database or object is read-only.");
    case TransactionNotBegun: return QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction.");
    case TableExists: return QStringLiteral("Table already exists.");
    case DiskOrNetworkError: return QStringLiteral("Disk or network error.");
    case CannotOpenFile: return QStringLiteral("Could not open the file.");
    case SyntaxError: return QStringLiteral("Syntax error in query expression.");
    case TableNotFound: return QStringLiteral("The database engine cannot find the input table or query.");
    case FieldTooSmall: return QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
    case RelatedRecordRequired: return QStringLiteral("You cannot add or change a record because a related record is required.");
    case CouldNotUpdateLocked: return QStringLiteral("Could not update; currently locked.");
    case OperationNotSupported: return QStringLiteral("Operation is not supported for this type of object.");
    case ItemNotFound: return QStringLiteral("Item not found in this collection.");
    case FieldInIndex: return QStringLiteral("Cannot delete a field that is part of an index or is needed by the system.");
    case FieldRequired: return QStringLiteral("The field cannot contain a Null value because the Required property for this field is set to True.");
    case ValidationRule: return QStringLiteral("One or more values are prohibited by a validation rule set for the table.");
    case UnrecognizedFormat: return QStringLiteral("Unrecognized database format.");
    case ConstraintNotFound: return QStringLiteral("Cannot find table or constraint.");
    case IndexExists: return QStringLiteral("Table already has an index with this name.");
    case FieldExists: return QStringLiteral("Field already exists in table.");
    default: break;
    }
    // Numbers without a case above may still be ordinary runtime errors, such as the OutOfMemory
    // that numberFor returns, so RtError is asked before the reserved text is used.
    const QString standard = RtError::standardDescription(number);
    return standard.isEmpty() ? QStringLiteral("Reserved error; there is no message for this error.") : standard;
}

// The detail follows the fixed text in brackets: ItemNotFound with "Price" gives 3265 and "Item
// not found in this collection. (Price)".
RtError make(int number, const QString &detail)
{
    QString text = description(number);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return RtError{number, text};
}

namespace {

// Goes from the most exact evidence to the least: extended constraint codes, then the primary
// code, then the wording of the message. The extended codes must come first, because the mask
// further down makes all constraint failures look the same.
int numberFor(int resultCode, const QString &message)
{
    switch (resultCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return DuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL:
        return FieldRequired;
    case SQLITE_CONSTRAINT_CHECK:
        // Our only CHECK constraints are the text widths.
        return FieldTooSmall;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return RelatedRecordRequired;
    default:
        break;
    }
    // The low byte of an extended code is its primary code. A trigger's refusal, 1811, becomes 19
    // (SQLITE_CONSTRAINT) and so ValidationRule; 2067, a unique violation, would become 19 too had
    // it not been caught above.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CouldNotUpdateLocked;
    case SQLITE_CANTOPEN:
        return CouldNotFindFile;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return UnrecognizedFormat;
    case SQLITE_READONLY:
        return ReadOnly;
    case SQLITE_FULL:
        return DiskFull;
    case SQLITE_IOERR:
        return DiskOrNetworkError;
    case SQLITE_NOMEM:
        return RtErrorNumber::OutOfMemory;
    case SQLITE_CONSTRAINT:
        // A trigger's refusal, or any rule but a unique one: only a real duplicate says duplicate.
        return ValidationRule;
    // These two report a wrong call, such as a parameter index out of range, rather than a problem
    // in the data.
    case SQLITE_RANGE:
    case SQLITE_MISUSE:
        return InvalidArgument;
    default:
        break;
    }
    // SQLite reports many schema and query errors under the one code SQLITE_ERROR, so only the
    // message can tell them apart. The tests are case-sensitive and rely on SQLite's English
    // wording; a message worded differently falls through to ReservedError.
    if (message.contains(QLatin1String("duplicate column name")))
        return FieldExists;
    // Tables and indexes share the words "already exists", so the start of the message decides:
    // "index ByName already exists" gives 3375, not 3010.
    if (message.startsWith(QLatin1String("table ")) && message.contains(QLatin1String("already exists")))
        return TableExists;
    if (message.startsWith(QLatin1String("index ")) && message.contains(QLatin1String("already exists")))
        return IndexExists;
    if (message.contains(QLatin1String("no such table")))
        return TableNotFound;
    if (message.contains(QLatin1String("no such index")))
        return ConstraintNotFound;
    if (message.contains(QLatin1String("no such column")))
        return ItemNotFound;
    if (message.contains(QLatin1String("cannot drop")) || message.contains(QLatin1String("after drop column")))
        return FieldInIndex;
    if (message.contains(QLatin1String("syntax error")))
        return SyntaxError;
    // The cause is not lost here, since fromSqlite passes SQLite's message on as the detail.
    return ReservedError;
}

} // namespace

RtError fromSqlite(int resultCode, const QString &message)
{
    return make(numberFor(resultCode, message), message);
}

// Takes the extended code from the connection, as resultCode may hold only the primary one and
// could not tell a duplicate from a missing value. Without a connection, as when opening gave no
// handle, the code's general text has to do.
RtError fromConnection(sqlite3 *db, int resultCode)
{
    const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    // An extended code of 0 means the connection has no error recorded; the caller's resultCode is
    // then used, so that the failure is not mapped from a success code.
    return fromSqlite(extended ? extended : resultCode, message);
}

} // namespace JetError
