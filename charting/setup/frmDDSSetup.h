#pragma once

#include "charting/setup/DDSSetup.h"
#include "charting/setup/MSFolderSettings.h"
#include "charting/setup/OutsideSourceSettings.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class SearchableCombo;
class JetDatabase;
class QPushButton;
class QTabWidget;

// "Direct Data Source Setup": the modal window in which the user picks the direct data source
// and sets up the MetaStock folders. The main window supplies the data facade and its own
// refreshes through the hooks.
class frmDDSSetup : public QDialog
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<QString(int32_t id)> sourceName;
        int32_t totalSources = 5;
        DDSSetup::Facade facade;
        DDSSetup::Pages pages;   // the MetaStock validation is filled in by the window itself
        MSFolderSettings::Services metastock;
        std::function<bool(int32_t source)> folderRowsExist;
        std::function<std::pair<std::shared_ptr<FolderFinder>, std::function<int32_t()>>()> newFinder;
        std::function<QString(const QString &start)> chooseFolder;   // empty when cancelled
        std::function<void(int32_t source)> showAdvanced;
        // Clears the sample data and compacts the database; this window stays open.
        std::function<void()> deleteSampleData;
        // The outside sources' pages: the program's database, TC2000 type texts, the loaded
        // import formats (name and id) with their lookups, and the workspace file dialog.
        // Fetched at each use: the clean-up behind Delete Sample Data replaces the database.
        std::function<JetDatabase *()> database;
        std::function<QString(int32_t typeId)> tc2000TypeString;
        std::vector<std::pair<QString, int32_t>> formats;
        std::function<int32_t(const QString &fileName)> formatId;
        std::function<QString(int32_t formatId)> formatFileName;
        std::function<QString()> chooseWorkspace;   // empty when cancelled
    };

    explicit frmDDSSetup(Hooks hooks, QWidget *parent = nullptr);

    int32_t selectedSource() const;
    int32_t GetMetastockSource() const { return DDSSetup::metastockSource(selectedSource()); }
    bool Save();

    QTabWidget *tabs() const { return m_tabs; }
    QListWidget *sourceList() const { return m_lstDDS; }
    QLineEdit *folderBox() const { return m_txtMSRootDir; }
    QPushButton *setupButton() const { return m_cmdSetup; }
    QPushButton *findButton() const { return m_cmdFind; }
    QPushButton *okButton() const { return m_cmdOK; }
    QPushButton *advancedButton() const { return m_cmdAdvanced; }
    QPushButton *folderButton() const { return m_cmdMSRootDir; }
    QPushButton *deleteSampleDataButton() const { return m_cmdDeleteSampleData; }
    bool msRootDirChanged() const { return m_ms.msRootDirChanged; }
    QListWidget *tc2000List() const { return m_lstTC2000; }
    QRadioButton *mutualFundsOption() const { return m_optTC2000MutualFunds; }
    QPushButton *selectAllButton() const { return m_cmdSelectAll; }
    QPushButton *clearButton() const { return m_cmdClear; }
    QLineEdit *textFileFolderBox() const { return m_txtTextFileFolder; }
    SearchableCombo *dataFormatCombo() const { return m_scboDataFormat; }
    QLineEdit *workspaceBox() const { return m_txtAmibrokerFolder; }
    QPushButton *workspaceButton() const { return m_cmdAmibrokerFolder; }
    QPushButton *clearWorkspaceButton() const { return m_cmdClearAmiBrokerPath; }
    const DDSSetup &state() const { return m_setup; }
    // The folder last chosen in the folder dialog, kept for the program's run.
    static QString lastFolder();

    // Closes without saving, unless work runs (Cancel, Escape and the close box come here).
    void reject() override;
    // Where the window says why a command was refused while work runs.
    QLabel *refusedLabel() const { return m_lblRefused; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JetDatabase *database() const;
    // While the clean-up behind Delete Sample Data runs, its messages reach this window: a
    // command that would close it, store the set-up, open a window or begin other work under it
    // is refused, and the window says why.
    bool refusedDuringWork();
    std::function<void()> whenFree(void (frmDDSSetup::*command)());
    void cmdOK_Click();
    void LoadDDSList();
    void LoadMSInfo();
    void SetControlStatus();
    void SetHelpContextID();
    bool ValidateAndSaveMSRootDir();
    void cmdSetup_Click();
    void cmdMSRootDir_Click();
    void cmdAdvanced_Click();
    void cmdFind_Click();
    void cmdDeleteSampleData_Click();
    void setBoxText(const QString &text);
    QWidget *buildTC2000Page();
    QWidget *buildTextFilesPage();
    QWidget *buildAmiBrokerPage();
    void LoadTC2000List();
    void SaveTC2000();
    void setAllTC2000(bool include);
    void LoadTextFileSettings();
    void SaveTextFileSettings();
    void cmdTextFileFolder_Click();
    void cmdAmibrokerFolder_Click();

    Hooks m_hooks;
    DDSSetup m_setup;
    MSFolderSettings m_ms;
    bool m_loading = true;
    int m_currentPage = 0;
    QTabWidget *m_tabs = nullptr;
    QListWidget *m_lstDDS = nullptr;
    QPushButton *m_cmdSetup = nullptr;
    QPushButton *m_cmdDeleteSampleData = nullptr;
    QPushButton *m_cmdFind = nullptr;
    QLabel *m_lblFind = nullptr;
    QLineEdit *m_txtMSRootDir = nullptr;
    QPushButton *m_cmdMSRootDir = nullptr;
    QPushButton *m_cmdAdvanced = nullptr;
    QRadioButton *m_optTC2000Stocks = nullptr;
    QRadioButton *m_optTC2000MutualFunds = nullptr;
    QListWidget *m_lstTC2000 = nullptr;
    QPushButton *m_cmdSelectAll = nullptr;
    QPushButton *m_cmdClear = nullptr;
    QLineEdit *m_txtTextFileFolder = nullptr;
    QPushButton *m_cmdTextFileFolder = nullptr;
    SearchableCombo *m_scboDataFormat = nullptr;
    QLineEdit *m_txtAmibrokerFolder = nullptr;
    QPushButton *m_cmdAmibrokerFolder = nullptr;
    QPushButton *m_cmdClearAmiBrokerPath = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QLabel *m_lblRefused = nullptr;
};
