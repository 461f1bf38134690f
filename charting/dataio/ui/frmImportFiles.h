#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class ImportSelection;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class SearchableCombo;
class ctlDataImport;

// The first step of an import: the user walks the folders, picks data files into the
// selection, chooses the one format they share and starts the import. The selection belongs
// to the Import module; the Selected Files list mirrors it entry for entry.
class frmImportFiles : public QWidget
{
    Q_OBJECT

public:
    // What the window asks of the Import module and the main window.
    struct Callbacks
    {
        std::function<void()> closeForms;             // closes both import windows, empties the selection
        std::function<bool()> doMetastockFileCheck;   // false: the user stopped at the warning
        std::function<void(int16_t formatId)> beginImport;   // status window, then the run
        std::function<void()> showFileFormatSetup;
    };

    static constexpr int kRefreshFileFormats = 8;

    frmImportFiles(ctlDataImport &control, ImportSelection &selection, QString programFolder,
                   Callbacks callbacks, QWidget *parent = nullptr);
    ~frmImportFiles() override;

    bool RefreshForm(int32_t message, bool force);
    void Form_Activate();
    // Rebuilds the Selected Files list from the selection.
    void showSelection();
    // The Import module closes the window itself: the close is not passed back to it.
    void unload();

    // The folder the lists show (no drives on this platform: the drive list holds the roots).
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    QListWidget *fileList() const { return m_filList; }
    QListWidget *folderList() const { return m_dirList; }
    QComboBox *driveList() const { return m_drvList; }
    QListWidget *selectedList() const { return m_lstSelected; }
    SearchableCombo *formatCombo() const { return m_cboFormat; }
    QPushButton *cmdAdd() const { return m_cmdAdd; }
    QPushButton *cmdAddAll() const { return m_cmdAddAll; }
    QPushButton *cmdRemove() const { return m_cmdRemove; }
    QPushButton *cmdRemoveAll() const { return m_cmdRemoveAll; }
    QPushButton *cmdBegin() const { return m_cmdBegin; }
    QPushButton *cmdClose() const { return m_cmdClose; }
    QPushButton *cmdSetup() const { return m_cmdSetup; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void InitialiseControls();
    void layoutControls();
    void loadFormatCombo();
    void readFiles();
    void readFolders();
    void addFiles(bool all);
    void removeSelected();
    void drvListChange();
    void cmdBeginClick();
    void formatPicked();

    ctlDataImport &m_control;
    ImportSelection &m_selection;
    QString m_programFolder;
    Callbacks m_callbacks;
    QString m_folder;
    bool m_unloading = false;

    QComboBox *m_drvList = nullptr;
    QListWidget *m_dirList = nullptr;
    QLabel *m_lblAvailable = nullptr;
    QListWidget *m_filList = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdAddAll = nullptr;
    QPushButton *m_cmdRemove = nullptr;
    QPushButton *m_cmdRemoveAll = nullptr;
    QLabel *m_lblSelected = nullptr;
    QListWidget *m_lstSelected = nullptr;
    QLabel *m_lblFormat = nullptr;
    SearchableCombo *m_cboFormat = nullptr;
    QPushButton *m_cmdSetup = nullptr;
    QPushButton *m_cmdBegin = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QFrame *m_fraInfo = nullptr;
};
