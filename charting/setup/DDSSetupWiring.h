#pragma once

#include "charting/setup/frmDDSSetup.h"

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

// formats must have its formats loaded; both objects outlive the window.
frmDDSSetup::Hooks programHooks(CVNDatabase &db, ctlDataImport &formats, const MainWindowLinks &links);

} // namespace DDSSetupWiring
