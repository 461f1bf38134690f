/*
 * Builds and runs the tool window that sits beside a chart window and edits what the chart is
 * drawn with: box settings, reversal boxes, data series, relative-strength inputs, date limits,
 * moving averages and notes. The constructor makes the controls and their connections; Form_Load
 * creates the settings and lists behind them and restores the stored state, which Form_Unload
 * writes back. A user's change runs from a control's signal, or from eventFilter, to a handler
 * that stores it and asks m_charts for a redraw. While the program itself fills controls,
 * mbUpdatingControls is raised and the handlers hold back. The event filter also passes Ctrl and
 * function keys on to the chart window.
 */
#include "charting/windows/frmChartToolbox.h"

#include "charting/chart/ChartSettingsStore.h"
#include "charting/chart/annotations/clsMovingAverage.h"
#include "charting/chart/annotations/clsMovingAverageItems.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsRelStrengthList.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/General.h"
#include "charting/core/HelpTopics.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/ComboBoxList.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/searchable/SearchableCombo.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kTwips = 15;   // twips per pixel
// The window's fixed size in twips; wider than its design (below) so that Qt's captions fit.
constexpr int kWidthTwips = 5850;
// In pixels the full window is 5850 / 15 = 390 wide and 3300 / 15 = 220 high.
constexpr int kHeightTwips = 3300;
// Lower bound of the width in the constructor: 3705 / 15 = 247 pixels.
constexpr int kDesignedWidthTwips = 3705;
// The share of the screen's width the chart window leaves its relative-strength column, less
// the toolbox's margin to the window area's edge.
constexpr double kNarrowScreenShare = 0.3;

// Settings sections and keys.
constexpr char16_t kFormSection[] = u"frmChartToolbox";
constexpr char16_t kToolboxSection[] = u"ChartToolbox";
constexpr char16_t kChartOptions[] = u"ChartOptions";
constexpr char16_t kViewChartsSection[] = u"frmViewCharts";
constexpr char16_t kTop[] = u"Top";
constexpr char16_t kLeft[] = u"Left";
// The two keys ending in 2 hold either a date as text or the code of a list entry, as
// dateChoiceToStore writes them. DateFrom and DateTo hold a caption or typed text and are used
// only when the matching key ending in 2 is empty.
constexpr char16_t kDateFrom2[] = u"DateFrom2";
constexpr char16_t kDateTo2[] = u"DateTo2";
constexpr char16_t kDateFrom[] = u"DateFrom";
constexpr char16_t kDateTo[] = u"DateTo";
constexpr char16_t kDataRestrictionsText[] = u"DataRestrictionsText";
constexpr char16_t kReversalBoxes[] = u"ReversalBoxes";
constexpr char16_t kCurToolboxTab[] = u"CurToolboxTab";
// Indexed by relative-strength page, 0 or 1, like m_rs.
const char16_t *const kRatioKeys[2] = {u"RatioMultiplier", u"RatioMultiplier2"};

// Refresh messages.
constexpr int32_t kRefreshDataSource = 1;
constexpr int32_t kRefreshCharts = 3;
constexpr int32_t kRefreshGridPapers = 4;
// Must stay equal to frmChartOptions::RefreshChartOptions, the number under which that dialog
// announces its changes.
constexpr int32_t kRefreshChartOptions = 5;

// Data series of the lists: text id, English default, code.
struct SeriesEntry
{
    int textId;
    const char16_t *english;
    // The value kept in the chart options. Entries are found again by this code, so the captions
    // and the order of the list may change but the codes may not.
    int32_t code;
};
// Kept apart from kSeries because only the relative-strength lists offer it; for the main chart it
// would refer to itself.
constexpr SeriesEntry kMainSeries = {1154, u"Use main data series", 5};
constexpr SeriesEntry kSeries[] = {
    {662, u"Whatever data is available", 0}, {663, u"Daily High & Low", 1},
    {664, u"Daily Close", 2},                {631, u"Weekly", 3},
    {632, u"Monthly", 4},
};

// The relative dates of the restriction lists, before the years.
struct DateEntry
{
    int textId;
    const char16_t *english;
};
// The position in this array is the code of the entry, 0 to 7. The years 1 to 10 follow with 8 to
// 17 and kLongAgo with 18 to 20. The codes are stored in the settings, so inserting or moving an
// entry changes the meaning of choices already saved.
constexpr DateEntry kDateEntries[] = {
    {435, u"(None)"},       {669, u"1 Day Ago"},    {670, u"2 Days Ago"},  {671, u"1 Week Ago"},
    {672, u"2 Weeks Ago"},  {673, u"1 Month Ago"},  {674, u"2 Months Ago"}, {675, u"6 Months Ago"},
};
// SetInfo passes its six values in the order of these placeholders, the date first and the volume
// last.
constexpr char16_t kLastValues[] =
    u"[!Date]  Open [!Open]  High [!High]  Low [!Low]  Close [!Close]  Volume [!Volume]";
constexpr DateEntry kLongAgo[] = {{678, u"12 Years Ago"}, {679, u"15 Years Ago"}, {680, u"20 Years Ago"}};

// Captions come with empty defaults: a text the table lacks shows as "Unknown".
QString text(int id)
{
    return Language::GetString(id, QString());
}

QString setting(const char16_t *section, const char16_t *key)
{
    return General::ReadIni(QString::fromUtf16(section), QString::fromUtf16(key));
}

void writeSetting(const char16_t *section, const char16_t *key, const QString &value)
{
    General::WriteIni(QString::fromUtf16(section), QString::fromUtf16(key), value);
}

// Falls back to 1000 when nothing is stored. A stored text is returned unchecked, since ratioValue
// does the checking when the box is left.
QString ratioSetting(int index)
{
    const QString value = setting(kChartOptions, kRatioKeys[index]);
    return value.isEmpty() ? QStringLiteral("1000") : value;
}

// The ratio multiplier a box holds, rounded half to even; nullopt when it does not fit 32 bits.
std::optional<int32_t> ratioValue(const QString &value)
{
    // A fraction is rounded rather than refused: 1000.5 gives 1000, 1001.5 gives 1002, and 0.5
    // gives 0, which then fails the test for 1 or more in ratioMultiplierLostFocus.
    return VbNumbers::toInt32(VbNumbers::roundHalfEven(CorvaneGen::SafeVal(value)));
}

// Tells whether the market average of this relative-strength page is stored with each chart.
// Without loaded options the answer is false, so SaveChartSettings leaves it out.
bool saveMarketAverage(int index)
{
    const clsCVNOptions *options = clsCVNOptions::current();
    return options && (index == 0 ? options->bSaveRSMarketAverage : options->bSaveRS2MarketAverage);
}

// The same question for the ratio multiplier. When the answer is false, the multiplier goes to the
// program-wide settings instead of the chart.
bool saveRatio(int index)
{
    const clsCVNOptions *options = clsCVNOptions::current();
    return options && (index == 0 ? options->bSaveRSRatioMultiplier : options->bSaveRS2RatioMultiplier);
}

// The keys a focused text field keeps although Ctrl is held.
bool isEditingKey(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_A:
    case Qt::Key_Insert: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    // Ctrl itself is in the list because its own key press arrives before the letter. Without it,
    // pressing Ctrl for a copy would already move the focus out of the field.
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Control:
        return true;
    default:
        return false;
    }
}

bool isTextField(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    // The read-only m_txtInfo does not count as a text field, so Ctrl keys pressed in it go to the
    // chart window.
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    // An editable QComboBox is itself the focus widget, because its line edit hands the focus to
    // it. It therefore has to be tested as well as the plain line edits.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// A combo's line edit stands for the combo itself.
QObject *comboOf(QObject *object)
{
    // Both objects carry the event filter, so comparing them through this function keeps a key
    // typed into an editable combo from looking like a key for some other widget.
    if (qobject_cast<QLineEdit *>(object) && qobject_cast<QComboBox *>(object->parent()))
        return object->parent();
    return object;
}

// The entry the box's text stands for, ignoring case; nullopt when the text is no entry.
std::optional<int32_t> chosenCode(const SearchableCombo *combo)
{
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString);
    if (index < 0)
        return std::nullopt;
    return combo->entryData(index);
}

// One editor shared by every toolbox. It is empty until setMovingAverageEditor is called, and
// callers have to test it before use.
frmChartToolbox::MovingAverageEditor &movingAverageEditor()
{
    static frmChartToolbox::MovingAverageEditor editor;
    return editor;
}

} // namespace

