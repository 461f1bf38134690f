/*
 * Holds the logic of editing a grid paper: loading it into a table of cells, completing and
 * checking the table, and saving or deleting it through the box scale store. A paper is either
 * logarithmic, with a single percentage, or a set of ranges with a box size each. ValidateAndSave
 * runs the steps in the order they need: RefreshGrid derives the Start column from the End column,
 * ValidateGridPaper checks the result, and SaveGridPaper stores it. After a successful save or
 * delete the cached ladder is dropped and gbGridPaperChanged is set, so that later charts and
 * lists pick up the change.
 */
#include "charting/chart/GridPaperEditor.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/GridPaperCells.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DisplayOptions.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "platform/runtime/VbNumbers.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

// Bundles the number of the check that failed with its message, title and the field to put the
// focus on. Nothing is shown here.
GridPaperEditor::CheckFailure failure(int check, int messageId, const QString &message, int titleId,
                                      const QString &title, GridPaperEditor::Focus focus)
{
    return {check, Language::GetString(messageId, message), Language::GetString(titleId, title), focus};
}

GridPaperEditor::Focus cellFocus(int column, int row)
{
    return {GridPaperEditor::Focus::Cell, column, row};
}

} // namespace

// The cells are held by reference and must outlive the editor. Without a store the installed one
// is taken; that can be missing too, so the methods that use m_store test it first.
GridPaperEditor::GridPaperEditor(GridPaperCells &cells, BoxScaleStore *store)
    : m_cells(cells), m_store(store ? store : BoxScaleStore::current())
{
}

bool GridPaperEditor::hasData(int column, int row) const
{
    return !m_cells.text(column, row).isEmpty();
}

// Takes the currency symbol and the locale's group separator out of a cell's text, so that "1,250"
// can be read as 1250 where the comma groups digits. Both number readers below start from this
// text.
QString GridPaperEditor::cleanedText(int column, int row) const
{
    // The currency symbol's own "." and "," stay: they may be the number's separators.
    QString symbol = CorvaneGen::gsCurrencySymbol;
    symbol.remove(u'.');
    symbol.remove(u',');
    const QString text = CorvaneGen::RemoveChr(symbol, m_cells.text(column, row));
    return CorvaneGen::RemoveChr(QLocale().groupSeparator(), text);
}

// The lenient reading, used while arranging and checking rows; it reports nothing. Values that are
// compared for duplicates or stored go through strictNumber instead.
float GridPaperEditor::cellNumber(int column, int row) const
{
    return static_cast<float>(CorvaneGen::SafeVal(cleanedText(column, row)));
}

// Answers no value and reports a type mismatch when the text is not a number in the user's locale;
// an empty cell counts as such. The flag reported is set but never cleared here, so a caller can
// pass one flag through several calls and test it once.
std::optional<float> GridPaperEditor::strictNumber(int column, int row, bool &reported) const
{
    bool ok = false;
    const double value = QLocale().toDouble(cleanedText(column, row).trimmed(), &ok);
    if (ok)
        return static_cast<float>(value);
    Errors::HandleError(RtError::fromNumber(RtErrorNumber::TypeMismatch), 0,
                        QStringLiteral("frmGridPaper.SaveGridPaper"));
    reported = true;
    return std::nullopt;
}

QString GridPaperEditor::FormatValue(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    text.replace(u'.', QLocale().decimalPoint());
    return text;
}

QString GridPaperEditor::formatLogValue(double value)
{
    return QLocale().toString(VbNumbers::roundHalfAway(value, 1), 'f', 1);
}

