/*
 * Lets the user choose the charts, period, box settings and frequency of a bullish percent
 * calculation, and starts it. The constructor builds the controls, loads their lists and then
 * restores the choices stored in the ini section, in that order, because a stored choice can be
 * selected once its list is filled. Run validates the input, turns it into a list of dates and a
 * settings object, and hands both to BullishPRun. The flag m_relStrength, set from the database,
 * decides whether the relative strength tab and its checks take part. Choices are stored when a
 * run starts and when the window closes.
 */
#include "charting/analysis/ui/frmCalcBullishP.h"

#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/ui/AnalysisForm.h"
#include "charting/analysis/ui/BullishPWindows.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsRelStrengthList.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/ui/ComboBoxList.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IRSChart.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/searchable/SearchableCombo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

using namespace AnalysisForm;

namespace {

// Gives the number attached to the selected entry, not its position or its text, so a stored
// choice survives a change of language or list order. Empty when nothing is selected.
QString selectedValueText(const QComboBox *combo)
{
    const int index = selectedIndex(combo);
    return index < 0 ? QString() : QString::number(combo->itemData(index).toInt());
}

// Key names in the form's ini section. ReadFormSettings and SaveFormSettings share them, so
// renaming one loses the value users have stored under it.
constexpr auto kBoxSetting = u"BoxSetting";
constexpr auto kReversalBoxes = u"ReversalBoxes";
constexpr auto kRSBoxSetting = u"RSBoxSetting";
constexpr auto kRSReversalBoxes = u"RSReversalBoxes";
constexpr auto kClearExistingValues = u"ClearExistingValues";
constexpr auto kChart = u"Chart";
constexpr auto kFrequency = u"Frequency";
constexpr auto kDOW = u"DOW";
constexpr auto kDOM = u"DOM";
constexpr auto kDateFrom = u"DateFrom";
constexpr auto kDateTo = u"DateTo";

QString section() { return QString::fromUtf16(frmCalcBullishP::kSection); }

// An empty stored value counts as missing. A day of month saved as blank therefore comes back as
// the default, 1.
QString readSetting(const char16_t *key, const QString &defaultValue)
{
    const QString value = General::ReadIni(section(), QString::fromUtf16(key));
    return value.isEmpty() ? defaultValue : value;
}

void writeSetting(const char16_t *key, const QString &value)
{
    General::WriteIni(section(), QString::fromUtf16(key), value);
}

} // namespace

