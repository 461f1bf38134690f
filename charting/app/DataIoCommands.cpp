/*
 * Carries out the import, export and bullish-percent commands of the main window. MenuClicked
 * sends a number to the method that finds or creates the window, and showChild then places it in
 * the child area. Windows reach the main window through hooks that capture this object, so they
 * must not call them after it has gone. The import windows and the export control are created on
 * first use and kept, while an export or calculation window is reused as long as it is open.
 */
#include "charting/app/DataIoCommands.h"

#include "charting/analysis/ui/BullishPReportWindows.h"
#include "charting/analysis/ui/BullishPWindows.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/core/General.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ui/ImportBullishP.h"
#include "charting/dataio/ui/ImportWindows.h"
#include "charting/dataio/ui/frmExport.h"
#include "charting/dataio/ui/frmImport.h"
#include "charting/dataio/ui/frmImportFiles.h"
#include "charting/windows/frmReport.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int32_t kDataFileFormatSetup = 49;
constexpr int32_t kDataWizard = 47;
constexpr int32_t kDataMenu = 44;

// Returns the first child of the wanted class, derived classes included, or null. The open
// commands use it to avoid a second window of the same kind.
template <typename Window>
Window *openedChild(frmMDI &main)
{
    for (QMdiSubWindow *sub : main.mdiArea()->subWindowList())
        if (auto *window = qobject_cast<Window *>(sub->widget()))
            return window;
    return nullptr;
}

// Shows the window in the main window's child area; a window new there gets the size it was
// designed with (without a layout it has no size hint the frame could take).
void showChild(frmMDI &main, QWidget *window)
{
    bool opened = true;
    // Must run before the window is shown, because afterwards it is in the list in either case. A
    // window already there keeps the size the user gave it.
    for (QMdiSubWindow *sub : main.mdiArea()->subWindowList())
        opened = opened && sub->widget() != window;
    const QSize designed = window->size();
    main.showChild(window, true);
    if (!opened)
        return;
    // The difference between frame and window is the border, which is added to the designed size.
    // With a design of 400 x 300, a frame of 210 x 130 and a window of 200 x 100, the frame
    // becomes 410 x 330.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->resize(designed + frame->size() - window->size());
    // Comes after the resize, since the final size decides whether the window fits.
    main.keepInsideArea(window);
}

// Handed over as a function and not as a value, so a call sees the options as they are at that
// moment. Without current options the defaults of ImportRunOptions stand.
ImportRunOptions importOptions()
{
    ImportRunOptions options;
    if (const clsCVNOptions *current = clsCVNOptions::current()) {
        options.deleteImportFile = current->bDeleteImportFile;
        options.autoCalcBullishP = current->bAutoCalcBullishP;
        options.bpFrequency = current->nBPFrequency;
        options.bpDOW = current->nBPDOW;
        options.bpDOM = current->nBPDOM;
    }
    return options;
}

} // namespace

DataIoCommands::DataIoCommands(frmMDI &main) : m_main(main) {}

DataIoCommands::~DataIoCommands()
{
    // The window uses m_exportControl, so it is deleted here, before the members go. Its link to
    // the main window is cut first; otherwise the destroyed signal would run a handler that uses
    // this object during its destruction. If the window has already gone, the pointer is null and
    // nothing is done.
    if (m_export) {
        QObject::disconnect(m_export, nullptr, &m_main, nullptr);
        delete m_export.data();
    }
}

// Answers without carrying anything out. Its list must match the cases in MenuClicked, so a new
// command has to be added in both.
bool DataIoCommands::handles(int32_t number)
{
    switch (number) {
    case kFileImport: case kFileExport: case kCalcBullishP: case kBullishPSummary: case kBullishPReport:
        return true;
    default:
        return false;
    }
}

// True means that the number belongs here, not that a window opened: kCalcBullishP without a
// database does nothing and still returns true.
bool DataIoCommands::MenuClicked(int32_t number)
{
    switch (number) {
    case kFileImport: importWindows().LoadFilesForm(); return true;
    case kFileExport: openExport(); return true;
    case kCalcBullishP: openCalcBullishP(); return true;
    case kBullishPSummary: viewSummaryReport(); return true;
    case kBullishPReport: viewDetailedReport(); return true;
    default: return false;
    }
}

ImportWindows &DataIoCommands::importWindows()
{
    if (!m_import) {
        ImportWindows::Hooks hooks;
        hooks.showChild = [this](QWidget *window) { showChild(m_main, window); };
        hooks.refreshForms = [this](int32_t message, QWidget *source) { m_main.RefreshForms(message, source); };
        hooks.showFileFormatSetup = [this] { m_main.MenuClicked(kDataFileFormatSetup); };
        hooks.mainStatus = [this](float fraction) { m_main.SetStatus(fraction); };
        hooks.mainStatusText = [this](const QString &text) { m_main.SetStatusText(text); };
        hooks.options = importOptions;
        hooks.databasePath = [] { return AppStart::gsDBPath; };
        // The database is looked up at the time of the calculation, and its absence is answered
        // with NoDates. The temporary windows object lives until Calculate returns.
        hooks.calculateBullishP = [this](const AutoBullishPRequest &request) {
            if (!m_main.database())
                return ImportRunHost::BullishPOutcome::NoDates;
            return ImportBullishP::Calculate(*m_main.database(), *runWindows(), request);
        };
        // The list has two entries in a fixed order, wizard first and then menu; a missing menu
        // item gives an empty text so that the positions hold.
        hooks.wizardCaptions = [this] {
            QStringList captions;
            for (int32_t number : {kDataWizard, kDataMenu})
                captions.append(m_main.GetMenu(number) ? m_main.GetMenu(number)->text() : QString());
            return captions;
        };
        m_import = std::make_unique<ImportWindows>(m_main.importSelection(), AppStart::gsAppPath, std::move(hooks));
    }
    return *m_import;
}

