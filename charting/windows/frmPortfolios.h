#pragma once

#include "charting/core/ui/GridHelpers.h"
#include "charting/datasources/Variant.h"
#include "charting/portfolios/PortfolioMembership.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class IRSChart;
class IRSPortfolio;
class JetDatabase;
class PortfolioMembership;
class PortfolioRowStore;
class QLabel;
class QPushButton;
class QTabWidget;
class SearchableCombo;
class SearchableList;
class SpreadGrid;
struct PortfolioRow;

// The "Portfolios" window: a grid of the source's portfolios with their bullish-percent charts,
// and a set-up tab that edits one portfolio's charts and linked portfolios. The main window
// hands in where the lists come from and how it wants to hear of changes.
class frmPortfolios : public QWidget, public IGridRowSaver
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<std::unique_ptr<IRSPortfolio>()> portfolioList;
        std::function<std::unique_ptr<IRSChart>(const Variant &portfolioId, const Variant &topLevelOnly)> chartList;
        std::function<void(int message)> refreshForms;            // messages 2 and 3, this window the source
        std::function<void(int item, bool enabled)> enableMenuItem;
        std::function<void(const QPoint &globalPos)> showEditMenu;   // the main window's Edit menu
        std::function<void()> formUnload;
        std::function<void(const QString &)> setStatusText;
        std::function<void(float)> setStatus;                      // the main window's progress
        int16_t chartSearchField = 1;                              // 1 code, 2 name, 3 both
    };
    // The questions and notices; answers QMessageBox::StandardButton. Tests replace it.
    using MessageBoxFn = std::function<int(QMessageBox::Icon, const QString &title, const QString &text,
                                           QMessageBox::StandardButtons)>;

    frmPortfolios(QString databasePath, Hooks hooks, QWidget *parent = nullptr);
    ~frmPortfolios() override;

    void setMessageBox(MessageBoxFn fn) { m_messageBox = std::move(fn); }

    // The child-window protocol of the main window (its menu state is kept by the main window).
    void MenuClicked(int32_t item);
    bool RefreshForm(int32_t message, bool force);

    void SaveRow(int32_t nRow) override;
    void SetCellStatus(int32_t row);
    void SetControlsStatus();
    void SetupColumnHeadings();
    void SetupGrid();
    void LoadGrid();
    void CheckSave();
    void cmdNew_Click();
    void cmdDelete_Click();
    void LoadChartsScreen();
    void SetSetupButtonStatus(int32_t row);
    void DisplayTotSelected();
    void EnableControls();
    void AddCharts(bool all);   // the Add and Add All buttons
    void RemoveCharts(bool all);
    void choosePortfolio(int index);

    SpreadGrid *grid() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }
    SearchableCombo *portfolioCombo() const { return m_combo; }
    SearchableList *availableList() const { return m_available; }
    SearchableList *selectedList() const { return m_selected; }
    QLabel *selectedLabel() const { return m_lblSelected; }
    QPushButton *newButton() const { return m_cmdNew; }
    QPushButton *deleteButton() const { return m_cmdDelete; }
    QPushButton *setupButton() const { return m_cmdSetup; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<PortfolioRow> gridRows() const;
    void gridCellChanged(int32_t col, int32_t row);
    void gridEditStarted(int32_t col, int32_t row);
    void gridEditEnded(int32_t col, int32_t row);
    bool CheckBullishPDelete();
    void setDefaultCode(int32_t row, int32_t col);
    void colourRow(int32_t row, const QColor &colour);
    int ask(QMessageBox::Icon icon, int titleId, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons);
    void moveEntries(bool adding, bool all);
    void tabChanged(int index);
    void loadLists();
    void insertDefaults(int32_t row);
    void copySelection();
    void runGridEdit(bool paste);
    static void sortEntries(QList<MembershipEntry> &entries);
    void showEntries(const QList<int> &selectAvailable, const QList<int> &selectSelected);

    QString m_databasePath;
    Hooks m_hooks;
    MessageBoxFn m_messageBox;
    std::unique_ptr<JetDatabase> m_db;
    std::unique_ptr<IRSPortfolio> mrsPortfolios;
    std::unique_ptr<IRSChart> mrsCharts;
    std::unique_ptr<PortfolioRowStore> m_store;
    std::unique_ptr<IRSPortfolio> m_setupPortfolios;        // the set-up combo's entries
    std::unique_ptr<IRSPortfolio> m_membershipPortfolios;   // behind the linked-portfolio entries
    std::unique_ptr<PortfolioMembership> m_membership;
    QList<MembershipEntry> m_availableEntries, m_selectedEntries;

    QTabWidget *m_tabs = nullptr;
    SpreadGrid *m_grid = nullptr;
    QPushButton *m_cmdNew = nullptr, *m_cmdDelete = nullptr, *m_cmdSetup = nullptr, *m_cmdClose = nullptr;
    SearchableCombo *m_combo = nullptr;
    SearchableList *m_available = nullptr, *m_selected = nullptr;
    QLabel *m_lblSelected = nullptr;
    QPushButton *m_cmdAdd = nullptr, *m_cmdRemove = nullptr, *m_cmdAddAll = nullptr, *m_cmdRemoveAll = nullptr;

    int32_t mnPortfolioID = -1;
    QString mvCellText;
    bool mbRowChanged = false;
    bool mbLoadingGrid = false;
    bool mbMultiRowEdit = false;
    int mnBullishPDeleteAnswer = 0;
    bool m_inChange = false;
    bool m_inGridEdit = false;   // a cut, delete or paste: cells are not checked one by one
};
