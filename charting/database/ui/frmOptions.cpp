/*
 * Lets the user edit the program options on three tabs and writes them back to a clsCVNOptions
 * object owned by the caller. The constructor builds the widgets, fills the lists, and then loads
 * the values, since the lists must have entries before a stored code can be selected. On OK the
 * input is checked first, then copied into the options field by field and saved, and the other
 * windows are told of the change. Cancel leaves the options as they were, because nothing is
 * copied before OK. Enabling of the automatic-update fields is worked out afresh from the tick and
 * the frequency at each change.
 */
#include "charting/database/ui/frmOptions.h"
#include "charting/core/HelpTopics.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString text(int id, const char *english)
{
    return Language::GetString(id, QString::fromUtf8(english));
}

// Reads a box as a number through SafeVal, so loading limits, checks and saving all interpret
// typed text in the same way.
double numberIn(const QLineEdit *box)
{
    return CorvaneGen::SafeVal(QVariant(box->text()));
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The largest whole number not above the value, as a 32-bit integer; overflow is error 6.
RtStatus wholeFloor(double value, int32_t &member)
{
    // Rounds downwards, also below zero: 2.9 gives 2 and -0.5 gives -1. On overflow the member
    // keeps its earlier value.
    const std::optional<int32_t> converted = VbNumbers::toInt32(std::floor(value));
    if (!converted)
        return RtError::fromNumber(RtErrorNumber::Overflow);
    member = *converted;
    return std::nullopt;
}

// Gives an overflow error instead of a cut-off number and leaves the member untouched then.
// Callers here round first, so the way halves are treated is decided by them.
RtStatus toInt16(double value, int16_t &member)
{
    const std::optional<int16_t> converted = VbNumbers::toInt16(value);
    if (!converted)
        return RtError::fromNumber(RtErrorNumber::Overflow);
    member = *converted;
    return std::nullopt;
}

} // namespace

