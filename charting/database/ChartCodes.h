#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>
#include <functional>

class JetDatabase;
class JetTable;

// Codes of charts known by their row id alone: outside charts' rows and charts a database
// update gave no code of their own.
namespace ChartCodes {

// The id, or the id with "_2", "_3" ... behind it while taken answers true (callers compare
// without case, as codes are compared).
QString CodeFromId(int64_t id, const std::function<bool(const QString &code)> &taken);
// Gives a Charts row being added on the table the code CodeFromId makes against the codes the
// table holds.
RtStatus SetCodeFromId(JetDatabase &db, JetTable &charts);
// The form in which two codes (or names) written for one security compare equal: without letter
// case, as the database's collation compares codes, outer blanks dropped and each run of blanks
// inside as one, so that "BRK  B" as a file may write it is the "brk b" of another of its lines.
QString IdentityKey(QStringView code);

} // namespace ChartCodes
