/*
 * Carries an import from the selection to the closing message: the selected files become one flat
 * list, the control imports that list in a single call, and the host window is told of progress
 * and outcome. Archives are expanded into scratch sub-folders named after their 1-based place in
 * the selection, and by that number the clean-up finds the archive a folder came from. The
 * selection must therefore stay the same from set-up to clean-up. CorvaneGen::gbAbort is the
 * shared stop flag, cleared at the start and read for the closing message.
 */
#include "charting/dataio/ImportRun.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/dataio/ImportRunHost.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/ImportExportTexts.h"
#include "charting/formats/UserLocale.h"
#include "platform/runtime/BusyScope.h"
#include "platform/settings/SettingsStore.h"
#include "platform/zip/UnzipFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cmath>

namespace {

namespace T = ImportExportTexts;

const QString ScratchFolderName = QStringLiteral("TempZip/");
const QString BullishPSection = QStringLiteral("BullishP");
const QString LastAutoCalcKey = QStringLiteral("LastAutoCalc");
const QString CalcBullishPSection = QStringLiteral("CalcBullishP");
const QString ChartOptionsSection = QStringLiteral("ChartOptions");
const QString BoxSettingKey = QStringLiteral("BoxSetting");
const QString ReversalBoxesKey = QStringLiteral("ReversalBoxes");
const QString RSBoxSettingKey = QStringLiteral("RSBoxSetting");
const QString RSReversalBoxesKey = QStringLiteral("RSReversalBoxes");
const QString RSMarketAverageKey = QStringLiteral("RSMarketAverage");
const QString RSMarketAverageCodeKey = QStringLiteral("RSMarketAverageCode");
const QString ArchiveExtension = QStringLiteral("ZIP");

void letEventsRun()
{
    BusyScope::pumpMessages();
}

// The month name follows the user's locale and the year has two digits; autoCalcPeriod reads this
// text back through Data::parseDate.
QString autoCalcText(QDate date)
{
    return UserLocale::current().locale.toString(date, QStringLiteral("dd-MMM-yy"));
}

// Parsing as a double lets "2.6" through, rounded to 3; halves go away from zero, so "-2.5" gives
// -3. Blank or non-numeric text gives 0, which the market average lookup takes as not set.
int32_t toInt(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? int32_t(std::lround(value)) : 0;
}

} // namespace

ImportRun::ImportRun(ctlDataImport &control, ImportSelection &selection, ImportRunHost &host)
    : m_control(control), m_selection(selection), m_host(host)
{
}

// Defaulted here because the header only forward-declares clsImportFile, and destroying m_owned
// needs the complete type.
ImportRun::~ImportRun() = default;

void ImportRun::Begin(int16_t formatId, const QString &programFolder, const QString &databasePath,
                      const ImportRunOptions &options)
{
    const BusyWork work;
    QString root = programFolder;
    if (!root.endsWith(u'/') && !root.endsWith(u'\\'))
        root += u'/';
    const QString scratch = root + ScratchFolderName;
    CorvaneGen::gbAbort = false;

    // Has to come before the set-up, which may already count errors for archives that fail to
    // expand; a later reset would lose them.
    m_host.runStarting(formatId);
    m_host.LogClear();
    m_host.LogStatus(T::text(T::SettingUpFiles));
    m_host.SetStatusText(T::text(T::SettingUpFiles));
    SetupProcessFiles(scratch);
    SetupDisplay();
    m_host.setRunning(true, false);
    letEventsRun();

    bool success = true;
    m_records = 0;
    // An empty list is not a failure: success stays true with 0 records, and archives that failed
    // to expand still show through the error total.
    if (!m_importFiles.isEmpty()) {
        success = m_control.ImportNew(databasePath, m_importFiles, formatId,
                                      options.autoCalcBullishP, m_records);
        m_host.refreshCharts();
    }
    // The expanded copies show which archives were fully imported, so this must run before
    // ClearFolder removes them.
    if (options.deleteImportFile)
        DeleteImportedFiles(scratch);
    ClearFolder(scratch);
    // A failed import is folded into the stop flag and so shares the stopped message and button
    // state; a flag set during the run has the same effect even when ImportNew reports success.
    if (!success)
        CorvaneGen::gbAbort = true;

    if (CorvaneGen::gbAbort) {
        const QString text = Language::GetString(T::ImportStopped, QString::number(m_records));
        m_host.LogError(text);
        m_host.SetStatusText(text);
    } else if (m_host.TotalErrors() == 0) {
        const QString text = T::message(T::ImportCompleted, {QString::number(m_records)});
        m_host.LogStatus(text);
        m_host.SetStatusText(text);
    } else {
        const QString text = T::message(T::ImportErrors, {QString::number(m_host.TotalErrors())});
        m_host.LogStatus(text);
        m_host.SetStatusText(text);
    }
    m_host.setRunning(false, CorvaneGen::gbAbort);

    // After a stopped run too: the dates stored before the stop are brought up to date.
    if (options.autoCalcBullishP)
        autoCalcBullishP(options);
}