// Has to run before a toolbox fills its list of averages: LoadMovingAverageList decides there
// whether Add and Edit are enabled, and an editor set later shows only at the next filling.
void frmChartToolbox::setMovingAverageEditor(MovingAverageEditor editor)
{
    movingAverageEditor() = std::move(editor);
}

// The chart window is kept as a plain pointer and used without a null test, so it must be given
// and must outlive the use of the toolbox. Box settings, lists and stored values are not ready yet
// after construction; Form_Load supplies them.
frmChartToolbox::frmChartToolbox(frmViewCharts *charts, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_charts(charts)
{
    setObjectName(QStringLiteral("frmChartToolbox"));
    // On a narrow screen the maximised chart window gives its relative-strength column less
    // than the toolbox's width, and the toolbox at the column's foot would cover the main
    // chart's latest columns: it takes no more than that column (the pages' tabs scroll),
    // and never less than its designed width.
    int width = kWidthTwips / kTwips;
    // With 30% of the available width, a screen 1024 pixels wide gives 307, one of 800 gives 240
    // and is raised to 247, and from 1300 on the full 390 applies.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = std::clamp(int(screen->availableGeometry().width() * kNarrowScreenShare), kDesignedWidthTwips / kTwips, width);
    setFixedSize(width, kHeightTwips / kTwips);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The controls must exist before InitialiseControls can give them their texts.
    buildPages();
    InitialiseControls();
    // Comes last because it reaches only the child widgets that exist at this moment.
    installKeyPreview(this);
}

frmChartToolbox::~frmChartToolbox()
{
    // The choosers go before the settings bound to them.
    m_boxChooser.reset();
    for (RSPageControls &page : m_rs)
        page.chooser.reset();
}

// Creates all controls and connects them, without filling any list. Qt's parent ownership deletes
// the widgets; the two kinds of chooser are held by unique_ptr. Pages are added in index order, so
// that a page constant is also its tab index, on which setPageVisible, setCurrentPage and the
// stored tab number rely.
void frmChartToolbox::buildPages()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabToolbox"));
    m_tabs->setUsesScrollButtons(true);
    outer->addWidget(m_tabs);
    for (int page = 0; page < PageCount; ++page) {
        m_pages[page] = new QWidget(m_tabs);
        m_tabs->addTab(m_pages[page], QString());
    }
    // The limit flag is on for lists whose entries are the sole valid answers. It is off for the
    // box settings and the dates, where the user may type a value of their own.
    const auto searchable = [](QWidget *parent, const QString &name, bool sorted, bool limit) {
        auto *combo = new SearchableCombo(parent);
        combo->setObjectName(name);
        combo->setSorted(sorted);
        combo->setLimitToList(limit);
        return combo;
    };
    const auto grid = [](QWidget *page) {
        auto *layout = new QGridLayout(page);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setColumnStretch(1, 1);
        return layout;
    };

    // Chart page: last values, navigation and the position label.
    auto *chart = new QVBoxLayout(m_pages[ChartPage]);
    chart->setContentsMargins(4, 4, 4, 4);
    m_txtInfo = new QTextEdit(m_pages[ChartPage]);
    m_txtInfo->setObjectName(QStringLiteral("txtInfo"));
    m_txtInfo->setReadOnly(true);
    chart->addWidget(m_txtInfo, 1);
    auto *nav = new QHBoxLayout;
    m_toolNav = new QToolBar(m_pages[ChartPage]);
    m_toolNav->setObjectName(QStringLiteral("toolNav"));
    m_toolNav->setIconSize(QSize(16, 16));
    // The key becomes the object name of the action, which is what navButton searches for.
    // InitialiseControls assigns the tool tips by position, so the order here must match its list.
    const struct { const char16_t *key; QStyle::StandardPixmap icon; void (frmViewCharts::*command)(); } buttons[] = {
        {u"First", QStyle::SP_MediaSkipBackward, &frmViewCharts::MenuViewFirstChart},
        {u"Previous", QStyle::SP_MediaSeekBackward, &frmViewCharts::MenuViewPreviousChart},
        {u"Next", QStyle::SP_MediaSeekForward, &frmViewCharts::MenuViewNextChart},
        {u"Last", QStyle::SP_MediaSkipForward, &frmViewCharts::MenuViewLastChart},
    };
    for (const auto &button : buttons) {
        QAction *action = m_toolNav->addAction(style()->standardIcon(button.icon), QString::fromUtf16(button.key));
        action->setObjectName(QString::fromUtf16(button.key));
        // Copied out of the table because the lambda runs long after this local array is gone.
        const auto command = button.command;
        connect(action, &QAction::triggered, this, [this, command] { (m_charts->*command)(); });
    }
    nav->addWidget(m_toolNav);
    m_lblChartNo = new QLabel(m_pages[ChartPage]);
    m_lblChartNo->setObjectName(QStringLiteral("lblChartNo"));
    nav->addWidget(m_lblChartNo, 1);
    chart->addLayout(nav);

    // Draw page.
    QGridLayout *draw = grid(m_pages[DrawPage]);
    m_cboReversalBoxes = new QComboBox(m_pages[DrawPage]);
    m_cboReversalBoxes->setObjectName(QStringLiteral("cboReversalBoxes"));
    m_scboBoxSetting = searchable(m_pages[DrawPage], QStringLiteral("scboBoxSetting"), false, false);
    m_scboDataSeries = searchable(m_pages[DrawPage], QStringLiteral("scboDataSeries"), false, true);
    const int drawIds[] = {104, 103, 362};
    QWidget *drawControls[] = {m_cboReversalBoxes, m_scboBoxSetting, m_scboDataSeries};
    for (int row = 0; row < 3; ++row) {
        auto *label = new QLabel(text(drawIds[row]), m_pages[DrawPage]);
        label->setBuddy(drawControls[row]);
        draw->addWidget(label, row, 0);
        draw->addWidget(drawControls[row], row, 1);
    }
    draw->setRowStretch(3, 1);

    // The two relative-strength pages.
    for (int i = 0; i < 2; ++i) {
        // Relies on the second relative-strength page following directly after the first, as does
        // the test in setTabOrderOfMarketAverages.
        QWidget *page = m_pages[RSPage + i];
        QGridLayout *layout = grid(page);
        RSPageControls &rs = m_rs[i];
        const QString suffix = QString::number(i);
        rs.ratio = new QLineEdit(page);
        rs.ratio->setObjectName(QStringLiteral("txtRatioMultiplier") + suffix);
        rs.marketAverage = searchable(page, QStringLiteral("scboMarketAverage") + suffix, true, true);
        rs.boxCombo = searchable(page, i == 0 ? QStringLiteral("scboRSBoxSetting") : QStringLiteral("scboRS2BoxSetting"),
                                 false, false);
        rs.dataSeries = searchable(page, QStringLiteral("scboRSDataSeries") + suffix, false, true);
        const int ids[] = {98, 99, 102, 362};
        QWidget *controls[] = {rs.ratio, rs.marketAverage, rs.boxCombo, rs.dataSeries};
        for (int row = 0; row < 4; ++row) {
            auto *label = new QLabel(text(ids[row]), page);
            label->setBuddy(controls[row]);
            layout->addWidget(label, row, 0);
            layout->addWidget(controls[row], row, 1);
        }
        layout->setRowStretch(4, 1);
    }

    // Data page.
    QGridLayout *data = grid(m_pages[DataPage]);
    m_lblDatePrompt = new QLabel(m_pages[DataPage]);
    m_lblDatePrompt->setWordWrap(true);
    data->addWidget(m_lblDatePrompt, 0, 0, 1, 2);
    const int dateIds[] = {97, 85};
    for (int k = 0; k < 2; ++k) {
        m_dates[k].combo = searchable(m_pages[DataPage], k == 0 ? QStringLiteral("scboDateFrom") : QStringLiteral("scboDateTo"),
                                      false, false);
        auto *label = new QLabel(text(dateIds[k]), m_pages[DataPage]);
        label->setBuddy(m_dates[k].combo);
        data->addWidget(label, k + 1, 0);
        data->addWidget(m_dates[k].combo, k + 1, 1);
    }
    data->setRowStretch(3, 1);

    // MA page.
    auto *ma = new QGridLayout(m_pages[MAPage]);
    ma->setContentsMargins(6, 6, 6, 6);
    m_chkShowMA = new QCheckBox(m_pages[MAPage]);
    m_chkShowRSMA = new QCheckBox(m_pages[MAPage]);
    m_lstMA = new QListWidget(m_pages[MAPage]);
    m_lstMA->setObjectName(QStringLiteral("lstMA"));
    m_cmdMAAdd = new QPushButton(m_pages[MAPage]);
    m_cmdMAEdit = new QPushButton(m_pages[MAPage]);
    m_cmdMADelete = new QPushButton(m_pages[MAPage]);
    ma->addWidget(m_chkShowMA, 0, 0, 1, 2);
    ma->addWidget(m_chkShowRSMA, 1, 0, 1, 2);
    ma->addWidget(m_lstMA, 2, 0, 3, 1);
    ma->addWidget(m_cmdMAAdd, 2, 1);
    ma->addWidget(m_cmdMAEdit, 3, 1);
    ma->addWidget(m_cmdMADelete, 4, 1);

    // Notes page.
    auto *notes = new QVBoxLayout(m_pages[NotesPage]);
    notes->setContentsMargins(4, 4, 4, 4);
    m_txtNotes = new QPlainTextEdit(m_pages[NotesPage]);
    m_txtNotes->setObjectName(QStringLiteral("txtNotes"));
    notes->addWidget(m_txtNotes);

    // Change handling.
    connect(m_cboReversalBoxes, &QComboBox::activated, this, [this] { reversalBoxesClicked(); });
    // The activated signal comes only from a user's choice, so setCurrentIndex in the loading code
    // does not reach reversalBoxesClicked. The filter adds selection by a typed character.
    // Installing it again in installKeyPreview is harmless, since Qt keeps one entry per filter
    // object.
    m_cboReversalBoxes->installEventFilter(this);
    m_boxChooser = std::make_unique<BoxSettingCombo>(m_scboBoxSetting);
    connect(m_boxChooser.get(), &BoxSettingCombo::itemSelected, this, [this] { GridPaperChanged(); });
    // A typed setting is taken up on Enter or on leaving the box, and only if the text was edited.
    // GridPaperChanged clears that mark when the setting is accepted, so an Enter followed by
    // leaving the box leads to one redraw and not two.
    for (auto signal : {&BoxSettingCombo::enterPressed, &BoxSettingCombo::lostFocus}) {
        connect(m_boxChooser.get(), signal, this, [this] {
            if (m_boxChooser->changed())
                GridPaperChanged();
        });
    }
    connect(m_scboDataSeries, &SearchableCombo::itemSelected, this, [this] { dataSeriesSelected(); });
    for (int i = 0; i < 2; ++i) {
        RSPageControls &rs = m_rs[i];
        rs.chooser = std::make_unique<BoxSettingCombo>(rs.boxCombo);
        BoxSettingCombo *chooser = rs.chooser.get();
        connect(chooser, &BoxSettingCombo::itemSelected, this, [this, i] { RSGridPaperChanged(i); });
        for (auto signal : {&BoxSettingCombo::enterPressed, &BoxSettingCombo::lostFocus}) {
            connect(chooser, signal, this, [this, i, chooser] {
                if (chooser->changed())
                    RSGridPaperChanged(i);
            });
        }
        connect(rs.dataSeries, &SearchableCombo::itemSelected, this, [this, i] { rsDataSeriesSelected(i); });
        connect(rs.marketAverage, &SearchableCombo::itemSelected, this, [this, i] { marketAverageSelected(i); });
        // The textChanged signal also fires for setText, so a value written by the program sets
        // the flag just as typing does.
        connect(rs.ratio, &QLineEdit::textChanged, this, [this] { mbRatioEdited = true; });
        // Enter only moves the focus on. The check and the redraw then follow from the focus loss,
        // in ratioMultiplierLostFocus.
        connect(rs.ratio, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        rs.ratio->installEventFilter(this);
    }
    for (int k = 0; k < 2; ++k) {
        // Typed dates have no signal of their own here: the filter calls ChangedDate on Enter and
        // on leaving the box, while itemSelected covers a choice from the list.
        m_dates[k].combo->installEventFilter(this);
        connect(m_dates[k].combo, &SearchableCombo::itemSelected, this, [this, k] {
            if (!mbUpdatingControls)
                ChangedDate(k);
        });
    }
    // The toggled signal also fires when LoadFormSettings sets the boxes, hence the test of
    // mbUpdatingControls. The averages can be null, and then there is nothing to switch.
    connect(m_chkShowMA, &QCheckBox::toggled, this, [this](bool checked) {
        if (mbUpdatingControls || !m_charts->MovingAverages())
            return;
        m_charts->MovingAverages()->setShow(checked);
        MovingAverageChanged();
    });
    connect(m_chkShowRSMA, &QCheckBox::toggled, this, [this](bool checked) {
        if (mbUpdatingControls || !m_charts->MovingAverages())
            return;
        m_charts->MovingAverages()->setShowRS(checked);
        MovingAverageChanged();
    });
    connect(m_cmdMAAdd, &QPushButton::clicked, this, [this] { cmdMAAdd_Click(); });
    connect(m_cmdMAEdit, &QPushButton::clicked, this, [this] { cmdMAEdit_Click(); });
    connect(m_cmdMADelete, &QPushButton::clicked, this, [this] { cmdMADelete_Click(); });
    // A double click equals the Edit button, but it also arrives while that button is disabled;
    // cmdMAEdit_Click therefore tests the editor itself.
    connect(m_lstMA, &QListWidget::itemDoubleClicked, this, [this] { cmdMAEdit_Click(); });
    m_txtNotes->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { setTabOrderOfMarketAverages(); });
}

