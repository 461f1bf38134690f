#pragma once

#include "charting/dataio/ImportRun.h"
#include "charting/dataio/ImportRunHost.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ImportSelection;
class QWidget;
class ctlDataImport;
class frmImport;
class frmImportFiles;

// The Import module's windows: the file-selection window and the import window, each opened at
// most once as a child of the main window and never both at a time. Switching from one to the
// other keeps the selection; closing either empties it. A run is started here with the import
// window as its host.
class ImportWindows
{
public:
    // What the module asks of the main window.
    struct Hooks
    {
        // Shows a window in the main window's child area, or brings it forward (restored,
        // focused) when it is there already.
        std::function<void(QWidget *window)> showChild;
        std::function<void(int32_t message, QWidget *source)> refreshForms;
        std::function<void()> showFileFormatSetup;
        std::function<void(float)> mainStatus;
        std::function<void(const QString &)> mainStatusText;
        std::function<ImportRunOptions()> options;
        std::function<QString()> databasePath;
        // The automatic bullish-percent update after a run.
        std::function<ImportRunHost::BullishPOutcome(const AutoBullishPRequest &)> calculateBullishP;
        // The captions message 507 names: the Data Wizard item and the Data menu.
        std::function<QStringList()> wizardCaptions;
        // Asks message 507; true for OK (stop). A message box unless a test replaces it.
        std::function<bool(const QString &text, const QString &title)> askMetastock;
    };

    ImportWindows(ImportSelection &selection, QString programFolder, Hooks hooks);
    ~ImportWindows();
    ImportWindows(const ImportWindows &) = delete;
    ImportWindows &operator=(const ImportWindows &) = delete;

    void LoadFilesForm();
    void LoadStatusForm();
    void CloseForms();
    // False when a MetaStock file is selected and the user stopped at message 507.
    bool DoMetastockFileCheck();
    // One run of the whole selection in the import window (open it first).
    void Begin(int16_t formatId);
    // The import of the files named on the command line: the import window and a run in the
    // built-in format.
    void ImportCommandLineFiles();

    frmImportFiles *filesForm() const;
    frmImport *statusForm() const;

private:
    frmImportFiles *createFilesForm();
    frmImport *createStatusForm();

    ImportSelection &m_selection;
    QString m_programFolder;
    Hooks m_hooks;
    // Each window reads formats through a control of its own; both outlive their windows.
    std::unique_ptr<ctlDataImport> m_filesControl;
    std::unique_ptr<ctlDataImport> m_statusControl;
    QPointer<frmImportFiles> m_files;
    QPointer<frmImport> m_status;
    bool m_switching = false;
};