frmCalcBullishP::frmCalcBullishP(CVNDatabase &facade, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_facade(facade), m_hooks(std::move(hooks))
{
    // Comes first, since everything below works on the controls created here.
    InitialiseControls();
    General::CenterForm(this, parent);

    Data::LoadDateCombo(scbodteFrom, true);
    Data::LoadDateCombo(scbodteTo, false);
    scboFrequency->addEntry(text(630), BullishP::Daily);
    scboFrequency->addEntry(text(631), BullishP::Weekly);
    scboFrequency->addEntry(text(632), BullishP::Monthly);
    scboFrequency->refreshList();
    const int weekdays[] = {633, 634, 635, 636, 637};
    // The five weekday entries carry the numbers 2 to 6: the third one, k = 2, carries 4. These
    // numbers are stored in the ini file and passed to GenerateDates, so they must not change with
    // the list order.
    for (int k = 0; k < 5; ++k)
        scboDOW->addEntry(text(weekdays[k]), k + 2);
    scboDOW->refreshList();
    scboCharts->setNoMatchMessage(text(638), text(639));
    scboMarketAverage->setNoMatchMessage(text(667), text(668));

    // Initialise gets a plain pointer, so the form keeps ownership of the picker.
    m_marketPicker = std::make_unique<SearchableComboPicker>(scboMarketAverage);
    mobjRSList = std::make_unique<clsRelStrengthList>();
    mobjRSList->Initialise(m_marketPicker.get(), section(), false, 0);

    mobjBoxSetting = std::make_unique<clsBoxSetting>();
    m_boxCombo = bindBoxSetting(*mobjBoxSetting, scboBoxSetting, clsBoxSetting::Primary);
    mobjRSBoxSetting = std::make_unique<clsBoxSetting>();
    m_rsBoxCombo = bindBoxSetting(*mobjRSBoxSetting, scboRSBoxSetting, clsBoxSetting::RelativeStrength);

    const QString dbPath = m_facade.Database() ? m_facade.Database()->path() : QString();
    ComboBoxList reversals(cboReversalBoxes);
    Charts::LoadReversalBoxesCombo(reversals, true, true, dbPath);
    ComboBoxList rsReversals(cboRSReversalBoxes);
    Charts::LoadReversalBoxesCombo(rsReversals, true, true, dbPath);
    // A combo box selects its first entry by itself when it is filled. Clearing that keeps it from
    // passing as the user's choice; ReadFormSettings then selects the stored value.
    cboReversalBoxes->setCurrentIndex(-1);
    cboRSReversalBoxes->setCurrentIndex(-1);

    // The order matters: SetupRelStrength sets m_relStrength, LoadPortfolioCombo uses it to decide
    // which group entries to offer, and ReadFormSettings selects among the entries loaded by then.
    SetupRelStrength();
    LoadPortfolioCombo();
    ReadFormSettings();
}

frmCalcBullishP::~frmCalcBullishP()
{
    // Box-setting choosers go before the settings bound to them.
    m_boxCombo.reset();
    m_rsBoxCombo.reset();
}

void frmCalcBullishP::InitialiseControls()
{
    setWindowTitle(text(247));
    setFixedSize(7005 / kTwips, 6120 / kTwips);

    auto *prompt = new QLabel(text(254), this);
    prompt->setWordWrap(true);
    prompt->setGeometry(twips(1035, 120, 5790, 585));
    decoration(this, twips(60, 150, 675, 645), twips(150, 75, 675, 645), twips(240, 150, 480, 480));

    scboCharts = searchable(this, true, true, twips(2190, 795, 4680, 315));
    label(this, 86, 1005, 855, scboCharts);
    scbodteFrom = searchable(this, false, false, twips(2190, 1155, 2040, 330));
    label(this, 84, 1005, 1230, scbodteFrom);
    scbodteTo = searchable(this, false, false, twips(4830, 1155, 2040, 330));
    label(this, 85, 4515, 1215, scbodteTo, Qt::AlignRight);

    tabSettings = new QTabWidget(this);
    tabSettings->setGeometry(twips(2205, 1605, 4650, 1665));
    auto *tab0 = new QWidget;
    label(tab0, 250, 180, 510 - 300);
    scboBoxSetting = searchable(tab0, false, true, twips(1695, 450 - 300, 2310, 330));
    label(tab0, 251, 180, 870 - 300);
    cboReversalBoxes = new QComboBox(tab0);
    cboReversalBoxes->setGeometry(twips(1695, 825 - 300, 2310, 315));
    tabSettings->addTab(tab0, text(266));
    // Kept as a member because the page can be taken out of the tab widget and put back. Its
    // controls exist either way, so they can be read and saved while the tab is hidden.
    m_rsTab = new QWidget;
    label(m_rsTab, 250, 180, 510 - 300);
    scboRSBoxSetting = searchable(m_rsTab, false, true, twips(1695, 450 - 300, 2310, 330));
    label(m_rsTab, 251, 180, 870 - 300);
    cboRSReversalBoxes = new QComboBox(m_rsTab);
    cboRSReversalBoxes->setGeometry(twips(1695, 825 - 300, 2310, 315));
    label(m_rsTab, 1068, 165, 1260 - 300);
    scboMarketAverage = searchable(m_rsTab, true, true, twips(1695, 1200 - 300, 2805, 330));
    tabSettings->addTab(m_rsTab, text(1067));

    QLabel *restrictionPrompt = label(this, 253, 1020, 3375);
    lblRestrictions = new QLabel(this);
    lblRestrictions->move(2220 / kTwips, 3375 / kTwips);
    // The restriction text follows its prompt when a language makes the prompt longer.
    if (restrictionPrompt->geometry().right() + 1 > lblRestrictions->x())
        lblRestrictions->move(restrictionPrompt->geometry().right() + 1 + 30 / kTwips, lblRestrictions->y());
    chkClear = new QCheckBox(text(248), this);
    chkClear->move(2205 / kTwips, 3705 / kTwips);
    chkClear->adjustSize();

    auto *fraFrequency = new QGroupBox(text(249), this);
    fraFrequency->setGeometry(twips(2205, 4035, 4650, 1410));
    scboFrequency = searchable(fraFrequency, false, false, twips(1875, 270, 1515, 330));
    label(fraFrequency, 134, 990, 315, scboFrequency, Qt::AlignRight);
    scboDOW = searchable(fraFrequency, false, false, twips(1875, 630, 1515, 330));
    lblDOW = label(fraFrequency, 132, 870, 660, scboDOW, Qt::AlignRight);
    txtDOM = new QLineEdit(QStringLiteral("1"), fraFrequency);
    txtDOM->setGeometry(twips(1875, 990, 450, 300));
    lblDOM0 = label(fraFrequency, 132, 870, 1020, txtDOM, Qt::AlignRight);
    lblDOM1 = label(fraFrequency, 133, 2385, 1035);

    cmdRun = new QPushButton(text(83), this);
    cmdRun->setGeometry(twips(4845, 5580, 960, 450));
    cmdClose = new QPushButton(text(191), this);
    cmdClose->setGeometry(twips(5895, 5580, 960, 450));
    cmdRun->setAutoDefault(false);
    cmdClose->setAutoDefault(false);

    connect(cmdRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(scboFrequency, &SearchableCombo::itemSelected, this, [this] { scboFrequency_ItemSelected(); });
    // The filter makes Enter move on from these two fields, and selects the day's text when it
    // gets the focus.
    chkClear->installEventFilter(this);
    txtDOM->installEventFilter(this);
}

// Enter acts like Tab here and is consumed, so the field itself does not see it. The focus event
// is passed on after the text is highlighted, since the line edit still has to handle it.
bool frmCalcBullishP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtDOM) {
        General::HighlightText(txtDOM);
    }
    return QWidget::eventFilter(watched, event);
}