// Sets the texts that come from the language tables and are not yet set by buildPages. The German
// table is recognised by the caption of the draw page, text 90, so a change to that translation
// also decides whether the notes page is shown.
void frmChartToolbox::InitialiseControls()
{
    setWindowTitle(text(87));
    const int pageIds[PageCount] = {89, 90, 88, 1192, 39, 1161, 91};
    for (int page = 0; page < PageCount; ++page)
        m_tabs->setTabText(page, text(pageIds[page]));
    const int tips[] = {92, 93, 94, 95};
    const QList<QAction *> actions = m_toolNav->actions();
    // Tool tips go to the actions by position: First, Previous, Next, Last.
    for (int k = 0; k < 4 && k < actions.size(); ++k)
        actions[k]->setToolTip(text(tips[k]));
    m_chkShowMA->setText(text(1162));
    m_chkShowRSMA->setText(text(1163));
    m_cmdMAAdd->setText(text(1164));
    m_cmdMAEdit->setText(text(1165));
    m_cmdMADelete->setText(text(1166));
    const QString boxHelp = QStringLiteral("Select this item and press F1 for box setting help.");
    for (QWidget *combo : {static_cast<QWidget *>(m_scboBoxSetting), static_cast<QWidget *>(m_scboDataSeries),
                           static_cast<QWidget *>(m_rs[0].boxCombo), static_cast<QWidget *>(m_rs[1].boxCombo),
                           static_cast<QWidget *>(m_rs[0].dataSeries), static_cast<QWidget *>(m_rs[1].dataSeries)}) {
        combo->setToolTip(boxHelp);
        combo->setProperty(HelpTopics::PageProperty, HelpTopics::boxSettingsPage());
    }
    m_lblChartNo->setText(Language::GetMessage(107, {QStringLiteral("0"), QStringLiteral("0")},
                                               QStringLiteral("Chart [!Position] of [!Count]")));
    // The sample day, 31, cannot be a month, so the prompt shows in which order the user's locale
    // writes day and month.
    m_lblDatePrompt->setText(Language::GetMessage(
        96, {QLocale().toString(QDate(2003, 12, 31), QLocale::ShortFormat)},
        QStringLiteral("Select a date from the list, specify a literal date (e.g. [!Date]) or set to (None).")));
    // The German tables have no room for the notes page.
    if (text(90).toUpper() == u"ZEICHNEN")
        m_tabs->setTabVisible(NotesPage, false);
}

