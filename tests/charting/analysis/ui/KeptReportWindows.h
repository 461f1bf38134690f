#pragma once

#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/core/Language.h"

#include <functional>

// The windows of a run as the user sees them, with the report windows the run opened kept in
// the list given.
class KeptReportWindows : public AnalysisWindows
{
public:
    explicit KeptReportWindows(QList<frmReport *> &reports, std::function<void(int32_t)> refreshForms = {})
        : AnalysisWindows(std::move(refreshForms)), m_reports(reports)
    {
    }
    void showReport(const std::shared_ptr<ReportGrid> &grid) override
    {
        AnalysisWindows::showReport(grid);
        m_reports = reports();
    }

private:
    QList<frmReport *> &m_reports;
};

// The shipped English texts.
inline void loadEnglishTexts()
{
    QString code = QStringLiteral("0409");
    Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
}
