/*
 * Gives portfolio and import messages their wording, with the English built into the code as the
 * fallback. Both text and message look the id up in english first and hand the result to Language
 * as the default, so an id missing from the language table still shows readable words. No state is
 * kept here.
 */
#include "charting/portfolios/PortfolioTexts.h"

#include "charting/core/Language.h"

namespace PortfolioTexts {

QString english(int id)
{
    switch (id) {
    case BullishPChartName:
        return QStringLiteral("[!Name] Bullish %");
    case RSBullishPChartName:
        return QStringLiteral("[!Name] RS Bullish %");
    // The order of the place-holders matters to callers of message, because values are matched by
    // first appearance: the values 3 and 2 give "3 chart(s) and 2 linked portfolio(s) selected".
    case SelectedChartsAndLinks:
        return QStringLiteral("[!Charts] chart(s) and [!Portfolios] linked portfolio(s) selected");
    case SelectedCharts:
        return QStringLiteral("[!Charts] chart(s) selected");
    case DefaultCodePrefix:
        return QStringLiteral("B%");
    case ImportUpdating:
        return QStringLiteral("Updating Portfolios...");
    case ImportPreparing:
        return QStringLiteral("Preparing for the import, please wait...");
    case ImportAborted:
        return QStringLiteral("Operation Aborted!");
    case ImportComplete:
        return QStringLiteral("Operation Complete");
    case PortfolioCreated:
        return QStringLiteral("Portfolio '[!Name]' created.");
    case LinkedNotFound:
        return QStringLiteral("Linked portfolio '[!Name]' was not found and has been skipped.");
    case Unchanged:
        return QStringLiteral("Portfolio '[!Name]' is unchanged.");
    case UnchangedFound:
        return QStringLiteral("[!Count] chart code(s) found");
    case UnchangedUnknown:
        return QStringLiteral("[!Count] chart code(s) not found.");
    case Updated:
        return QStringLiteral("Portfolio '[!Name]' updated:");
    case ChartsAdded:
        return QStringLiteral("[!Count] chart(s) added");
    case ChartsRemoved:
        return QStringLiteral("[!Count] chart(s) removed");
    case LinksAdded:
        return QStringLiteral("[!Count] linked portfolio(s) added");
    case LinksRemoved:
        return QStringLiteral("[!Count] linked portfolio(s) removed");
    case CodesFound:
        return QStringLiteral("[!Count] chart code(s) found");
    case CodesUnknown:
        return QStringLiteral("[!Count] chart code(s) not found");
    // An id outside the list has no English default, so text and message then depend on the
    // language table alone.
    default:
        return QString();
    }
}

QString text(int id)
{
    return Language::GetString(id, english(id));
}

QString message(int id, const QStringList &values)
{
    // The default goes in with its place-holders unfilled; GetMessage puts the values into
    // whichever wording it uses.
    return Language::GetMessage(id, values, english(id));
}

} // namespace PortfolioTexts