void frmCalcBullishP::keyPressEvent(QKeyEvent *event)
{
    // Escape presses Close, which stores the choices like every other way of closing.
    if (event->key() == Qt::Key_Escape) {
        cmdClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmCalcBullishP::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The restriction option may have changed while another window was active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Covers the first display, when the restriction text has to be there whether or not an activation
// change follows.
void frmCalcBullishP::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

// The label is resized after each change of text, because it sits at a fixed position outside any
// layout and a longer text would be cut off.
void frmCalcBullishP::Form_Activate()
{
    lblRestrictions->setText(CorvaneGen::restrictionText());
    lblRestrictions->adjustSize();
}

// Testing the index first makes repeated calls harmless: a tab already shown is not added twice.
// removeTab takes the page out without deleting it, which is why the same page can be added again.
void frmCalcBullishP::setRSTabVisible(bool visible)
{
    const int index = tabSettings->indexOf(m_rsTab);
    if (visible && index < 0)
        tabSettings->addTab(m_rsTab, text(1067));
    else if (!visible && index >= 0)
        tabSettings->removeTab(index);
}

// Decides whether relative strength is offered at all: at least one portfolio must have a relative
// strength chart and belong to the current data source or to none (0 or null). Without an open
// database the answer is no and the tab is hidden. Must run before LoadPortfolioCombo, which reads
// the flag.
void frmCalcBullishP::SetupRelStrength()
{
    if (m_hooks.setStatusText)
        m_hooks.setStatusText(text(1069));
    m_relStrength = false;
    if (const auto &db = m_facade.Database()) {
        // The source id is a number we hold, bound all the same.
        JetStatement q(*db, u"SELECT COUNT(*) FROM [Portfolio] WHERE NOT nRSBullishPChartID IS NULL"
                            u" AND (nDirectDataSourceID = 0 OR nDirectDataSourceID IS NULL OR nDirectDataSourceID = ?)");
        q.bindAll({m_facade.DirectDataSource()});
        m_relStrength = q.next() && q.columnInt64(0) > 0;
    }
    setRSTabVisible(m_relStrength);
    if (m_relStrength) {
        int32_t id = 0;
        QString code;
        bool ownDefault = false;
        mobjRSList->GetSelectedChart(id, code, true, ownDefault);
        mobjRSList->Load(false);
    }
    if (m_hooks.setStatusText)
        m_hooks.setStatusText(QString());
    if (m_hooks.setStatus)
        m_hooks.setStatus(1);
}

// Rebuilds the chart list and tries to keep the user's selection. The selection is remembered by
// its id, because positions shift when portfolios are added or removed.
void frmCalcBullishP::LoadPortfolioCombo()
{
    const int selected = selectedIndex(scboCharts);
    const int32_t remembered = selected < 0 ? -1 : scboCharts->entryData(selected);
    scboCharts->clearEntries();
    if (auto list = m_facade.GetChartList(Variant(DataSourceIds::BullishPPortfolio))) {
        for (list->MoveFirst(); !list->IsEOF(); list->MoveNext())
            scboCharts->addEntry(list->GetData(ChartField::Name).toString(),
                                 list->GetData(ChartField::HardId).toInt32());
    }
    // Selected at once, so the list has a valid choice even when there are no portfolios and
    // nothing was remembered.
    scboCharts->setCurrentIndex(scboCharts->addEntry(text(640), BullishP::kSelectAll));
    // The two group entries make sense only when both kinds of chart exist, so they follow the
    // flag set by SetupRelStrength.
    if (m_relStrength) {
        scboCharts->addEntry(text(1070), BullishP::kSelectStandard);
        scboCharts->addEntry(text(1071), BullishP::kSelectRelStrength);
    }
    if (remembered != -1)
        selectByData(scboCharts, remembered);
    scboCharts->refreshList();
}

void frmCalcBullishP::ReadFormSettings()
{
    // A box setting that is missing or that SetValue refuses falls back to the chart's own
    // default. SetText then brings the combo in line with the setting object, whichever way it
    // went.
    const auto readBox = [](clsBoxSetting &setting, const char16_t *key) {
        const QString stored = readSetting(key, QString());
        if (stored.isEmpty() || !setting.SetValue(stored, true))
            setting.setChartsOwnDefault(true);
        BoxSettingCombo::SetText(setting);
    };
    readBox(*mobjBoxSetting, kBoxSetting);
    selectByData(cboReversalBoxes, readSetting(kReversalBoxes, QStringLiteral("-2")).toInt());
    readBox(*mobjRSBoxSetting, kRSBoxSetting);
    selectByData(cboRSReversalBoxes, readSetting(kRSReversalBoxes, QStringLiteral("-2")).toInt());
    // Only a stored "0" clears the box; a missing value leaves it checked.
    chkClear->setChecked(readSetting(kClearExistingValues, QStringLiteral("1")) != QStringLiteral("0"));
    // Goes through SafeVal because the ini file holds free text that need not be a number.
    const auto safeInt = [](const char16_t *key, const QString &defaultValue) {
        return int32_t(CorvaneGen::SafeVal(readSetting(key, defaultValue)));
    };
    selectByData(scboCharts, safeInt(kChart, QStringLiteral("1000000")));
    for (auto [combo, key, def] : {std::tuple{scboFrequency, kFrequency, u"2"}, std::tuple{scboDOW, kDOW, u"6"}}) {
        const int32_t value = safeInt(key, QString::fromUtf16(def));
        // A stored 0 selects nothing, which leaves the combo as it was.
        if (value != 0)
            selectByData(combo, value);
    }
    // Called directly so that the enabled fields match the restored frequency without relying on a
    // signal from the selection above.
    scboFrequency_ItemSelected();
    txtDOM->setText(readSetting(kDOM, QStringLiteral("1")));
    // The dates have no fixed default string: when none is stored, a text in the current language
    // is used. The text goes into the edit field first, and selectByText then works from it to
    // find a matching entry.
    const QString from = General::ReadIni(section(), QString::fromUtf16(kDateFrom));
    scbodteFrom->setEditText(from.isEmpty() ? text(459) : from);
    selectByText(scbodteFrom);
    const QString to = General::ReadIni(section(), QString::fromUtf16(kDateTo));
    scbodteTo->setEditText(to.isEmpty() ? text(456) : to);
    selectByText(scbodteTo);
}

// Stores the current choices without validating them, as it also runs when the window closes half
// filled in. A list with nothing selected is skipped, so its previously stored value stays.
void frmCalcBullishP::SaveFormSettings()
{
    writeSetting(kBoxSetting, mobjBoxSetting->Text());
    if (selectedIndex(cboReversalBoxes) >= 0)
        writeSetting(kReversalBoxes, selectedValueText(cboReversalBoxes));
    writeSetting(kRSBoxSetting, mobjRSBoxSetting->Text());
    if (selectedIndex(cboRSReversalBoxes) >= 0)
        writeSetting(kRSReversalBoxes, selectedValueText(cboRSReversalBoxes));
    if (selectedIndex(scboMarketAverage) >= 0) {
        int32_t id = 0;
        QString code;
        bool ownDefault = false;
        mobjRSList->GetSelectedChart(id, code, true, ownDefault);
    }
    writeSetting(kClearExistingValues, chkClear->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (auto [combo, key] : {std::pair{static_cast<QComboBox *>(scboCharts), kChart},
                              std::pair{static_cast<QComboBox *>(scboFrequency), kFrequency},
                              std::pair{static_cast<QComboBox *>(scboDOW), kDOW}}) {
        if (selectedIndex(combo) >= 0)
            writeSetting(key, selectedValueText(combo));
    }
    writeSetting(kDOM, txtDOM->text());
    // Dates are stored as the text shown, so an entry chosen from the list comes back as that
    // entry and not as the day it stood for at the time.
    General::WriteIni(section(), QString::fromUtf16(kDateFrom), scbodteFrom->currentText());
    General::WriteIni(section(), QString::fromUtf16(kDateTo), scbodteTo->currentText());
}

// Disables both day fields with their labels, then enables those the frequency needs: the weekday
// for weekly, the day of month for monthly. Starting from all disabled means that no earlier
// choice leaves a field enabled.
void frmCalcBullishP::scboFrequency_ItemSelected()
{
    for (QWidget *w : {static_cast<QWidget *>(scboDOW), static_cast<QWidget *>(txtDOM),
                       static_cast<QWidget *>(lblDOW), static_cast<QWidget *>(lblDOM0),
                       static_cast<QWidget *>(lblDOM1)})
        w->setEnabled(false);
    const int index = selectedIndex(scboFrequency);
    const int32_t frequency = index < 0 ? 0 : scboFrequency->entryData(index);
    if (frequency == BullishP::Weekly) {
        scboDOW->setEnabled(true);
        lblDOW->setEnabled(true);
    } else if (frequency == BullishP::Monthly) {
        txtDOM->setEnabled(true);
        lblDOM0->setEnabled(true);
        lblDOM1->setEnabled(true);
    }
}

// The focus is set after the box has closed, so the user lands on the field to correct. The
// English text is the fallback for the language lookup.
void frmCalcBullishP::showWarning(int textId, const char16_t *englishText, int titleId,
                                  const char16_t *englishTitle, QWidget *focus)
{
    QMessageBox::warning(this, Language::GetString(titleId, QString::fromUtf16(englishTitle)),
                         Language::GetString(textId, QString::fromUtf16(englishText)));
    focus->setFocus();
}

// Checks the fields in a fixed order and stops at the first problem, so the user gets one message
// at a time. It also has an effect Run depends on: the SetValue calls store the typed box settings
// in the objects that are handed to the run.
bool frmCalcBullishP::CriteriaValid(const QString &fromText, const QString &toText)
{
    if (selectedIndex(scboCharts) < 0) {
        showWarning(619, u"Please specify a valid Chart for these calculations.", 620, u"Invalid Chart",
                    scboCharts);
        return false;
    }
    // An empty date is refused here only when the first entry or none is selected. Other cases go
    // on to ValidateDates at the end.
    if (selectedIndex(scbodteFrom) <= 0 && fromText.isEmpty()) {
        showWarning(621, u"Please specify a valid From date for this calculation.", 622, u"Invalid From Date",
                    scbodteFrom);
        return false;
    }
    if (!mobjBoxSetting->SetValue(scboBoxSetting->currentText(), true)) {
        // The tab is brought to the front first, since a control on a hidden page cannot take the
        // focus.
        tabSettings->setCurrentIndex(0);
        scboBoxSetting->setFocus();
        return false;
    }
    if (selectedIndex(cboReversalBoxes) < 0) {
        tabSettings->setCurrentIndex(0);
        showWarning(623, u"Please specify a valid 'Reversal Boxes' setting for this calculation.", 624,
                    u"Invalid 'Reversal Boxes' Setting", cboReversalBoxes);
        return false;
    }
    // Skipped when relative strength is not offered, because the user could not reach the hidden
    // tab to correct anything. Run must therefore cope with these fields being unset.
    if (m_relStrength) {
        if (!mobjRSBoxSetting->SetValue(scboRSBoxSetting->currentText(), true)) {
            tabSettings->setCurrentWidget(m_rsTab);
            scboRSBoxSetting->setFocus();
            return false;
        }
        if (selectedIndex(cboRSReversalBoxes) < 0) {
            tabSettings->setCurrentWidget(m_rsTab);
            showWarning(623, u"Please specify a valid 'Reversal Boxes' setting for this calculation.", 624,
                        u"Invalid 'Reversal Boxes' Setting", cboRSReversalBoxes);
            return false;
        }
    }
    const int frequencyIndex = selectedIndex(scboFrequency);
    if (frequencyIndex < 0) {
        showWarning(625, u"The Frequency you have specified is invalid. Please specify a valid Frequency", 626,
                    u"Invalid Frequency", scboFrequency);
        return false;
    }
    const int32_t frequency = scboFrequency->entryData(frequencyIndex);
    if (frequency == BullishP::Weekly && selectedIndex(scboDOW) < 0) {
        showWarning(627,
                    u"The value specified for the 'Calculate on' field is invalid. Please select a day of week from the list.",
                    628, u"Invalid Calculate on Value", scboDOW);
        return false;
    }
    if (frequency == BullishP::Monthly) {
        // The range is tested before rounding: 31.4 is refused, while 2.5 passes and Run later
        // rounds it to 2. Since 1 and 31 are whole numbers, rounding cannot leave the range.
        const double day = CorvaneGen::SafeVal(txtDOM->text());
        if (day < 1 || day > 31) {
            showWarning(629,
                        u"The value specified for the 'Calculate on' field is invalid. Please specify a day of month between 1 and 31.",
                        628, u"Invalid Calculate on Value", txtDOM);
            return false;
        }
    }
    return Data::ValidateDates(scbodteFrom, scbodteTo, fromText, toText);
}

void frmCalcBullishP::Run()
{
    // One run at a time; closing the window waits for the run's end.
    if (BusyScope::isBusy())
        return;
    BusyWork work(this);
    // Text typed by hand is matched to list entries first, because the checks below go by the
    // selected index.
    selectByText(scboCharts);
    selectByText(scbodteFrom);
    selectByText(scbodteTo);
    const QString fromText = Data::DetermineDate(scbodteFrom);
    QString toText = Data::DetermineDate(scbodteTo);
    // No To date means up to today. The two-digit year written here is read back by toDay below.
    if (toText.isEmpty())
        toText = QLocale::c().toString(Clock::now().date(), QStringLiteral("dd-MMM-yy"));
    if (!CriteriaValid(fromText, toText))
        return;

    // CriteriaValid has made sure that the frequency, and the weekday for a weekly run, are
    // selected, so these indexes are not negative. The day value that does not apply stays 0.
    const int32_t frequency = scboFrequency->entryData(selectedIndex(scboFrequency));
    int16_t weekday = 0;
    int16_t dayOfMonth = 0;
    if (frequency == BullishP::Weekly)
        weekday = int16_t(scboDOW->entryData(selectedIndex(scboDOW)));
    else if (frequency == BullishP::Monthly)
        dayOfMonth = int16_t(VbNumbers::roundHalfEven(CorvaneGen::SafeVal(txtDOM->text().trimmed())));

    // Four-digit years are tried first. Qt reads a two-digit year as 19xx, so years before 1930
    // are moved up a century: 05-Mar-24 is read as 1924 and becomes 2024, while 05-Mar-85 stays
    // 1985. The result is a whole day number without a time of day.
    const auto toDay = [](const QString &value) {
        QDate date = QLocale::c().toDate(value, QStringLiteral("dd-MMM-yyyy"));
        if (!date.isValid()) {
            date = QLocale::c().toDate(value, QStringLiteral("dd-MMM-yy"));
            if (date.isValid() && date.year() < 1930)
                date = date.addYears(100);
        }
        return std::floor(OleDate::fromDate(date));
    };
    // Created before the dates because GenerateDates is given the windows too. They are declared
    // ahead of the run that refers to them, so they are destroyed after it.
    std::unique_ptr<IBullishPWindows> windows =
        m_hooks.makeRunWindows ? m_hooks.makeRunWindows()
                               : std::make_unique<BullishPWindows>(General::mainWindow() ? General::mainWindow() : window(),
                                                                   m_hooks.viewLastReport);
    BullishPRunSettings settings;
    settings.periodFrom = toDay(fromText);
    settings.periodTo = toDay(toText);
    settings.dates = BullishP::GenerateDates(settings.periodFrom, settings.periodTo, frequency, weekday,
                                             dayOfMonth, false, windows.get());
    // With no dates to calculate there is no run, and the stored choices stay as they were.
    if (settings.dates.isEmpty())
        return;
    SaveFormSettings();

    settings.selection = scboCharts->entryData(selectedIndex(scboCharts));
    settings.clearExisting = chkClear->isChecked();
    // The settings point to the form's own box setting objects, so the form must stay alive until
    // Calculate returns.
    settings.boxSetting = mobjBoxSetting.get();
    settings.reversalBoxes = cboReversalBoxes->itemData(selectedIndex(cboReversalBoxes)).toInt();
    settings.rsBoxSetting = mobjRSBoxSetting.get();
    // May be -1 when relative strength is not offered, as CriteriaValid skips the check then; 0 is
    // passed in that case.
    const int rsIndex = selectedIndex(cboRSReversalBoxes);
    settings.rsReversalBoxes = rsIndex < 0 ? 0 : cboRSReversalBoxes->itemData(rsIndex).toInt();
    // The market average is optional. With none selected, the settings keep their initial values.
    if (selectedIndex(scboMarketAverage) >= 0) {
        bool ownDefault = false;
        mobjRSList->GetSelectedChart(settings.marketAverageId, settings.marketAverageCode, true, ownDefault);
    }
    BullishPRun run(m_facade, *windows);
    run.Calculate(settings);
}

// Brings the form up to date after a change elsewhere in the program. True means that the database
// reload is still outstanding: code 1 without force renews the box settings and default texts,
// returns true, and reloads nothing. With force the portfolio lists are reloaded as well and the
// result is false.
bool frmCalcBullishP::RefreshForm(int32_t code, bool force)
{
    const auto refreshBoxes = [this] {
        BoxSettingCombo::Refresh(*mobjBoxSetting);
        BoxSettingCombo::Refresh(*mobjRSBoxSetting);
    };
    const auto retextDefaults = [this] {
        const QString dbPath = m_facade.Database() ? m_facade.Database()->path() : QString();
        ComboBoxList reversals(cboReversalBoxes);
        Charts::SetDefaultReversalBoxes(reversals, 1, dbPath);
        ComboBoxList rsReversals(cboRSReversalBoxes);
        Charts::SetDefaultReversalBoxes(rsReversals, 1, dbPath);
        Form_Activate();
    };
    switch (code) {
    case 1:
        refreshBoxes();
        retextDefaults();
        // Code 1 includes everything code 2 does, so it goes on into the reload.
        [[fallthrough]];
    case 2:
        if (!force)
            return true;
        // Same order as in the constructor, since the portfolio list depends on the relative
        // strength flag.
        SetupRelStrength();
        LoadPortfolioCombo();
        return false;
    case 4:
        refreshBoxes();
        return false;
    // Renews the same texts as code 1, but does not ask for a reload.
    case 5:
        refreshBoxes();
        retextDefaults();
        return false;
    default:
        return false;
    }
}

void frmCalcBullishP::closeEvent(QCloseEvent *event)
{
    // The window can receive more than one close event; the flag makes the first one alone store
    // the choices. The save made by Run does not set it, so changes made after a run are still
    // stored on closing.
    if (!m_saved) {
        m_saved = true;
        SaveFormSettings();
    }
    event->accept();
}
