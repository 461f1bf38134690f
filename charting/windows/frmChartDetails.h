#pragma once

#include "charting/core/ui/GridHelpers.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class CVNDatabase;
class ChartDetailsStore;
class IRSChart;
class JetDatabase;
class SearchableCombo;
class SpreadGrid;
class clsBoxSetting;

// The Chart Details window: the charts of one portfolio in an editable grid, one chart a row;
// a changed row is written when the cursor leaves it, and charts are inserted and deleted here.
class frmChartDetails : public QWidget, public IGridRowSaver
{
    Q_OBJECT

public:
    // The columns of the grid, numbered from 1.
    enum ChartDetailsColumn : int32_t {
        colCode = 1, colName, colSource, colChartID, colBoxSetting, colReversalBoxes, colRSBoxSetting,
        colRSMarketAverage, colRSRatioMultiplier, colRS2BoxSetting, colRS2MarketAverage,
        colRS2RatioMultiplier, colBullishPWeighting, colDataOffset, colNotes, colSoftChartID
    };

    frmChartDetails(CVNDatabase &facade, const QString &databasePath, QWidget *parent = nullptr);
    ~frmChartDetails() override;

    void SaveRow(int32_t nRow) override;
    void LoadGrid();
    void SetupColumnHeadings();
    // The box-setting columns' choice lists: "(Default)", the grid papers, the recent settings.
    void SetGridPaperLists();
    void FormatCell(int32_t col, int32_t row);
    // Checks one cell after its edit ended; code and name rules tell the user what is wrong.
    void ValidateCell(int32_t col, int32_t row);
    // A space in the Name column outside editing selects or deselects the whole row; true
    // when the key was used.
    bool SelectRow(const QString &typed);
    // Enables the Edit menu's items by the grid's selection (through the main window's hook).
    void SetControlsStatus();
    void DeleteCharts();
    void MenuEditInsertCharts();
    void MenuClicked(int32_t menuItem);
    // The print header "Chart Details, <portfolio>" and the program's footer.
    void SetPrintingInfo();
    bool RefreshForm(int32_t refreshMessage, bool forceRefresh);
    // Ends editing and writes the active row when it changed.
    void CheckSave();

    SpreadGrid *ssCharts() const { return m_grid; }
    SearchableCombo *scboCategory() const { return m_category; }
    bool rowRefused(int32_t row) const;

    // The Yes/No question of Delete Chart(s); the default asks in a message box.
    using DeleteQuestion = std::function<bool(QWidget *, int32_t count)>;
    static void setDeleteQuestion(DeleteQuestion question);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetupGrid();
    void loadRow(int32_t row);
    void colourRow(int32_t row, bool refused);
    clsBoxSetting *boxSettingOf(int32_t col) const;
    void leaveCell(int32_t row, int32_t previousRow);

    CVNDatabase &m_facade;
    std::unique_ptr<JetDatabase> m_db;
    std::unique_ptr<ChartDetailsStore> m_store;
    std::unique_ptr<IRSChart> m_chartList;
    std::unique_ptr<clsBoxSetting> m_boxSetting;
    std::unique_ptr<clsBoxSetting> m_rsBoxSetting;
    std::unique_ptr<clsBoxSetting> m_rs2BoxSetting;
    SearchableCombo *m_category = nullptr;
    SpreadGrid *m_grid = nullptr;
    int32_t m_weightingPortfolioId = 0;
    bool m_rowChanged = false;
    bool m_ignoreListEvents = false;
    bool m_loading = false;
};
