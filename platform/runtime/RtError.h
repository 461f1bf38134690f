#pragma once

#include <QString>

#include <exception>
#include <optional>

// A run-time error as the programs and the database layer number them: callers
// test the numbers (7 out of memory, 52/53/70/76 file errors, 3022 duplicate key ...).
struct RtError
{
    int number = 0;
    QString description;

    // The run-time library's usual text for a number; empty for numbers it does not know.
    static QString standardDescription(int number);
    static RtError fromNumber(int number);
};

// What a step of a procedure answers: nothing on success, else the error it met.
using RtStatus = std::optional<RtError>;

// Thrown only inside a procedure's own steps and caught by its ErrorScope; never leaves a
// library's public function.
class RtException : public std::exception
{
public:
    explicit RtException(RtError error) : m_error(std::move(error)) {}
    const RtError &error() const { return m_error; }
    const char *what() const noexcept override { return "run-time error"; }

private:
    RtError m_error;
};

// Common numbers, named where callers test them.
namespace RtErrorNumber {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int FileAlreadyExists = 58;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectVariableNotSet = 91;
constexpr int InvalidUseOfNull = 94;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPropertyArrayIndex = 381;
constexpr int CannotCreateObject = 429;
} // namespace RtErrorNumber
