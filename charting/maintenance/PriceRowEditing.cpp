/*
 * Carries an edited price-grid row back to the price table and checks that its prices agree.
 * SaveRow turns the cell texts into numbers or Null through cellValue, then picks between add,
 * edit, delete and nothing from two facts: whether the row has a stored bar, and whether it holds
 * a value. CheckValues works on the texts alone and answers a rule id, which checkMessage turns
 * into the text to show. The two paths don't call each other, so SaveRow writes prices without
 * checking them against one another.
 */
#include "charting/maintenance/PriceRowEditing.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

namespace PriceRowEditing {

namespace {

constexpr int32_t kChartIdField = 0;
constexpr int32_t kRowIdField = 1;
constexpr int32_t kOpenField = 2;
constexpr int32_t kHighField = 3;
constexpr int32_t kLowField = 4;
constexpr int32_t kCloseField = 5;
constexpr int32_t kDateField = 6;
constexpr int32_t kVolumeField = 7;

// An empty cell is stored as Null and not as 0, which would count as a value.
Variant toVariant(const QVariant &value)
{
    return value.isNull() ? Variant::null() : Variant(value.toDouble());
}

// Rounding to float means that prices differing only beyond about seven significant digits compare
// as equal in the checks.
float single(const QString &text)
{
    return text.trimmed().isEmpty() ? 0.0f : float(CorvaneGen::SafeVal(text));
}

} // namespace

// In a locale that groups with commas the volume 1,234,567 is read as 1234567. A negative number
// gives Null just as an empty cell does, so a row holding nothing but -5 counts as empty in
// SaveRow.
QVariant cellValue(const QString &text, bool isVolume)
{
    QString cleaned = text;
    if (isVolume)
        cleaned = CorvaneGen::RemoveChr(QLocale().groupSeparator(), cleaned);
    if (cleaned.trimmed().isEmpty())
        return {};
    const double number = CorvaneGen::SafeVal(cleaned);
    return number >= 0.0 ? QVariant(number) : QVariant();
}

void SaveRow(IRSChartDataEditable &table, PriceRowKeys &row, const PriceRowCells &cells)
{
    const QVariant high = cellValue(cells.high, false);
    const QVariant low = cellValue(cells.low, false);
    const QVariant close = cellValue(cells.close, false);
    const QVariant open = cellValue(cells.open, false);
    const QVariant volume = cellValue(cells.volume, true);
    const bool empty = high.isNull() && low.isNull() && close.isNull() && open.isNull() && volume.isNull();

    // No stored bar: the chart and date are written only here, since a later edit changes just the
    // five values.
    if (row.rowId == 0) {
        if (empty)
            return;
        table.AddNew();
        table.SetData(kChartIdField, Variant(row.chartId));
        table.SetData(kDateField, Variant::date(OleDate::fromDate(row.date)));
        // Handing the id back through the caller's row makes its next save edit this bar and not
        // add a second one.
        row.rowId = table.GetData(kRowIdField).toInt32();
    } else {
        if (!table.Find(QStringLiteral("="), Variant(row.rowId)))
            return;   // removed meanwhile: neither changed nor added again
        if (empty) {
            table.Delete();
            // With the id cleared, filling the same row again adds a new bar.
            row.rowId = 0;
            return;
        }
        table.Edit();
    }
    // Added and edited bars meet here, between AddNew or Edit and the Update that ends them. Empty
    // cells are written as well, so clearing one cell clears its stored value.
    table.SetData(kHighField, toVariant(high));
    table.SetData(kLowField, toVariant(low));
    table.SetData(kCloseField, toVariant(close));
    table.SetData(kOpenField, toVariant(open));
    table.SetData(kVolumeField, toVariant(volume));
    table.Update();
}

// Limits are inclusive and the first broken rule wins. High 10 with low 12 gives 689 after an edit
// of the high and 690 after one of the low. After an edit of another cell that pair is passed
// over, and the close and open rules decide: a close of 11 is above the high of 10 and gives 691.
int CheckValues(PriceColumn changed, const PriceRowCells &cells)
{
    const float high = single(cells.high);
    const float low = single(cells.low);
    const float close = single(cells.close);
    const float open = single(cells.open);
    if (high != 0.0f && low != 0.0f && low > high) {
        if (changed == PriceColumn::High)
            return 689;
        if (changed == PriceColumn::Low)
            return 690;
    }
    if (close != 0.0f && ((high != 0.0f && close > high) || (low != 0.0f && close < low)))
        return 691;
    if (open != 0.0f && ((high != 0.0f && open > high) || (low != 0.0f && open < low)))
        return 692;
    return 0;
}

QString checkMessage(int id)
{
    switch (id) {
    case 689:
        return Language::GetString(689, QStringLiteral("The value you have entered is incorrect. The High value"
                                                       " must be greater or equal to the Low value."));
    case 690:
        return Language::GetString(690, QStringLiteral("The value you have entered is incorrect. The Low value"
                                                       " must be less than or equal to the High value."));
    case 691:
        return Language::GetString(691, QStringLiteral("The value you have entered is incorrect. The Closing"
                                                       " value must be within the High and the Low."));
    case 692:
        return Language::GetString(692, QStringLiteral("The value you have entered is incorrect. The Opening"
                                                       " value must be within the High and the Low."));
    // Also reached with 0, the answer for prices that agree, so the text is empty then.
    default:
        return {};
    }
}

QString checkTitle()
{
    return Language::GetString(693, QStringLiteral("Incorrect Value"));
}

} // namespace PriceRowEditing
