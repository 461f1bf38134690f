/*
 * Collects the choices for a system test and runs it. The constructor builds the controls, fills
 * the lists and restores the stored settings. Run checks the choices with CriteriaValid, saves
 * them, copies them into a SystemTesterWindowChoices, lets SystemTesterRun::GetCriteria turn that
 * into rules and parameters, and hands these to SystemTester::Calculate. Buy and Sell index the
 * paired pattern lists and buttons, and m_patterns leads from an id in a list back to its pattern.
 * Closing or destroying the window saves the settings as well.
 */
#include "charting/analysis/ui/frmSystemTester.h"

#include "charting/analysis/PatternRecogSettings.h"
#include "charting/analysis/SystemTester.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/SystemTesterRun.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/analysis/ui/AnalysisForm.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsRelStrengthList.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/ComboBoxList.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/database/ui/frmOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

using namespace AnalysisForm;

namespace {

namespace Key {
// These are the names under which the values are stored. After a change of spelling,
// ReadFormSettings no longer finds what users have saved and takes its fallback instead.
const QString SearchPortfolio = QStringLiteral("SearchPortfolio");
const QString DateFrom = QStringLiteral("DateFrom");
const QString DateTo = QStringLiteral("DateTo");
const QString BoxSetting = QStringLiteral("BoxSetting");
const QString ReversalBoxes = QStringLiteral("ReversalBoxes");
const QString BullishPatterns = QStringLiteral("BullishPatterns");
const QString RSBullishPatterns = QStringLiteral("RSBullishPatterns");
const QString BearishPatterns = QStringLiteral("BearishPatterns");
const QString RSBearishPatterns = QStringLiteral("RSBearishPatterns");
const QString TradeValue = QStringLiteral("TradeValue");
const QString Brokerage = QStringLiteral("Brokerage");
const QString ShortSell = QStringLiteral("ShortSell");
const QString ClosePositions = QStringLiteral("ClosePositions");
// Spelt so since the first version: stored settings rely on it.
const QString Detailed = QStringLiteral("Detialed");
const QString LimitExposure = QStringLiteral("LimitExposure");
} // namespace Key

// Stands for "nothing stored": ReadFormSettings uses it as the fallback and swaps it for
// ChartsOwnReversal before it searches the combo.
constexpr int32_t StoredReversalDefault = -99;
constexpr int32_t ChartsOwnReversal = -2;

QString section() { return QString::fromUtf16(frmSystemTester::kSection); }

QCheckBox *check(QWidget *parent, int id, const QRect &place)
{
    auto *c = new QCheckBox(text(id), parent);
    c->setGeometry(place);
    return c;
}

// Fixed words and not Language texts, so a stored value reads the same whatever language is set.
QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// An amount field's text as money with the decimals given; a text that is no number stays.
void formatAmount(QLineEdit *field, int decimals)
{
    // CriteriaValid later parses the formatted text again, so what FormatCur writes has to remain
    // readable for parseAmount.
    if (const std::optional<double> amount = SystemTesterRun::parseAmount(field->text()))
        field->setText(CorvaneGen::FormatCur(*amount, decimals));
}

} // namespace