// Lets this object see events before the widgets do. findChildren searches the whole tree, so
// inner parts such as the line edit of a combo are included, and eventFilter has to sort out which
// of several deliveries counts.
void frmChartToolbox::installKeyPreview(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

// ---- Load and unload ----

void frmChartToolbox::Form_Load()
{
    // The order below matters: the box settings are bound to their choosers and the date and
    // series lists are filled first, because LoadFormSettings at the end selects entries in those
    // lists and loads the box settings. The market-average lists are only set up here;
    // LoadRelStrengthTab fills them during a refresh.
    General::SetMouseBusy(true);
    StatusDisplay::setText(text(666));
    const QString noMatch = text(667);
    const QString noMatchTitle = text(668);
    for (int i = 0; i < 2; ++i) {
        RSPageControls &rs = m_rs[i];
        rs.marketAverage->setNoMatchMessage(noMatch, noMatchTitle);
        // Created before the list, which is given a plain pointer to it and works on the combo
        // through it.
        rs.picker = std::make_unique<SearchableComboPicker>(rs.marketAverage);
        rs.list = std::make_unique<clsRelStrengthList>();
        rs.list->Initialise(rs.picker.get(), QString::fromUtf16(kChartOptions), false, i);
    }
    m_boxSetting = std::make_unique<clsBoxSetting>();
    m_boxChooser->Initialise(*m_boxSetting, clsBoxSetting::Primary, false, false);
    const int32_t rsTypes[2] = {clsBoxSetting::RelativeStrength, clsBoxSetting::RelativeStrength2};
    for (int i = 0; i < 2; ++i) {
        m_rs[i].boxSetting = std::make_unique<clsBoxSetting>();
        m_rs[i].chooser->Initialise(*m_rs[i].boxSetting, rsTypes[i], false, false);
    }
    LoadDateCombo(m_dates[0].combo);
    LoadDateCombo(m_dates[1].combo);
    LoadDataSeriesList(m_scboDataSeries, false);
    LoadDataSeriesList(m_rs[0].dataSeries, true);
    LoadDataSeriesList(m_rs[1].dataSeries, true);
    LoadFormSettings();
    m_txtInfo->clear();
    if (StatusDisplay *status = StatusDisplay::current())
        status->SetStatus(0);
    General::SetMouseBusy(false);
    // Set last. Until now a loss of activation does not save, so half-filled controls cannot
    // overwrite the stored settings.
    m_loaded = true;
}

// Writes the notes and the settings and lets the window really close afterwards: m_unloading makes
// closeEvent accept instead of hiding. A second call does nothing, and neither does a call before
// Form_Load, when there would be only empty controls to save.
void frmChartToolbox::Form_Unload()
{
    if (!m_loaded)
        return;
    m_unloading = true;
    SaveNote();
    SaveFormSettings();
    m_loaded = false;
}

void frmChartToolbox::closeEvent(QCloseEvent *event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // The close box only puts the toolbox away; View > Chart Toolbox brings it back.
    event->ignore();
    hide();
    m_charts->ChartToolboxClosed();
}

// Restores position, dates, reversal boxes, averages, ratios, current page and data series, then
// loads the box-setting lists. Anything missing or unusable falls back to a default. Needs the
// lists filled by Form_Load.
void frmChartToolbox::LoadFormSettings()
{
    // Position, in twips; a middle off the bottom or right of the screen is pulled back.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    const double screenW = screen.width() * kTwips;
    const double screenH = screen.height() * kTwips;
    // The window's size with its frame: the title bar and the borders would otherwise run off
    // the screen's edge. Before the window was first shown its frame is not known yet, and the
    // style's title bar and border stand for it.
    QSize frame = frameGeometry().size() - size();
    // The estimate counts two borders across, and the title bar plus two borders down. With a
    // border of 1 and a title bar of 28 pixels that is 2 by 30.
    if (frame.isEmpty()) {
        const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
    }
    const double w = (width() + frame.width()) * kTwips;
    const double h = (height() + frame.height()) * kTwips;
    double top = CorvaneGen::SafeVal(setting(kFormSection, kTop));
    double left = CorvaneGen::SafeVal(setting(kFormSection, kLeft));
    // By default at the bottom right of the window area: near the top it covered the chart
    // window's buttons, its chart counter and the message of the first relative-strength pane.
    QRect area(screen.topLeft(), screen.size());
    if (const QWidget *main = General::mainWindow())
        if (const auto *mdi = main->findChild<QMdiArea *>())
            area = QRect(mdi->viewport()->mapToGlobal(QPoint(0, 0)), mdi->viewport()->size());
    // A top of 0 stands for no stored position. QRect::bottom is the last row inside the area,
    // hence the + 1, and 300 twips leave a gap of 20 pixels. For an area of 1080 pixels on a
    // screen starting at 0 and a framed height of 250, this gives 16200 - 3750 - 300 = 12150
    // twips, or pixel 810.
    if (top == 0)
        top = (area.bottom() + 1 - screen.top()) * kTwips - h - 300;
    if (left == 0)
        left = (area.right() + 1 - screen.left()) * kTwips - w - 300;
    // Example with a screen of 1080 pixels, or 16200 twips, and a framed height of 3750 twips: a
    // stored top of 15000 puts the middle at 16875, beyond the edge, so the top becomes 12450. A
    // top of 14000 puts it at 15875 and is left alone.
    if (top + h / 2 > screenH)
        top = screenH - h;
    if (left + w / 2 > screenW)
        left = screenW - w;
    move(screen.left() + int(std::lround(left / kTwips)), screen.top() + int(std::lround(top / kTwips)));

    // From here the controls change by program, so their handlers must neither save nor redraw.
    mbUpdatingControls = true;
    QString earlierFrom = setting(kToolboxSection, kDateFrom);
    const QString from2 = setting(kToolboxSection, kDateFrom2);
    // The starting date is looked for in three places: DateFrom2, then DateFrom, then the
    // restriction text kept by the chart window. The last is emptied once read and lives on as
    // this toolbox's own setting when SaveFormSettings next runs.
    if (from2.isEmpty() && earlierFrom.isEmpty()) {
        earlierFrom = setting(kViewChartsSection, kDataRestrictionsText);
        if (!earlierFrom.isEmpty())
            writeSetting(kViewChartsSection, kDataRestrictionsText, QString());
    }
    restoreDateChoice(m_dates[0], from2, earlierFrom);
    restoreDateChoice(m_dates[1], setting(kToolboxSection, kDateTo2), setting(kToolboxSection, kDateTo));

    // Without an open database the path stays empty and is passed on that way.
    const QString dbPath = m_charts->database() ? m_charts->database()->path() : QString();
    ComboBoxList reversals(m_cboReversalBoxes);
    Charts::LoadReversalBoxesCombo(reversals, false, true, dbPath);
    // Entry 0 is the default choice; RefreshForm renews this entry and tells the chart when it is
    // the one selected.
    m_cboReversalBoxes->setCurrentIndex(0);

    if (clsMovingAverageItems *items = m_charts->MovingAverages()) {
        m_chkShowMA->setChecked(items->Show());
        m_chkShowRSMA->setChecked(items->ShowRS());
    }
    LoadMovingAverageList();
    mbUpdatingControls = false;

    for (int i = 0; i < 2; ++i)
        m_rs[i].ratio->setText(ratioSetting(i));

    bool ok = false;
    // An empty or non-numeric setting, a number outside the pages and a page that is hidden all
    // lead to page 0. The visibility test matters where InitialiseControls has hidden the notes
    // page.
    int page = setting(kChartOptions, kCurToolboxTab).toInt(&ok);
    if (!ok || page < 0 || page >= PageCount || !m_tabs->isTabVisible(page))
        page = 0;
    m_tabs->setCurrentIndex(page);
    // Called directly because currentChanged is not emitted when the restored page was already the
    // current one.
    setTabOrderOfMarketAverages();

    mbUpdatingControls = true;
    const clsCVNOptions *options = clsCVNOptions::current();
    if (options) {
        m_scboDataSeries->setCurrentIndex(m_scboDataSeries->findEntryData(options->nChartDataSeries));
        for (int i = 0; i < 2; ++i) {
            // A page without a stored series gets no selection, rather than the first entry.
            const std::optional<int32_t> series = options->nRSChartDataSeries(i);
            m_rs[i].dataSeries->setCurrentIndex(series ? m_rs[i].dataSeries->findEntryData(*series) : -1);
        }
    }
    mbUpdatingControls = false;
    LoadGridPaperLists();
}

// Runs when the toolbox loses activation and when it is unloaded. The position is written in
// twips, 15 to a pixel, the unit LoadFormSettings reads: a window at pixel 810 is stored as 12150.
void frmChartToolbox::SaveFormSettings()
{
    writeSetting(kFormSection, kTop, QString::number(y() * kTwips));
    writeSetting(kFormSection, kLeft, QString::number(x() * kTwips));
    writeSetting(kToolboxSection, kDateFrom2, dateChoiceToStore(m_dates[0]));
    writeSetting(kToolboxSection, kDateTo2, dateChoiceToStore(m_dates[1]));
    writeSetting(kChartOptions, kReversalBoxes, m_cboReversalBoxes->currentText());
    writeSetting(kChartOptions, kCurToolboxTab, QString::number(m_tabs->currentIndex()));
}

bool frmChartToolbox::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Activated by its own appearing (a window system that activates every window it shows):
        // the activation goes back, so that keys typed after opening reach the chart window.
        if (const QPointer<QWidget> keeps = std::exchange(m_keepsActivation, nullptr); keeps && keeps->isVisible()) {
            // The exchange has already emptied the pointer, so one showing hands back at most one
            // activation and the two windows cannot pass it to and fro. Being a QPointer, it is
            // null if the other window was destroyed meanwhile.
            keeps->activateWindow();
            return QWidget::event(event);
        }
    }
    // Saving on every departure keeps the settings current without waiting for Form_Unload.
    if (event->type() == QEvent::WindowDeactivate && m_loaded)
        SaveFormSettings();
    return QWidget::event(event);
}

