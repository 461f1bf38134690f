#pragma once

#include <QString>

#include <cstdint>

class ImportSelection;

// The program-wide values start-up sets once and the checks it makes before the database is
// opened: the process side of the application shell, without windows.
namespace AppStart {

inline constexpr char16_t kConfigFileName[] = u"CorvaneApp.cfg";
inline constexpr char16_t kDatabaseFileName[] = u"CVN.mdb";
inline constexpr char16_t kRegistryAppName[] = u"CorvaneAppV40";
inline constexpr char16_t kRefreshDBOnOpenMarker[] = u"RefreshDBOnOpen.dat";
inline constexpr char16_t kSetLastValuesDifferentlyMarker[] = u"SetLastValuesDifferently.dat";
// The program's version as the build gives it.
inline constexpr int32_t kVersionMajor = CORVANE_VERSION_MAJOR;
inline constexpr int32_t kVersionMinor = CORVANE_VERSION_MINOR;
inline constexpr int32_t kRevision = CORVANE_VERSION_PATCH;

// The values of the running program; empty or false until InitialiseApplication ran.
extern QString gsAppPath;
extern QString gsLanguageID;
extern bool gbDebug;
extern bool gbDebugLogging;
extern QString gsDecimalSeparator;
extern QString gsThousandsSeparator;
extern QString gsSupportEmail;
extern QString gsVersion;
extern int32_t gnRevision;
extern QString gsDBPath;
extern QString gsAppName;
extern bool gbSetLastValuesDifferently;

// The program folder without a trailing separator (a root folder keeps its "/").
QString normalisedAppPath(const QString &folder);
// "-DEBUG" anywhere in the command line, in any letter case ("-DEBUGLOGGING" counts too).
bool hasSwitch(const QString &commandLine, const QString &upperSwitch);
// "4.01" for 4.1.
QString versionText(int32_t major, int32_t minor);

// Start-up of the process values, the language table, the options and the program folder's
// own folders. False when the language table is missing (it has shown its own message); the
// caller then shuts down.
bool InitialiseApplication(const QString &appPath, const QString &commandLine);
// A profile that has chosen no market average gets the shipped index sample of the database.
void ChooseSampleMarketAverage(const QString &databasePath);

enum class DatabaseFileCheck { Ok, Missing, ReadOnly };
// Whether the database file exists (a hidden file counts as missing) and may be written.
DatabaseFileCheck checkDatabaseFile(const QString &path);
// The English session-log line of a fatal database end, path appended.
QString fatalDatabaseLogLine(DatabaseFileCheck check, const QString &path);
QString fatalNotOpenedLogLine(const QString &path);
// Text 487 and message 774 with the path: the fatal database message box.
QString fatalDatabaseTitle();
// The notice line and web address printed in the footers of grid, report and chart pages.
QString footerNotice();
QString footerWebAddress();
QString fatalDatabaseText(const QString &path);

// Deletes the updater's helper programs left in the program folder; failures are ignored.
void DeleteUpdateHelpers(const QString &appPath);

// What the command line of the first activation asks for.
enum class CommandLineRequest { StartupScreen, PortfolioFile, ImportFiles };
// Empty: the start-up screen. Otherwise the named files go to the import selection and a
// name ending in "CVP" becomes the portfolio list file; switches select nothing.
CommandLineRequest ReadCommandLine(const QString &commandLine, ImportSelection &selection,
                                   QString &portfolioFile);

// Drops every value again (tests only).
void reset();

} // namespace AppStart
