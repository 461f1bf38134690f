/*
 * Builds a pattern-search form in code, keeps its choices in the settings store and turns them
 * into a search or report run. The constructor creates the controls, fills the lists and then
 * restores the stored choices, which can only be selected once the lists have entries. Run
 * validates the form, saves it, copies it into a choices structure, derives the run criteria from
 * that and processes them, then reads the stored choices back. While m_selecting is set,
 * selections made by code in the output portfolio combo do not switch the save option. RefreshForm
 * updates the lists when data changes elsewhere.
 */
#include "charting/analysis/ui/frmPatternRecog.h"

#include "charting/analysis/PatternRecogRun.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/PatternRecogSettings.h"
#include "charting/analysis/ui/AnalysisForm.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsRelStrengthList.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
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
#include "platform/jet/JetStatement.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace AnalysisForm;

namespace {

// NameCheck refuses this portfolio as an overwrite target, even though it may be stored in the own
// database.
constexpr int32_t kAllChartsPortfolio = 1;
// The tab bar's height: the pages' controls are placed relative to the tab control.
constexpr int kTabBar = 360;

QString section() { return PatternRecogSettings::Section; }

// The parent matters beyond placement: Qt makes radio buttons with the same parent exclusive among
// themselves, so each group box forms its own set of options.
QRadioButton *option(QWidget *parent, int id, const QRect &place)
{
    auto *o = new QRadioButton(text(id), parent);
    o->setGeometry(place);
    return o;
}

} // namespace

// The order counts. InitialiseControls comes first because everything after it uses the control
// pointers, and ReadFormSettings comes last because it collects the entries of the filled lists
// and selects among them.
frmPatternRecog::frmPatternRecog(CVNDatabase &facade, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_facade(facade), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmPatternRecog"));
    InitialiseControls();
    General::CenterForm(this, parent);

    // The list object keeps working through this picker by raw pointer. The header declares the
    // picker before mobjRSList, so on destruction the list goes first and its picker is still
    // alive.
    m_marketPicker = std::make_unique<SearchableComboPicker>(scboRSMarketAverage);
    mobjRSList = std::make_unique<clsRelStrengthList>();
    mobjRSList->Initialise(m_marketPicker.get(), section(), true, 0);

    Data::LoadDateCombo(scbodteFrom, false);
    scboPortfolio->setNoMatchMessage(text(821), text(639));
    scboExistingPortfolio->setNoMatchMessage(text(822), text(823));
    LoadPortfolioLists();

    mobjBoxSetting = std::make_shared<clsBoxSetting>();
    m_boxCombo = bindBoxSetting(*mobjBoxSetting, scboBoxSetting, clsBoxSetting::Primary);

    mobjRSList->Load(false);

    // The map and the two check lists are filled in the same loop, so each id ticked in a list can
    // be looked up in m_patterns. SetPatternArray relies on this and does not test for a missing
    // pattern.
    for (const PatternRecog::PatternListEntry &entry : PatternRecog::GetPatternList()) {
        const PatternPtr &pattern = entry.pattern;
        m_patterns.insert(pattern->PatternID(), pattern);
        addCheckEntry(pattern->IsRSPattern() ? lstRSPatterns : lstPatterns, pattern->Name(),
                      pattern->PatternID());
    }

    ComboBoxList reversals(cboReversalBoxes);
    Charts::LoadReversalBoxesCombo(reversals, true, true, databasePath(m_facade));
    // Starts with nothing chosen. ReadFormSettings selects an entry only if a value comes back
    // from the settings, and CriteriaValid refuses to run while the combo is still without a
    // choice.
    cboReversalBoxes->setCurrentIndex(-1);

    LoadReportSettingLists();
    ReadFormSettings();
}