// The toolbox appears beside the chart window without taking the keyboard from it. Only an
// activation that follows the showing before the program waits for input is handed back: a
// later one is the user's click.
void frmChartToolbox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *active = QApplication::activeWindow();
    // When no window is active, or the toolbox already is, the owner window gets the activation
    // back instead.
    m_keepsActivation = active && active != this ? active : parentWidget();
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { m_keepsActivation = nullptr; },
                Qt::SingleShotConnection);
}

// ---- Pages ----

void frmChartToolbox::setPageVisible(int page, bool visible)
{
    m_tabs->setTabVisible(page, visible);
}

bool frmChartToolbox::isPageVisible(int page) const
{
    return m_tabs->isTabVisible(page);
}

void frmChartToolbox::setCurrentPage(int page)
{
    m_tabs->setCurrentIndex(page);
}

int frmChartToolbox::currentPage() const
{
    return m_tabs->currentIndex();
}

// Finds a button by the object name given in buildPages: First, Previous, Next or Last. Any other
// key gives nullptr.
QAction *frmChartToolbox::navButton(const QString &key) const
{
    for (QAction *action : m_toolNav->actions())
        if (action->objectName() == key)
            return action;
    return nullptr;
}

// Each market-average list takes part in the Tab order only while its page is current.
void frmChartToolbox::setTabOrderOfMarketAverages()
{
    for (int i = 0; i < 2; ++i)
        m_rs[i].marketAverage->setFocusPolicy(m_tabs->currentIndex() == RSPage + i ? Qt::StrongFocus : Qt::ClickFocus);
}

// The chart window's own switches say what is shown: a page stays visible after its chart is
// switched off.
bool frmChartToolbox::rsChartShown(int index) const
{
    // The second relative-strength chart counts as shown only together with the first, so index 1
    // needs both switches on.
    return m_charts->showRS(0) && (index == 0 || m_charts->showRS(1));
}

// ---- Refresh ----

bool frmChartToolbox::RefreshForm(int32_t vnRefreshMessage, bool vbForceRefresh)
{
    // Message 1 passes through all three blocks, 3 only through the last, 4 only through the
    // first, and 5 through the first two. The result is true when the reload of the market-average
    // lists was put off because vbForceRefresh was not set. The first two blocks have run even
    // then, and run again on a forced call. Form_Load must have created the box settings before.
    const int32_t m = vnRefreshMessage;
    if (m == kRefreshDataSource || m == kRefreshGridPapers || m == kRefreshChartOptions) {
        BoxSettingCombo::Refresh(*m_boxSetting);
        if (isPageVisible(RSPage))
            BoxSettingCombo::Refresh(*m_rs[0].boxSetting);
        if (isPageVisible(RSPage) && isPageVisible(RS2Page))
            BoxSettingCombo::Refresh(*m_rs[1].boxSetting);
    }
    if (m == kRefreshDataSource || m == kRefreshChartOptions) {
        ComboBoxList reversals(m_cboReversalBoxes);
        Charts::SetDefaultReversalBoxes(reversals, 0, m_charts->database() ? m_charts->database()->path() : QString());
        // Only a chart on the default entry is affected by a new default; a reversal value chosen
        // explicitly stays as it is.
        if (m_cboReversalBoxes->currentIndex() == 0)
            reversalBoxesClicked();
    }
    if (m == kRefreshDataSource || m == kRefreshCharts) {
        if (!vbForceRefresh)
            return true;
        StatusDisplay::setText(text(666));
        // This order is required: the second list is loaded with the picker and the list of the
        // first.
        LoadRelStrengthTab(0);
        LoadRelStrengthTab(1);
    }
    return false;
}

// Fills the market-average list of one relative-strength page; any index but 0 and 1 is ignored.
// The flag is raised because filling the combo can change its selection, which must not count as
// the user's choice.
void frmChartToolbox::LoadRelStrengthTab(int32_t vnIndex)
{
    if (vnIndex != 0 && vnIndex != 1)
        return;
    mbUpdatingControls = true;
    if (vnIndex == 0) {
        m_rs[0].list->Load();
        CVNDatabase *facade = m_charts->facade();
        // Without a data source facade the chart list is null rather than left over from an
        // earlier one.
        m_rsChartList = facade ? facade->GetChartList() : nullptr;
    } else {
        m_rs[1].list->Load(true, m_rs[0].picker.get(), m_rs[0].list.get());
    }
    mbUpdatingControls = false;
    if (StatusDisplay *status = StatusDisplay::current())
        status->SetStatus(1);
}

// ---- Chart settings ----

std::optional<clsBoxSetting> frmChartToolbox::BoxSetting(int32_t pane) const
{
    // Pane 0 is the main chart, and panes 1 and 2 are the relative-strength pages at index pane -
    // 1. The caller gets a copy, so changing it does not touch the toolbox. Before Form_Load, or
    // for another pane, the result is nullopt.
    if (pane == 0 && m_boxSetting)
        return *m_boxSetting;
    if ((pane == 1 || pane == 2) && m_rs[pane - 1].boxSetting)
        return *m_rs[pane - 1].boxSetting;
    return std::nullopt;
}

// Takes over the values of a chart's setting into the toolbox's own object and shows them, without
// saving or redrawing. The object is filled in place and never replaced, because the chooser stays
// bound to it.
void frmChartToolbox::setBoxSetting(int32_t pane, const clsBoxSetting &setting)
{
    // Testing the main setting is enough for all three panes, since Form_Load creates them
    // together.
    if (pane < 0 || pane > 2 || !m_boxSetting)
        return;
    clsBoxSetting &own = pane == 0 ? *m_boxSetting : *m_rs[pane - 1].boxSetting;
    BoxSettingCombo &chooser = pane == 0 ? *m_boxChooser : *m_rs[pane - 1].chooser;
    mbUpdatingControls = true;
    // The values and the kind are taken; the default setting object stays the toolbox's own,
    // so that the chart's model never reaches the toolbox's combo through it.
    if (own.BoxSettingType() != setting.BoxSettingType())
        chooser.Initialise(own, setting.BoxSettingType(), false, false);
    own.CopyData(setting);
    own.setChartsOwnDefault(setting.ChartsOwnDefault());
    own.setHandleEvents(false);
    BoxSettingCombo::UpdateDefault(own);
    BoxSettingCombo::SetText(own);
    // The text now comes from the chart and not from typing. With the mark left on, the next loss
    // of focus would be treated as an edit.
    chooser.setChanged(false);
    mbUpdatingControls = false;
}

// Returns the value stored with the entry and not its caption, or -1 when nothing is selected.
int32_t frmChartToolbox::ReversalBoxes() const
{
    const int index = m_cboReversalBoxes->currentIndex();
    return index < 0 ? -1 : m_cboReversalBoxes->itemData(index).toInt();
}

// A value not in the list clears the selection, because findData then gives -1, and ReversalBoxes
// returns -1 from then on.
void frmChartToolbox::setReversalBoxes(int32_t vnValue)
{
    mbUpdatingControls = true;
    m_cboReversalBoxes->setCurrentIndex(m_cboReversalBoxes->findData(vnValue));
    mbUpdatingControls = false;
}

// Does nothing before Form_Load has created the list. The chart window is the caller's side here,
// so the selection is shown without being saved or redrawn.
void frmChartToolbox::SetRSMarketAverage(int32_t vnIndex, int32_t vnChartID, const QString &vsChartCode)
{
    if ((vnIndex != 0 && vnIndex != 1) || !m_rs[vnIndex].list)
        return;
    mbUpdatingControls = true;
    m_rs[vnIndex].list->SetChart(vnChartID, vsChartCode);
    mbUpdatingControls = false;
}

