#pragma once

#include "charting/database/DBSchema.h"
#include "platform/runtime/RtError.h"

#include <QString>

#include <functional>
#include <optional>

class JetDatabase;

// The schema upgrade chain: brings a database of any older version up to the current one,
// step by step. Each step runs in one transaction with its stamp, so a step either finishes
// whole or leaves the database as it found it; a failed step stops the chain and runs again
// at the next start.
namespace DBUpdates {

// The width of the text-file source's stored paths, a Linux path's longest.
inline constexpr int kTextPathWidth = 4096;

// The downloader's folders (direct data source 5) as a new database stores them.
inline constexpr char16_t kOnlineDefaultRoot[] = u"~/MetaStock/";

enum class UpgradeResult {
    Current,      // nothing to do
    Upgraded,     // every step that was due finished
    StepFailed,   // a step was left through the error handler; the stamp is that of the step before
    CannotOpen,   // the database could not be opened: the caller shows message 486 and ends the program
};

// The driver, run once at start-up before anything reads data. The main window shows the
// steps' progress through StatusDisplay; the caller keeps the window busy around the call.
// Steps above upTo are left for later (test fixtures stop the chain at old versions).
UpgradeResult DBUpdates(const QString &databasePath, float upTo = DBSchema::CurrentVersion);

// A new database: the base schema brought forward through every step (false: errorString).
bool CreateDatabase(const QString &path, QString *errorString = nullptr, float upTo = DBSchema::CurrentVersion);

// Reads Options.sngVersion of the first row; nothing when there is no Options table or row.
std::optional<float> ReadVersion(JetDatabase &db);

// Shown before the long 3.0 step on Australian editions (title, text); no window by default.
void setInformationHandler(std::function<void(const QString &title, const QString &text)> handler);

// Called by the 2.6 step and the 3.50 step with their own open connection.
void InsertIndexCodes(JetDatabase &db);
void ConvertChartLines(JetDatabase &db);

} // namespace DBUpdates
