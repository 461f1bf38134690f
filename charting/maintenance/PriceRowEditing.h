#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <cstdint>

class IRSChartDataEditable;

// The five price cells of one price-grid row, as the grid holds their texts.
struct PriceRowCells
{
    QString open;
    QString high;
    QString low;
    QString close;
    QString volume;
};

// What a price-grid row carries besides its cells.
struct PriceRowKeys
{
    int32_t rowId = 0;     // nDataDailyID of the bar shown; 0 when the row shows no stored bar
    int32_t chartId = 0;
    QDate date;
};

// The price cell whose edit ended, for the checks that name the cell being edited.
enum class PriceColumn { Other, Open, High, Low, Close, Volume };

// Writing one price-grid row back to the own database's price table, and the consistency
// checks of a row's prices, apart from the grid.
namespace PriceRowEditing {

// A cell's value: its number when it is 0 or more, else Null. Volume texts lose the locale's
// digit grouping first.
QVariant cellValue(const QString &text, bool isVolume);

// Adds, edits or deletes the row's bar: an empty row with a stored bar deletes it (rowId
// becomes 0), a filled row without one adds a bar of the row's chart and date (rowId becomes
// the new id), a stored bar that no longer exists is left alone. Errors go to the table's own
// error handling.
void SaveRow(IRSChartDataEditable &table, PriceRowKeys &row, const PriceRowCells &cells);

// The id of the first broken price rule after the changed cell's edit (689 to 692), 0 when
// the prices agree. Empty cells count as 0, and 0 takes no part in a rule.
int CheckValues(PriceColumn changed, const PriceRowCells &cells);
// The message text of a rule id, and the title of its box.
QString checkMessage(int id);
QString checkTitle();

} // namespace PriceRowEditing
