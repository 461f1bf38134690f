#pragma once

#include "charting/core/ui/GridHelpers.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class GridPaperCells;
class GridPaperEditor;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class SpreadGrid;

// The window in which the user lists, creates, edits and deletes grid papers. Viewing shows the
// selected grid paper read-only; Create New and Edit enter the edit state, which Save and
// Cancel leave. The data side is GridPaperEditor.
class frmGridPaper : public QWidget, public IGridRowSaver
{
    Q_OBJECT

public:
    // Numbered commands of the main window that this window answers.
    enum MenuItem {
        MenuPrint = 10,
        MenuPrintNow = 11,
        MenuPrintPreview = 12,
        MenuEdit = 14,
        MenuCut = 15,
        MenuCopy = 16,
        MenuPaste = 17,
        MenuDelete = 18,
        MenuInsertRows = 19,
        MenuDeleteRows = 20,
    };
    struct MenuItemState
    {
        QString caption;
        bool visible = true;
        bool enabled = true;
        bool checked = false;
    };
    static constexpr int MenuItemCount = 81;
    static constexpr int GridRows = 100;
    static constexpr int GridCols = 3;

    explicit frmGridPaper(QWidget *parent = nullptr);
    ~frmGridPaper() override;

    // The main window's hooks until it exists: switching one numbered menu item, and the
    // Chart Options window of the Defaults button.
    static void setEnableMenuItemHook(std::function<void(int, bool)> hook);
    static void setChartOptionsHook(std::function<void()> hook);
    // The program's ownership notice and web-site address for the page footer.
    static void setStartupTexts(const QString &notice, const QString &webSite);

    void MenuClicked(int nMenuItem);
    void SetPrintInfo();
    void SaveRow(int32_t nRow) override;

    // The window's own copy of the numbered menu items (1 to 81).
    const MenuItemState &menuState(int nItem) const { return mMenuStates.at(static_cast<size_t>(nItem)); }
    bool isEditMode() const;
    bool isChanged() const { return mbChanged; }
    QMenu *editPopup() const { return m_popup; }
    QString printJobText() const { return m_printJobText; }
    QString printHeader() const { return m_printHeader; }
    QString printFooter() const { return m_printFooter; }

    // Controls.
    QLabel *lblPrompt[3] = {};
    QListWidget *lstGridPaper = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDefaults = nullptr;
    QGroupBox *fraOptions = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtName = nullptr;
    QRadioButton *optLogarithmic = nullptr;
    QLineEdit *txtLogValue = nullptr;
    QRadioButton *optUserDefined = nullptr;
    SpreadGrid *ssGridPaper = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdClose = nullptr;

    // Part of the window's interface for the save path of the close question.
    bool ValidateAndSave();
    void EnableControls();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Cells;
    class NumberCells;

    void InitialiseControls();
    void Form_Load();
    void Form_Resize();
    bool CloseForm();

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdCancel_Click();
    void cmdDelete_Click();
    void cmdSave_Click();
    void lstGridPaper_Click();
    void optLogarithmic_Click();
    void optUserDefined_Click();
    void ssGridPaper_Change(int nCol, int nRow);
    void ssGridPaper_KeyPress();
    void ssGridPaper_SelectionEvent();

    void LoadGridPaperOptions();
    void RefreshGrid();
    void RedoGridHeaders();
    void EnableEditMenu();
    void EnableGrid();
    void EnableInsDelRow();
    void EnableMenuItem(int nItem, bool bEnabled);
    void SetGridFocus();
    void lockAllCells();
    bool selectionHasNoLockedCell() const;
    float cellValue(int nCol, int nRow) const;
    QString cleanedCellText(const QString &text) const;
    void selectedRows(int &first, int &last) const;
    void syncEditor();
    int32_t selectedID() const;

    void MenuEditCopy();
    void MenuEditCut();
    void MenuEditDelete();
    void MenuEditDeleteRow();
    void MenuEditInsertRow();
    void MenuEditPaste();

    std::unique_ptr<Cells> m_cells;
    std::unique_ptr<GridPaperEditor> m_editor;
    std::array<MenuItemState, MenuItemCount + 1> mMenuStates;
    bool mbChanged = false;
    int mnUnlockedRows = 0;
    bool mbPasting = false;
    bool m_inChange = false;
    bool m_loading = false;
    QMenu *m_popup = nullptr;
    QString m_printJobText;
    QString m_printHeader;
    QString m_printFooter;
};
