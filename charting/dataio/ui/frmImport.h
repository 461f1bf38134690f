#pragma once

#include "charting/dataio/DataImportEvents.h"
#include "charting/dataio/ImportRunHost.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextEdit;
class ctlDataImport;

// The window an import of price-data files runs in: progress, status line, one grid row per
// file with its state and counts, and the coloured import log. It turns the import control's
// events into grid, log and progress updates and is the import run's host.
class frmImport : public QWidget, public DataImportEvents, public ImportRunHost
{
    Q_OBJECT

public:
    // What the window asks of the Import module and of the main window.
    struct Callbacks
    {
        std::function<void(int16_t formatId)> begin;   // starts a run with this window as host
        std::function<void()> closeForms;               // closes both import windows
        std::function<void()> selectFiles;              // back to the file-selection window
        std::function<void()> refreshCharts;            // refresh message 3 to every window
        std::function<bool()> deleteImportFile;         // the option: delete clean files
        std::function<BullishPOutcome(const AutoBullishPRequest &)> calculateBullishP;
        std::function<void(float)> mainStatus;
        std::function<void(const QString &)> mainStatusText;
    };

    // The grid's columns; row 0 of the grid is the heading row.
    enum Column : int { ColStatus = 1, ColFileName = 2, ColWarnings = 3, ColErrors = 4 };
    // The image a status cell shows, kept in the cell for anyone who reads the grid.
    enum class StateImage { None, Arrow, Tick, Cross };

    static constexpr uint32_t kStatusColour = 0x800000;    // navy, red in the lowest byte
    static constexpr uint32_t kWarningColour = 0xC000C0;   // purple
    static constexpr uint32_t kErrorColour = 0xFF;         // red
    static constexpr int kRefreshFileFormats = 8;

    frmImport(ctlDataImport &control, QString programFolder, Callbacks callbacks,
              QWidget *parent = nullptr);
    ~frmImport() override;

    void LogClear() override;
    void LogStatus(const QString &text) override;
    void LogWarning(const QString &text);
    void LogError(const QString &text) override;
    void SetStatus(float fraction);
    void SetStatusText(const QString &text) override;
    void FileFinished();
    void IncrementErrors() override;
    int32_t TotalErrors() override;
    bool RefreshForm(int32_t message, bool force);

    // ImportRunHost
    void runStarting(int16_t formatId) override;
    void setRunning(bool running, bool stopped) override;
    void showFiles(const QStringList &fileNames) override;
    void refreshCharts() override;
    void setMainStatus(float fraction) override;
    void setMainStatusText(const QString &text) override;
    BullishPOutcome calculateBullishP(const AutoBullishPRequest &request) override;

    // DataImportEvents
    void StatusChanged(float status) override;
    void StatusMessage(const QString &message) override;
    void FileChanged(const QString &fileName) override;
    void WarningMessage(const QString &message) override;
    void ErrorMessage(const QString &message) override;
    void LogFileError(const QString &message) override;
    void LinesCommitted() override;

    // The Import module unloads the window itself: the next close is granted without asking.
    void unload();
    bool running() const { return m_running; }
    // The name of the format the last run read its files in; Begin runs again in it.
    const QString &runFormatName() const { return m_runFormatName; }

    QTableWidget *grid() const { return m_grid; }
    QTextEdit *log() const { return m_log; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLabel() const { return m_status; }
    StateImage stateImage(int row) const;
    int16_t fileRow() const { return m_fileRow; }
    QPushButton *cmdFiles() const { return m_cmdFiles; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    QPushButton *cmdBegin() const { return m_cmdBegin; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *cmdClose() const { return m_cmdClose; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void InitialiseControls();
    void InitialiseGrid();
    void AppendLogLine(const QString &text, uint32_t colour);
    void setStateImage(int row, StateImage image);
    void setCell(int row, int column, const QString &text);
    void cmdBeginClick();
    void cmdCancelClick();
    void cmdCloseClick();
    void cmdFilesClick();
    void cmdPrintClick();

    ctlDataImport &m_control;
    QString m_programFolder;
    Callbacks m_callbacks;

    int16_t m_fileRow = 0;
    int32_t m_fileWarnings = 0;
    int32_t m_fileErrors = 0;
    int32_t m_totalErrors = 0;
    QString m_currentFile;
    // Clean files whose lines wait for the run's final commit before they are deleted.
    QStringList m_cleanFiles;
    QString m_runFormatName;
    bool m_unloading = false;
    bool m_running = false;

    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableWidget *m_grid = nullptr;
    QTextEdit *m_log = nullptr;
    QPushButton *m_cmdFiles = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdBegin = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QLabel *m_promptStatus = nullptr;
    QLabel *m_promptFiles = nullptr;
    QLabel *m_promptLog = nullptr;
};