void DataIoCommands::ImportCommandLineFiles()
{
    importWindows().ImportCommandLineFiles();
}

void DataIoCommands::openExport()
{
    General::FormBusy(&m_main, true);
    frmExport *window = openedChild<frmExport>(m_main);
    if (!window) {
        // The control outlives the single window and serves the next one too.
        if (!m_exportControl)
            m_exportControl = std::make_unique<ctlDataExport>();
        frmExport::Callbacks callbacks;
        callbacks.showFileFormatSetup = [this] { m_main.MenuClicked(kDataFileFormatSetup); };
        callbacks.mainStatus = [this](float fraction) { m_main.SetStatus(fraction); };
        callbacks.mainStatusText = [this](const QString &text) { m_main.SetStatusText(text); };
        callbacks.databasePath = AppStart::gsDBPath;
        QString folder = AppStart::gsAppPath;
        // The program folder normally has no trailing separator, but a root folder is just "/",
        // hence the test before adding one.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        // The database is passed as a pointer and may be null, so export opens without one, unlike
        // the bullish-percent commands.
        window = new frmExport(*m_exportControl, folder, m_main.database(), std::move(callbacks));
        m_export = window;
        // File > Export is off while the export window is the active child and on again once
        // it is not, or has gone.
        QObject::connect(m_main.mdiArea(), &QMdiArea::subWindowActivated, window, [this, window](QMdiSubWindow *sub) {
            m_main.EnableMenuItem(kFileExport, !sub || sub->widget() != window);
        });
        QObject::connect(window, &QObject::destroyed, &m_main, [this] { m_main.EnableMenuItem(kFileExport, true); });
    }
    General::FormBusy(&m_main, false);
    showChild(m_main, window);
}

void DataIoCommands::openCalcBullishP()
{
    // The window takes the database by reference, so there must be one before it is built.
    if (!m_main.database())
        return;
    General::FormBusy(&m_main, true);
    frmCalcBullishP *window = openedChild<frmCalcBullishP>(m_main);
    if (!window) {
        frmCalcBullishP::Hooks hooks;
        hooks.setStatusText = [this](const QString &text) { m_main.SetStatusText(text); };
        hooks.setStatus = [this](int32_t value) { m_main.SetStatus(float(value)); };
        hooks.viewLastReport = [this] { m_main.MenuClicked(kBullishPReport); };
        hooks.makeRunWindows = [this]() -> std::unique_ptr<IBullishPWindows> { return runWindows(); };
        window = new frmCalcBullishP(*m_main.database(), std::move(hooks));
    }
    General::FormBusy(&m_main, false);
    showChild(m_main, window);
}

// Makes a new set for each run, owned by the caller. Its progress window goes through showChild
// and so gets its designed size like the other children.
std::unique_ptr<BullishPWindows> DataIoCommands::runWindows()
{
    auto windows = std::make_unique<BullishPWindows>(&m_main, [this] { m_main.MenuClicked(kBullishPReport); });
    windows->setShowChild([this](QWidget *progress) { showChild(m_main, progress); });
    return windows;
}

void DataIoCommands::viewSummaryReport()
{
    if (!m_main.database())
        return;
    // The report may come back null, in which case nothing is shown.
    if (frmReport *report = BullishPReportWindows::DoSummaryReport(*m_main.database(), m_main.mdiArea()))
        showChild(m_main, report);
}

void DataIoCommands::viewDetailedReport()
{
    if (!m_main.database())
        return;
    if (frmReport *report = BullishPReportWindows::DoDetailedReport(*m_main.database(), m_main.mdiArea()))
        showChild(m_main, report);
}

// The class of the window decides who answers. A value is that window's own reply, false included,
// while nullopt tells the caller that the window is not one of these.
std::optional<bool> DataIoCommands::RefreshForm(QObject *window, int32_t message, bool force)
{
    if (auto *files = qobject_cast<frmImportFiles *>(window))
        return files->RefreshForm(message, force);
    if (auto *import = qobject_cast<frmImport *>(window))
        return import->RefreshForm(message, force);
    if (auto *exporter = qobject_cast<frmExport *>(window))
        return exporter->RefreshForm(message, force);
    if (auto *calc = qobject_cast<frmCalcBullishP *>(window))
        return calc->RefreshForm(message, force);
    return std::nullopt;
}