// Saves the choices if closeEvent has not done so, for instance when the window is destroyed
// without being closed. The controls can still be read here, because Qt deletes child widgets only
// after this body has run.
frmPatternRecog::~frmPatternRecog()
{
    if (!m_saved) {
        m_saved = true;
        SaveFormSettings();
    }
    // The box-setting chooser goes before the setting bound to it.
    m_boxCombo.reset();
}

void frmPatternRecog::InitialiseControls()
{
    setUpDialog(this, 262, 8460, 6405, twips(105, 210, 675, 645), twips(180, 135, 675, 645), twips(270, 210, 480, 480));

    // Created before the requirement and setting frames, which are also children of the window. Qt
    // stacks later siblings on top, so creating the tab control after them would hide them.
    tabPatternRecog = new QTabWidget(this);
    tabPatternRecog->setGeometry(twips(1005, 105, 7350, 5640));
    auto *findTab = new QWidget;
    auto *reportTab = new QWidget;
    tabPatternRecog->addTab(findTab, text(268));
    tabPatternRecog->addTab(reportTab, text(269));

    // The requirement and setting frames stand over the tab control, seen on both tabs.
    auto *fraRequirements = new QGroupBox(text(263), this);
    fraRequirements->setGeometry(twips(1170, 525, 3180, 1695));
    scboPortfolio = searchable(fraRequirements, true, true, twips(135, 540, 2865, 315));
    label(fraRequirements, 264, 150, 285, scboPortfolio);
    scbodteFrom = searchable(fraRequirements, false, false, twips(135, 1185, 1515, 330));
    label(fraRequirements, 265, 150, 930, scbodteFrom);

    auto *fraSettings = new QGroupBox(text(266), this);
    fraSettings->setGeometry(twips(4455, 525, 3750, 1695));
    scboBoxSetting = searchable(fraSettings, false, false, twips(1590, 225, 2040, 330));
    label(fraSettings, 250, 75, 255, scboBoxSetting);
    cboReversalBoxes = new QComboBox(fraSettings);
    cboReversalBoxes->setGeometry(twips(1590, 630, 2055, 315));
    label(fraSettings, 251, 75, 675, cboReversalBoxes);
    scboRSMarketAverage = searchable(fraSettings, true, true, twips(90, 1230, 3540, 330));
    label(fraSettings, 267, 105, 990, scboRSMarketAverage);

    auto *fraPatterns = new QGroupBox(text(273), findTab);
    // Frames on a page are measured from below the tab bar, hence the subtraction. Here 2160 - 360
    // gives 1800 on the page, which is 105 + 360 + 1800 = 2265 in the window, just under the
    // requirement frame ending at 525 + 1695 = 2220. The left edge matches too: 1005 + 165 = 1170.
    fraPatterns->setGeometry(twips(165, 2160 - kTabBar, 7035, 2190));
    lstPatterns = new QListWidget(fraPatterns);
    lstPatterns->setGeometry(twips(195, 540, 2850, 960));
    label(fraPatterns, 281, 195, 240, lstPatterns);
    optAnd = option(fraPatterns, 276, twips(3195, 525, 1005, 255));
    optOr = option(fraPatterns, 277, twips(3195, 765, 1005, 255));
    optNoRS = option(fraPatterns, 274, twips(3195, 1005, 1005, 255));
    optRSOnly = option(fraPatterns, 1177, twips(3195, 1260, 1020, 255));
    // One of the four options has to be checked from the start, because an exclusive group cannot
    // return to having none.
    optAnd->setChecked(true);
    lstRSPatterns = new QListWidget(fraPatterns);
    lstRSPatterns->setGeometry(twips(4245, 525, 2625, 960));
    label(fraPatterns, 282, 4245, 225, lstRSPatterns);
    cmdClear = button(fraPatterns, 278, twips(210, 1605, 990, 450));
    cmdBullish = button(fraPatterns, 279, twips(1260, 1605, 2220, 450));
    cmdBearish = button(fraPatterns, 280, twips(3540, 1605, 2250, 450));
    cmdOptions = button(fraPatterns, 275, twips(5850, 1605, 1020, 450));

    auto *fraSaveChartsTo = new QGroupBox(text(283), findTab);
    fraSaveChartsTo->setGeometry(twips(165, 4395 - kTabBar, 7035, 1095));
    // Unlike the pattern options, neither save option is checked here. Having none is a valid
    // state: CriteriaValid then asks for no output portfolio.
    optSaveNew = option(fraSaveChartsTo, 284, twips(150, 285, 2040, 300));
    txtNewPortfolio = new QLineEdit(fraSaveChartsTo);
    txtNewPortfolio->setGeometry(twips(2190, 285, 2415, 285));
    optSaveExisting = option(fraSaveChartsTo, 285, twips(150, 630, 2040, 375));
    scboExistingPortfolio = searchable(fraSaveChartsTo, true, true, twips(2190, 660, 2430, 315));

    auto *fraReport = new QGroupBox(text(270), reportTab);
    fraReport->setGeometry(twips(165, 2265 - kTabBar, 7035, 1245));
    scboPRSort = searchable(fraReport, false, true, twips(1335, 285, 2130, 330));
    label(fraReport, 272, 210, 345, scboPRSort);
    scboPRInclude = searchable(fraReport, false, true, twips(1335, 705, 2130, 330));
    label(fraReport, 271, 210, 750, scboPRInclude);

    cmdRun = button(this, 83, twips(5295, 5820, 960, 480));
    cmdHelp = button(this, 55, twips(6345, 5820, 960, 480));
    cmdClose = button(this, 191, twips(7395, 5820, 960, 480));

    connectCommonButtons(this, cmdRun, cmdClose, cmdHelp, cmdOptions, [this] { Run(); }, m_hooks.help,
                         m_hooks.openOptions);
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        setAllChecked(lstPatterns, false);
        setAllChecked(lstRSPatterns, false);
    });
    connect(cmdBullish, &QPushButton::clicked, this, [this] { SelectPatterns(true); });
    connect(cmdBearish, &QPushButton::clicked, this, [this] { SelectPatterns(false); });
    // A change of option fires toggled twice, once for the button going off and once for the one
    // coming on. EnableRSPatterns works from the current state of the buttons, so the second call
    // simply settles the result.
    for (QRadioButton *o : {optAnd, optOr, optNoRS, optRSOnly})
        connect(o, &QRadioButton::toggled, this, [this] { EnableRSPatterns(); });
    // textChanged also fires when code sets the text, so a setText that changes the name checks
    // this option. ReadFormSettings therefore sets the name before it restores the two save
    // options. The combo below uses textEdited, which reports only typing by the user.
    connect(txtNewPortfolio, &QLineEdit::textChanged, this, [this] { optSaveNew->setChecked(true); });
    connect(scboExistingPortfolio->lineEdit(), &QLineEdit::textEdited, this,
            [this] { optSaveExisting->setChecked(true); });
    // Picking an output portfolio implies saving to it. The m_selecting test keeps reloads and
    // restored settings from being taken for a choice by the user.
    connect(scboExistingPortfolio, &SearchableCombo::itemSelected, this, [this] {
        if (!m_selecting)
            optSaveExisting->setChecked(true);
    });
    connect(scboExistingPortfolio, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_selecting)
            optSaveExisting->setChecked(true);
    });
    for (QWidget *w : {static_cast<QWidget *>(cboReversalBoxes), static_cast<QWidget *>(optSaveNew),
                       static_cast<QWidget *>(optSaveExisting), static_cast<QWidget *>(txtNewPortfolio)})
        w->installEventFilter(this);
}