// Keeps a reference to the options, not a copy, so the object must outlive the dialog.
frmOptions::frmOptions(clsCVNOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    tabOptions = new QTabWidget(this);

    // General
    auto *general = new QWidget(tabOptions);
    auto *fraChartSelectField = new QGroupBox(general);
    auto *selectLayout = new QVBoxLayout(fraChartSelectField);
    // The loop variable is a reference to the pointer, so the new buttons are stored in the member
    // array. Their order is fixed: button 0 is chart code, 1 is chart name and 2 is both, and the
    // stored option is this index plus 1.
    for (QRadioButton *&button : optChartSearchField) {
        button = new QRadioButton(fraChartSelectField);
        selectLayout->addWidget(button);
    }
    auto *fraDataImport = new QGroupBox(general);
    chkDeleteImportFiles = new QCheckBox(fraDataImport);
    (new QVBoxLayout(fraDataImport))->addWidget(chkDeleteImportFiles);
    auto *fraCurrency = new QGroupBox(general);
    auto *currencyLayout = new QFormLayout(fraCurrency);
    txtDecimalPlaces = new QLineEdit(fraCurrency);
    chkShowCurrencySymbol = new QCheckBox(fraCurrency);
    txtCurrencySymbol = new QLineEdit(fraCurrency);
    txtCurrencySymbol->setMaxLength(2);
    chkPrefixCurrencySymbol = new QCheckBox(fraCurrency);
    auto *lblDecimalPlaces = new QLabel(fraCurrency);
    auto *lblCurrencySymbol = new QLabel(fraCurrency);
    currencyLayout->addRow(lblDecimalPlaces, txtDecimalPlaces);
    currencyLayout->addRow(chkShowCurrencySymbol);
    currencyLayout->addRow(lblCurrencySymbol, txtCurrencySymbol);
    currencyLayout->addRow(chkPrefixCurrencySymbol);
    auto *fraMisc = new QGroupBox(general);
    auto *miscLayout = new QFormLayout(fraMisc);
    scboStartupScreen = new SearchableCombo(fraMisc);
    // Sorting means that a position in this list says nothing about the screen; loading and saving
    // go by the item data.
    scboStartupScreen->setSorted(true);
    scboStartupScreen->setLimitToList(true);
    txtMinDate = new QLineEdit(fraMisc);
    chkShowRSInData = new QCheckBox(fraMisc);
    auto *lblStartup = new QLabel(fraMisc);
    auto *lblMinDate = new QLabel(fraMisc);
    miscLayout->addRow(lblStartup, scboStartupScreen);
    miscLayout->addRow(lblMinDate, txtMinDate);
    miscLayout->addRow(chkShowRSInData);
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(fraChartSelectField);
    generalLayout->addWidget(fraDataImport);
    generalLayout->addWidget(fraCurrency);
    generalLayout->addWidget(fraMisc);

    // Bullish Percent
    auto *bullish = new QWidget(tabOptions);
    auto *lblWeeks = new QLabel(bullish);
    txtWeeks = new QLineEdit(bullish);
    auto *lblWeeksUnit = new QLabel(bullish);
    auto *weeksRow = new QHBoxLayout;
    weeksRow->addWidget(lblWeeks);
    weeksRow->addWidget(txtWeeks);
    weeksRow->addWidget(lblWeeksUnit);
    chkAutoCalcBullishP = new QCheckBox(bullish);
    auto *fraFrequency = new QGroupBox(bullish);
    auto *lblFrequencyInfo = new QLabel(fraFrequency);
    lblFrequencyInfo->setWordWrap(true);
    lblFrequency = new QLabel(fraFrequency);
    scboFrequency = new SearchableCombo(fraFrequency);
    scboFrequency->setLimitToList(true);
    lblDOW = new QLabel(fraFrequency);
    scboDOW = new SearchableCombo(fraFrequency);
    scboDOW->setLimitToList(true);
    lblDOM[0] = new QLabel(fraFrequency);
    txtDOM = new QLineEdit(fraFrequency);
    lblDOM[1] = new QLabel(fraFrequency);
    auto *frequencyLayout = new QGridLayout(fraFrequency);
    frequencyLayout->addWidget(lblFrequencyInfo, 0, 0, 1, 3);
    frequencyLayout->addWidget(lblFrequency, 1, 0);
    frequencyLayout->addWidget(scboFrequency, 1, 1);
    frequencyLayout->addWidget(lblDOW, 2, 0);
    frequencyLayout->addWidget(scboDOW, 2, 1);
    frequencyLayout->addWidget(lblDOM[0], 3, 0);
    frequencyLayout->addWidget(txtDOM, 3, 1);
    frequencyLayout->addWidget(lblDOM[1], 3, 2);
    auto *bullishLayout = new QVBoxLayout(bullish);
    bullishLayout->addLayout(weeksRow);
    bullishLayout->addWidget(chkAutoCalcBullishP);
    bullishLayout->addWidget(fraFrequency);
    bullishLayout->addStretch();

    // Pattern Recognition
    auto *patterns = new QWidget(tabOptions);
    auto *patternLayout = new QGridLayout(patterns);
    // These boxes have to exist before the row table below, which copies their pointers.
    txtSpreadTripple = new QLineEdit(patterns);
    txtLongTailBoxes = new QLineEdit(patterns);
    txtPoleExcessBoxes = new QLineEdit(patterns);
    txtPoleRetracement = new QLineEdit(patterns);
    struct PatternRow { int caption; const char *captionText; QLineEdit *box; int explanation; const char *explanationText; };
    const PatternRow rows[] = {
        {154, "&Spread Triple Maximum Columns:", txtSpreadTripple, 153,
         "Enter the maximum number of columns that a spread triple top or spread triple bottom formation can contain."},
        {152, "&Long Tail Down Boxes:", txtLongTailBoxes, 151,
         "Enter the minimum number of boxes required to signify a long tail down formation."},
        {150, "H/L Pole &Excess Boxes:", txtPoleExcessBoxes, 149,
         "Enter the minimum number of boxes exceeding the previous high or low to signify a high or low pole."},
        {148, "H/L Pole % &Retracement:", txtPoleRetracement, 147,
         "Enter the minimum percentage retracement from a high or low pole to result in a warning signal."},
    };
    int gridRow = 0;
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(text(rows[i].caption, rows[i].captionText), patterns);
        // The buddy lets the Alt key shortcut in the caption move the focus to the box.
        caption->setBuddy(rows[i].box);
        auto *explanation = new QLabel(text(rows[i].explanation, rows[i].explanationText), patterns);
        explanation->setWordWrap(true);
        patternLayout->addWidget(caption, gridRow, 0);
        patternLayout->addWidget(rows[i].box, gridRow, 1);
        // Only the retracement is a percentage, so only the last row gets a sign beside its box.
        if (i == 3)
            patternLayout->addWidget(new QLabel(QStringLiteral("%"), patterns), gridRow, 2);
        patternLayout->addWidget(explanation, gridRow, 3);
        ++gridRow;
        // The first two rows are each followed by a line that takes a grid row of its own. The
        // captions thus land in rows 0, 2, 4 and 5, the lines in 1 and 3, and gridRow ends at 6.
        if (i < 2)
            patternLayout->addWidget(separator(patterns), gridRow++, 0, 1, 4);
    }
    // The empty row after the last one takes the spare height, which keeps the rows above together
    // at the top.
    patternLayout->setRowStretch(gridRow, 1);

    // The order of the tabs is relied on elsewhere: the captions set below and the help numbers in
    // tabOptions_Click go by the index.
    tabOptions->addTab(general, QString());
    tabOptions->addTab(bullish, QString());
    tabOptions->addTab(patterns, QString());

    cmdOK = new QPushButton(this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *icon = new QLabel(this);
    icon->setFrameStyle(QFrame::Box | QFrame::Raised);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(tabOptions, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Captions that the labels above take from the language table.
    setWindowTitle(text(123, "Options"));
    tabOptions->setTabText(0, text(124, "&General"));
    tabOptions->setTabText(1, text(125, "&Bullish Percent"));
    tabOptions->setTabText(2, text(126, "&Pattern Recognition"));
    fraChartSelectField->setTitle(text(135, "Select Charts Using:"));
    fraDataImport->setTitle(text(127, "Data Import"));
    fraCurrency->setTitle(text(1316, "Currency Settings"));
    fraMisc->setTitle(text(139, "Miscellaneous Settings"));
    lblDecimalPlaces->setText(text(145, "Stock Price &Decimal Places:"));
    lblDecimalPlaces->setBuddy(txtDecimalPlaces);
    lblCurrencySymbol->setText(text(1317, "C&urrency Symbol:"));
    lblCurrencySymbol->setBuddy(txtCurrencySymbol);
    lblStartup->setText(text(144, "Default &Startup Screen:"));
    lblStartup->setBuddy(scboStartupScreen);
    lblMinDate->setText(text(143, "&Minimum Chart Date:"));
    lblMinDate->setBuddy(txtMinDate);
    lblWeeks->setText(text(156, "Ignore charts that have been inactive for at least:"));
    lblWeeks->setBuddy(txtWeeks);
    lblWeeksUnit->setText(text(155, "week(s)"));
    lblFrequencyInfo->setText(text(131, "This feature is only valid for users who update their charts each day with a text file containing data for one day only."));
    InitialiseControls();

    // The filter selects the text on entry, corrects two of the boxes on leaving and turns Enter
    // into a move to the next field.
    for (QLineEdit *box : {txtDecimalPlaces, txtWeeks, txtCurrencySymbol, txtMinDate, txtSpreadTripple,
                           txtLongTailBoxes, txtPoleExcessBoxes, txtPoleRetracement})
        box->installEventFilter(this);

    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tabOptions, &QTabWidget::currentChanged, this, &frmOptions::tabOptions_Click);
    connect(chkAutoCalcBullishP, &QCheckBox::clicked, this, [this] { SetBPFieldStatus(); });
    // Both signals lead to the same method. Being called twice for one choice does no harm,
    // because SetBPFieldStatus rebuilds the state from scratch.
    connect(scboFrequency, &SearchableCombo::itemSelected, this, [this] { SetBPFieldStatus(); });
    connect(scboFrequency, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { SetBPFieldStatus(); });

    // The start-up screen is selected here, while the list is filled; LoadOptions does not set it.
    DatabaseWindows::LoadStartupScreenCombo(scboStartupScreen, false, m_options.nStartupScreen);
    // The item data are the stored frequency codes. SetBPFieldStatus and OptionsValid test for 2
    // (weekly) and 3 (monthly), so these numbers must stay in step with them.
    scboFrequency->addEntry(text(630, "Daily"), 1);
    scboFrequency->addEntry(text(631, "Weekly"), 2);
    scboFrequency->addEntry(text(632, "Monthly"), 3);
    // The stored codes for the weekdays run from 2 for Monday to 6 for Friday; Saturday and Sunday
    // are not offered.
    scboDOW->addEntry(text(633, "Monday"), 2);
    scboDOW->addEntry(text(634, "Tuesday"), 3);
    scboDOW->addEntry(text(635, "Wednesday"), 4);
    scboDOW->addEntry(text(636, "Thursday"), 5);
    scboDOW->addEntry(text(637, "Friday"), 6);
    // Must come after the lists are filled, since it looks up the stored frequency and weekday
    // among their entries.
    LoadOptions();
    // Loading sets the tick by code, which sends no clicked signal, so the dependent fields are
    // brought in line here.
    SetBPFieldStatus();
    tabOptions->setCurrentIndex(0);
    // Selecting the tab that is already current sends no signal, so the help number for the first
    // tab is set by a direct call.
    tabOptions_Click(0);
}