// Empties the table first, so rows of a longer paper shown before do not remain below a shorter
// one. With selectedID 0 nothing is read, and name and logarithmic keep their values.
bool GridPaperEditor::LoadGridPaperOptions()
{
    const int rows = m_cells.rowCount();
    for (int row = 1; row <= rows; ++row) {
        for (int column = StartColumn; column <= BoxSizeColumn; ++column)
            m_cells.setText(column, row, QString());
    }
    logValueText.clear();
    if (selectedID == 0)
        return true;

    ErrorScope err(QStringLiteral("frmGridPaper.LoadGridPaperOptions"));
    if (!m_store) {
        err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        return false;
    }
    std::optional<GridPaperRecord> paper;
    if (!err.step(20, [&] { return m_store->readGridPaper(selectedID, paper); }))
        return false;
    std::optional<double> logValue;
    if (paper) {
        name = paper->sName;
        logValue = paper->dblLogValue;
    }
    // The presence of a log value decides the kind of paper. A logarithmic one has no ranges to
    // read, so the table stays empty.
    if (logValue) {
        logarithmic = true;
        logValueText = formatLogValue(*logValue);
        return !err.failed();
    }
    logarithmic = false;
    std::vector<GridIncrementRecord> increments;
    if (!err.step(30, [&] { return m_store->readIncrements(selectedID, increments); }))
        return false;
    // Only starts and box sizes are stored, and the End column is rebuilt from them. Starts 0, 20
    // and 100 give the Ends 20, 100 and blank, which relies on the store answering the rows in
    // ascending order.
    int n = 0;
    for (const GridIncrementRecord &increment : increments) {
        ++n;
        m_cells.setText(StartColumn, n, FormatValue(increment.sngLookupPoint));
        m_cells.setText(BoxSizeColumn, n, FormatValue(increment.sngGridIncrement));
        // A range ends where the next one starts; the last row stays open.
        if (n > 1)
            m_cells.setText(EndColumn, n - 1, FormatValue(increment.sngLookupPoint));
    }
    return !err.failed();
}

// The symbol from the display options wins over the program's general one, which serves when the
// option is empty. The captions come in column order, 1 to 3.
QStringList GridPaperEditor::RedoGridHeaders()
{
    const DisplayOptions options = CorvaneGen::displayOptions();
    const QString symbol = options.sCurrencySymbol.isEmpty() ? CorvaneGen::gsCurrencySymbol
                                                             : options.sCurrencySymbol;
    const QString suffix = options.bShowCurrencySymbol ? QStringLiteral(" (") + symbol + u')' : QString();
    return {Language::GetString(737, QStringLiteral("Chart Range Start")) + suffix,
            Language::GetString(738, QStringLiteral("Chart Range End")) + suffix,
            Language::GetString(739, QStringLiteral("Box Size")) + suffix};
}

// Chains the ranges by their Ends, whatever order the rows were typed in. Ends 100, 20 and blank,
// each with a box size, get the Starts 20, 0 and 100. The rows themselves are not moved.
void GridPaperEditor::RefreshGrid()
{
    const int last = m_cells.lastDataRow();
    // Old Starts must go first: a row the chain does not reach, such as one repeating an End, is
    // left without a Start, and the checks depend on that.
    for (int row = 1; row <= last; ++row)
        m_cells.setText(StartColumn, row, QString());
    float from = 0;
    float next = 0;
    int row = -1;
    // Each pass asks for the smallest End above from, so from rises strictly and the loop ends.
    // The pass that finds no further End returns next as 0 and gives the open row, if there is
    // one, its Start.
    do {
        row = GetNextBiggestRow(from, next);
        if (row != -1)
            m_cells.setText(StartColumn, row, FormatValue(from));
        if (next != 0)
            from = next;
    } while (next != 0);
    // No open row: a new one starts at the highest End, for the user to complete.
    if (row == -1)
        m_cells.setText(StartColumn, m_cells.lastDataRow() + 1, FormatValue(from));
}

// Answers the row with the smallest End above from and puts that End in next. When no End is left,
// next is 0 and the answer is the first row with a blank End and a positive box size, or -1. Of
// two rows with the same End the upper one is taken.
int GridPaperEditor::GetNextBiggestRow(float from, float &next) const
{
    next = 0;
    int best = -1;
    float bestEnd = 0;
    int open = -1;
    const int rows = m_cells.rowCount();
    for (int row = 1; row <= rows; ++row) {
        if (hasData(EndColumn, row)) {
            const float end = cellNumber(EndColumn, row);
            if (end > from && (best == -1 || end < bestEnd)) {
                best = row;
                bestEnd = end;
            }
        } else if (open == -1 && hasData(BoxSizeColumn, row) && cellNumber(BoxSizeColumn, row) > 0) {
            open = row;
        }
    }
    if (best != -1) {
        next = bestEnd;
        return best;
    }
    return open;
}