// Returning true ends the event here, so the watched control does not see a key that enterMovesOn
// has handled. The name field has its text highlighted on gaining focus, and the event still goes
// on to the field.
bool frmPatternRecog::eventFilter(QObject *watched, QEvent *event)
{
    if (enterMovesOn(this, event))
        return true;
    if (event->type() == QEvent::FocusIn && watched == txtNewPortfolio) {
        General::HighlightText(txtNewPortfolio);
    }
    return QWidget::eventFilter(watched, event);
}

// Both keys go through the buttons, so they take the same path as a mouse click and do nothing
// while the button is disabled. They arrive here only when the focused child has not consumed
// them.
void frmPatternRecog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdClose->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        cmdHelp->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sets m_saved before saving, so the destructor does not write the choices a second time.
void frmPatternRecog::closeEvent(QCloseEvent *event)
{
    if (!m_saved) {
        m_saved = true;
        SaveFormSettings();
    }
    event->accept();
}

// Refills both portfolio combos while keeping their selections. The selected id is remembered
// rather than the row, since rows can shift when portfolios are added or removed; a combo that had
// no selection is left without one.
void frmPatternRecog::LoadPortfolioLists()
{
    const auto reload = [](SearchableCombo *combo, bool leaveOut) {
        int32_t kept = 0;
        const bool had = selectedData(combo, kept);
        SearchableComboPicker picker(combo);
        Charts::LoadCategoryCombo(picker, leaveOut, leaveOut);
        if (had)
            selectByData(combo, kept);
        else
            combo->setCurrentIndex(-1);
        combo->refreshList();
    };
    // The former value is put back at the end instead of false, so a caller that has already set
    // the flag keeps its protection.
    const bool selecting = m_selecting;
    m_selecting = true;
    reload(scboPortfolio, false);
    reload(scboExistingPortfolio, true);
    m_selecting = selecting;
}