void frmOptions::InitialiseControls()
{
    optChartSearchField[0]->setText(text(137, "Chart &Code"));
    optChartSearchField[1]->setText(text(136, "Chart &Name"));
    optChartSearchField[2]->setText(text(138, "&Both Chart Code and Chart Name"));
    chkDeleteImportFiles->setText(text(128, "D&elete successful files after import"));
    chkShowCurrencySymbol->setText(text(140, "&Show currency symbol"));
    chkPrefixCurrencySymbol->setText(text(1318, "Prefi&x currency symbol"));
    chkShowRSInData->setText(text(1146, "&Show RS value in Data screen"));
    chkAutoCalcBullishP->setText(text(129, "Automatically update bullish percent charts"));
    lblFrequency->setText(text(134, "Freq&uency:"));
    lblFrequency->setBuddy(scboFrequency);
    lblDOW->setText(text(132, "Calculate &on:"));
    lblDOW->setBuddy(scboDOW);
    lblDOM[0]->setText(text(132, "Calculate &on:"));
    lblDOM[0]->setBuddy(txtDOM);
    lblDOM[1]->setText(text(133, "(day of month)"));
    cmdOK->setText(text(157, "&OK"));
    cmdCancel->setText(text(158, "Cancel"));
    // Starting values only; LoadOptions replaces both with the stored ones.
    txtDecimalPlaces->setText(QStringLiteral("3"));
    txtDOM->setText(QStringLiteral("1"));
}

