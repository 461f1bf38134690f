#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class BullishPWindows;
class ImportWindows;
class ctlDataExport;
class frmExport;
class frmMDI;

// The main window's import, export and bullish-percent commands: File > Import and Export,
// Analysis > Calculate Bullish % Indices and the two View Last Bullish % reports, the import
// of data files named on the command line, and the refresh messages of their windows.
class DataIoCommands
{
public:
    static constexpr int32_t kFileImport = 2;
    static constexpr int32_t kFileExport = 3;
    static constexpr int32_t kCalcBullishP = 53;
    static constexpr int32_t kBullishPSummary = 54;
    static constexpr int32_t kBullishPReport = 55;

    explicit DataIoCommands(frmMDI &main);
    ~DataIoCommands();

    // True when the number is one of these commands (it was carried out).
    bool MenuClicked(int32_t number);
    static bool handles(int32_t number);
    void ImportCommandLineFiles();

    // The refresh receiver of these windows; nullopt for any other window.
    static std::optional<bool> RefreshForm(QObject *window, int32_t message, bool force);

    ImportWindows &importWindows();

private:
    void openExport();
    void openCalcBullishP();
    // The message boxes and progress window of a bullish-percent run, the progress window a
    // child window here.
    std::unique_ptr<BullishPWindows> runWindows();
    void viewSummaryReport();
    void viewDetailedReport();

    frmMDI &m_main;
    std::unique_ptr<ImportWindows> m_import;
    std::unique_ptr<ctlDataExport> m_exportControl;
    QPointer<frmExport> m_export;   // holds on to m_exportControl while open
};
