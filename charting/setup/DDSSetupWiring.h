#pragma once

#include "charting/setup/frmDDSSetup.h"
#include "charting/setup/frmWizard.h"

class CVNDatabase;
class ctlDataImport;

// Connects the set-up window to the program: the data facade, the MetaStock source, the loaded
// import formats and the standard dialogs. The main window supplies its own refreshes.
namespace DDSSetupWiring {

struct MainWindowLinks
{
    std::function<void(int32_t message)> refreshForms;   // the set-up window as sender
    std::function<void()> refreshWindows;                // the Refresh Windows command
    std::function<void(bool busy)> formBusy;
    std::function<void()> deleteSampleData;              // clean-up and compaction
};

// The program's data facade at the moment of the call; null while there is none. A clean-up
// replaces the facade while the window is open, so no hook keeps one.
using CurrentDatabase = std::function<CVNDatabase *()>;

// The search for MetaStock folders in the modal status window; returns once it has closed.
void runFolderSearch(const std::shared_ptr<FolderFinder> &finder);

// formats must have its formats loaded and outlive the window.
frmDDSSetup::Hooks programHooks(CurrentDatabase current, ctlDataImport &formats, const MainWindowLinks &links);

// The set-up window's hooks, the sample-chart deletion in the modal status window, the link
// opener and the clipboard. The captions stay for the caller to fill.
frmWizard::Hooks wizardHooks(CurrentDatabase current, ctlDataImport &formats, const MainWindowLinks &links);

} // namespace DDSSetupWiring