void frmOptions::ShowTab(int32_t tab)
{
    tabOptions->setCurrentIndex(static_cast<int16_t>(tab));
    // Called directly for the case that the tab was already current and no signal came. The index
    // is read back from the widget, so the help number matches the tab that is really shown, even
    // if the requested one does not exist.
    tabOptions_Click(tabOptions->currentIndex());
}

void frmOptions::tabOptions_Click(int tab)
{
    // Tabs 0, 1 and 2 map to 83, 84 and 85. Any other index, such as -1 for no tab, gets 43. A new
    // tab needs an entry here and a higher limit in the test below.
    static const int contexts[] = {83, 84, 85};
    m_helpContextId = tab >= 0 && tab < 3 ? contexts[tab] : 43;
    setProperty(HelpTopics::ContextProperty, m_helpContextId);
}

void frmOptions::LoadOptions()
{
    // The fields are loaded in numbered steps, and their results are not looked at here, unlike in
    // SaveOptions, where a step that returns false ends the method.
    ErrorScope err(QStringLiteral("frmOptions.LoadOptions"));
    const clsCVNOptions &o = m_options;
    err.step(10, [&] { txtDecimalPlaces->setText(QString::number(o.nPriceDecimalPlaces)); });
    err.step(20, [&] {
        chkShowCurrencySymbol->setChecked(o.bShowCurrencySymbol);
        chkShowRSInData->setChecked(o.bShowRSInData);
        chkDeleteImportFiles->setChecked(o.bDeleteImportFile);
    });
    err.step(30, [&]() -> RtStatus {
        bool prefix = false;
        // This option is not held as a bool and its conversion can fail. The tick is set only
        // after a good conversion; otherwise the error goes to the step.
        if (RtStatus error = OptionText::toBool(o.bPrefixCurrencySymbol, prefix))
            return error;
        chkPrefixCurrencySymbol->setChecked(prefix);
        return std::nullopt;
    });
    err.step(40, [&] { txtCurrencySymbol->setText(o.sCurrencySymbol); });
    err.step(50, [&]() -> RtStatus {
        // The stored field counts from 1 and the array from 0: a value of 2 ticks button 1, the
        // chart name. The test keeps a value such as 0 or 4 from reaching outside the array.
        if (o.nChartSearchField < 1 || o.nChartSearchField > 3)
            return RtError::fromNumber(RtErrorNumber::InvalidPropertyArrayIndex);
        optChartSearchField[static_cast<size_t>(o.nChartSearchField - 1)]->setChecked(true);
        return std::nullopt;
    });
    // A period of 0 weeks is shown as an empty box.
    err.step(60, [&] { txtWeeks->setText(o.nBPIgnoreWeeks != 0 ? QString::number(o.nBPIgnoreWeeks) : QString()); });
    err.step(70, [&] { chkAutoCalcBullishP->setChecked(o.bAutoCalcBullishP); });
    err.step(80, [&] {
        // The stored value is a code, so it is first turned into a list position.
        scboFrequency->setCurrentIndex(scboFrequency->findEntryData(o.nBPFrequency));
        scboFrequency->refreshList();
        scboDOW->setCurrentIndex(scboDOW->findEntryData(o.nBPDOW));
        scboDOW->refreshList();
    });
    err.step(90, [&] {
        txtDOM->setText(QString::number(o.nBPDOM));
        txtMinDate->setText(OptionText::toDisplayDate(o.dteMin));
    });
    err.step(100, [&] {
        txtSpreadTripple->setText(QString::number(o.nSpreadTrippleMaxCols));
        txtLongTailBoxes->setText(QString::number(o.nLongTailBoxes));
        txtPoleExcessBoxes->setText(QString::number(o.nPoleExcessBoxes));
        // Stored as a fraction and shown as a percentage. Seven digits hide the inexactness of a
        // float: 0.33 is held as about 0.33000001, which times 100 would show stray decimals, but
        // appears as 33.
        txtPoleRetracement->setText(QString::number(double(o.fPoleRetracement) * 100.0, 'g', 7));
    });
}