void frmPatternRecog::LoadReportSettingLists()
{
    scboPRSort->clearEntries();
    scboPRSort->addEntry(text(110), PatternRecog::SortByChart);
    scboPRSort->addEntry(text(565), PatternRecog::SortByPattern);
    scboPRSort->refreshList();
    scboPRInclude->clearEntries();
    scboPRInclude->addEntry(text(824), PatternRecog::IncludeAll);
    scboPRInclude->addEntry(text(537), PatternRecog::IncludeBullish);
    scboPRInclude->addEntry(text(536), PatternRecog::IncludeBearish);
    scboPRInclude->refreshList();
}

// And and Or leave both lists enabled, No RS disables the relative-strength list and RS Only the
// price list. A disabled list keeps its ticks, which is why CriteriaValid looks at the option as
// well as at the ticks.
void frmPatternRecog::EnableRSPatterns()
{
    lstRSPatterns->setEnabled(!optNoRS->isChecked());
    lstPatterns->setEnabled(!optRSOnly->isChecked());
}

// Sorts the patterns of the wanted direction by list and ticks them. Nothing is cleared first, so
// pressing the bullish and then the bearish button leaves both kinds ticked; cmdClear is the way
// to start afresh.
void frmPatternRecog::SelectPatterns(bool bullish)
{
    QList<int32_t> price;
    QList<int32_t> rs;
    for (const PatternPtr &pattern : m_patterns)
        if (pattern->IsBullish() == bullish)
            (pattern->IsRSPattern() ? rs : price) << pattern->PatternID();
    setChecked(lstPatterns, price, true);
    setChecked(lstRSPatterns, rs, true);
}

// The rs flag counts only when no list is given; with a list, the ticks alone decide. The map
// yields patterns by id, so the sort at the end is what puts them in the order a run expects.
PatternArray frmPatternRecog::SetPatternArray(const QListWidget *list, bool rs) const
{
    PatternArray taken;
    if (list) {
        for (int32_t id : checkedIds(list))
            taken.push_back(m_patterns.value(id));
    } else {
        for (const PatternPtr &pattern : m_patterns)
            if (pattern->IsRSPattern() == rs)
                taken.push_back(pattern);
    }
    if (taken.empty())
        return PatternArray();
    PatternRecog::SortPatternArray(taken);
    return taken;
}