frmSystemTester::frmSystemTester(CVNDatabase &facade, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_facade(facade), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmSystemTester"));
    // Comes first because the code below works on the controls it creates.
    InitialiseControls();
    General::CenterForm(this, parent);

    // A member, unlike the portfolio's picker below, because mobjRSList gets a bare pointer to it
    // and is still used after this, by Load and by selectedMarketAverage.
    m_marketPicker = std::make_unique<SearchableComboPicker>(scboRSMarketAverage);
    mobjRSList = std::make_unique<clsRelStrengthList>();
    mobjRSList->Initialise(m_marketPicker.get(), section(), false, 0);

    Data::LoadDateCombo(scbodteFrom, false);
    Data::LoadDateCombo(scbodteTo, false);
    // The same two texts that CriteriaValid shows when no portfolio is selected.
    scboPortfolio->setNoMatchMessage(text(821), text(639));
    {
        SearchableComboPicker picker(scboPortfolio);
        Charts::LoadCategoryCombo(picker, false, false);
        // Drops any selection that loading made, so that the portfolio comes from the stored
        // setting or from the user.
        scboPortfolio->setCurrentIndex(-1);
        scboPortfolio->refreshList();
    }

    // Shared because Run hands this same object, not a copy, to the choices of the test.
    mobjBoxSetting = std::make_shared<clsBoxSetting>();
    m_boxCombo = bindBoxSetting(*mobjBoxSetting, scboBoxSetting, clsBoxSetting::Primary);

    mobjRSList->Load(false);

    for (const PatternRecog::PatternListEntry &entry : PatternRecog::GetPatternList()) {
        const PatternPtr &pattern = entry.pattern;
        m_patterns.insert(pattern->PatternID(), pattern);
        // IsBullish picks the side and IsRSPattern the list on that side, so a pattern appears in
        // exactly one of the four lists. The entry carries just the id; SetPatternArray finds the
        // pattern again through m_patterns.
        const int frame = pattern->IsBullish() ? Buy : Sell;
        addCheckEntry(pattern->IsRSPattern() ? lstRSPatterns[frame] : lstPatterns[frame],
                      pattern->Name(), pattern->PatternID());
    }

    ComboBoxList reversals(cboReversalBoxes);
    Charts::LoadReversalBoxesCombo(reversals, true, true, databasePath(m_facade));
    cboReversalBoxes->setCurrentIndex(-1);

    // Has to follow the loading of the lists, because the stored ids are looked up among the
    // entries present.
    ReadFormSettings();
    if (m_hooks.setStatusText)
        m_hooks.setStatusText(QString());
}

frmSystemTester::~frmSystemTester()
{
    // Covers a window that is destroyed without having been closed. The controls can still be read
    // here, since QWidget deletes its children after this body has run.
    if (!m_saved) {
        m_saved = true;
        SaveFormSettings();
    }
    // Ends the binding while both the combo and mobjBoxSetting still exist.
    m_boxCombo.reset();
}