void frmChartToolbox::SetRSRatioMultiplier(int32_t vnIndex, int32_t vnRSRatioMultiplier)
{
    if (vnIndex != 0 && vnIndex != 1)
        return;
    mbUpdatingControls = true;
    m_rs[vnIndex].ratio->setText(QString::number(vnRSRatioMultiplier));
    mbUpdatingControls = false;
}

// Stores the toolbox's choices for the current chart, or merely enables the chart window's Save
// button when saving is not automatic and not forced. Calls during a filling of the controls are
// ignored, as are calls without a database or a chart id.
void frmChartToolbox::SaveChartSettings(bool vbForceSave)
{
    if (mbUpdatingControls || !m_boxSetting)
        return;
    const clsCVNOptions *options = clsCVNOptions::current();
    // The value 1 means saving at once, and it also applies when no options are loaded.
    const int32_t saving = options ? options->nChartSaving : 1;
    if (!vbForceSave && saving != 1) {
        m_charts->EnableSaveButton();
        return;
    }
    const std::shared_ptr<JetDatabase> db = m_charts->database();
    if (!db)
        return;
    const int32_t chartId = m_charts->ChartID(true);
    if (chartId == 0)
        return;
    ChartSettingsStore::Settings settings;
    // The settings structure only borrows the box-setting objects for the Save call below; they
    // stay owned by the toolbox.
    settings.boxSetting = m_boxSetting.get();
    settings.reversalBoxes = ReversalBoxes();
    for (int i = 0; i < 2; ++i) {
        // A relative-strength chart not shown was not set up for this chart: its box holds
        // another chart's setting or none.
        if (!rsChartShown(i))
            continue;
        settings.rsBoxSetting[i] = m_rs[i].boxSetting.get();
        if (saveMarketAverage(i)) {
            // Only ids from 1 on stand for a stored chart. With anything lower the market average
            // is left unset in the settings.
            const int32_t id = m_rs[i].list->GetSelectedHardChartID();
            if (id >= 1)
                settings.rsMarketAverage[i] = id;
        }
        if (saveRatio(i))
            settings.rsRatioMultiplier[i] = ratioValue(m_rs[i].ratio->text());
    }
    ChartSettingsStore::Save(*db, chartId, settings);
}

// Reached by a choice from the list, by Enter and by leaving the box. When ComboChanged reports no
// change, nothing is saved or redrawn and the edited mark stays as it was.
void frmChartToolbox::GridPaperChanged()
{
    if (!BoxSettingCombo::ComboChanged(*m_boxSetting))
        return;
    SaveChartSettings(false);
    if (!mbUpdatingControls)
        m_charts->GridPaperChanged();
    // Cleared after the change was dealt with, so that leaving the box after Enter does not repeat
    // the save and the redraw.
    m_boxChooser->setChanged(false);
}

// The counterpart for a relative-strength page; index is 0 or 1, and only that pane is redrawn.
void frmChartToolbox::RSGridPaperChanged(int index)
{
    if (!BoxSettingCombo::ComboChanged(*m_rs[index].boxSetting))
        return;
    SaveChartSettings(false);
    if (!mbUpdatingControls)
        m_charts->RSRedrawRequired(index);
    m_rs[index].chooser->setChanged(false);
}

// Serves three callers: the combo's activated signal, a character typed in the combo, and
// RefreshForm when the default has changed.
void frmChartToolbox::reversalBoxesClicked()
{
    if (mbUpdatingControls)
        return;
    SaveChartSettings(false);
    m_charts->ReversalBoxesChanged();
}

// The data series belongs to the program-wide options and not to the chart, so it bypasses
// SaveChartSettings and is written at once.
void frmChartToolbox::dataSeriesSelected()
{
    if (mbUpdatingControls)
        return;
    clsCVNOptions *options = clsCVNOptions::current();
    const int index = m_scboDataSeries->currentIndex();
    if (options) {
        if (index >= 0)
            options->nChartDataSeries = m_scboDataSeries->entryData(index);
        options->SaveOptions();
    }
    m_charts->RedrawRequired(QString(), false);
}

void frmChartToolbox::rsDataSeriesSelected(int i)
{
    if (mbUpdatingControls)
        return;
    clsCVNOptions *options = clsCVNOptions::current();
    const int index = m_rs[i].dataSeries->currentIndex();
    if (options) {
        if (index >= 0)
            options->setRSChartDataSeries(i, m_rs[i].dataSeries->entryData(index));
        options->SaveOptions();
    }
    // Only the pane of this page is redrawn, while a new main series redraws through
    // RedrawRequired.
    m_charts->RSRedrawRequired(i);
}

void frmChartToolbox::marketAverageSelected(int index)
{
    int32_t chartId = 0;
    QString code;
    bool ownDefault = false;
    m_rs[index].list->GetSelectedChart(chartId, code, !saveMarketAverage(index), ownDefault);
    // The chart window learns of the market average even while controls are being filled, so that
    // both agree on it. Saving and redrawing below are left to real choices by the user.
    m_charts->SetRSMarketAverage(index, chartId, code);
    if (mbUpdatingControls)
        return;
    SaveChartSettings(false);
    // Text that matches no entry leaves nothing to draw against, so no redraw is asked for.
    if (m_rs[index].marketAverage->currentIndex() >= 0)
        m_charts->RSRedrawRequired(index);
}

// A value that is no whole number of 1 or more, or that does not fit 32 bits, is refused and
// the box takes back its remembered value.
void frmChartToolbox::ratioMultiplierLostFocus(int index)
{
    // The message box takes the focus from the box once more: one check at a time.
    if (!mbRatioEdited || m_checkingRatio)
        return;
    const std::optional<int32_t> value = ratioValue(m_rs[index].ratio->text());
    if (value && *value >= 1) {
        // Where the multiplier is kept depends on the option: with the chart through
        // SaveChartSettings, or in the program-wide settings under the key of this page. The
        // rounded number is what gets stored, so 1000.4 is kept as 1000.
        if (saveRatio(index))
            SaveChartSettings(false);
        else
            writeSetting(kChartOptions, kRatioKeys[index], QString::number(*value));
        // Leaving the box again without an edit then costs neither a save nor a redraw.
        mbRatioEdited = false;
        m_charts->RSRedrawRequired(index);
        return;
    }
    m_checkingRatio = true;
    QMessageBox::critical(this, text(683), text(682));
    m_checkingRatio = false;
    // The value put back is the program-wide one, or 1000 when none is stored. The focus returns
    // to the box so that the user can correct the entry.
    m_rs[index].ratio->setText(ratioSetting(index));
    m_rs[index].ratio->setFocus();
}

// Refills one of the three series lists. The relative-strength lists get the entry with code 5 in
// front of the five common ones, so the same code can stand at different positions and must be
// looked up with findEntryData.
void frmChartToolbox::LoadDataSeriesList(SearchableCombo *combo, bool includeMainSeries)
{
    combo->clearEntries();
    if (includeMainSeries)
        combo->addEntry(Language::GetString(kMainSeries.textId, QString::fromUtf16(kMainSeries.english)), kMainSeries.code);
    for (const SeriesEntry &entry : kSeries)
        combo->addEntry(Language::GetString(entry.textId, QString::fromUtf16(entry.english)), entry.code);
    combo->refreshList();
}

// Loads the box settings offered in each combo. The lists of hidden relative-strength pages are
// passed over.
void frmChartToolbox::LoadGridPaperLists()
{
    mbUpdatingControls = true;
    BoxSettingCombo::LoadCombo(*m_boxSetting, true);
    if (isPageVisible(RSPage))
        BoxSettingCombo::LoadCombo(*m_rs[0].boxSetting, true);
    if (isPageVisible(RS2Page))
        BoxSettingCombo::LoadCombo(*m_rs[1].boxSetting, true);
    mbUpdatingControls = false;
}

// ---- Date restriction ----

void frmChartToolbox::LoadDateCombo(SearchableCombo *combo)
{
    combo->clearEntries();
    int32_t code = 0;
    for (const DateEntry &entry : kDateEntries)
        combo->addEntry(Language::GetString(entry.textId, QString::fromUtf16(entry.english)), code++);
    for (int years = 1; years <= 10; ++years) {
        const QString caption = years == 1 ? Language::GetString(676, QStringLiteral("1 Year Ago")) : Language::GetMessage(677, {QString::number(years)}, QStringLiteral("[!Years] Years Ago"));
        // Continues the codes after the eight entries above: 1 year is 8 and 10 years is 17.
        combo->addEntry(caption, years + 7);
    }
    // Follows on from 17, so 12, 15 and 20 years get 18, 19 and 20.
    code = 18;
    for (const DateEntry &entry : kLongAgo)
        combo->addEntry(Language::GetString(entry.textId, QString::fromUtf16(entry.english)), code++);
    combo->setCurrentIndex(-1);
    combo->refreshList();
    combo->setEditText(QString());
}

