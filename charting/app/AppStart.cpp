/*
 * Fills the program-wide values at start-up, prepares the program folder and the stored settings,
 * and supplies the checks and texts for a database that cannot be used. InitialiseApplication
 * works in a fixed order: the folder first, because inFolder builds the other paths from it, then
 * the language table, the switches, the number signs, the options and finally the one-time profile
 * step. The options object is owned here while clsCVNOptions gets a bare pointer to it, which
 * reset takes back before the object goes. checkDatabaseFile and ReadCommandLine stand apart and
 * report an outcome for the caller to act on.
 */
#include "charting/app/AppStart.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/core/clsApplicationState.h"
#include "charting/database/CleanDB.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/SampleCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <iterator>
#include <memory>

namespace AppStart {

QString gsAppPath;
QString gsLanguageID;
bool gbDebug = false;
bool gbDebugLogging = false;
QString gsDecimalSeparator;
QString gsThousandsSeparator;
QString gsSupportEmail;
QString gsVersion;
int32_t gnRevision = 0;
QString gsDBPath;
QString gsAppName;
bool gbSetLastValuesDifferently = false;

namespace {

std::unique_ptr<clsCVNOptions> g_options;

// Depends on gsAppPath being set; while that is empty the result is relative to the current
// directory.
QString inFolder(const QString &name)
{
    return QDir(gsAppPath).filePath(name);
}

// A search for a file: hidden files count as absent, as for every directory search of the program.
bool fileFound(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

} // namespace

// cleanPath also resolves ".." and doubled separators, so "/opt//corvane/" becomes "/opt/corvane".
// The size test keeps the loop from turning "/" into an empty path.
QString normalisedAppPath(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Only the command line is put into capitals, so a switch passed in lower case would never match.
// It is a plain substring search, and the text also matches inside a file name.
bool hasSwitch(const QString &commandLine, const QString &upperSwitch)
{
    return commandLine.toUpper().contains(upperSwitch);
}

// The minor number is padded to at least two digits and never cut: 4 and 12 give "4.12", 4 and 123
// give "4.123".
QString versionText(int32_t major, int32_t minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

bool InitialiseApplication(const QString &appPath, const QString &commandLine)
{
    gsAppPath = normalisedAppPath(appPath);
    clsApplicationState::current().Clear();

    const QString configFile = inFolder(QString::fromUtf16(kConfigFileName));
    QString languageSetting = General::ReadIniFile(configFile, QStringLiteral("Software"),
                                                   QStringLiteral("LanguageID"), QString());
    if (!Language::InitialiseLanguage(gsAppPath, languageSetting))
        return false;
    // Set only once the language table has loaded. After a failed start it keeps its earlier
    // value, although gsAppPath has already changed.
    gsLanguageID = languageSetting;

    gbDebug = hasSwitch(commandLine, QStringLiteral("-DEBUG"));
    gbDebugLogging = hasSwitch(commandLine, QStringLiteral("-DEBUGLOGGING"));

    const QLocale locale;
    gsDecimalSeparator = locale.decimalPoint();
    // A locale may report no separator; the fallbacks make sure that neither text is left empty.
    if (gsDecimalSeparator.isEmpty())
        gsDecimalSeparator = QStringLiteral(".");
    gsThousandsSeparator = locale.groupSeparator();
    if (gsThousandsSeparator.isEmpty())
        gsThousandsSeparator = QStringLiteral(" ");
    CorvaneGen::gsCurrencySymbol = CorvaneGen::localeCurrencySymbol();

    // The default is an argument and so is looked up even when the file names an address; the
    // language table must therefore be loaded before this line.
    gsSupportEmail = General::ReadIniFile(configFile, QStringLiteral("Software"), QStringLiteral("Email"),
                                          Language::GetString(62, QStringLiteral("support@corvane.example")));
    gsVersion = versionText(kVersionMajor, kVersionMinor);
    gnRevision = kRevision;

    Utilities::LogFileLocation(gsAppPath + u'/');
    Utilities::RegistryAppName(QString::fromUtf16(kRegistryAppName));
    Utilities::SetVersion(QString::number(kVersionMajor), QString::number(kVersionMinor),
                          QString::number(kRevision));

    gsDBPath = inFolder(QString::fromUtf16(kDatabaseFileName));
    gsAppName = Language::GetString(1, QStringLiteral("Corvane"));
    Utilities::AppName(gsAppName);

    // Before the options load, so that they see the currency defaults at once.
    clsCVNOptions::ApplyLanguageDefaults(gsLanguageID);
    // The object is made current only after its options are loaded, so code that asks for the
    // current options does not meet a half-filled object.
    g_options = std::make_unique<clsCVNOptions>();
    g_options->LoadOptions();
    clsCVNOptions::setCurrent(g_options.get());

    // A compaction that died after the original was gone left only the scratch copy.
    CleanDB::RestoreInterruptedCompaction(gsDBPath);

    DeleteUpdateHelpers(gsAppPath);
    for (const char *folder : {"Data", "DataBackup"}) {
        const QString path = inFolder(QString::fromLatin1(folder));
        if (!QFileInfo(path).isDir())
            QDir().mkpath(path);
    }

    // Runs until the profile holds "True" in any letter case. The mark is written last, so a start
    // that breaks off before it repeats the step. It is written whether or not a sample was found,
    // so a later start does not search again.
    if (General::ReadIni(QStringLiteral("General"), QStringLiteral("UsedV4Before")).compare(u"True", Qt::CaseInsensitive) != 0) {
        SettingsStore::corvane().remove(QStringLiteral("CalcBullishP"), QStringLiteral("Chart"));
        ChooseSampleMarketAverage(gsDBPath);
        General::WriteIni(QStringLiteral("General"), QStringLiteral("UsedV4Before"), QStringLiteral("True"));
    }

    // The presence of the marker file decides; its content is not read.
    gbSetLastValuesDifferently = fileFound(inFolder(QString::fromUtf16(kSetLastValuesDifferentlyMarker)));
    ChartModelOptions::setSwitches(gbSetLastValuesDifferently, gbDebugLogging);
    return true;
}

void ChooseSampleMarketAverage(const QString &databasePath)
{
    // The relative-strength pane is on from the start; without a market average every chart
    // change would ask for one. The shipped index sample serves until the user picks another.
    SettingsStore store = SettingsStore::corvane();
    const QString section = QStringLiteral("ChartOptions");
    const QString idKey = QStringLiteral("RSMarketAverage");
    const QString codeKey = QStringLiteral("RSMarketAverageCode");
    // A value under either key counts as a choice and is left alone, which also makes a repeated
    // call harmless.
    if (!store.value(section, idKey).isEmpty() || !store.value(section, codeKey).isEmpty())
        return;
    // Takes the first entry flagged as an index, so the order of the sample table decides when
    // several are flagged.
    const auto sample = std::find_if(std::begin(SampleCharts::kSamples), std::end(SampleCharts::kSamples),
                                     [](const SampleCharts::Sample &s) { return s.index; });
    if (sample == std::end(SampleCharts::kSamples))
        return;
    const QString code = QString::fromUtf8(sample->code);
    JetDatabase db;
    // A true result from open means failure, so the method goes on only when it is false.
    if (db.open(databasePath))
        return;
    // A deletion flag of NULL counts as not deleted; a bare comparison with 0 would drop those
    // rows.
    JetStatement query(db, u"SELECT nChartID FROM Charts WHERE sCode = ? AND (bDeleted = 0 OR bDeleted IS NULL)");
    query.bindAll({code});
    // A database without the sample (deleted, or another one put in place) chooses nothing.
    if (!query.next())
        return;
    // Both keys are written in one call, so that the id and the code describe the same chart.
    store.setValues(section, {{idKey, QString::number(query.columnInt64(0))}, {codeKey, code}});
}

DatabaseFileCheck checkDatabaseFile(const QString &path)
{
    if (!fileFound(path))
        return DatabaseFileCheck::Missing;
    // The database is opened for writing; a file we may not write is as good as read-only.
    const QFileInfo info(path);
    // Both tests must pass. A file that is writable through its group but lacks the owner's write
    // bit is still reported as ReadOnly.
    if (!info.isWritable() || !(QFile::permissions(path) & QFileDevice::WriteOwner))
        return DatabaseFileCheck::ReadOnly;
    return DatabaseFileCheck::Ok;
}

// Only ReadOnly has a wording of its own; any other value gives the "cannot be found" line, so
// call this after a check that did not return Ok.
QString fatalDatabaseLogLine(DatabaseFileCheck check, const QString &path)
{
    if (check == DatabaseFileCheck::ReadOnly)
        return QStringLiteral("The fatal database error has occurred because the database is marked as read only. The path is: ") + path;
    return QStringLiteral("The fatal database error has occurred because the database cannot be found. The path is: ") + path;
}

QString fatalNotOpenedLogLine(const QString &path)
{
    return QStringLiteral("The fatal database error has occurred because the database can't be opened by Jet. The path is: ") + path;
}

QString footerNotice()
{
    return QStringLiteral("Copyright (c) Corvane. All rights reserved.");
}

QString footerWebAddress()
{
    return QStringLiteral("www.corvane.example");
}

QString fatalDatabaseTitle()
{
    return Language::GetString(487, QStringLiteral("Fatal Error Accessing Database"));
}

QString fatalDatabaseText(const QString &path)
{
    // An empty message from the language table leads to the built-in English text, so the box
    // always has something to say.
    const QString text = Language::GetMessage(774, {path});
    if (!text.isEmpty())
        return text;
    return QStringLiteral("The database %1 cannot be opened. It may be missing, marked as read only or damaged. The program will now close.").arg(path);
}

void DeleteUpdateHelpers(const QString &appPath)
{
    for (const char *name : {"UImed.exe", "UAfterU.exe", "UOnClose.exe"}) {
        const QString path = QDir(appPath).filePath(QString::fromLatin1(name));
        if (fileFound(path))
            QFile::remove(path);
    }
}

CommandLineRequest ReadCommandLine(const QString &commandLine, ImportSelection &selection,
                                   QString &portfolioFile)
{
    if (commandLine.isEmpty())
        return CommandLineRequest::StartupScreen;
    if (!selection.ValidCommandLine(commandLine, portfolioFile))
        return CommandLineRequest::StartupScreen;
    // A portfolio file takes precedence: when the command line yields both a list and data files,
    // the result is PortfolioFile.
    return portfolioFile.isEmpty() ? CommandLineRequest::ImportFiles : CommandLineRequest::PortfolioFile;
}

void reset()
{
    // The shared pointer is cleared before the object is destroyed; the other order would leave it
    // dangling for a moment.
    clsCVNOptions::setCurrent(nullptr);
    g_options.reset();
    gsAppPath.clear();
    gsLanguageID.clear();
    gbDebug = gbDebugLogging = gbSetLastValuesDifferently = false;
    gsDBPath.clear();
    gsAppName.clear();
}

} // namespace AppStart