void frmOptions::SetBPFieldStatus()
{
    // 0 stands for no selection and matches neither the weekly nor the monthly code, so both
    // detail fields stay off.
    const int32_t frequency = scboFrequency->currentIndex() >= 0
        ? scboFrequency->entryData(scboFrequency->currentIndex()) : 0;
    // Everything is switched off first and only what applies is switched on again, so no field
    // stays enabled from an earlier frequency.
    for (QWidget *w : std::initializer_list<QWidget *>{scboFrequency, scboDOW, txtDOM, lblFrequency, lblDOW, lblDOM[0], lblDOM[1]})
        w->setEnabled(false);
    if (!chkAutoCalcBullishP->isChecked())
        return;
    scboFrequency->setEnabled(true);
    lblFrequency->setEnabled(true);
    // Weekly uses the day of the week and monthly the day of the month. Daily needs neither, so
    // only the frequency itself stays enabled.
    if (frequency == 2) {
        scboDOW->setEnabled(true);
        lblDOW->setEnabled(true);
    } else if (frequency == 3) {
        txtDOM->setEnabled(true);
        lblDOM[0]->setEnabled(true);
        lblDOM[1]->setEnabled(true);
    }
}

bool frmOptions::OptionsValid()
{
    // The checks run in a fixed order and stop at the first failure, with a warning and the focus
    // on the field concerned. Nothing is written to the options here, so the user can correct the
    // input and press OK again.
    const QString invalidCalculateOn = text(628, "Invalid Calculate on Value");
    if (scboFrequency->currentIndex() < 0) {
        showWarning(text(625, "The Frequency you have specified is invalid. Please specify a valid Frequency."),
                    text(626, "Invalid Frequency"));
        scboFrequency->setFocus();
        return false;
    }
    // Reading the entry relies on the test above, which has ruled out an empty selection.
    const int32_t frequency = scboFrequency->entryData(scboFrequency->currentIndex());
    if (frequency == 2 && scboDOW->currentIndex() < 0) {
        showWarning(text(627, "The value specified for the 'Calculate on' field is invalid. Please select a day of week from the list."),
                    invalidCalculateOn);
        scboDOW->setFocus();
        return false;
    }
    const double dom = numberIn(txtDOM);
    // The range counts only for the monthly frequency: 0 or 32 is refused there, but passes with
    // daily or weekly, where the day of the month is not used.
    if (frequency == 3 && (dom < 1 || dom > 31)) {
        showWarning(text(629, "The value specified for the 'Calculate on' field is invalid. Please specify a day of month between 1 and 31."),
                    invalidCalculateOn);
        txtDOM->setFocus();
        return false;
    }
    // Only whether the text can be read as a date is tested; SaveOptions converts it again.
    if (!OptionText::toDate(txtMinDate->text())) {
        showWarning(text(797, "The Minimum Chart Date you have specified is invalid. Please specify a valid date."),
                    text(798, "Invalid Minimum Chart Date"));
        txtMinDate->setFocus();
        return false;
    }
    return true;
}

