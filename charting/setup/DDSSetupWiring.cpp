#include "charting/setup/DDSSetupWiring.h"

#include "charting/core/ui/frmDir.h"
#include "charting/dataio/clsFileFormat.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/metastock/Metastock.h"
#include "charting/datasources/metastock/ui/frmMSSetup.h"
#include "charting/setup/MSFolderStore.h"
#include "charting/setup/clsFindMSFolders.h"
#include "charting/windows/frmStatusModal.h"
#include "platform/jet/JetDatabase.h"

#include <QApplication>
#include <QMessageBox>

namespace DDSSetupWiring {

frmDDSSetup::Hooks programHooks(CVNDatabase &db, ctlDataImport &formats, const MainWindowLinks &links)
{
    frmDDSSetup::Hooks hooks;
    hooks.sourceName = [&db](int32_t id) { return db.GetDataSourceName(id); };
    hooks.totalSources = CVNDatabase::TotalDataSources();
    hooks.facade = DDSSetup::facadeOf(db);
    hooks.pages.refreshForms = links.refreshForms;
    hooks.pages.refreshWindows = links.refreshWindows;

    MSFolderSettings::Services &ms = hooks.metastock;
    ms.msRootDir = [&db](int32_t source) {
        QString folder;
        db.MSRootDir(source, folder);
        return folder;
    };
    ms.setMSRootDir = [&db](int32_t source, const QString &folder) { db.setMSRootDir(source, folder); };
    ms.checkRootDirs = [](const QString &folder) { return Metastock().CheckRootDirs(folder); };
    ms.refreshForms = links.refreshForms;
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
    ms.runFinder = [](const std::shared_ptr<FolderFinder> &finder) {
        frmStatusModal *status = frmStatusModal::Load();
        status->setMode(2);
        status->setOperation(frmStatusModal::kFindMetaStockFolders);
        status->setFolderFinder(finder);
        status->exec();
    };
    hooks.folderRowsExist = [&db](int32_t source) {
        return db.Database() && MSFolderSettings::folderRowsExist(*db.Database(), source);
    };
    hooks.newFinder = [&db] {
        auto finder = std::make_shared<clsFindMSFolders>();
        finder->Initialise(std::make_shared<MetastockFolderStore>(db));
        return std::make_pair(std::static_pointer_cast<FolderFinder>(finder),
                              std::function<int32_t()>([finder] { return finder->FoldersFound(); }));
    };
    hooks.chooseFolder = [](const QString &start) {
        frmDir dialog(QApplication::activeWindow());
        if (!start.isEmpty())
            dialog.SetDir(start);
        dialog.exec();
        const QString chosen = dialog.GetDir();
        QApplication::processEvents();
        return chosen;
    };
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
    hooks.database = db.Database().get();
    hooks.tc2000TypeString = [&db](int32_t id) { return db.GetTC2000TypeString(id); };
    for (const auto &format : formats.GetFileFormats())
        hooks.formats.emplace_back(format->Name(), formats.GetFormatID(format->FileName()));
    hooks.formatId = [&formats](const QString &fileName) { return formats.GetFormatID(fileName); };
    hooks.formatFileName = [&formats](int32_t id) { return formats.GetFormatFileName(id); };
    return hooks;
}

} // namespace DDSSetupWiring
