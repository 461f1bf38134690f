#pragma once

#include <QString>

class CVNDatabase;
class QWidget;
class frmReport;

// The bullish-percent reports of the last completed run in report windows: the detailed report
// with its chart selector, and the summary.
namespace BullishPReportWindows {

// Opens a new report window with the detailed report of the last run's first chart, or tells
// the user there is no completed run (nullptr then). Installs the selector's reload.
frmReport *DoDetailedReport(CVNDatabase &facade, QWidget *parent);
// Fills the window's grid and title for the chart picked in its selector.
void LoadReport(CVNDatabase &facade, frmReport *window);
// A new report window with the summary of the last run; nullptr when there is none.
frmReport *DoSummaryReport(CVNDatabase &facade, QWidget *parent);

} // namespace BullishPReportWindows