// No value means the paper may be saved. A default CheckFailure means an error was already
// reported and there is no message to show. The checks run in order and the first that fails
// decides, so later ones can build on what earlier ones established.
std::optional<GridPaperEditor::CheckFailure> GridPaperEditor::ValidateGridPaper() const
{
    const Focus nameFocus{Focus::Name, 0, 0};
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        return failure(1, 740, QStringLiteral("The grid paper name cannot be blank. Please specify a name for this grid paper layout."),
                       741, QStringLiteral("Invalid Grid Paper Name"), nameFocus);
    }
    {
        ErrorScope err(QStringLiteral("frmGridPaper.ValidateGridPaper"));
        bool exists = false;
        if (!m_store) {
            err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
            return CheckFailure{};
        }
        // The paper's own id goes along so that saving it under its unchanged name does not count
        // as a duplicate.
        if (!err.step(20, [&] { return m_store->gridPaperNameExists(trimmedName, selectedID, exists); }))
            return CheckFailure{};
        if (exists) {
            return failure(2, 742, QStringLiteral("The grid paper name already exists. Please specify a unique grid paper name."),
                           741, QStringLiteral("Invalid Grid Paper Name"), nameFocus);
        }
    }
    if (logarithmic) {
        // A percentage of 0 or below would never grow the ladder.
        if (!(CorvaneGen::SafeVal(logValueText) > 0)) {
            return failure(3, 1227, QStringLiteral("You have selected logarithmic box sizes for this grid paper, but have not entered a valid Log Value."),
                           1228, QStringLiteral("Invalid Log Value"), {Focus::LogValue, 0, 0});
        }
        return std::nullopt;
    }

    const int last = m_cells.lastDataRow();
    auto boxAboveZero = [&](int row) { return hasData(BoxSizeColumn, row) && cellNumber(BoxSizeColumn, row) > 0; };
    // An End of 0 counts as no End, as a blank does.
    auto endEmptyOrZero = [&](int row) { return !hasData(EndColumn, row) || cellNumber(EndColumn, row) == 0; };

    for (int row = 1; row <= last; ++row) {
        if (hasData(StartColumn, row) && hasData(EndColumn, row) && cellNumber(EndColumn, row) > 0
            && !boxAboveZero(row)) {
            return failure(4, 743, QStringLiteral("There appears to be a row in the grid which is missing a Square Size value. Every non-blank row in the grid must contain a Box Size value."),
                           744, QStringLiteral("No Box Size Value"), cellFocus(BoxSizeColumn, row));
        }
    }
    // Compares each End with the others as floats, so "20" and "20.0" are duplicates. For Ends 20,
    // 100 and 20 the focus goes to the third row. Text that is not a number ends the check with
    // the default failure, as strictNumber has already reported it.
    for (int i = 1; i <= last; ++i) {
        if (!hasData(EndColumn, i))
            continue;
        bool reported = false;
        const std::optional<float> end = strictNumber(EndColumn, i, reported);
        for (int j = 1; j <= last && end; ++j) {
            if (j == i || !hasData(EndColumn, j))
                continue;
            const std::optional<float> other = strictNumber(EndColumn, j, reported);
            if (other && *other == *end) {
                return failure(5, 745, QStringLiteral("There appears to be two rows in the grid with the same Chart Range End value. Each value in the Chart Range End column must be unique."),
                               746, QStringLiteral("Invalid Chart Range End Value"), cellFocus(EndColumn, j));
            }
        }
        if (reported)
            return CheckFailure{};
    }
    int openRows = 0;
    for (int row = 1; row <= last; ++row) {
        // The increment stands last in the condition, so it counts only rows that pass the other
        // tests; the second such row fails.
        if (hasData(StartColumn, row) && endEmptyOrZero(row) && boxAboveZero(row) && ++openRows > 1) {
            return failure(6, 747, QStringLiteral("There is more than one row which does not have a Chart Range End value. Only one of these such rows is permitted per layout."),
                           748, QStringLiteral("Too Many 'Unlimited' Rows"), cellFocus(EndColumn, row));
        }
    }
    // When no row is open, RefreshGrid has added one that holds just a Start. It is then the last
    // data row, and the focus falls on the Box Size cell the user has to fill. An empty table uses
    // row 1.
    if (openRows == 0) {
        return failure(7, 749, QStringLiteral("There must be at least one row in the grid that contains a blank Chart Range End value. This is so the grid paper can accept any chart value. To do this make sure you enter a Box Size value in the final row, but no Chart Range End value."),
                       750, QStringLiteral("No 'Unlimited' Row"), cellFocus(BoxSizeColumn, last > 0 ? last : 1));
    }
    // A row has no Start when RefreshGrid could not fit it into the chain, for example because its
    // End is not above 0. The focus goes to the End cell, since Start is derived from it.
    for (int row = 1; row <= last; ++row) {
        if (hasData(BoxSizeColumn, row) && !hasData(StartColumn, row)) {
            return failure(8, 751, QStringLiteral("There appears to be a row in the grid that contains a Box Size value but no Chart Range values. Enter the Range value or delete the Box Size value."),
                           752, QStringLiteral("No Range Values"), cellFocus(EndColumn, row));
        }
    }
    // A range must hold at least one box, else the ladder's rungs would fall out of order.
    for (int row = 1; row <= last; ++row) {
        if (!hasData(StartColumn, row) || endEmptyOrZero(row) || !boxAboveZero(row))
            continue;
        // A range from 0 to 20 with box size 5 holds 4 boxes and passes; 0 to 3 holds 0.6, floors
        // to 0 and fails. The allowance is there for a quotient that falls just short of a whole
        // number.
        const double range = double(cellNumber(EndColumn, row)) - double(cellNumber(StartColumn, row));
        const double box = double(cellNumber(BoxSizeColumn, row));
        if (std::floor(range / box + Charts::GetFloatAccuracy(range)) < 1) {
            return failure(9, 9751, QStringLiteral("There appears to be a row in the grid whose range is smaller than its Box Size. Every range must hold at least one box: enter a larger Chart Range End value or a smaller Box Size value."),
                           9752, QStringLiteral("Range Smaller Than Box Size"), cellFocus(BoxSizeColumn, row));
        }
    }
    return std::nullopt;
}