// Restores the form from the store. The entries now on offer are gathered first and passed along
// with the store, so the lists must already be filled; a choice that comes back empty clears some
// combos and leaves others as they were.
void frmPatternRecog::ReadFormSettings()
{
    PatternRecogLists lists;
    for (int i = 0; i < scboPortfolio->count(); ++i)
        lists.portfolios << scboPortfolio->entryData(i);
    for (int i = 0; i < scboExistingPortfolio->count(); ++i)
        lists.outputPortfolios << scboExistingPortfolio->entryData(i);
    for (int i = 0; i < scbodteFrom->count(); ++i)
        lists.dateEntries << scbodteFrom->itemText(i);
    for (int i = 0; i < cboReversalBoxes->count(); ++i)
        lists.reversalCodes << cboReversalBoxes->itemData(i).toInt();
    lists.patterns = entryIds(lstPatterns);
    lists.rsPatterns = entryIds(lstRSPatterns);
    for (int i = 0; i < scboPRSort->count(); ++i)
        lists.sortCodes << scboPRSort->entryData(i);
    for (int i = 0; i < scboPRInclude->count(); ++i)
        lists.includeCodes << scboPRInclude->entryData(i);

    SettingsStore store = SettingsStore::corvane();
    PatternRecogFormState state;
    PatternRecogSettings::ReadFormSettings(store, lists, *mobjBoxSetting, state);

    // The portfolio combo is cleared when no value comes back, whereas the reversal, sort and
    // include combos further down keep their present selection in that case.
    tabPatternRecog->setCurrentIndex(state.tab);
    if (state.searchPortfolio)
        selectByData(scboPortfolio, *state.searchPortfolio);
    else
        scboPortfolio->setCurrentIndex(-1);
    scbodteFrom->setCurrentIndex(-1);
    showDateText(scbodteFrom, state.dateText);
    txtNewPortfolio->setText(state.newPortfolio);
    // Unchoosing both needs the group's exclusivity off for a moment.
    optSaveNew->setAutoExclusive(false);
    optSaveExisting->setAutoExclusive(false);
    optSaveNew->setChecked(state.saveNew);
    optSaveExisting->setChecked(state.saveExisting);
    optSaveNew->setAutoExclusive(true);
    optSaveExisting->setAutoExclusive(true);
    // Without the guard, selecting the restored portfolio could check optSaveExisting and undo the
    // save options set just above.
    m_selecting = true;
    if (state.outputPortfolio)
        selectByData(scboExistingPortfolio, *state.outputPortfolio);
    else
        scboExistingPortfolio->setCurrentIndex(-1);
    m_selecting = false;
    BoxSettingCombo::SetText(*mobjBoxSetting);
    if (state.reversalBoxes)
        selectByData(cboReversalBoxes, *state.reversalBoxes);
    setAllChecked(lstPatterns, false);
    setAllChecked(lstRSPatterns, false);
    setChecked(lstPatterns, state.patterns, true);
    setChecked(lstRSPatterns, state.rsPatterns, true);
    // Qt ignores unchecking the checked button of an exclusive group. With And checked and RS Only
    // stored, setting And to false does nothing, and And goes off only when RS Only is set to
    // true. If all four came back false, the present option would stay.
    optAnd->setChecked(state.optAnd);
    optOr->setChecked(state.optOr);
    optNoRS->setChecked(state.optNoRS);
    optRSOnly->setChecked(state.optRSOnly);
    // Called explicitly because no toggled signal fires when the restored option was checked
    // already.
    EnableRSPatterns();
    if (state.reportSort)
        selectByData(scboPRSort, *state.reportSort);
    if (state.reportInclude)
        selectByData(scboPRInclude, *state.reportInclude);
}

