#include "charting/dataio/ui/ImportBullishP.h"

#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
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
    // Every bullish-percent chart with its own box settings; the reversals and the market
    // average are those last saved by the calculation window.
    BullishPRunSettings settings;
    settings.selection = BullishP::kSelectAll;
    settings.dates = dates;
    settings.periodFrom = from;
    settings.periodTo = to;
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
