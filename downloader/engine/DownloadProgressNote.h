#pragma once

#include <QString>

// What a download window out of sight tells of its run, in its title (the taskbar entry of the
// minimised window) and in the tip of its notification-area icon: the step, how far the step's
// total bar has come, or how the run ended.
namespace DownloadProgressNote {

enum class End { Running, Finished, WithErrors, Cancelled };

// step is the window's header step (0 lists, 1 downloading, 2 storing at the end, 3 and 4
// storing a security's series while downloading); done of total is that step's total bar.
// Empty while nothing is known (no step, or none yet).
QString Text(int step, int done, int total, End end);

// "Tickhaul" until the run has something to tell.
QString Tip(const QString &note);
// The note, then the program's name; the window's own caption while there is no note.
QString Title(const QString &note, const QString &caption);

} // namespace DownloadProgressNote