void frmOptions::SaveOptions()
{
    ErrorScope err(QStringLiteral("frmOptions.SaveOptions"));
    clsCVNOptions &o = m_options;
    // Shortens the calls below. Each block leaves the method when its step returns false, so
    // fields assigned by then keep their new values in memory, while the final step that saves
    // them is not reached.
    auto step = [&](int line, auto &&fn) { return err.step(line, fn); };
    if (!step(10, [&]() -> RtStatus {
            int32_t places = 0;
            if (RtStatus e = wholeFloor(numberIn(txtDecimalPlaces), places))
                return e;
            // The number is rounded down to 32 bits first and then has to fit 16: 2.9 is stored as
            // 2, while 40000 passes the first conversion and is refused here.
            if (places < INT16_MIN || places > INT16_MAX)
                return RtError::fromNumber(RtErrorNumber::Overflow);
            o.nPriceDecimalPlaces = static_cast<int16_t>(places);
            return std::nullopt;
        }))
        return;
    if (!step(20, [&] {
            o.bShowCurrencySymbol = chkShowCurrencySymbol->isChecked();
            o.bPrefixCurrencySymbol = OptionText::fromBool(chkPrefixCurrencySymbol->isChecked());
            o.sCurrencySymbol = txtCurrencySymbol->text();
            o.bShowRSInData = chkShowRSInData->isChecked();
        }))
        return;
    if (!step(30, [&] {
            // Starts at the first button, so the stored field is 1 if none is ticked; with the
            // third ticked, index 2 is stored as 3.
            int16_t selected = 0;
            for (size_t i = 0; i < optChartSearchField.size(); ++i) {
                if (optChartSearchField[i]->isChecked())
                    selected = static_cast<int16_t>(i);
            }
            o.nChartSearchField = static_cast<int16_t>(1 + selected);
        }))
        return;
    if (!step(40, [&] { o.bDeleteImportFile = chkDeleteImportFiles->isChecked(); }))
        return;
    if (!step(50, [&] {
            // With no entry selected the earlier screen code is kept.
            if (scboStartupScreen->currentIndex() >= 0)
                o.nStartupScreen = scboStartupScreen->entryData(scboStartupScreen->currentIndex());
        }))
        return;
    // Halves go to the even neighbour, so 2.5 weeks become 2 and 3.5 become 4, the same rounding
    // that leaveTextBox applies.
    if (!step(60, [&] { return toInt16(VbNumbers::roundHalfEven(numberIn(txtWeeks)), o.nBPIgnoreWeeks); }))
        return;
    if (!step(70, [&] { o.bAutoCalcBullishP = chkAutoCalcBullishP->isChecked(); }))
        return;
    if (!step(80, [&] {
            // The frequency and the weekday are each kept as they were when nothing is selected. A
            // missing weekday can get this far, as OptionsValid asks for one only with the weekly
            // frequency.
            if (scboFrequency->currentIndex() >= 0)
                o.nBPFrequency = static_cast<int16_t>(scboFrequency->entryData(scboFrequency->currentIndex()));
            if (scboDOW->currentIndex() >= 0)
                o.nBPDOW = static_cast<int16_t>(scboDOW->entryData(scboDOW->currentIndex()));
        }))
        return;
    if (!step(90, [&]() -> RtStatus {
            const double dom = numberIn(txtDOM);
            // A day of 0 or less counts as success but is not stored, so the earlier day stays.
            // This can happen when the frequency is not monthly, since the range is not checked
            // then.
            return dom > 0 ? toInt16(VbNumbers::roundHalfEven(dom), o.nBPDOM) : RtStatus();
        }))
        return;
    if (!step(100, [&] {
            if (const std::optional<QDate> date = OptionText::toDate(txtMinDate->text()))
                o.dteMin = *date;
        }))
        return;
    if (!step(110, [&]() -> RtStatus {
            // The three limits are stored one after another, and the first overflow ends the step
            // before the remaining ones are converted.
            if (RtStatus e = wholeFloor(numberIn(txtSpreadTripple), o.nSpreadTrippleMaxCols))
                return e;
            if (RtStatus e = wholeFloor(numberIn(txtLongTailBoxes), o.nLongTailBoxes))
                return e;
            return wholeFloor(numberIn(txtPoleExcessBoxes), o.nPoleExcessBoxes);
        }))
        return;
    // Turns the percentage shown back into the stored fraction: 33 becomes 0.33, the reverse of
    // LoadOptions.
    if (!step(120, [&] { o.fPoleRetracement = static_cast<float>(numberIn(txtPoleRetracement) / 100.0); }))
        return;
    // Reached only when the steps before it have let the method go on; up to here the new values
    // exist only in memory.
    step(130, [&] { o.SaveOptions(); });
}

