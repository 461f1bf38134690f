#pragma once

#include "charting/chart/clsPattern.h"

#include <QMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class BoxSettingCombo;
class CVNDatabase;
class IAnalysisWindows;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SearchableCombo;
class SearchableComboPicker;
class clsBoxSetting;
class clsRelStrengthList;

// The window in which the user sets up a pattern search over the charts of one portfolio: on
// its Find tab the patterns to look for and the portfolio that receives the charts found, on
// its Report tab the order and the charts of the chart status report. Choices are kept per
// user in the section PatternRecog.
class frmPatternRecog : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The main window's RefreshForms with this window as the sender.
        std::function<void(int32_t)> refreshForms;
        // The windows of a run; by default the progress and report windows.
        std::function<std::unique_ptr<IAnalysisWindows>()> makeRunWindows;
        // Tools > Options opened on a tab; by default the options dialog itself.
        std::function<void(int32_t)> openOptions;
        // F1 in the window.
        std::function<void()> help;
    };

    frmPatternRecog(CVNDatabase &facade, Hooks hooks, QWidget *parent = nullptr);
    ~frmPatternRecog() override;

    void Form_Activate() {}
    // True when part of the refresh was postponed until a forced one.
    bool RefreshForm(int32_t message, bool force);
    void ReadFormSettings();
    void SaveFormSettings();
    bool CriteriaValid(const QString &dateFrom);
    // The patterns for a run: the checked entries of the list in pattern-type order, or
    // without a list every pattern of the collection whose relative-strength flag is rs.
    PatternArray SetPatternArray(const QListWidget *list, bool rs) const;
    void SelectPatterns(bool bullish);
    void Run();

    QTabWidget *tabPatternRecog = nullptr;
    SearchableCombo *scboPortfolio = nullptr;
    SearchableCombo *scbodteFrom = nullptr;
    SearchableCombo *scboBoxSetting = nullptr;
    QComboBox *cboReversalBoxes = nullptr;
    SearchableCombo *scboRSMarketAverage = nullptr;
    QListWidget *lstPatterns = nullptr;
    QListWidget *lstRSPatterns = nullptr;
    QRadioButton *optAnd = nullptr;
    QRadioButton *optOr = nullptr;
    QRadioButton *optNoRS = nullptr;
    QRadioButton *optRSOnly = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdBullish = nullptr;
    QPushButton *cmdBearish = nullptr;
    QPushButton *cmdOptions = nullptr;
    QRadioButton *optSaveNew = nullptr;
    QLineEdit *txtNewPortfolio = nullptr;
    QRadioButton *optSaveExisting = nullptr;
    SearchableCombo *scboExistingPortfolio = nullptr;
    SearchableCombo *scboPRSort = nullptr;
    SearchableCombo *scboPRInclude = nullptr;
    QPushButton *cmdRun = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void LoadPortfolioLists();
    void LoadReportSettingLists();
    void EnableRSPatterns();
    bool NameCheck(const QString &name);
    void warn(int textId, int titleId, QWidget *focus);

    CVNDatabase &m_facade;
    Hooks m_hooks;
    std::shared_ptr<clsBoxSetting> mobjBoxSetting;
    std::unique_ptr<BoxSettingCombo> m_boxCombo;
    std::unique_ptr<SearchableComboPicker> m_marketPicker;
    std::unique_ptr<clsRelStrengthList> mobjRSList;
    QMap<int32_t, PatternPtr> m_patterns; // the visible catalogue, by id
    bool m_selecting = false;
    bool m_saved = false;
};