// The reverse of dateChoiceToStore. A stored date comes back as typed text; a number that is no
// date selects the entry with that code, 3 being "1 Week Ago". The date test comes first, so a
// text that could be read both ways counts as a date.
void frmChartToolbox::restoreDateChoice(DateBox &box, const QString &stored, const QString &earlier)
{
    SearchableCombo *combo = box.combo;
    if (!stored.isEmpty()) {
        bool isNumber = false;
        const int32_t code = stored.toInt(&isNumber);
        if (Data::parseDate(stored)) {
            combo->setCurrentIndex(-1);
            combo->setEditText(stored);
        } else if (isNumber) {
            combo->setCurrentIndex(combo->findEntryData(code));
        }
        // Once a choice is stored in this form, the earlier setting is ignored, even when the code
        // matched no entry.
        return;
    }
    // The earlier setting holds a caption, so it is matched by its text, ignoring case; anything
    // else is shown as if the user had typed it.
    const int index = combo->findText(earlier, Qt::MatchFixedString);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        combo->setCurrentIndex(-1);
        combo->setEditText(earlier);
    }
}

// A date is stored as shown. For a list entry the code is stored, so the choice outlasts a change
// of language, which alters the captions. Empty text, or text that is neither, is stored as 0, the
// code of "(None)".
QString frmChartToolbox::dateChoiceToStore(const DateBox &box) const
{
    const QString shown = box.combo->currentText();
    if (!shown.isEmpty() && Data::parseDate(shown))
        return shown;
    const std::optional<int32_t> code = chosenCode(box.combo);
    return QString::number(code.value_or(0));
}

// A relative entry is worked out from today's date at each call, so "1 Week Ago" moves along with
// the clock. The result is an OLE day number, for example 37987 for 1 January 2004, and 0 stands
// for the zero date.
double frmChartToolbox::restrictionDay(const DateBox &box) const
{
    const QDate date = Charts::GetRestrictionBoxDate(box.combo->currentText(), chosenCode(box.combo),
                                                     Clock::now().date());
    return date == Charts::zeroDate() ? 0.0 : OleDate::fromDate(date);
}

double frmChartToolbox::DateFrom() const
{
    return restrictionDay(m_dates[0]);
}

double frmChartToolbox::DateTo() const
{
    return restrictionDay(m_dates[1]);
}

// Compares with the text remembered on entering the box or at the last change. Choosing an entry,
// pressing Enter and leaving the box all end here, and the comparison turns them into a single
// redraw.
void frmChartToolbox::ChangedDate(int box)
{
    DateBox &date = m_dates[box];
    const QString shown = date.combo->currentText();
    if (shown.compare(date.remembered, Qt::CaseInsensitive) == 0)
        return;
    date.remembered = shown;
    m_charts->RedrawRequired(QString(), false);
}

// ---- Last values ----

void frmChartToolbox::SetInfo(const QString &vsState, double vdteLast, const QVariant &vvOpenValue,
                              const QVariant &vvHighValue, const QVariant &vvLowValue,
                              const QVariant &vvCloseValue, const QVariant &vvVolume, bool bIsBullishP,
                              const QVariant &vvRSValue, const QVariant &vvRS2Value)
{
    // Fills the last-values box: the chart state in bold on the first line, then date, prices and
    // volume, then the relative-strength values if there are any. A date of 0 only empties the
    // box. A price or volume that is missing shows text 100 in its place.
    const QString missing = text(100);
    const auto present = [](const QVariant &value) { return value.isValid() && !value.isNull(); };
    m_txtInfo->clear();
    if (vdteLast == 0)
        return;
    QStringList values;
    for (const QVariant &price : {vvOpenValue, vvHighValue, vvLowValue, vvCloseValue})
        values.append(present(price) ? CorvaneGen::FormatValue(price, bIsBullishP, false) : missing);
    QString volume = missing;
    if (present(vvVolume)) {
        // "#,###": grouped whole units, and nothing at all for 0.
        const double units = VbNumbers::roundHalfAway(CorvaneGen::SafeVal(vvVolume));
        // Halves are rounded away from zero, so 1234567.5 shows as 1,234,568 in an English locale.
        volume = units == 0 ? QString() : QLocale().toString(qlonglong(units));
    }
    values.append(volume);
    const QDateTime when = OleDate::toDateTime(vdteLast);
    QString dateText = QLocale().toString(when.date(), QLocale::ShortFormat);
    // The time appears only when the hour or the minute is not 0, so daily data stamped midnight
    // shows the date alone.
    if (when.time().hour() != 0 || when.time().minute() != 0)
        dateText += QLatin1Char(' ') + QLocale().toString(when.time(), QLocale::ShortFormat);
    // Put in front because the date is the first placeholder of the message.
    values.prepend(dateText);

    const QString firstLine = Language::GetMessage(1127, {vsState}, QStringLiteral("Chart state: [!State]")) + QStringLiteral("\r\n");
    QString body = Language::GetMessage(1129, values, QString::fromUtf16(kLastValues));
    if (present(vvRSValue))
        body += QStringLiteral("\r\n") + Language::GetString(1203, QStringLiteral("RS:")) + QLatin1Char(' ')
            + CorvaneGen::FormatValue(vvRSValue, false, true);
    // Appended with a comma to the line that the first relative-strength value began.
    if (present(vvRS2Value))
        body += QStringLiteral(", ") + Language::GetString(1218, QStringLiteral("RS2:")) + QLatin1Char(' ')
            + CorvaneGen::FormatValue(vvRS2Value, false, true);

    m_txtInfo->setPlainText(firstLine + body);
    QTextCursor cursor(m_txtInfo->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The whole text is made plain before the first line is made bold. In the other order the
    // plain weight would wipe out the bold one.
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    cursor.mergeCharFormat(plain);
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    // Setting the position without an anchor drops the selection, which would otherwise stay
    // visible in the box. The cursor then goes on to the second line.
    cursor.setPosition(cursor.position());
    cursor.movePosition(QTextCursor::NextBlock);
    m_txtInfo->setTextCursor(cursor);
}

// ---- Moving averages ----

void frmChartToolbox::LoadMovingAverageList()
{
    // Rebuilds the list from the chart's averages and sets which buttons work. Delete needs only
    // the averages, while Add and Edit also need an installed editor. It has to run after each
    // change of the collection, since the lines carry positions in it.
    m_lstMA->clear();
    clsMovingAverageItems *items = m_charts->MovingAverages();
    const bool canEdit = static_cast<bool>(movingAverageEditor());
    m_cmdMAAdd->setEnabled(items && canEdit);
    m_cmdMAEdit->setEnabled(items && canEdit);
    m_cmdMADelete->setEnabled(items != nullptr);
    if (!items)
        return;
    // Positions count from 1 and are what Item and Delete receive from a line. After a deletion
    // the lines that follow would be off by one without a reload.
    int32_t position = 1;
    for (const auto &average : items->Items()) {
        auto *line = new QListWidgetItem(average->Description(), m_lstMA);
        line->setData(Qt::UserRole, position++);
    }
    if (m_lstMA->count() > 0)
        m_lstMA->setCurrentRow(0);
}

void frmChartToolbox::MovingAverageChanged()
{
    // Averages are slow to draw on long histories: a change waits for the user's Refresh, however
    // the refreshing option is set, so several can be made before one redraw.
    m_charts->RedrawRequired(QString(), true);
}

void frmChartToolbox::cmdMAAdd_Click()
{
    clsMovingAverageItems *items = m_charts->MovingAverages();
    const MovingAverageEditor &editor = movingAverageEditor();
    if (!items || !editor)
        return;
    // Owned here until the editor confirms it, so a cancelled dialog discards the new average
    // without touching the collection.
    auto average = std::make_unique<clsMovingAverage>();
    if (editor(this, *average)) {
        items->Add(std::move(average));
        LoadMovingAverageList();
    }
    MovingAverageChanged();
}

void frmChartToolbox::cmdMAEdit_Click()
{
    clsMovingAverageItems *items = m_charts->MovingAverages();
    const MovingAverageEditor &editor = movingAverageEditor();
    if (!items || !editor)
        return;
    QListWidgetItem *line = m_lstMA->currentItem();
    // Stays null when no line is selected, and the warning below covers that as well as a position
    // without an average.
    clsMovingAverage *average = line ? items->Item(line->data(Qt::UserRole).toInt()) : nullptr;
    if (!average) {
        QMessageBox::warning(this, text(1174), text(1173));
        return;
    }
    // The editor works directly on the average in the collection, so after OK there is nothing to
    // add, only to save. The list is reloaded because the description may have changed.
    if (editor(this, *average)) {
        items->SaveItems();
        LoadMovingAverageList();
    }
    MovingAverageChanged();
}

void frmChartToolbox::cmdMADelete_Click()
{
    clsMovingAverageItems *items = m_charts->MovingAverages();
    if (!items)
        return;
    QListWidgetItem *line = m_lstMA->currentItem();
    if (!line) {
        QMessageBox::warning(this, text(1174), text(1173));
        return;
    }
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, text(1176), Language::GetMessage(1175, {line->text()}, QStringLiteral("Delete the moving average \"[!Average]\"?")),
                              QMessageBox::Yes | QMessageBox::No);
    // Closing the question without an answer counts as No.
    if (answer != QMessageBox::Yes)
        return;
    items->Delete(line->data(Qt::UserRole).toInt());
    LoadMovingAverageList();
    MovingAverageChanged();
}

