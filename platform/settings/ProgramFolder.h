#pragma once

#include <QString>

// Each program's own folder, per user: its database, log, format files and marker files live
// here.
namespace ProgramFolder {

// $CORVANE_PROGRAM_DIR, else $XDG_DATA_HOME/CorvaneApp (~/.local/share/CorvaneApp). Created on demand.
QString corvane();
// $TICKHAUL_PROGRAM_DIR, else $XDG_DATA_HOME/Tickhaul.
QString tickhaul();

// Where CorvaneApp looks for the downloader Tickhaul, in order: beside the running program (the
// installed layout), on the search path, and in the build the program was built in.
QStringList tickhaulPlaces();

// The installed resources of a program: $CORVANE_RESOURCES when set, else the folder
// share/<program> beside the executable's folder, else the build folder's resources (a copy of
// resources/ with the generated initial database) once the build made it, else resources/.
QString resources(const QString &program);

// Copies every shipped file of the resources folder tree into the program folder where the
// program folder lacks it; nothing else is touched. False when a copy failed.
bool installShippedFiles(const QString &resourcesDir, const QString &programDir);

// A stored folder may begin with "~/" (the shipped database cannot know the user's home):
// that part becomes the home folder; any other path is returned as it is.
QString expandHome(const QString &path);

} // namespace ProgramFolder