void frmOptions::cmdOK_Click()
{
    if (!OptionsValid())
        return;
    // Has to be read before SaveOptions, which overwrites the option with the state of the tick
    // box.
    const bool wasAutoCalc = m_options.bAutoCalcBullishP;
    SaveOptions();
    // Sent after the saving, so windows that react by reading the options find the new values.
    DatabaseWindows::RefreshForms(DatabaseWindows::kRefreshOptions, this);
    // Only the change from off to on sets the date. Pressing OK with the update already on must
    // not move it, or the count would start again each time.
    if (m_options.bAutoCalcBullishP && !wasAutoCalc) {
        // The import's automatic update counts from this date.
        SettingsStore store = SettingsStore::corvane();
        store.setValue(QStringLiteral("BullishP"), QStringLiteral("LastAutoCalc"),
                       QLocale::system().toString(Clock::now().date(), QStringLiteral("dd-MMM-yy")));
    }
    accept();
}

void frmOptions::showWarning(const QString &message, const QString &title)
{
    QMessageBox::warning(this, title, message);
}

void frmOptions::leaveTextBox(QLineEdit *box)
{
    if (box == txtDecimalPlaces) {
        const double places = numberIn(txtDecimalPlaces);
        // 0 or less becomes 2 and anything above 6 becomes 6. Values between are left as typed:
        // 2.5 stays in the box and is rounded down to 2 when saved.
        if (places <= 0)
            txtDecimalPlaces->setText(QStringLiteral("2"));
        else if (places > 6)
            txtDecimalPlaces->setText(QStringLiteral("6"));
    } else if (box == txtWeeks) {
        // Any size of number is held within a year.
        const double weeks = std::clamp(VbNumbers::roundHalfEven(numberIn(txtWeeks)), 0.0, 52.0);
        // The value was rounded and limited to 0 to 52 while still a double, so this conversion
        // cannot overflow: 60 is shown as 52, -3 as 0 and 2.5 as 2.
        txtWeeks->setText(QString::number(static_cast<int>(weeks)));
    }
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Gives null for anything that is not a line edit, and such objects go straight on to the base
    // class.
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // After the mouse press that gave the focus, which would undo the selection.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            break;
        case QEvent::FocusOut:
            // Corrects the text as the focus leaves, so the limited value is visible before the
            // options are saved.
            leaveTextBox(box);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter acts like Tab in these boxes. Returning true consumes the key; otherwise
                // it would go on to the dialog and press the default OK button.
                focusNextChild();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
