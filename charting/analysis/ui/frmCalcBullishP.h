#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class BoxSettingCombo;
class CVNDatabase;
class IBullishPWindows;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SearchableCombo;
class SearchableComboPicker;
class clsBoxSetting;
class clsRelStrengthList;
struct BullishPRunSettings;

// The window in which the user starts a bullish-percent calculation: which bullish-percent
// charts, the period and how often a date falls in it, the box settings of the member charts
// and the market average of the relative-strength charts. Choices are kept per user in the
// section CalcBullishP, whose box-setting and market-average keys the import shares. A child
// window of the main window, opened at most once.
class frmCalcBullishP : public QWidget
{
    Q_OBJECT

public:
    // The main window's services the window calls on; empty hooks do nothing.
    struct Hooks
    {
        std::function<void(const QString &)> setStatusText;   // main window's status label
        std::function<void(int32_t)> setStatus;               // main window's progress display
        // The main window's "View Last Bullish % Report" command, offered by the progress window.
        std::function<void()> viewLastReport;
        // The windows of a calculation; by default message boxes and frmStatusBullishP.
        std::function<std::unique_ptr<IBullishPWindows>()> makeRunWindows;
    };

    frmCalcBullishP(CVNDatabase &facade, Hooks hooks, QWidget *parent = nullptr);
    ~frmCalcBullishP() override;

    static constexpr auto kSection = u"CalcBullishP";

    // True when work was postponed until a forced refresh.
    bool RefreshForm(int32_t code, bool force);
    void Form_Activate();
    bool CriteriaValid(const QString &fromText, const QString &toText);
    void ReadFormSettings();
    void SaveFormSettings();
    void Run();

    bool relStrength() const { return m_relStrength; }

    QLabel *lblRestrictions = nullptr;
    SearchableCombo *scboCharts = nullptr;
    SearchableCombo *scbodteFrom = nullptr;
    SearchableCombo *scbodteTo = nullptr;
    QTabWidget *tabSettings = nullptr;
    SearchableCombo *scboBoxSetting = nullptr;
    QComboBox *cboReversalBoxes = nullptr;
    SearchableCombo *scboRSBoxSetting = nullptr;
    QComboBox *cboRSReversalBoxes = nullptr;
    SearchableCombo *scboMarketAverage = nullptr;
    QCheckBox *chkClear = nullptr;
    SearchableCombo *scboFrequency = nullptr;
    SearchableCombo *scboDOW = nullptr;
    QLabel *lblDOW = nullptr;
    QLabel *lblDOM0 = nullptr;
    QLabel *lblDOM1 = nullptr;
    QLineEdit *txtDOM = nullptr;
    QPushButton *cmdRun = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void SetupRelStrength();
    void LoadPortfolioCombo();
    void scboFrequency_ItemSelected();
    void showWarning(int textId, const char16_t *text, int titleId, const char16_t *title, QWidget *focus);
    void setRSTabVisible(bool visible);

    CVNDatabase &m_facade;
    Hooks m_hooks;
    std::unique_ptr<clsBoxSetting> mobjBoxSetting;
    std::unique_ptr<clsBoxSetting> mobjRSBoxSetting;
    std::unique_ptr<BoxSettingCombo> m_boxCombo;
    std::unique_ptr<BoxSettingCombo> m_rsBoxCombo;
    std::unique_ptr<SearchableComboPicker> m_marketPicker;
    std::unique_ptr<clsRelStrengthList> mobjRSList;
    QWidget *m_rsTab = nullptr;
    bool m_relStrength = false;
    bool m_saved = false;
};