// Copies the controls into a state structure and stores it. A combo without a selection leaves its
// optional field empty, so "nothing chosen" stays distinct from any real id or code.
void frmPatternRecog::SaveFormSettings()
{
    PatternRecogFormState state;
    state.tab = tabPatternRecog->currentIndex();
    int32_t value = 0;
    if (selectedData(scboPortfolio, value))
        state.searchPortfolio = value;
    // The text as shown is stored, not the date that Run works out from it.
    state.dateText = scbodteFrom->currentText();
    state.newPortfolio = txtNewPortfolio->text();
    state.saveNew = optSaveNew->isChecked();
    state.saveExisting = optSaveExisting->isChecked();
    if (selectedData(scboExistingPortfolio, value))
        state.outputPortfolio = value;
    state.boxSettingText = mobjBoxSetting->Text();
    if (selectedData(cboReversalBoxes, value))
        state.reversalBoxes = value;
    state.patterns = checkedIds(lstPatterns);
    state.rsPatterns = checkedIds(lstRSPatterns);
    state.optAnd = optAnd->isChecked();
    state.optOr = optOr->isChecked();
    state.optNoRS = optNoRS->isChecked();
    state.optRSOnly = optRSOnly->isChecked();
    if (selectedData(scboPRSort, value))
        state.reportSort = value;
    if (selectedData(scboPRInclude, value))
        state.reportInclude = value;
    SettingsStore store = SettingsStore::corvane();
    PatternRecogSettings::SaveFormSettings(store, state);
    int32_t id = 0;
    QString code;
    bool ownDefault = false;
    selectedMarketAverage(scboRSMarketAverage, *mobjRSList, id, code, ownDefault);
}

// The message box blocks until it is dismissed, so the focus moves afterwards, to the control the
// user has to correct.
void frmPatternRecog::warn(int textId, int titleId, QWidget *focus)
{
    QMessageBox::warning(this, text(titleId), text(textId));
    focus->setFocus();
}

// Checks the shared fields first, then those of the current tab, and stops at the first failure
// with the focus on the control concerned. It can also change the form: the box-setting text is
// passed to mobjBoxSetting, and NameCheck may switch the save option.
bool frmPatternRecog::CriteriaValid(const QString &dateFrom)
{
    // The indexes follow the order in which InitialiseControls adds the pages: Find is 0, Report
    // is 1.
    const bool find = tabPatternRecog->currentIndex() == 0;
    const bool report = tabPatternRecog->currentIndex() == 1;
    if (selectedIndex(scboPortfolio) < 0) {
        warn(821, 639, scboPortfolio);
        return false;
    }
    // SetValue takes the text of the combo into the setting that SaveFormSettings and Run use
    // afterwards, so this step must come before both.
    if (!mobjBoxSetting->SetValue(scboBoxSetting->currentText(), true)) {
        scboBoxSetting->setFocus();
        return false;
    }
    if (selectedIndex(cboReversalBoxes) < 0) {
        warn(801, 802, cboReversalBoxes);
        return false;
    }
    // On the Find tab a market average is needed only if relative-strength patterns take part.
    // With two of them ticked and And chosen it is required; with the same ticks and No RS it is
    // not.
    const bool rsChecked = !checkedIds(lstRSPatterns).isEmpty();
    // The report always has its relative-strength columns, whatever the Find tab's No RS says.
    if ((report || (find && rsChecked && !optNoRS->isChecked()))
        && selectedIndex(scboRSMarketAverage) < 0) {
        warn(803, 804, scboRSMarketAverage);
        return false;
    }
    if (find) {
        if (!Data::parseDate(dateFrom)) {
            warn(805, 806, scbodteFrom);
            return false;
        }
        if (!optRSOnly->isChecked() && checkedIds(lstPatterns).isEmpty()) {
            warn(807, 808, lstPatterns);
            return false;
        }
        if (optRSOnly->isChecked() && !rsChecked) {
            warn(1178, 1179, lstRSPatterns);
            return false;
        }
        if (optSaveNew->isChecked()) {
            const QString name = PatternRecogRun::NewPortfolioName(txtNewPortfolio->text());
            if (name.isEmpty()) {
                warn(809, 810, txtNewPortfolio);
                return false;
            }
            return NameCheck(name);
        }
        // The charts found may not go into the portfolio being searched, so equal ids are refused.
        // The search id is certain to be set, since a missing search portfolio was turned away at
        // the top.
        if (optSaveExisting->isChecked()) {
            int32_t output = 0;
            if (!selectedData(scboExistingPortfolio, output)) {
                warn(822, 823, scboExistingPortfolio);
                return false;
            }
            int32_t search = 0;
            selectedData(scboPortfolio, search);
            if (output == search) {
                warn(815, 816, scboExistingPortfolio);
                return false;
            }
        }
    }
    if (report) {
        if (selectedIndex(scboPRSort) < 0) {
            warn(817, 818, scboPRSort);
            return false;
        }
        if (selectedIndex(scboPRInclude) < 0) {
            warn(819, 820, scboPRInclude);
            return false;
        }
    }
    return true;
}

