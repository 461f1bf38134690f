#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BoxSettingCombo;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SearchableCombo;
class clsBoxSetting;
class clsCVNOptions;

// The Chart Options dialog: edits the program-wide chart options and the default box settings
// and reversal boxes of the Options row; OK saves them and tells the other windows.
class frmChartOptions : public QDialog
{
    Q_OBJECT

public:
    // What the dialog asks of the main window: its colour dialog (the colour picked, nullopt
    // when cancelled), an OK-or-Cancel question, and the broadcast of a refresh message.
    struct Hooks
    {
        std::function<std::optional<int32_t>(int32_t colour)> chooseColour;
        std::function<bool(const QString &text, const QString &title)> askOkCancel;
        std::function<void(int32_t message, QWidget *source)> refreshForms;
    };
    static constexpr int32_t RefreshChartOptions = 5;

    // Loads the dialog from the options (the program's when nullptr) and the database file.
    explicit frmChartOptions(clsCVNOptions *options = nullptr, const QString &databasePath = QString(),
                             Hooks hooks = {}, QWidget *parent = nullptr);
    ~frmChartOptions() override;

    // Makes tab 0 General, 1 Display, 2 Functions, 3 Colors or 4 Printing current.
    void SetTab(int32_t tab);
    int32_t helpContextId() const { return m_helpContextId; }
    // OK: saves, broadcasts message 5 and closes.
    void cmdOK_Click();
    void cmdClearHistory_Click();
    void chooseColour(int index);

    QTabWidget *tabOptions = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdClearHistory = nullptr;
    SearchableCombo *scboBoxSetting = nullptr;
    SearchableCombo *scboRSBoxSetting = nullptr;
    SearchableCombo *scboBPBoxSetting = nullptr;
    QComboBox *cboReversalBoxes = nullptr;
    QLineEdit *txtDisplaySize = nullptr;
    QLineEdit *txtBoxSpacing = nullptr;
    QRadioButton *optionDisplayStyleStandard = nullptr;
    QRadioButton *optionDisplayStyleChartcraft = nullptr;
    QCheckBox *chkHighlightSelectedBox = nullptr;
    QCheckBox *chkShowCrosshair = nullptr;
    QCheckBox *chkAttachCommentsToBoxes = nullptr;
    QCheckBox *chkDisplayComments = nullptr;
    QRadioButton *optAutoSave = nullptr;
    QRadioButton *optManualSave = nullptr;
    QCheckBox *chkIncludeRSMA = nullptr;
    QCheckBox *chkIncludeRS2MA = nullptr;
    QCheckBox *chkSaveRSRatioMultiplier = nullptr;
    QCheckBox *chkSaveRS2RatioMultiplier = nullptr;
    QRadioButton *optManualRefresh = nullptr;
    QRadioButton *optAutoRefresh = nullptr;
    QCheckBox *chk45DegreeTrendLines = nullptr;
    QCheckBox *chkAutoPlotTrendLines = nullptr;
    QLineEdit *txtTrendLineMinSize = nullptr;
    QCheckBox *chkOverrideSavedTrendLines = nullptr;
    QCheckBox *chkVolumePrimaryChart = nullptr;
    QCheckBox *chkVolumeRS = nullptr;
    QCheckBox *chkVolumeRS2 = nullptr;
    QLineEdit *txtVolumeScaling = nullptr;
    QCheckBox *chkUseColor = nullptr;
    QGroupBox *fraColor = nullptr;
    std::array<QLabel *, 4> lblColor{};
    std::array<QLabel *, 4> picColor{};
    std::array<QPushButton *, 4> cmdChange{};
    QCheckBox *chkColourLastXDays = nullptr;
    QLabel *lblNoOfDays = nullptr;
    QLineEdit *txtNoOfDays = nullptr;
    std::array<QRadioButton *, 4> optGridLineStyle{};
    QLineEdit *txtXThickness = nullptr;
    QLineEdit *txtOThickness = nullptr;
    QLineEdit *txtTrendLineThickness = nullptr;
    QCheckBox *chkPrintInColor = nullptr;
    QLabel *lblTrendLineMinSize = nullptr;
    QLabel *lblTrendLineBoxes = nullptr;

    int32_t colour(int index) const { return m_colours[static_cast<size_t>(index)]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void LoadOptions();
    bool Save();
    void useColorRule();
    void lastDaysRule();
    void SetTrendlineControlsStatus();
    void setColour(int index, int32_t colour);
    void leaveTextBox(QLineEdit *box);

    clsCVNOptions *m_options;
    QString m_databasePath;
    Hooks m_hooks;
    std::unique_ptr<clsBoxSetting> mobjBoxSettingPrimary, mobjBoxSettingRS, mobjBoxSettingBP;
    std::unique_ptr<BoxSettingCombo> m_primaryCombo, m_rsCombo, m_bpCombo;
    std::array<int32_t, 4> m_colours{};
    int32_t m_helpContextId = 0;
};