void frmSystemTester::InitialiseControls()
{
    setUpDialog(this, 377, 7965, 6855, twips(60, 165, 675, 645), twips(135, 90, 675, 645), twips(225, 165, 480, 480));

    auto *fraRequirements = new QGroupBox(text(390), this);
    fraRequirements->setGeometry(twips(1005, 105, 3360, 1695));
    scboPortfolio = searchable(fraRequirements, true, true, twips(135, 480, 3105, 315));
    label(fraRequirements, 264, 150, 240, scboPortfolio);
    scbodteFrom = searchable(fraRequirements, false, false, twips(630, 870, 1515, 330));
    label(fraRequirements, 84, 150, 930, scbodteFrom);
    scbodteTo = searchable(fraRequirements, false, false, twips(630, 1260, 1515, 330));
    label(fraRequirements, 85, 150, 1305, scbodteTo);

    auto *fraSettings = new QGroupBox(text(266), this);
    fraSettings->setGeometry(twips(4500, 105, 3360, 1695));
    scboBoxSetting = searchable(fraSettings, false, false, twips(1065, 225, 2145, 330));
    label(fraSettings, 250, 135, 285, scboBoxSetting);
    cboReversalBoxes = new QComboBox(fraSettings);
    cboReversalBoxes->setGeometry(twips(1350, 630, 1860, 315));
    label(fraSettings, 251, 135, 675, cboReversalBoxes);
    scboRSMarketAverage = searchable(fraSettings, true, true, twips(120, 1230, 3090, 330));
    label(fraSettings, 267, 135, 990, scboRSMarketAverage);

    // Builds both sides in one pass. They share a layout and differ in caption and left edge, so a
    // change made here applies to buying and selling alike.
    for (int frame : {Buy, Sell}) {
        auto *fraPatterns = new QGroupBox(text(frame == Buy ? 389 : 384), this);
        fraPatterns->setGeometry(twips(frame == Buy ? 1020 : 4500, 1905, 3345, 2700));
        lstPatterns[frame] = new QListWidget(fraPatterns);
        lstPatterns[frame]->setGeometry(twips(165, 285, 2985, 960));
        QLabel *andLabel = label(fraPatterns, 387, 195, 1290);
        andLabel->setStyleSheet(QStringLiteral("color: darkblue"));
        lstRSPatterns[frame] = new QListWidget(fraPatterns);
        lstRSPatterns[frame]->setGeometry(twips(180, 1560, 2970, 510));
        cmdClear[frame] = button(fraPatterns, 385, twips(180, 2175, 1395, 390));
        cmdSelect[frame] = button(fraPatterns, 386, twips(1650, 2175, 1500, 390));
        // The frame is captured by value, because the loop variable is gone when the button is
        // clicked.
        connect(cmdClear[frame], &QPushButton::clicked, this, [this, frame] { SetListSelected(frame, false); });
        connect(cmdSelect[frame], &QPushButton::clicked, this, [this, frame] { SetListSelected(frame, true); });
    }

    auto *fraAmounts = new QGroupBox(text(379), this);
    fraAmounts->setGeometry(twips(1020, 4680, 3360, 1035));
    txtTradeValue = new QLineEdit(fraAmounts);
    txtTradeValue->setGeometry(twips(1800, 255, 990, 285));
    label(fraAmounts, 381, 285, 270, txtTradeValue);
    txtBrokerage = new QLineEdit(fraAmounts);
    txtBrokerage->setGeometry(twips(1800, 570, 1005, 285));
    label(fraAmounts, 380, 285, 630, txtBrokerage);

    auto *fraOptions = new QGroupBox(text(123), this);
    fraOptions->setGeometry(twips(4500, 4665, 3360, 1485));
    chkShortSell = check(fraOptions, 383, twips(120, 285, 2910, 210 + 60));
    chkClosePositions = check(fraOptions, 382, twips(120, 585, 3030, 405));
    chkLimitExposure = check(fraOptions, 1091, twips(135, 975, 3135, 405));

    chkDetailed = check(this, 378, twips(1020, 5820, 2565, 225 + 60));
    cmdOptions = button(this, 388, twips(1020, 6240, 1545, 480));
    cmdRun = button(this, 83, twips(4770, 6255, 960, 480));
    cmdHelp = button(this, 55, twips(5820, 6255, 960, 480));
    cmdClose = button(this, 191, twips(6870, 6255, 960, 480));

    connectCommonButtons(this, cmdRun, cmdClose, cmdHelp, cmdOptions, [this] { Run(); }, m_hooks.help,
                         m_hooks.openOptions);
    // The amount fields need the filter for highlighting and formatting, the reversal combo just
    // for enterMovesOn. Another amount field has to be added here to behave like these two.
    for (QWidget *w : {static_cast<QWidget *>(cboReversalBoxes), static_cast<QWidget *>(txtTradeValue),
                       static_cast<QWidget *>(txtBrokerage)})
        w->installEventFilter(this);
}

bool frmSystemTester::eventFilter(QObject *watched, QEvent *event)
{
    // Asked first: when it returns true the event is used up, and neither the code below nor the
    // widget sees it.
    if (enterMovesOn(this, event))
        return true;
    if (event->type() == QEvent::FocusIn) {
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            General::HighlightText(field);
    } else if (event->type() == QEvent::FocusOut) {
        // Formats when the user leaves the field and not at each key, so the text does not change
        // while it is being typed.
        if (watched == txtTradeValue)
            FormatTradeValue();
        else if (watched == txtBrokerage)
            FormatBrokerage();
    }
    // Focus events are passed on and not swallowed, since the field itself needs them for its
    // cursor and selection.
    return QWidget::eventFilter(watched, event);
}

