#pragma once

#include "charting/dataio/DataExportEvents.h"
#include "charting/windows/CancelTarget.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class CVNDatabase;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class SearchableCombo;
class ctlDataExport;
class frmStatus;

// The window in which the user exports daily prices to text files: what to export, the date
// range, the format, how the output is split into files and where it goes. The export control
// does the work; progress shows in the status window.
class frmExport : public QWidget, public DataExportEvents, public CancelTarget
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void()> showFileFormatSetup;
        std::function<void(bool enabled)> enableExportMenu;   // File > Export of the main window
        std::function<void(const QString &)> mainStatusText;
        std::function<void(float)> mainStatus;
        // The program's database; empty: the one in the program folder.
        QString databasePath;
    };

    static constexpr int32_t kAllCharts = -1;
    static constexpr int32_t kBullishPCharts = -1000000;

    // database: the program's data facade, for the all-charts entry and outside sources
    // (nullptr: those entries cannot be exported).
    frmExport(ctlDataExport &control, QString programFolder, CVNDatabase *database,
              Callbacks callbacks, QWidget *parent = nullptr);
    ~frmExport() override;

    bool RefreshForm(int32_t message, bool force);
    void Cancel() override;

    // The destination folder (the folder list's path).
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    SearchableCombo *chartCombo() const { return m_cboChart; }
    QComboBox *fromCombo() const { return m_cboFrom; }
    QComboBox *toCombo() const { return m_cboTo; }
    SearchableCombo *formatCombo() const { return m_cboFormat; }
    QComboBox *methodCombo() const { return m_cboMethod; }
    QCheckBox *overwriteBox() const { return m_chkOverwrite; }
    QLineEdit *fileNameBox() const { return m_txtFilename; }
    QPushButton *cmdBegin() const { return m_cmdBegin; }
    QPushButton *cmdClose() const { return m_cmdClose; }
    QPushButton *cmdSetup() const { return m_cmdSetup; }
    const QStringList &chartCodes() const { return m_codes; }

    // DataExportEvents
    void StatusChanged(float status) override;
    void StatusMessage(const QString &message) override;
    void ErrorMessage(const QString &message) override;
    void LogFileError(const QString &message) override;
    OverwriteAnswer askOverwrite(const QString &title, const QString &text) override;
    void showNoData(const QString &title, const QString &text) override;
    void showWriteFailure(const QString &title, const QString &text) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void loadCharts();
    void loadFormats();
    void LoadControlSettings();
    void SaveControlSettings();
    void SetFileNameStatus();
    void SetDefaultFileName();
    bool Validate(QString &dateFrom, QString &dateTo, const QString &folder, const QString &fileName);
    void cmdBeginClick();
    void readFolders();
    void drvListChange();

    ctlDataExport &m_control;
    QString m_programFolder;
    CVNDatabase *m_database;
    Callbacks m_callbacks;
    QStringList m_codes;
    QString m_folder;
    QPointer<frmStatus> m_status;   // the status window deletes itself when closed

    SearchableCombo *m_cboChart = nullptr;
    QComboBox *m_cboFrom = nullptr;
    QComboBox *m_cboTo = nullptr;
    SearchableCombo *m_cboFormat = nullptr;
    QPushButton *m_cmdSetup = nullptr;
    QComboBox *m_cboMethod = nullptr;
    QCheckBox *m_chkOverwrite = nullptr;
    QComboBox *m_drvList = nullptr;
    QListWidget *m_dirList = nullptr;
    QLineEdit *m_txtFilename = nullptr;
    QPushButton *m_cmdBegin = nullptr;
    QPushButton *m_cmdClose = nullptr;
};
