/*
 * Holds the English wording for the import and export messages and joins it to the language table.
 * Both message and text look the id up in one constant hash and pass the result to Language as the
 * fallback, so a translated text wins over the one here. The ids come from the header, where their
 * numbers are not contiguous; the hash is keyed by the id itself, so the order of its rows has no
 * meaning.
 */
#include "charting/formats/ImportExportTexts.h"

#include "charting/core/Language.h"

#include <QHash>

namespace ImportExportTexts {

// Also callable from outside, unlike its counterpart in FormatMessages, for a caller that wants
// the English wording whatever the language table holds.
QString english(int id)
{
    // Built once, on the first call, and constant from then on; C++ guarantees that this first
    // initialisation happens only once even with several threads. Later calls cost one hash
    // lookup.
    static const QHash<int, QString> texts = {
        {PreparingImport, QStringLiteral("Preparing to import data...")},
        {ImportingData, QStringLiteral("Importing data and updating charts...")},
        {ProcessingFile, QStringLiteral("Processing file: ")},
        {FileNotOpened, QStringLiteral("File could not be opened!")},
        {FileError, QStringLiteral("File error: [!Reason]")},
        {BackupFailed, QStringLiteral("The backup copy [!File] could not be created.")},
        {UnableToBackup, QStringLiteral("Unable to backup this file.")},
        {LineWarning, QStringLiteral("Warning for [!Code] on [!Date]: [!Warning]")},
        {FutureDate, QStringLiteral("The date [!Date] lies in the future: [!Line]")},
        {NoCode, QStringLiteral("The line has no code: [!Line]")},
        {LineError, QStringLiteral("The line could not be read: [!Line] ([!Error])")},
        {DuplicateCode, QStringLiteral("The code [!Code] is already used.")},
        {StoreFailed, QStringLiteral("The line could not be stored: [!Line] (error [!Number]: [!Description])")},
        {ExcelFailed, QStringLiteral("The spreadsheet program could not be started: [!Reason]")},
        {InitialisingExport, QStringLiteral("Initialising data export, please wait...")},
        {OverwriteQuestion, QStringLiteral("The file [!File] exists already. Do you wish to overwrite it?")},
        {OverwriteTitle, QStringLiteral("Overwrite File")},
        {ExportProgress, QStringLiteral("Exported [!Done] of [!Total]...")},
        {ExportCompleted, QStringLiteral("Export has completed successfully")},
        {ExportCompletedLeavingOut, QStringLiteral("Export has completed, but not every chart was exported")},
        {NoDataText, QStringLiteral("No data was found during the period specified.")},
        {NoDataTitle, QStringLiteral("No Data")},
        {ExportAborted, QStringLiteral("Export Aborted!")},
        {FileNotWritten, QStringLiteral("The file [!File] could not be written: [!Reason].")},
        {MethodOneFile, QStringLiteral("Put all data in one file")},
        {MethodFilePerDay, QStringLiteral("One file per day")},
        {MethodFilePerChart, QStringLiteral("One file per chart")},
        {BackupErrorTitle, QStringLiteral("Export File Error")},
        {SettingUpFiles, QStringLiteral("Setting up data files...")},
        {ImportErrors, QStringLiteral("Import completed with [!Errors] error(s).")},
        {MetastockFiles, QStringLiteral("You have selected Metastock files. Metastock data is read directly: use [!Wizard] in the [!Menu] menu instead. Choose OK to stop, or Cancel to import the files anyway.")},
        {UnzipFailed, QStringLiteral("The archive [!File] could not be expanded (error [!Number]).")},
        {UnzippingFiles, QStringLiteral("Unzipping Files...")},
        {SortingFiles, QStringLiteral("Sorting Files...")},
        {MetastockTitle, QStringLiteral("Metastock Data")},
        {ImportCompleted, QStringLiteral("Import completed: [!Records] record(s) stored.")},
    };
    // An id with no row gives an empty QString. A found text is returned as an implicitly shared
    // copy, so its characters are not duplicated.
    return texts.value(id);
}

// The values fill the place-holders of the default from left to right, so their order must follow
// the wording above: StoreFailed takes the line, then the error number, then the description.
// Changing the order of place-holders in a row means changing its callers too.
QString message(int id, const QStringList &values)
{
    return Language::GetMessage(id, values, english(id));
}

// For texts without place-holders; a "[!name]" in the text is not filled in on this path.
QString text(int id)
{
    return Language::GetString(id, english(id));
}

} // namespace ImportExportTexts
