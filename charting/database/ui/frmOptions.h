#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class clsCVNOptions;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SearchableCombo;

// The Options dialog: the general, bullish-percent and pattern-recognition options of the
// options object on three tabs. OK checks the entries, copies them into the object, saves
// every option and tells the other windows; Cancel changes nothing.
class frmOptions : public QDialog
{
    Q_OBJECT

public:
    explicit frmOptions(clsCVNOptions &options, QWidget *parent = nullptr);

    // Makes tab 0, 1 or 2 the current one (callers do so before showing the dialog).
    void ShowTab(int32_t tab);
    int helpContextId() const { return m_helpContextId; }

    // The controls, named as the window names them.
    QTabWidget *tabOptions = nullptr;
    std::array<QRadioButton *, 3> optChartSearchField{};
    QCheckBox *chkDeleteImportFiles = nullptr;
    QLineEdit *txtDecimalPlaces = nullptr;
    QCheckBox *chkShowCurrencySymbol = nullptr;
    QLineEdit *txtCurrencySymbol = nullptr;
    QCheckBox *chkPrefixCurrencySymbol = nullptr;
    SearchableCombo *scboStartupScreen = nullptr;
    QLineEdit *txtMinDate = nullptr;
    QCheckBox *chkShowRSInData = nullptr;
    QLineEdit *txtWeeks = nullptr;
    QCheckBox *chkAutoCalcBullishP = nullptr;
    QLabel *lblFrequency = nullptr;
    SearchableCombo *scboFrequency = nullptr;
    QLabel *lblDOW = nullptr;
    SearchableCombo *scboDOW = nullptr;
    std::array<QLabel *, 2> lblDOM{};
    QLineEdit *txtDOM = nullptr;
    QLineEdit *txtSpreadTripple = nullptr;
    QLineEdit *txtLongTailBoxes = nullptr;
    QLineEdit *txtPoleExcessBoxes = nullptr;
    QLineEdit *txtPoleRetracement = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    // A refused entry: a warning box with an OK button (tests record it instead).
    virtual void showWarning(const QString &text, const QString &title);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void LoadOptions();
    void SetBPFieldStatus();
    bool OptionsValid();
    void SaveOptions();
    void cmdOK_Click();
    void tabOptions_Click(int tab);
    void leaveTextBox(QLineEdit *box);

    clsCVNOptions &m_options;
    int m_helpContextId = 0;
};
