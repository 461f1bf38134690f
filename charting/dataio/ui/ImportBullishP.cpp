#include "charting/dataio/ui/ImportBullishP.h"

#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/chart/clsBoxSetting.h"
#include "platform/runtime/OleDate.h"

ImportRunHost::BullishPOutcome ImportBullishP::Calculate(CVNDatabase &database, IBullishPWindows &windows,
                                                         const AutoBullishPRequest &request)
{
    const double from = OleDate::fromDate(request.start);
    const double to = OleDate::fromDate(request.end);
    const QList<double> dates = BullishP::GenerateDates(from, to, request.frequency, request.dayOfWeek,
                                                        request.dayOfMonth, true, nullptr);
    if (dates.isEmpty())
        return ImportRunHost::BullishPOutcome::NoDates;
    // Every bullish-percent chart with the settings last saved by the calculation window; an
    // empty or unreadable box setting stands for the chart's own. The period's values are
    // cleared first, as a run from that window does.
    const auto boxSetting = [](clsBoxSetting &setting, int32_t type, const QString &text) {
        setting.InitialiseWithoutInterface(type, false, true);
        if (text.isEmpty() || !setting.SetValue(text, false))
            setting.setChartsOwnDefault(true);
    };
    clsBoxSetting box;
    clsBoxSetting rsBox;
    boxSetting(box, clsBoxSetting::Primary, request.boxSetting);
    boxSetting(rsBox, clsBoxSetting::RelativeStrength, request.rsBoxSetting);
    BullishPRunSettings settings;
    settings.selection = BullishP::kSelectAll;
    settings.dates = dates;
    settings.clearExisting = true;
    settings.periodFrom = from;
    settings.periodTo = to;
    settings.boxSetting = &box;
    settings.rsBoxSetting = &rsBox;
    settings.reversalBoxes = request.reversalBoxes;
    settings.rsReversalBoxes = request.rsReversalBoxes;
    settings.marketAverageId = request.marketAverageId;
    settings.marketAverageCode = request.marketAverageCode;
    BullishPRun run(database, windows);
    // Only a completed run moves the date of the last automatic update on.
    return run.Calculate(settings) == BullishPRun::Outcome::Completed
               ? ImportRunHost::BullishPOutcome::Completed
               : ImportRunHost::BullishPOutcome::Cancelled;
}
