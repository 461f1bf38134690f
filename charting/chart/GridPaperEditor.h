#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class BoxScaleStore;
class GridPaperCells;

// The data side of the grid paper window: loads one grid paper into the window's values and
// table, keeps the derived start column, checks a grid paper, stores and deletes it. The window
// binds its controls to these values and shows the messages it is handed.
class GridPaperEditor
{
public:
    enum Column { StartColumn = 1, EndColumn = 2, BoxSizeColumn = 3 };

    // Where a failed check puts the focus.
    struct Focus
    {
        enum Kind { Name, LogValue, Cell } kind = Name;
        int column = 0;
        int row = 0;
    };
    // A failed check: its number (1 to 9; 0 a database error, already reported), message and
    // title (empty for 0) and focus.
    struct CheckFailure
    {
        int check = 0;
        QString message;
        QString title;
        Focus focus;
    };

    // The store defaults to BoxScaleStore::current().
    explicit GridPaperEditor(GridPaperCells &cells, BoxScaleStore *store = nullptr);

    // The window's values: the selected grid paper (0 while a new one is made), the name box,
    // the option buttons, the Log Value box and the edit-mode flag.
    int32_t selectedID = 0;
    QString name;
    bool logarithmic = false;
    QString logValueText;
    bool editMode = false;

    // Empties the table and the Log Value box and shows the selected grid paper.
    bool LoadGridPaperOptions();
    // The column headers with the currency suffix.
    static QStringList RedoGridHeaders();
    // Rewrites column 1 from the Chart Range End values.
    void RefreshGrid();
    // The row whose End is the smallest above from (next its End), else the open row (next 0),
    // else -1 (next 0).
    int GetNextBiggestRow(float from, float &next) const;
    static QString FormatValue(float value);
    // The Log Value as the box shows it after editing: one decimal place.
    static QString formatLogValue(double value);

    std::optional<CheckFailure> ValidateGridPaper() const;
    // Start column, checks, store, dropping the cached ladder. On success the stored grid paper
    // is selected and edit mode ends; on failure everything the user typed stays.
    bool ValidateAndSave(std::optional<CheckFailure> &failure);
    // Stores the shown grid paper in one transaction; false (reported) leaves nothing changed.
    bool SaveGridPaper(int32_t &id);
    // Deletes the grid paper and every reference to it in one transaction and drops its cached
    // ladder. Grid paper 1 is refused.
    bool DeleteGridPaper(int32_t nGridPaperID);

    static bool CanDelete(int32_t nGridPaperID) { return nGridPaperID != 1; }
    static QString cannotDeleteMessage(const QString &name);   // with its title below
    static QString cannotDeleteTitle();
    static QString deleteQuestion(const QString &name);
    static QString deleteTitle();

private:
    bool hasData(int column, int row) const;
    float cellNumber(int column, int row) const;
    std::optional<float> strictNumber(int column, int row, bool &reported) const;
    QString cleanedText(int column, int row) const;

    GridPaperCells &m_cells;
    BoxScaleStore *m_store;
};