void frmSystemTester::keyPressEvent(QKeyEvent *event)
{
    // Help is the window's cancel button, so Escape presses it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        cmdHelp->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSystemTester::closeEvent(QCloseEvent *event)
{
    // Run saves without setting m_saved, so choices changed after a test are still written here.
    // The destructor then finds the flag set and does not save again.
    if (!m_saved) {
        m_saved = true;
        SaveFormSettings();
    }
    event->accept();
}

void frmSystemTester::SetListSelected(int frame, bool selected)
{
    // Covers the ordinary and the RS list of the one side; the other side keeps its checks.
    setAllChecked(lstPatterns[frame], selected);
    setAllChecked(lstRSPatterns[frame], selected);
}

PatternArray frmSystemTester::SetPatternArray(const QListWidget *list) const
{
    PatternArray patterns;
    // The constructor puts each pattern into m_patterns and its id into a list together, so the
    // lookup finds it. An id unknown to the map would yield an empty PatternPtr.
    for (int32_t id : checkedIds(list))
        patterns.push_back(m_patterns.value(id));
    return patterns;
}

void frmSystemTester::FormatTradeValue() { formatAmount(txtTradeValue, 0); }

void frmSystemTester::FormatBrokerage() { formatAmount(txtBrokerage, 2); }

void frmSystemTester::ReadFormSettings()
{
    ErrorScope err(QStringLiteral("frmSystemTester.ReadFormSettings"));
    const SettingsStore store = SettingsStore::corvane();
    const auto value = [&](const QString &key, const QString &fallback) {
        return store.value(section(), key, fallback);
    };
    // The first step that reports failure ends the reading, so the controls of later steps keep
    // the state the constructor gave them.
    if (!err.step(10, [&] {
            const auto id = int32_t(CorvaneGen::SafeVal(value(Key::SearchPortfolio, QStringLiteral("1"))));
            selectByData(scboPortfolio, id);
        }))
        return;
    if (!err.step(20, [&] {
            scbodteFrom->setCurrentIndex(0);
            showDateText(scbodteFrom, value(Key::DateFrom, QString()));
            scbodteTo->setCurrentIndex(0);
            showDateText(scbodteTo, value(Key::DateTo, QString()));
        }))
        return;
    if (!err.step(30, [&] {
            const QString stored = value(Key::BoxSetting, QString());
            // An empty text is never passed to SetValue. Both a missing and a refused setting fall
            // back to the charts' own default.
            if (stored.isEmpty() || !mobjBoxSetting->SetValue(stored, true))
                mobjBoxSetting->setChartsOwnDefault(true);
            // Brings the combo into line with the object, whichever way the value was settled.
            BoxSettingCombo::SetText(*mobjBoxSetting);
        }))
        return;
    if (!err.step(40, [&] {
            int32_t code = PatternRecogSettings::toLong(
                value(Key::ReversalBoxes, QString::number(StoredReversalDefault)));
            if (code == StoredReversalDefault)
                code = ChartsOwnReversal;
            // findData gives -1 for a code that is not in the list. The combo then has no
            // selection, and CriteriaValid asks for one before a run.
            cboReversalBoxes->setCurrentIndex(cboReversalBoxes->findData(code));
        }))
        return;
    // The pairs must match those in SaveFormSettings, or the checks of one list would come back in
    // another.
    const std::pair<QListWidget *, QString> lists[] = {{lstPatterns[Buy], Key::BullishPatterns},
                                                       {lstRSPatterns[Buy], Key::RSBullishPatterns},
                                                       {lstPatterns[Sell], Key::BearishPatterns},
                                                       {lstRSPatterns[Sell], Key::RSBearishPatterns}};
    for (const auto &[list, key] : lists) {
        if (!err.step(50, [&] {
                // The list's own ids are passed along with the stored text. A result without a
                // value becomes a TypeMismatch, which fails the step and leaves this list and the
                // ones after it untouched.
                const auto ids = PatternRecogSettings::ReadListSettings(value(key, QString()), entryIds(list));
                if (!ids)
                    throw RtException(RtError::fromNumber(RtErrorNumber::TypeMismatch));
                setChecked(list, *ids, true);
            }))
            return;
    }
    if (!err.step(60, [&] {
            txtTradeValue->setText(value(Key::TradeValue, QStringLiteral("10000")));
            txtBrokerage->setText(value(Key::Brokerage, QString()));
        }))
        return;
    const std::pair<QCheckBox *, QString> checks[] = {{chkShortSell, Key::ShortSell},
                                                      {chkClosePositions, Key::ClosePositions},
                                                      {chkDetailed, Key::Detailed},
                                                      {chkLimitExposure, Key::LimitExposure}};
    for (const auto &[box, key] : checks) {
        // With nothing stored, the four options come up checked.
        if (!err.step(70, [&] { box->setChecked(PatternRecogSettings::toBool(value(key, QStringLiteral("True")))); }))
            return;
    }
    // Setting a text by code raises no FocusOut, so the stored amounts are formatted here
    // explicitly.
    FormatTradeValue();
    FormatBrokerage();
}

void frmSystemTester::SaveFormSettings()
{
    ErrorScope err(QStringLiteral("frmSystemTester.SaveFormSettings"));
    err.step(10, [&] {
        SettingsStore store = SettingsStore::corvane();
        const auto set = [&](const QString &key, const QString &text) { store.setValue(section(), key, text); };
        int32_t value = 0;
        // Without a selection nothing is written, and the portfolio stored earlier stays. The
        // reversal boxes below are treated the same way.
        if (selectedData(scboPortfolio, value))
            set(Key::SearchPortfolio, QString::number(value));
        set(Key::DateFrom, scbodteFrom->currentText());
        set(Key::DateTo, scbodteTo->currentText());
        set(Key::BoxSetting, mobjBoxSetting->Text());
        if (selectedData(cboReversalBoxes, value))
            set(Key::ReversalBoxes, QString::number(value));
        int32_t id = 0;
        QString code;
        bool ownDefault = false;
        selectedMarketAverage(scboRSMarketAverage, *mobjRSList, id, code, ownDefault);
        set(Key::BullishPatterns, PatternRecogSettings::SaveListSettings(checkedIds(lstPatterns[Buy])));
        set(Key::RSBullishPatterns, PatternRecogSettings::SaveListSettings(checkedIds(lstRSPatterns[Buy])));
        set(Key::BearishPatterns, PatternRecogSettings::SaveListSettings(checkedIds(lstPatterns[Sell])));
        set(Key::RSBearishPatterns, PatternRecogSettings::SaveListSettings(checkedIds(lstRSPatterns[Sell])));
        set(Key::TradeValue, txtTradeValue->text());
        set(Key::Brokerage, txtBrokerage->text());
        set(Key::ShortSell, boolText(chkShortSell->isChecked()));
        set(Key::ClosePositions, boolText(chkClosePositions->isChecked()));
        set(Key::Detailed, boolText(chkDetailed->isChecked()));
        set(Key::LimitExposure, boolText(chkLimitExposure->isChecked()));
    });
}

void frmSystemTester::warn(int textId, int titleId, QWidget *focus)
{
    QMessageBox::warning(this, text(titleId), text(textId));
    // The message box returns once the user has dismissed it, so the focus lands on the control to
    // correct.
    focus->setFocus();
}

bool frmSystemTester::CriteriaValid(const QString &dateFrom, const QString &dateTo)
{
    // The checks stop at the first failure, so the user is led to one control at a time.
    if (selectedIndex(scboPortfolio) < 0) {
        warn(821, 639, scboPortfolio);
        return false;
    }
    if (!Data::ValidateDates(scbodteFrom, scbodteTo, dateFrom, dateTo))
        return false;
    // More than a check: it takes the combo's text over into mobjBoxSetting. SaveFormSettings and
    // the choices in Run read that object, so this has to come before both.
    if (!mobjBoxSetting->SetValue(scboBoxSetting->currentText(), true)) {
        scboBoxSetting->setFocus();
        return false;
    }
    if (selectedIndex(cboReversalBoxes) < 0) {
        warn(801, 802, cboReversalBoxes);
        return false;
    }
    // A market average is needed as soon as one RS pattern is checked on either side; without any,
    // the combo may stay empty.
    const bool rsChecked = !checkedIds(lstRSPatterns[Buy]).isEmpty() || !checkedIds(lstRSPatterns[Sell]).isEmpty();
    if (rsChecked && selectedIndex(scboRSMarketAverage) < 0) {
        warn(803, 804, scboRSMarketAverage);
        return false;
    }
    // Each side needs at least one pattern from its ordinary list. RS patterns do not count: with
    // just an RS pattern checked for buying, the run is refused here.
    if (checkedIds(lstPatterns[Buy]).isEmpty()) {
        warn(869, 870, lstPatterns[Buy]);
        return false;
    }
    if (checkedIds(lstPatterns[Sell]).isEmpty()) {
        warn(871, 872, lstPatterns[Sell]);
        return false;
    }
    // The parsed value is dropped, because the choices carry the amounts as text and GetCriteria
    // receives them in that form.
    if (!SystemTesterRun::parseAmount(txtTradeValue->text())) {
        warn(873, 874, txtTradeValue);
        return false;
    }
    if (!SystemTesterRun::parseAmount(txtBrokerage->text())) {
        warn(875, 876, txtBrokerage);
        return false;
    }
    return true;
}

void frmSystemTester::Run()
{
    // One run at a time; closing the window waits for the run's end.
    if (BusyScope::isBusy())
        return;
    // A local object, so the busy state ends on every way out of Run, including a refused check.
    BusyWork work(this);
    // CriteriaValid and selectedData go by the selected entry, so a text typed by hand has to be
    // matched to its entry first. The box setting is not in this list because CriteriaValid reads
    // it as text.
    for (SearchableCombo *combo : {scboPortfolio, scboRSMarketAverage, scbodteFrom, scbodteTo})
        selectByText(combo);
    // Determined once, so the dates that are checked are the very ones the test receives.
    const QString dateFrom = Data::DetermineDate(scbodteFrom);
    const QString dateTo = Data::DetermineDate(scbodteTo);
    if (!CriteriaValid(dateFrom, dateTo))
        return;
    // Comes after the checks, so a refused choice is not stored from here, and before GetCriteria,
    // so the settings are kept even if that turns the run down.
    SaveFormSettings();

    SystemTesterWindowChoices choices;
    choices.buyPatterns = SetPatternArray(lstPatterns[Buy]);
    choices.sellPatterns = SetPatternArray(lstPatterns[Sell]);
    choices.buyRSPatterns = SetPatternArray(lstRSPatterns[Buy]);
    choices.sellRSPatterns = SetPatternArray(lstRSPatterns[Sell]);
    int32_t value = 0;
    if (selectedData(scboPortfolio, value))
        choices.portfolio = value;
    choices.portfolioText = scboPortfolio->currentText();
    choices.fromText = dateFrom;
    choices.toText = dateTo;
    choices.boxSetting = mobjBoxSetting;
    if (selectedData(cboReversalBoxes, value))
        choices.reversalBoxes = value;
    int32_t id = 0;
    bool ownDefault = false;
    // CriteriaValid lets a missing market average through when no RS pattern is checked. If the
    // call then returns false, marketAverageId keeps its initial value.
    if (selectedMarketAverage(scboRSMarketAverage, *mobjRSList, id, choices.marketAverageCode, ownDefault))
        choices.marketAverageId = id;
    choices.tradeValueText = txtTradeValue->text();
    choices.brokerageText = txtBrokerage->text();
    choices.shortSell = chkShortSell->isChecked();
    choices.closePositions = chkClosePositions->isChecked();
    choices.limitExposure = chkLimitExposure->isChecked();
    choices.detailed = chkDetailed->isChecked();

    TradeCriteria buyRule;
    TradeCriteria sellRule;
    SystemTesterParameters parameters;
    bool detailed = false;
    // Fills the two rules, the parameters and the detailed flag through its reference arguments;
    // on false they are not used and no test starts.
    if (!SystemTesterRun::GetCriteria(choices, buyRule, sellRule, parameters, detailed))
        return;
    // The hook lets the window's creator supply other run windows. The pointer is declared before
    // the tester, which gets it bare, so the windows are destroyed after the tester.
    std::unique_ptr<IAnalysisWindows> windows
        = m_hooks.makeRunWindows ? m_hooks.makeRunWindows() : std::make_unique<AnalysisWindows>();
    SystemTester tester(m_facade, windows.get());
    // The rules and parameters are locals of Run, so Calculate has to be finished with them when
    // it returns.
    tester.Calculate(buyRule, sellRule, parameters, true, detailed);
}
