/*
 * Opens the file-selection window and the import window in turn and starts the import from them. A
 * begin request from the first goes through LoadStatusForm, which unloads that window, shows the
 * other and sorts the selection by date, and then on to Begin, which builds an ImportRun with the
 * import window as its host. The load and close methods share m_switching, so that a close
 * callback arriving during a swap does not empty the selection. Hooks called here are tested first
 * and may be left unset.
 */
#include "charting/dataio/ui/ImportWindows.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/dataio/ui/frmImport.h"
#include "charting/dataio/ui/frmImportFiles.h"
#include "charting/formats/ImportExportTexts.h"
#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace {

namespace T = ImportExportTexts;

// Message number handed to the refreshForms hook when the import window asks for the charts to be
// refreshed.
constexpr int32_t kRefreshCharts = 3;
// Format ids count from 1, and slot 1 holds the built-in format.
constexpr int16_t kBuiltInFormat = 1;

bool askMetastockBox(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    return box.exec() == QMessageBox::Ok;
}

} // namespace

ImportWindows::ImportWindows(ImportSelection &selection, QString programFolder, Hooks hooks)
    : m_selection(selection), m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks))
{
    // Paths further on are built by appending to this folder, so "C:/App" becomes "C:/App/" once,
    // here.
    if (!m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
}

// The callbacks given to both windows capture this object, so neither window may outlive it. A
// window that is already gone has left its QPointer null, and deleting null does nothing.
ImportWindows::~ImportWindows()
{
    // The windows hold references to the controls: they go first.
    delete m_files.data();
    delete m_status.data();
}

frmImportFiles *ImportWindows::filesForm() const
{
    return m_files;
}

frmImport *ImportWindows::statusForm() const
{
    return m_status;
}

frmImportFiles *ImportWindows::createFilesForm()
{
    // Made at the first opening and kept, so a reopened window works through the same control.
    if (!m_filesControl)
        m_filesControl = std::make_unique<ctlDataImport>();
    frmImportFiles::Callbacks callbacks;
    callbacks.closeForms = [this] { CloseForms(); };
    callbacks.doMetastockFileCheck = [this] { return DoMetastockFileCheck(); };
    // The timer is tied to the import window: if that is destroyed before the event loop gets
    // round to it, Qt drops the call and no run starts.
    callbacks.beginImport = [this](int16_t formatId) {
        LoadStatusForm();
        // The run starts once the file-selection window's click has returned: that window is
        // on its way out.
        if (m_status)
            QTimer::singleShot(0, m_status, [this, formatId] { Begin(formatId); });
    };
    callbacks.showFileFormatSetup = m_hooks.showFileFormatSetup;
    return new frmImportFiles(*m_filesControl, m_selection, m_programFolder, std::move(callbacks));
}

frmImport *ImportWindows::createStatusForm()
{
    if (!m_statusControl)
        m_statusControl = std::make_unique<ctlDataImport>();
    frmImport::Callbacks callbacks;
    callbacks.begin = [this](int16_t formatId) { Begin(formatId); };
    callbacks.closeForms = [this] { CloseForms(); };
    callbacks.selectFiles = [this] {
        m_selection.CheckSelectedFiles();
        LoadFilesForm();
    };
    callbacks.refreshCharts = [this] {
        if (m_hooks.refreshForms)
            m_hooks.refreshForms(kRefreshCharts, nullptr);
    };
    // Asked at each call, not copied when the window opens, so a changed option counts at once.
    // Without the hook the answer is false.
    callbacks.deleteImportFile = [this] { return m_hooks.options && m_hooks.options().deleteImportFile; };
    callbacks.calculateBullishP = m_hooks.calculateBullishP;
    callbacks.mainStatus = m_hooks.mainStatus;
    callbacks.mainStatusText = m_hooks.mainStatusText;
    return new frmImport(*m_statusControl, m_programFolder, std::move(callbacks));
}

void ImportWindows::LoadFilesForm()
{
    // A run under way keeps its window, also during its closing bullish-percent update: the
    // command brings it forward.
    if (m_status && (m_status->running() || BusyScope::holds(m_status))) {
        if (m_hooks.showChild)
            m_hooks.showChild(m_status);
        return;
    }
    General::SetMouseBusy(true);
    // Noted before the window is created, because showSelection below is wanted just for a newly
    // opened one.
    const bool opened = !m_files;
    if (opened)
        m_files = createFilesForm();
    if (m_status) {
        // Unloading may come back through the closeForms callback; with the flag set CloseForms
        // returns before it clears the selection.
        m_switching = true;
        m_status->unload();
        m_switching = false;
    }
    if (opened)
        m_files->showSelection();
    if (m_hooks.showChild)
        m_hooks.showChild(m_files);
    General::SetMouseBusy(false);
}

void ImportWindows::LoadStatusForm()
{
    if (m_files) {
        m_switching = true;
        m_files->unload();
        m_switching = false;
    }
    if (!m_status)
        m_status = createStatusForm();
    if (m_hooks.showChild)
        m_hooks.showChild(m_status);
    // The files are sorted while messages run; closing the status window waits for the end.
    const BusyWork work(m_status);
    // Lets the newly shown window paint before the sort begins.
    BusyScope::pumpMessages();
    m_selection.sortByDate([this](float fraction) {
        if (m_hooks.mainStatus)
            m_hooks.mainStatus(fraction);
        if (fraction == 0 && m_hooks.mainStatusText)
            m_hooks.mainStatusText(T::text(T::SortingFiles));
        BusyScope::pumpMessages();
    });
}

void ImportWindows::CloseForms()
{
    // Stops a window's own close callback from entering again while its unload is under way.
    if (m_switching)
        return;
    m_switching = true;
    if (m_files)
        m_files->unload();
    if (m_status)
        m_status->unload();
    m_switching = false;
    m_selection.RemoveAllSelectedFiles();
}

// The question is put only when the selection holds a MetaStock file. Its answer means "stop", so
// it is inverted for the caller: OK gives false, Cancel gives true.
bool ImportWindows::DoMetastockFileCheck()
{
    if (!m_selection.hasMetastockFile())
        return true;
    const QStringList captions = m_hooks.wizardCaptions ? m_hooks.wizardCaptions() : QStringList();
    QStringList values;
    for (const QString &caption : captions)
        values.append(CorvaneGen::CaptionToText(caption));
    // The message text takes two values; missing captions become empty strings.
    while (values.size() < 2)
        values.append(QString());
    const QString text = T::message(T::MetastockFiles, values);
    const QString title = T::text(T::MetastockTitle);
    const bool stop = m_hooks.askMetastock ? m_hooks.askMetastock(text, title) : askMetastockBox(text, title);
    return !stop;
}

// The import window must be open. Its control then exists too, since createStatusForm makes the
// control before the window. Options and database path are read afresh for each run.
void ImportWindows::Begin(int16_t formatId)
{
    // One run at a time: the window's Import during a run's closing update starts nothing.
    if (!m_status || BusyScope::isBusy())
        return;
    BusyWork work(m_status);
    const ImportRunOptions options = m_hooks.options ? m_hooks.options() : ImportRunOptions{};
    const QString database = m_hooks.databasePath ? m_hooks.databasePath() : QString();
    ImportRun run(*m_statusControl, m_selection, *m_status);
    run.Begin(formatId, m_programFolder, database, options);
}

// LoadStatusForm has to come first: Begin returns at once while there is no import window.
void ImportWindows::ImportCommandLineFiles()
{
    LoadStatusForm();
    Begin(kBuiltInFormat);
}