// The new output portfolio's name must not be taken, unless the user agrees to overwrite an
// own-database portfolio other than the one searched.
bool frmPatternRecog::NameCheck(const QString &name)
{
    // A database failure counts as a refusal: the step fails, NameCheck returns false and the run
    // does not start with an unchecked name.
    ErrorScope err(QStringLiteral("frmPatternRecog.CriteriaValid"));
    bool found = false;
    int32_t id = 0;
    bool own = false;
    if (!err.step(10, [&] {
            JetDatabase db;
            if (RtStatus s = db.open(databasePath(m_facade)))
                return s;
            // Texts compare as the database compares them: without letter case.
            JetStatement query(db, u"SELECT nPortfolioID, nDirectDataSourceID FROM Portfolio"
                                   u" WHERE sName = ? COLLATE NOCASE ORDER BY nPortfolioID");
            query.bind(1, name);
            // Only the first match is read, which is the one with the lowest id. A data source
            // that is null or 0 marks the portfolio as belonging to the own database. With
            // "Growth" stored, entering "GROWTH" finds it.
            if (query.next()) {
                found = true;
                id = int32_t(query.columnInt64(0));
                own = query.isNull(1) || query.columnInt64(1) == 0;
            }
            // Passing on the status separates a query that failed from one that found no row;
            // otherwise an error could look like a free name.
            return query.status();
        }))
        return false;
    if (!found)
        return true;
    int32_t search = 0;
    selectedData(scboPortfolio, search);
    // All three conditions are needed before overwriting is offered. A name held by a portfolio
    // from another data source, by kAllChartsPortfolio or by the searched portfolio leads to the
    // plain refusal at the end.
    if (own && id != kAllChartsPortfolio && id != search) {
        if (QMessageBox::question(this, text(812), text(811), QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok) {
            txtNewPortfolio->setFocus();
            return false;
        }
        // Agreeing turns the run into a save to an existing portfolio. Run reads the save options
        // only after validation, so it picks up this change, and SaveFormSettings stores it.
        optSaveExisting->setChecked(true);
        m_selecting = true;
        selectByData(scboExistingPortfolio, id);
        m_selecting = false;
        return true;
    }
    warn(813, 814, txtNewPortfolio);
    return false;
}

void frmPatternRecog::Run()
{
    // One run at a time; closing the window waits for the run's end.
    if (BusyScope::isBusy())
        return;
    // Lives until Run returns, by whichever path, so the busy state covers validation, processing
    // and the final reload.
    BusyWork work(this);
    // Comes before validation because CriteriaValid and the code below read the selected entries
    // of these combos, not their text.
    for (SearchableCombo *combo : {scboPortfolio, scboExistingPortfolio, scboRSMarketAverage,
                                   scboPRSort, scboPRInclude, scbodteFrom})
        selectByText(combo);
    const QString dateText = Data::DetermineDate(scbodteFrom);
    if (!CriteriaValid(dateText))
        return;
    // Must precede the ReadFormSettings at the end, which would otherwise replace the choices just
    // used with older stored ones.
    SaveFormSettings();

    PatternRecogWindowChoices choices;
    choices.tab = tabPatternRecog->currentIndex();
    int32_t value = 0;
    if (selectedData(scboPortfolio, value))
        choices.searchPortfolio = value;
    choices.searchPortfolioText = scboPortfolio->currentText();
    choices.dateText = dateText;
    // The pointer is shared, not copied: the run works with the same setting object as the form.
    choices.boxSetting = mobjBoxSetting;
    if (selectedData(cboReversalBoxes, value))
        choices.reversalBoxes = value;
    int32_t id = 0;
    if (selectedMarketAverage(scboRSMarketAverage, *mobjRSList, id, choices.marketAverageCode,
                              choices.marketAverageOwnDefault))
        choices.marketAverageId = id;
    // The first two arrays hold the ticked patterns, where the false is ignored because a list is
    // given. The next two pass no list and so take the whole catalogue, split by the
    // relative-strength flag.
    choices.checkedPatterns = SetPatternArray(lstPatterns, false);
    choices.checkedRSPatterns = SetPatternArray(lstRSPatterns, false);
    choices.listPatterns = SetPatternArray(nullptr, false);
    choices.listRSPatterns = SetPatternArray(nullptr, true);
    choices.optAnd = optAnd->isChecked();
    choices.optNoRS = optNoRS->isChecked();
    choices.optRSOnly = optRSOnly->isChecked();
    choices.saveNew = optSaveNew->isChecked();
    choices.saveExisting = optSaveExisting->isChecked();
    choices.newPortfolioName = txtNewPortfolio->text();
    if (selectedData(scboExistingPortfolio, value))
        choices.outputPortfolio = value;
    if (selectedData(scboPRSort, value))
        choices.reportSort = value;
    if (selectedData(scboPRInclude, value))
        choices.reportInclude = value;

    // Run owns the windows and lends them out as raw pointers, so they last through GetCriteria
    // and Process and are destroyed when Run returns.
    std::unique_ptr<IAnalysisWindows> windows
        = m_hooks.makeRunWindows ? m_hooks.makeRunWindows()
                                 : std::make_unique<AnalysisWindows>(m_hooks.refreshForms);
    SettingsStore store = SettingsStore::corvane();
    PatternRecogCriteria criteria;
    // A refusal leaves the controls as the user set them; the settings are not read back on this
    // path.
    if (!PatternRecogRun::GetCriteria(choices, databasePath(m_facade), store, windows.get(), criteria)) {
        if (choices.saveExisting)
            scboExistingPortfolio->setFocus();
        return;
    }
    PatternRecog::Process(criteria, m_facade, windows.get());
    if (criteria.bFind && criteria.nSaveTo == 1)
        LoadPortfolioLists();
    // Follows the reload of the portfolio lists, so the stored portfolio ids are matched against
    // the new entries.
    ReadFormSettings();
}

// Message 1 covers every part, 2 the portfolios, 3 the market averages, 4 the box setting, and 5
// the box setting with the reversal default. The first two wait for force, the rest is done at
// once. RefreshForm(1, false) updates the box setting and reversal default and returns true; the
// caller then has to repeat it with force to reload the lists.
bool frmPatternRecog::RefreshForm(int32_t message, bool force)
{
    bool postponed = false;
    if (message == 4 || message == 5 || message == 1)
        BoxSettingCombo::Refresh(*mobjBoxSetting);
    if (message == 5 || message == 1) {
        ComboBoxList reversals(cboReversalBoxes);
        Charts::SetDefaultReversalBoxes(reversals, 1, databasePath(m_facade));
    }
    if (message == 2 || message == 1) {
        if (force)
            LoadPortfolioLists();
        else
            postponed = true;
    }
    if (message == 3 || message == 1) {
        if (force)
            mobjRSList->Load(false);
        else
            postponed = true;
    }
    return postponed;
}
