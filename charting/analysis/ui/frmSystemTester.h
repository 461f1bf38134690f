#pragma once

#include "charting/chart/clsPattern.h"

#include <QMap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class BoxSettingCombo;
class CVNDatabase;
class IAnalysisWindows;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class SearchableCombo;
class SearchableComboPicker;
class clsBoxSetting;
class clsRelStrengthList;

// The window in which the user sets up a back test: the portfolio and period, how each chart
// is built, the buy and sell patterns, the money per trade and the trading options. Choices are
// kept per user in the section SystemTester.
class frmSystemTester : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The windows of a run; by default the progress and report windows.
        std::function<std::unique_ptr<IAnalysisWindows>()> makeRunWindows;
        std::function<void(int32_t)> openOptions;
        std::function<void()> help;
        std::function<void(const QString &)> setStatusText;
    };

    static constexpr auto kSection = u"SystemTester";
    enum Frame { Buy = 0, Sell = 1 };

    frmSystemTester(CVNDatabase &facade, Hooks hooks, QWidget *parent = nullptr);
    ~frmSystemTester() override;

    void ReadFormSettings();
    void SaveFormSettings();
    bool CriteriaValid(const QString &dateFrom, const QString &dateTo);
    PatternArray SetPatternArray(const QListWidget *list) const;
    void SetListSelected(int frame, bool selected);
    void FormatTradeValue();
    void FormatBrokerage();
    void Run();

    SearchableCombo *scboPortfolio = nullptr;
    SearchableCombo *scbodteFrom = nullptr;
    SearchableCombo *scbodteTo = nullptr;
    SearchableCombo *scboBoxSetting = nullptr;
    QComboBox *cboReversalBoxes = nullptr;
    SearchableCombo *scboRSMarketAverage = nullptr;
    std::array<QListWidget *, 2> lstPatterns{};
    std::array<QListWidget *, 2> lstRSPatterns{};
    std::array<QPushButton *, 2> cmdClear{};
    std::array<QPushButton *, 2> cmdSelect{};
    QLineEdit *txtTradeValue = nullptr;
    QLineEdit *txtBrokerage = nullptr;
    QCheckBox *chkShortSell = nullptr;
    QCheckBox *chkClosePositions = nullptr;
    QCheckBox *chkLimitExposure = nullptr;
    QCheckBox *chkDetailed = nullptr;
    QPushButton *cmdOptions = nullptr;
    QPushButton *cmdRun = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void warn(int textId, int titleId, QWidget *focus);

    CVNDatabase &m_facade;
    Hooks m_hooks;
    std::shared_ptr<clsBoxSetting> mobjBoxSetting;
    std::unique_ptr<BoxSettingCombo> m_boxCombo;
    std::unique_ptr<SearchableComboPicker> m_marketPicker;
    std::unique_ptr<clsRelStrengthList> mobjRSList;
    QMap<int32_t, PatternPtr> m_patterns;
    bool m_saved = false;
};
