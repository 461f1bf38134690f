#pragma once

#include "platform/runtime/RtError.h"

struct sqlite3;

// The database engine's error numbers that callers test, and how SQLite's answers map onto them.
namespace JetError {

constexpr int ReservedError = 3000;
constexpr int InvalidArgument = 3001;
constexpr int OperationInvalidWithoutIndex = 3019;
constexpr int UpdateWithoutAddNewOrEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateKey = 3022;
constexpr int CouldNotFindFile = 3024;
constexpr int DiskFull = 3026;
constexpr int ReadOnly = 3027;
constexpr int TransactionNotBegun = 3034;
constexpr int TableExists = 3010;
constexpr int DiskOrNetworkError = 3043;
constexpr int CannotOpenFile = 3051;
constexpr int SyntaxError = 3075;
constexpr int TableNotFound = 3078;
constexpr int FieldTooSmall = 3163;
constexpr int RelatedRecordRequired = 3201;
constexpr int CouldNotUpdateLocked = 3218;
constexpr int OperationNotSupported = 3251;
constexpr int ItemNotFound = 3265;
constexpr int FieldInIndex = 3280;
constexpr int FieldRequired = 3314;
constexpr int ValidationRule = 3317;
constexpr int UnrecognizedFormat = 3343;
constexpr int ConstraintNotFound = 3371;
constexpr int IndexExists = 3375;
constexpr int FieldExists = 3380;

// The engine's text for a number (a plain fallback for numbers it does not know).
QString description(int number);
// An error of ours with the engine's text.
RtError make(int number, const QString &detail = {});
// The error of a failed SQLite call: result code and message mapped to the engine's number.
RtError fromSqlite(int resultCode, const QString &message);
RtError fromConnection(sqlite3 *db, int resultCode);

} // namespace JetError
