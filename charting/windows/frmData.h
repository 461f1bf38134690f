#pragma once

#include "charting/core/ui/GridHelpers.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CVNDatabase;
class IRSChartDataEditable;
class QPushButton;
class SearchableCombo;
class SpreadGrid;

// The price-data editor: the bars of one chart or of a portfolio's charts between two dates in
// a grid, the own database's bars editable; a changed row is written when the cursor leaves it.
class frmData : public QWidget, public IGridRowSaver
{
    Q_OBJECT

public:
    enum Column : int32_t {
        mnColCode = 1, mnColName, mnColDate, mnColDay, mnColTime, mnColOpen, mnColHigh, mnColLow,
        mnColClose, mnColVolume, mnColRSValue
    };
    static constexpr int32_t mnMaxCols = mnColRSValue;

    explicit frmData(CVNDatabase &facade, QWidget *parent = nullptr);
    ~frmData() override;

    void SaveRow(int32_t nRow) override;
    bool CriteriaValid(const QString &dateFrom, const QString &dateTo);
    void Run();
    void MenuClicked(int32_t menuItem);
    // The print header "Chart Share Prices" and the program's footer.
    void SetPrintingInfo();
    bool RefreshForm(int32_t refreshMessage, bool forceRefresh);
    // Checks the row's prices after a cell's edit; answers the broken rule's message id or 0.
    // Enables the Edit items 15 to 18 by the grid's selection (through the main window's hook).
    void SetControlsStatus();
    int ValidateData(int32_t col, int32_t row, bool showMessage = true);

    SpreadGrid *ssData() const { return m_grid; }
    SearchableCombo *scboChart() const { return m_chart; }
    SearchableCombo *scbodteFrom() const { return m_from; }
    SearchableCombo *scbodteTo() const { return m_to; }
    int32_t rowId(int32_t row) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetColumnHeadings();
    void LoadGrid(const QString &dateFrom, const QString &dateTo);
    void loadChartSelector();
    void setRowId(int32_t row, int32_t id);

    CVNDatabase &m_facade;
    std::unique_ptr<IRSChartDataEditable> m_editable;
    SearchableCombo *m_chart = nullptr;
    SearchableCombo *m_from = nullptr;
    SearchableCombo *m_to = nullptr;
    QPushButton *m_run = nullptr;
    SpreadGrid *m_grid = nullptr;
    QStringList m_chartCodes;
    std::vector<int32_t> m_chartIds;      // per row
    std::vector<bool> m_rowEditable;      // per row: the chart's bars are the own database's
    bool m_rowChanged = false;
    bool m_loading = false;
};
