/*
 * Builds the callbacks through which the set-up window and the wizard reach the database, the
 * import formats and the dialogs. Database hooks ask for the current database at each call and
 * fall back to an empty, null or false result when there is none. wizardHooks starts from
 * programHooks and adds what only the wizard needs. Long work runs in the modal status window,
 * which is told its operation and given its inputs before exec.
 */
#include "charting/setup/DDSSetupWiring.h"

#include "charting/core/ui/frmDir.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/metastock/Metastock.h"
#include "charting/datasources/metastock/ui/frmMSSetup.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/setup/MSFolderStore.h"
#include "charting/setup/clsFindMSFolders.h"
#include "charting/windows/frmStatusModal.h"
#include "platform/jet/JetDatabase.h"

#include "charting/core/ui/FormHelpers.h"
#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

#include <optional>

namespace DDSSetupWiring {

// Blocks until the status window closes. The finder is shared with the caller, who can read its
// results afterwards.
void runFolderSearch(const std::shared_ptr<FolderFinder> &finder)
{
    // The status window holds the search as its own work while it runs; a scope around the
    // window would hold back the close that ends it.
    frmStatusModal *status = frmStatusModal::Load();
    status->setMode(2);
    status->setOperation(frmStatusModal::kFindMetaStockFolders);
    status->setFolderFinder(finder);
    status->exec();
}

frmDDSSetup::Hooks programHooks(CurrentDatabase current, ctlDataImport &formats, const MainWindowLinks &links)
{
    frmDDSSetup::Hooks hooks;
    hooks.sourceName = [current](int32_t id) {
        CVNDatabase *db = current();
        return db ? db->GetDataSourceName(id) : QString();
    };
    hooks.totalSources = CVNDatabase::TotalDataSources();
    hooks.facade = DDSSetup::facadeOf(current);
    hooks.pages.refreshForms = links.refreshForms;
    hooks.pages.refreshWindows = links.refreshWindows;

    MSFolderSettings::Services &ms = hooks.metastock;
    ms.msRootDir = [current](int32_t source) {
        // Filled by MSRootDir through its second argument; it stays empty when no database is
        // open.
        QString folder;
        if (CVNDatabase *db = current())
            db->MSRootDir(source, folder);
        return folder;
    };
    ms.setMSRootDir = [current](int32_t source, const QString &folder) {
        if (CVNDatabase *db = current())
            db->setMSRootDir(source, folder);
    };
    ms.checkRootDirs = [](const QString &folder) { return Metastock().CheckRootDirs(folder); };
    ms.refreshForms = links.refreshForms;
    ms.refreshWindows = links.refreshWindows;
    // An empty link becomes a function that does nothing, so users of this service can call it
    // without a check.
    ms.formBusy = links.formBusy ? links.formBusy : [](bool) {};
    ms.notify = [](const QString &title, const QString &text, bool exclamation) {
        QMessageBox box(exclamation ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    };
    ms.askOkCancel = [](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                        QApplication::activeWindow());
        return box.exec() == QMessageBox::Ok;
    };
    ms.runFinder = runFolderSearch;
    // Hands out a plain pointer that the caller does not own. It should be fetched for each use
    // and not kept, as the database behind it may be replaced.
    hooks.database = [current]() -> JetDatabase * {
        CVNDatabase *db = current();
        return db ? db->Database().get() : nullptr;
    };
    // Captures a copy of the hook just set, not a reference to hooks, which is a local that goes
    // away on return. hooks.database must therefore be assigned before this line.
    hooks.folderRowsExist = [database = hooks.database](int32_t source) {
        JetDatabase *db = database();
        return db && MSFolderSettings::folderRowsExist(*db, source);
    };
    // Returns the finder with a function that reads its folder count. Both share one object, so
    // the count can still be read after the caller drops the finder. Without a database the finder
    // comes back without Initialise having been called.
    hooks.newFinder = [current] {
        auto finder = std::make_shared<clsFindMSFolders>();
        if (CVNDatabase *db = current())
            finder->Initialise(std::make_shared<MetastockFolderStore>(*db));
        return std::make_pair(std::static_pointer_cast<FolderFinder>(finder),
                              std::function<int32_t()>([finder] { return finder->FoldersFound(); }));
    };
    hooks.chooseFolder = [](const QString &start) {
        frmDir dialog(QApplication::activeWindow());
        // With no start folder the dialog keeps its own default.
        if (!start.isEmpty())
            dialog.SetDir(start);
        dialog.exec();
        const QString chosen = dialog.GetDir();
        // The choice is already read, so the messages pumped here, which let the windows behind
        // the closed dialog repaint, cannot alter it.
        const BusyScope repainting;
        BusyScope::pumpMessages();
        return chosen;
    };
    // The busy state covers building the window and loading its source, and is lifted before exec,
    // or it would last for as long as the user keeps the window open.
    hooks.showAdvanced = [links](int32_t source) {
        if (links.formBusy)
            links.formBusy(true);
        frmMSSetup window(QApplication::activeWindow());
        window.setSource(source);
        if (links.formBusy)
            links.formBusy(false);
        window.exec();
    };
    hooks.deleteSampleData = links.deleteSampleData;
    hooks.tc2000TypeString = [current](int32_t id) {
        CVNDatabase *db = current();
        return db ? db->GetTC2000TypeString(id) : QString();
    };
    // The list of names and ids is taken once, now, which is why the formats must already be
    // loaded. The two lookups below instead ask formats at each call, through a reference that
    // must stay valid as long as the hooks.
    for (const auto &format : formats.GetFileFormats())
        hooks.formats.emplace_back(format->Name(), formats.GetFormatID(format->FileName()));
    hooks.formatId = [&formats](const QString &fileName) { return formats.GetFormatID(fileName); };
    hooks.formatFileName = [&formats](int32_t id) { return formats.GetFormatFileName(id); };
    return hooks;
}

frmWizard::Hooks wizardHooks(CurrentDatabase current, ctlDataImport &formats, const MainWindowLinks &links)
{
    frmWizard::Hooks hooks;
    hooks.setup = programHooks(std::move(current), formats, links);
    hooks.deleteSampleCharts = [](QWidget *wizard) {
        // The clean-up's closing of the other windows, which names the one that stayed open.
        std::optional<QString> leftOpen = DatabaseWindows::UnloadAllFormsExcept(wizard);
        // Loaded only after the other windows have been closed, so it is not among them. The name
        // of a window that stayed open, if there is one, is passed on for the status window to
        // deal with.
        frmStatusModal *status = frmStatusModal::Load();
        status->setOperation(frmStatusModal::kDeleteSampleCharts);
        status->setWindowLeftOpen(std::move(leftOpen));
        status->exec();
    };
    hooks.openLink = [](const QString &address) { CorvaneGen::OpenLink(address); };
    hooks.copyText = [](const QString &text) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
    hooks.notify = [](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    };
    return hooks;
}

} // namespace DDSSetupWiring