// On false, failed tells the cases apart: it holds the failed check, or is empty when the save
// itself did not succeed.
bool GridPaperEditor::ValidateAndSave(std::optional<CheckFailure> &failed)
{
    RefreshGrid();
    failed = ValidateGridPaper();
    if (failed)
        return false;
    // Works on a copy, so selectedID changes only once the save has succeeded.
    int32_t id = selectedID;
    if (!SaveGridPaper(id))
        return false;
    GridPaper::RefreshIncrements(id);
    selectedID = id;
    editMode = false;
    GridPaper::gbGridPaperChanged = true;
    return true;
}

// Stores a log value with no rows, or rows with no log value; loading tells the two kinds apart by
// that. Run on its own it trusts the Start column as it stands, so RefreshGrid and the checks
// belong before it.
bool GridPaperEditor::SaveGridPaper(int32_t &id)
{
    ErrorScope err(QStringLiteral("frmGridPaper.SaveGridPaper"));
    if (!m_store) {
        err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        return false;
    }
    std::optional<double> logValue;
    std::vector<GridIncrementRecord> rows;
    if (logarithmic) {
        logValue = CorvaneGen::SafeVal(logValueText);
    } else {
        const int last = m_cells.lastDataRow();
        for (int row = 1; row <= last; ++row) {
            if (!hasData(StartColumn, row))
                continue;
            bool reported = false;
            const std::optional<float> start = strictNumber(StartColumn, row, reported);
            const std::optional<float> box = strictNumber(BoxSizeColumn, row, reported);
            // Both cells are read before this test, so each bad one is reported. Past it both
            // values are present, which the dereferences below need.
            if (reported)
                return false;
            // Rows whose box size is 0 or less are left out. The End is not passed on, as the next
            // range's Start implies it.
            if (*box > 0)
                rows.push_back({*start, *box});
        }
    }
    int32_t stored = selectedID;
    if (!err.step(20, [&] { return m_store->saveGridPaper(stored, name.trimmed(), logValue, rows); }))
        return false;
    if (err.failed())
        return false;
    // The caller's id is written only after the store has succeeded, so a failure leaves it
    // untouched.
    id = stored;
    return true;
}

// False covers a paper that CanDelete refuses as well as a store error. The cached ladder and the
// change flag are touched only after the delete went through, and selectedID is not changed here.
bool GridPaperEditor::DeleteGridPaper(int32_t nGridPaperID)
{
    if (!CanDelete(nGridPaperID))
        return false;
    ErrorScope err(QStringLiteral("frmGridPaper.DeleteGridPaper"));
    if (!m_store) {
        err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        return false;
    }
    if (!err.step(20, [&] { return m_store->deleteGridPaper(nGridPaperID); }) || err.failed())
        return false;
    GridPaper::RefreshIncrements(nGridPaperID);
    GridPaper::gbGridPaperChanged = true;
    return true;
}

// Only builds the text, with the paper's name as its one argument; showing it is left to the
// caller, as with the three methods below.
QString GridPaperEditor::cannotDeleteMessage(const QString &name)
{
    return Language::GetMessage(733, {name});
}

QString GridPaperEditor::cannotDeleteTitle()
{
    return Language::GetString(734, QStringLiteral("Cannot Delete"));
}

QString GridPaperEditor::deleteQuestion(const QString &name)
{
    return Language::GetMessage(735, {name});
}

QString GridPaperEditor::deleteTitle()
{
    return Language::GetString(736, QStringLiteral("Delete Grid Paper"));
}