// ---- Notes ----

void frmChartToolbox::ShowNotes(const QString &notes, int32_t softId, const QString &code)
{
    // Remembers the owner together with the text, which is what SaveNote relies on. The previous
    // content of the box is replaced without being saved here, so it must have been saved before
    // this call.
    m_notesChart = NotesOwner{softId, code};
    m_txtNotes->setPlainText(notes);
}

// The notes go to the chart they were shown for: the box may lose the focus only after the
// chart window has moved on to another chart.
void frmChartToolbox::SaveNote()
{
    const std::shared_ptr<JetDatabase> db = m_charts->database();
    if (!db || !m_notesChart)
        return;
    // The id is worked out from the remembered owner and not from the chart now on display. An id
    // of 0 means there is no chart to attach the notes to, and nothing is written.
    const int32_t chartId = m_charts->HardChartIDOf(m_notesChart->softId, m_notesChart->code, true);
    if (chartId == 0)
        return;
    ChartSettingsStore::SaveNotes(*db, chartId, m_txtNotes->toPlainText());
}

// ---- Keys and focus ----

void frmChartToolbox::moveFocusToCharts()
{
    // The window is activated first because setFocus takes effect at once only inside the active
    // window.
    if (QWidget *top = m_charts->window())
        top->activateWindow();
    m_charts->setFocus(Qt::OtherFocusReason);
}

// The key goes once more to the chart window: as the main window's menu shortcut when one
// answers to it, else as a key stroke.
void frmChartToolbox::relayKey(const QKeyEvent &key)
{
    // The focus moves before the command runs, so an action that looks at the focused widget finds
    // the chart window and not a box of the toolbox.
    moveFocusToCharts();
    const QKeySequence sequence(QKeyCombination(key.modifiers(), Qt::Key(key.key())));
    // The first enabled action with this shortcut wins and ends the search. A disabled one is
    // passed over, and the key then goes to the chart window as a plain key press.
    for (QAction *action : m_charts->window()->findChildren<QAction *>()) {
        if (action->isEnabled() && action->shortcuts().contains(sequence)) {
            action->trigger();
            return;
        }
    }
    // The copy is sent straight to the chart window and handled before sendEvent returns, so a
    // local object is enough.
    QKeyEvent copy(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
    QCoreApplication::sendEvent(m_charts, &copy);
}

// The keys the toolbox sees before its controls; true when the key is consumed.
bool frmChartToolbox::handleKey(QKeyEvent *key)
{
    // Keys are relayed only while the chart window is visible and enabled. At other times the
    // controls of the toolbox keep them.
    const bool chartsReady = m_charts->isEnabled() && m_charts->isVisible();
    if ((key->modifiers() & Qt::ControlModifier) && chartsReady) {
        // Editing keys stay with a focused text field; other Ctrl keys go to the chart window.
        if (!(isTextField(QApplication::focusWidget()) && isEditingKey(*key))) {
            // Ctrl pressed alone moves the focus ahead of time, so the key that follows goes to
            // the chart window directly. It is not consumed, since it carries no command yet.
            if (key->key() == Qt::Key_Control) {
                moveFocusToCharts();
                return false;
            }
            relayKey(*key);
            return true;
        }
    }
    // F1 is left out of the range, so it can still bring up help for the focused box.
    if (key->key() >= Qt::Key_F2 && key->key() <= Qt::Key_F12) {
        if (!chartsReady)
            return false;
        relayKey(*key);
        return true;
    }
    // Escape raises the program-wide abort flag and is passed on, so the focused control also
    // receives it.
    if (key->key() == Qt::Key_Escape)
        CorvaneGen::gbAbort = true;
    return false;
}

// Sees the events of the window and its controls before they do; returning true keeps an event
// from its target. It routes keys, turns typed characters and Enter into choices, and uses focus
// changes to remember, check and save what was typed.
bool frmChartToolbox::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Function keys and Ctrl keys come here as key strokes, whatever the main window's
        // shortcuts say, so that the rules below decide where they go.
        auto *key = static_cast<QKeyEvent *>(event);
        QObject *focus = QApplication::focusWidget();
        // An unhandled key travels from the focused widget up through its parents, all of which
        // are filtered. Only the delivery at the focus counts, and without a focus widget the
        // window itself stands in.
        if (comboOf(watched) != comboOf(focus ? focus : this))
            break;
        const bool functionKey = key->key() >= Qt::Key_F2 && key->key() <= Qt::Key_F12;
        // Ctrl on its own is no shortcut, so there is nothing to claim for it.
        const bool ctrlKey = (key->modifiers() & Qt::ControlModifier) && key->key() != Qt::Key_Control;
        // The keys that close the chart window reach the main window's close at any time, also
        // while work holds the chart window (the close then waits for it).
        if (WindowsShell::closeChildKeys().contains(QKeySequence(key->keyCombination())))
            break;
        if (functionKey || ctrlKey) {
            // Accepting this event tells Qt to deliver the key as an ordinary key press instead of
            // firing a shortcut. It then arrives in the KeyPress case below.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only where the key arrives first, a combo and its line edit counting as one.
        QObject *focus = QApplication::focusWidget();
        if (!focus)
            focus = this;
        QObject *target = comboOf(watched);
        if (target != comboOf(focus))
            break;
        if (handleKey(key))
            return true;
        // Typing a character selects the reversal entry whose whole caption equals it, so 3 finds
        // "3" but not "30".
        if (target == m_cboReversalBoxes && !key->text().isEmpty()) {
            const int index = m_cboReversalBoxes->findText(key->text(), Qt::MatchFixedString);
            if (index >= 0) {
                m_cboReversalBoxes->setCurrentIndex(index);
                // Needed because setCurrentIndex does not emit activated.
                reversalBoxesClicked();
                return true;
            }
        }
        for (int k = 0; k < 2; ++k) {
            // Return is the main key and Enter the one on the number pad; both confirm a typed
            // date and go no further.
            if (target == m_dates[k].combo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                ChangedDate(k);
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn:
        // A list of matches dropping down and closing again is no entry into the box.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        // The text found on entry is the one ChangedDate compares with, so passing through the box
        // without a change causes no redraw.
        for (DateBox &date : m_dates)
            if (watched == date.combo)
                date.remembered = date.combo->currentText();
        // Selecting the text waits until the event loop runs again. Done at once, the mouse click
        // that gave the box its focus would clear the selection.
        for (RSPageControls &rs : m_rs)
            if (watched == rs.ratio)
                QTimer::singleShot(0, rs.ratio, [edit = rs.ratio] { edit->selectAll(); });
        break;
    case QEvent::FocusOut:
        // Opening a drop-down or a context menu does not count as leaving the box, so nothing is
        // checked or saved yet.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        for (int k = 0; k < 2; ++k)
            if (watched == m_dates[k].combo)
                ChangedDate(k);
        for (int i = 0; i < 2; ++i)
            if (watched == m_rs[i].ratio)
                ratioMultiplierLostFocus(i);
        // Notes are written each time the box is left, whether or not they were edited.
        if (watched == m_txtNotes)
            SaveNote();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