void ImportRun::SetupProcessFiles(const QString &scratchFolder)
{
    const BusyWork work;
    // Numbered folders left from before would be taken for this run's archives. ClearFolder
    // removes the folder itself too, hence the mkpath after it.
    if (QFileInfo(scratchFolder).isDir())
        ClearFolder(scratchFolder);
    QDir().mkpath(scratchFolder);
    // m_importFiles holds bare pointers to objects owned by m_owned, so the two are emptied and
    // filled together.
    m_importFiles.clear();
    m_owned.clear();
    m_filledArchives.clear();
    m_host.setMainStatusText(T::text(T::UnzippingFiles));
    const QStringList selected = m_selection.files();
    for (int i = 0; i < selected.size(); ++i) {
        auto file = std::make_unique<clsImportFile>();
        file->SetFile(selected[i]);
        if (file->FileExt().toUpper() == ArchiveExtension) {
            AddZipFiles(selected[i], i + 1, scratchFolder);
        } else {
            m_importFiles.append(file.get());
            m_owned.push_back(std::move(file));
        }
        m_host.setMainStatus(float(i + 1) / float(selected.size()));
        letEventsRun();
    }
    m_host.setMainStatus(1);
    // The files are ready: the status line would otherwise go on saying they are unpacked.
    m_host.setMainStatusText(QString());
}

