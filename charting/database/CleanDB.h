#pragma once

#include "charting/core/CancelledRun.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class StatusWindow;

// Removes charts and the rows that hang on them, removes the mirror rows of outside sources
// that their source no longer lists, and compacts the database file.
namespace CleanDB {

// The file through which the database is compacted, beside the database.
inline constexpr char16_t kScratchFileName[] = u"Temp.mdb";

// Releases the program's data facade before a compaction and creates and initialises a new
// one after it (in every case). The application wires them at start-up.
void setFacadeHooks(std::function<void()> release, std::function<void()> recreate);

// Deletes own-database charts with their dependent rows, one transaction per chart: months -1
// every chart (only the samples when samplesOnly), else those whose newest price is older
// than that many months or that have none, bullish-percent charts left whole. share: the part
// of the status window's bar it fills. False on an error (shown) or when cancelled; cancelled
// then tells how far the deletion got, as its status line counted.
bool DeleteCharts(StatusWindow &status, int32_t months, float share, bool samplesOnly,
                  const QString &databasePath, CancelledRun *cancelled = nullptr);

// Marks the outside rows invalid, re-validates what the source in use still lists, and
// deletes the rest (charts without their prices, portfolios with their links) and the
// MetaStock folder rows of other sources. start and share are left at the deleting phase's.
// The step takes no cancel of its own: a stop asked for meanwhile goes to the caller's work,
// which decides whether the step may be cut short. leftOut: why the step was left out, when it
// was (the text the status showed, which the later steps' texts replace).
bool DeleteRedundantData(StatusWindow &status, float &start, float &share,
                         const QString &databasePath, QString *leftOut = nullptr);

// A run's closing status text: its outcome, followed by why a step was left out when one was,
// so that the reason stays in sight.
QString withReason(const QString &outcome, const QString &leftOut);

// What a window left open kept from running: the clean-up, or the data wizard's deletion of the
// sample charts (which compacts nothing and is begun again from the wizard).
enum class StoppedRun { Cleanup, SampleCharts };

// A window left open (its user kept unsaved edits) holds the database and uses the data facade:
// with a name, the run ends before it deletes or compacts anything, its status says why and the
// user is told which window kept it from running. True when the run stops.
bool StoppedByWindowLeftOpen(StatusWindow &status, const std::optional<QString> &windowLeftOpen,
                             StoppedRun run = StoppedRun::Cleanup);

// Releases the facade, compacts the file through the scratch file and puts the copy in place
// by an atomic rename, the original untouched until then; re-creates the facade in every
// case. False (with a log line) when the file was not compacted and replaced.
bool CompactDatabase(StatusWindow &status, const QString &databasePath);

// When a compaction was interrupted after the original was gone, puts the scratch copy back.
// True when it restored the file.
bool RestoreInterruptedCompaction(const QString &databasePath);

// Every own chart, then the redundant rows, then the compaction, on the given status (the
// main window's). Success only when all of them succeeded. It has no Cancel: only the program's
// end stops it. Begun while other work runs it refuses, doing nothing, and answers false.
// unloadOtherWindows closes the other windows and names the one that refused to close, when one
// did: the run then stops before it changes anything.
bool CleanAndCompact(StatusWindow &status, const std::function<std::optional<QString>()> &unloadOtherWindows,
                     const QString &databasePath);

} // namespace CleanDB