// Gives the archive its own folder, TempZip/3/ for the third selected file, so equal names in two
// archives do not collide. A failure is logged and counted, and the run goes on with the remaining
// files.
void ImportRun::AddZipFiles(const QString &archive, int position, const QString &scratchFolder)
{
    const BusyWork work;
    const QString folder = scratchFolder + QString::number(position) + u'/';
    QDir().mkpath(folder);
    UnzipFiles unzip;
    const int error = unzip.extractAll(archive, folder);
    if (error != 0) {
        const QString text = T::message(T::UnzipFailed, {archive, QString::number(error)});
        m_host.LogError(text);
        Utilities::PrintLogFileMessage(text);
        m_host.IncrementErrors();
        return;
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (!names.isEmpty())
        m_filledArchives.insert(position);
    for (const QString &name : names) {
        auto file = std::make_unique<clsImportFile>();
        file->SetFile(folder + name);
        m_importFiles.append(file.get());
        m_owned.push_back(std::move(file));
    }
    // Sorts the whole list so far, not just this archive's files. Selecting b.txt, an archive
    // holding a.txt and c.txt, then 0.txt gives a, b, c, 0: the last plain file is appended after
    // the sort and stays at the end.
    ImportSelection::sortByName(m_importFiles, [this](float f) {
        if (f == 0)
            m_host.setMainStatusText(T::text(T::SortingFiles));
        m_host.setMainStatus(f);
        letEventsRun();
    });
}

void ImportRun::SetupDisplay()
{
    QStringList names;
    for (clsImportFile *file : std::as_const(m_importFiles))
        names.append(file->FileName());
    m_host.showFiles(names);
}

void ImportRun::DeleteImportedFiles(const QString &scratchFolder)
{
    const QStringList selected = m_selection.files();
    const QStringList folders = QDir(scratchFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        bool ok = false;
        const int position = name.toInt(&ok);
        // An archive that gave nothing to import (empty, sub-folders only, or not expanded)
        // is never deleted.
        if (!ok || position < 1 || position > selected.size() || !m_filledArchives.contains(position))
            continue;
        // Each file imported cleanly was deleted from the expanded copy; a file left anywhere in
        // it, in a sub-folder too, was not imported, and its archive stays.
        QDirIterator left(scratchFolder + name, QDir::Files | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        if (!left.hasNext())
            QFile::remove(selected[position - 1]);
    }
}

void ImportRun::ClearFolder(const QString &folder)
{
    QDir dir(folder);
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(file);
    // Without NoDotAndDotDot the recursion would climb into the parent folder and empty that as
    // well.
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        ClearFolder(dir.filePath(sub) + u'/');
    // rmdir takes only an empty folder, so a file that could not be deleted keeps its folder and
    // those above it.
    QDir().rmdir(folder);
}

// With imported dates 10 to 14 March, a last update on 5 March gives 6 to 14 March, which closes
// the gap; one on 20 March gives 10 to 14 March. An empty setting stands for the first imported
// date: the day after it is not earlier, so the start stays at the 10th.
std::optional<std::pair<QDate, QDate>> ImportRun::autoCalcPeriod(QDate minDate, QDate maxDate,
                                                                 const QString &lastAutoCalc)
{
    QDate start = minDate;
    const QString stored = lastAutoCalc.isEmpty() && minDate.isValid() ? autoCalcText(minDate)
                                                                        : lastAutoCalc;
    if (const std::optional<QDate> last = Data::parseDate(stored); last && last->isValid()) {
        const QDate next = last->addDays(1);
        if (!start.isValid() || next < start)
            start = next;
    }
    if (!start.isValid() || !minDate.isValid() || !maxDate.isValid())
        return std::nullopt;
    return std::make_pair(start, maxDate);
}

void ImportRun::autoCalcBullishP(const ImportRunOptions &options)
{
    SettingsStore settings = SettingsStore::corvane();
    const auto period = autoCalcPeriod(m_control.GetMinDate(), m_control.GetMaxDate(),
                                       settings.value(BullishPSection, LastAutoCalcKey));
    if (!period)
        return;
    AutoBullishPRequest request;
    request.start = period->first;
    request.end = period->second;
    request.frequency = options.bpFrequency;
    request.dayOfWeek = options.bpDOW;
    request.dayOfMonth = options.bpDOM;
    request.boxSetting = settings.value(CalcBullishPSection, BoxSettingKey);
    request.reversalBoxes = toInt(settings.value(CalcBullishPSection, ReversalBoxesKey, QStringLiteral("-2")));
    request.rsBoxSetting = settings.value(CalcBullishPSection, RSBoxSettingKey);
    request.rsReversalBoxes = toInt(settings.value(CalcBullishPSection, RSReversalBoxesKey, QStringLiteral("-2")));
    request.marketAverageId = toInt(settings.value(CalcBullishPSection, RSMarketAverageKey, QStringLiteral("0")));
    // The first setting found wins: the id under CalcBullishP, the code there, the id under
    // ChartOptions, then the code there. A code is read only while the id is 0.
    if (request.marketAverageId == 0) {
        request.marketAverageCode = settings.value(CalcBullishPSection, RSMarketAverageCodeKey);
        if (request.marketAverageCode.isEmpty()) {
            request.marketAverageId = toInt(settings.value(ChartOptionsSection, RSMarketAverageKey, QStringLiteral("0")));
            if (request.marketAverageId == 0)
                request.marketAverageCode = settings.value(ChartOptionsSection, RSMarketAverageCodeKey);
        }
    }
    // After a cancelled or dateless calculation the old date stays, so the next update can still
    // reach back to the day after it.
    if (m_host.calculateBullishP(request) == ImportRunHost::BullishPOutcome::Completed)
        settings.setValue(BullishPSection, LastAutoCalcKey, autoCalcText(request.end));
}
