/*
 * Shows the chart picked from a portfolio beside up to two relative-strength charts, and passes
 * pickers, menus, keys and mouse on to the helpers that do the work. Form_Load fills the window
 * before it is first seen, Form_Activate does the first drawing and Form_Unload stores the
 * settings and lets go. A picked chart ends in RedrawRequired, which ChartWindowDisplay carries
 * out; pages, lines and notes have helpers of their own. mbLoadingLists keeps the pickers from
 * answering changes made by the code, and mctlCurChart with mobjCurChart names the chart that
 * commands act on.
 */
#include "charting/windows/frmViewCharts.h"

#include "charting/chart/ChartDataServices.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/ChartSettingsStore.h"
#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/annotations/clsMovingAverageItems.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/ChartPrintPage.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/Utilities.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IChartInfo.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/Variant.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/windows/ChartAnnotationCommands.h"
#include "charting/windows/ChartPageBuilder.h"
#include "charting/windows/ChartWindowDisplay.h"
#include "charting/windows/RelativeStrengthPanes.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartOptions.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmNotes.h"
#include "charting/windows/frmPrintPreview.h"
#include "platform/printing/ProgramPrinter.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/runtime/ui/ChildActivation.h"
#include "platform/settings/ProgramFolder.h"
#include "platform/searchable/SearchableCombo.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAction>
#include <QActionGroup>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QCoreApplication>
#include <QTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>

#include <optional>

namespace {

// Settings sections and keys.
constexpr char16_t kViewCharts[] = u"ViewCharts";
constexpr char16_t kFormSize[] = u"FormSize";
constexpr char16_t kFormSection[] = u"frmViewCharts";
constexpr char16_t kChartOptions[] = u"ChartOptions";
constexpr char16_t kPortfolioID[] = u"PortfolioID";
constexpr char16_t kVolumeHistogram[] = u"VolumeHistogram";
constexpr char16_t kShowBoxDetails[] = u"ShowBoxDetails";
constexpr char16_t kSplitterPos[] = u"SplitterPos";
constexpr char16_t kHorizontalSplitterPos[] = u"HorizontalSplitterPos";
constexpr char16_t kViewChartToolbox[] = u"ViewChartToolbox";

// Menu items the window answers and keeps.
constexpr int32_t kMenuFileExportChart = 4;
constexpr int32_t kMenuFileCleanupDatabase = 8;
constexpr int32_t kMenuFilePrintSetup = 9;
constexpr int32_t kMenuFilePrint = 10;
constexpr int32_t kMenuToolbarPrint = 11;
constexpr int32_t kMenuFilePrintPreview = 12;
constexpr int32_t kMenuEditCut = 15;
constexpr int32_t kMenuEditCopy = 16;
constexpr int32_t kMenuEditPaste = 17;
constexpr int32_t kMenuEditDelete = 18;
constexpr int32_t kMenuEditInsertEntity = 19;
constexpr int32_t kMenuEditDeleteEntity = 20;
constexpr int32_t kMenuEditSepInsDelCharts = 21;
constexpr int32_t kMenuEditDeleteAllLines = 22;
constexpr int32_t kMenuEditSepLines = 23;
constexpr int32_t kMenuViewBoxDetails = 43;
constexpr int32_t kMenuToolsEmail = 57;
constexpr int32_t kMenuToolsEmailJPG = 58;
constexpr int32_t kMenuToolsEmailPDF = 59;
constexpr int32_t kMenuChartPopup = 66;
constexpr int32_t kMenuPopupDeleteLine = 67;
constexpr int32_t kMenuPopupLineSettings = 68;
constexpr int32_t kMenuPopupDeleteAllChartLines = 69;
// The comment items from here to kMenuPopupDeleteAllComments must stay consecutive, as
// SetFormMenuDefaults walks from the first to the last.
constexpr int32_t kMenuPopupAddComment = 71;
constexpr int32_t kMenuPopupEditComment = 72;
constexpr int32_t kMenuPopupResizeComment = 73;
constexpr int32_t kMenuPopupDeleteComment = 74;
constexpr int32_t kMenuPopupDeleteAllComments = 75;
constexpr int32_t kMenuPopupShowDetails = 77;
constexpr int32_t kMenuPopupAlwaysShowDetails = 78;
constexpr int32_t kMenuViewRefresh = 30;
constexpr int32_t kMenuViewRS = 32;
constexpr int32_t kMenuViewRS2 = 33;
constexpr int32_t kMenuViewVolumeHistogram = 34;
// The four navigation items must stay consecutive and in this order: SetPageButtonStatus reaches
// them as this number plus 0 to 3 for first, previous, next and last.
constexpr int32_t kMenuViewFirstChart = 36;
constexpr int32_t kMenuViewPreviousChart = 37;
constexpr int32_t kMenuViewNextChart = 38;
constexpr int32_t kMenuViewLastChart = 39;
constexpr int32_t kMenuViewChartToolbox = 42;

// Refresh messages.
constexpr int32_t kRefreshDataSource = 1;
constexpr int32_t kRefreshPortfolios = 2;
constexpr int32_t kRefreshCharts = 3;
constexpr int32_t kRefreshChartOptions = 5;
constexpr int32_t kRefreshOptions = 6;

// In pixels, unlike the lengths in LayoutPanes, which turns it into 450 twips.
constexpr int kTopBarHeight = 30;

QString readSetting(const char16_t *section, const char16_t *key, const QString &defaultValue)
{
    const QString value = General::ReadIni(QString::fromUtf16(section), QString::fromUtf16(key));
    return value.isEmpty() ? defaultValue : value;
}

bool readFlag(const char16_t *section, const char16_t *key)
{
    // A flag that was never stored counts as on, and so does any text other than "False" in
    // whatever case; even "0" is on.
    return readSetting(section, key, QStringLiteral("True")).compare(u"False", Qt::CaseInsensitive) != 0;
}

float readFraction(const char16_t *key, float defaultValue)
{
    bool ok = false;
    // A missing value reads as 0 and fails the test below like unreadable text does. Only a
    // fraction strictly between 0 and 1 is taken: 0.4 is kept, while 0, 1 and 1.2 give the
    // default.
    const float value = readSetting(kFormSection, key, QStringLiteral("0")).toFloat(&ok);
    return ok && value > 0 && value < 1 ? value : defaultValue;
}

SearchableCombo *makeCombo(QWidget *parent, bool allowBlank)
{
    auto *combo = new SearchableCombo(parent);
    // The list orders its entries itself, so an entry's position says nothing about the order of
    // adding; entries are found again by the id stored with them.
    combo->setSorted(true);
    combo->setLimitToList(true);
    // Widths of the design (twips): portfolio 2700, name 3300 at least, code 2300. On a narrow
    // screen they give way, so the buttons and the chart counter beside them stay clear.
    combo->setMinimumWidth(allowBlank ? 110 : 90);
    combo->setMaximumWidth(allowBlank ? 200 : 180);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

} // namespace

// The chart to open with. Any value but 0 makes Form_Load select portfolio 1 instead of the stored
// one, and a value above 0 makes the first activation pick that chart.
int32_t frmViewCharts::gnViewChartID = 0;
// True from the end of Form_Load until Form_Unload. Activations outside that span are ignored, and
// a second unload does nothing.
bool frmViewCharts::gbViewChartsLoaded = false;

frmChartToolbox *frmViewCharts::toolbox() const
{
    return m_toolbox;
}

frmViewCharts::frmViewCharts(CVNDatabase *facade, QWidget *parent)
    : QWidget(parent), m_facade(facade)
{
    setObjectName(QStringLiteral("frmViewCharts"));
    setWindowTitle(Language::GetString(71, QStringLiteral("View Charts")));
    // Made before the toolbar, because the refresh button's image is set through it further down.
    m_display = std::make_unique<ChartWindowDisplay>(*this);

    // A move over the window's own background or its bar tells the active chart the mouse left.
    setMouseTracking(true);
    m_picTop = new QWidget(this);
    auto *top = new QHBoxLayout(m_picTop);
    top->setContentsMargins(4, 2, 4, 2);
    m_picTop->setObjectName(QStringLiteral("picTop"));
    lblPortfolio = new QLabel(Language::GetString(79, QStringLiteral("&Portfolio:")), m_picTop);
    top->addWidget(lblPortfolio);
    m_scboCategory = makeCombo(m_picTop, false);
    lblPortfolio->setBuddy(m_scboCategory);
    // The pickers take the row's room up to their widest before its end does.
    top->addWidget(m_scboCategory, 1);
    lblName = new QLabel(QLatin1Char(' ') + Language::GetString(76, QStringLiteral("&Name:")), m_picTop);
    top->addWidget(lblName);
    m_scboChart = makeCombo(m_picTop, true);
    lblName->setBuddy(m_scboChart);
    top->addWidget(m_scboChart, 1);
    lblCode = new QLabel(Language::GetString(75, QStringLiteral("Co&de:")), m_picTop);
    top->addWidget(lblCode);
    m_scboCode = makeCombo(m_picTop, true);
    m_scboCode->setMinimumWidth(75);
    m_scboCode->setMaximumWidth(153);
    lblCode->setBuddy(m_scboCode);
    top->addWidget(m_scboCode, 1);
    toolRefresh = new QToolBar(m_picTop);
    m_btnRefresh = toolRefresh->addAction(Language::GetString(890, QStringLiteral("Refresh Chart")));
    m_btnRefresh->setObjectName(QStringLiteral("Refresh"));
    m_btnRefresh->setToolTip(Language::GetString(890, QStringLiteral("Refresh Chart")));
    connect(m_btnRefresh, &QAction::triggered, this, [this] { MenuViewRefresh(); });
    m_display->setRefreshImage(1);
    top->addWidget(toolRefresh);
    toolCharts = new QToolBar(m_picTop);
    m_btnSave = toolCharts->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
    m_btnSave->setObjectName(QStringLiteral("Save"));
    m_btnSave->setToolTip(Language::GetString(887, QStringLiteral("Save Chart Toolbox Settings")));
    m_btnSave->setVisible(false);
    // Saves through the toolbox and then greys the button; EnableSaveButton lights it again.
    connect(m_btnSave, &QAction::triggered, this, [this] {
        if (m_toolbox)
            m_toolbox->SaveChartSettings(true);
        m_btnSave->setEnabled(false);
    });
    // The group lets one tool be pressed at a time. Checking an action from code does not trigger
    // it, so code that changes the tool must call setCurrentTool as well.
    auto *tools = new QActionGroup(toolCharts);
    m_btnTrendLine = toolCharts->addAction(QStringLiteral("TrendLine"));
    m_btnZoom = toolCharts->addAction(QStringLiteral("Zoom"));
    for (QAction *tool : {m_btnTrendLine, m_btnZoom}) {
        // The name doubles as the key that setCurrentTool stores and mouseMode compares, so it
        // must not be translated.
        tool->setObjectName(tool->text());
        tool->setCheckable(true);
        tools->addAction(tool);
        connect(tool, &QAction::triggered, this, [this, tool] { setCurrentTool(tool->objectName()); });
    }
    m_btnTrendLine->setChecked(true);
    m_btnTrendLine->setToolTip(Language::GetString(888, QStringLiteral("Trend Line Tool")));
    m_btnZoom->setToolTip(Language::GetString(1103, QStringLiteral("Zoom. Left button = IN, right button = OUT")));
    m_btnZoom->setEnabled(false);
    m_btnRelStrength = toolCharts->addAction(QStringLiteral("RelStrength"));
    m_btnRelStrength->setToolTip(Language::GetString(889, QStringLiteral("Display Relative Strength Chart")));
    m_btnRelStrength2 = toolCharts->addAction(QStringLiteral("RelStrength2"));
    m_btnRelStrength2->setToolTip(
        Language::GetString(9925, QStringLiteral("Display Additional Relative Strength Chart")));
    m_btnVolume = toolCharts->addAction(QStringLiteral("Volume"));
    m_btnVolume->setToolTip(Language::GetString(1214, QStringLiteral("Display Volume Histogram(s)")));
    for (QAction *button : {m_btnRelStrength, m_btnRelStrength2, m_btnVolume}) {
        button->setObjectName(button->text());
        button->setCheckable(true);
    }
    // A click has already flipped the button when this runs, so the new state is worked out from
    // the pane's own state and not from the button. SetRelStrengthButton then brings the button
    // into line, and the volume button works the same way.
    connect(m_btnRelStrength, &QAction::triggered, this, [this] { ShowRS(0, !m_rs->isOn(0)); });
    connect(m_btnRelStrength2, &QAction::triggered, this, [this] { ShowRS(1, !m_rs->isOn(1)); });
    connect(m_btnVolume, &QAction::triggered, this, [this] { SetVolume(!mbShowVolume); });
    toolCharts->setMinimumWidth(toolCharts->sizeHint().width());
    toolCharts->setObjectName(QStringLiteral("toolCharts"));
    top->addWidget(toolCharts);
    // Moving up from a chart over the bar or the chart toolbar tells the chart the mouse left
    // it (eventFilter); the pickers, the Refresh button and the labels tell nothing.
    m_picTop->setMouseTracking(true);
    toolCharts->setMouseTracking(true);
    // Without tracking, Qt reports moves only while a mouse button is held, and eventFilter would
    // not hear of the pointer passing over the tool buttons.
    for (QWidget *button : toolCharts->findChildren<QWidget *>())
        button->setMouseTracking(true);
    m_lblPage = new QLabel(m_picTop);
    top->addWidget(m_lblPage);
    top->addStretch(1);

    for (int i = 0; i < 3; ++i) {
        // Control 0 is the main chart, 1 and 2 are the first and second relative-strength charts.
        // Code that counts relative-strength panes from 0 therefore adds 1 to reach the control.
        m_ctlChart[i] = new ctlPnFChart(this);
        m_ctlChart[i]->setObjectName(QStringLiteral("ctlChart%1").arg(i));
        m_ctlChart[i]->setHost(this);
        connect(m_ctlChart[i], &ctlPnFChart::ActiveChart, this, [this, i] { ctlChart_ActiveChart(i); });
        connect(m_ctlChart[i], &ctlPnFChart::BoxValueChanged, this, &frmViewCharts::boxValueChanged);
    }
    m_cmdVerticalSplitter = new QFrame(this);
    m_cmdVerticalSplitter->setFrameShape(QFrame::VLine);
    m_cmdVerticalSplitter->setCursor(Qt::SplitHCursor);
    m_cmdHorizontalSplitter = new QFrame(this);
    m_cmdHorizontalSplitter->setFrameShape(QFrame::HLine);
    m_cmdHorizontalSplitter->setCursor(Qt::SplitVCursor);
    m_cmdVerticalSplitter->installEventFilter(this);
    m_cmdHorizontalSplitter->installEventFilter(this);

    connect(m_scboCategory, &SearchableCombo::itemSelected, this,
            [this](int) { scboCategory_ItemSelected(); });
    connect(m_scboChart, &SearchableCombo::itemSelected, this,
            [this](int) { scboChart_ItemSelected(); });
    connect(m_scboCode, &SearchableCombo::itemSelected, this,
            [this](int) { scboCode_ItemSelected(); });
    m_rs = std::make_unique<RelativeStrengthPanes>(this);
    m_annotationCommands = std::make_unique<ChartAnnotationCommands>(m_ctlChart, this, this);
    m_page = std::make_unique<ChartPageBuilder>(*this);
    BusyGuard::install();
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

frmViewCharts::~frmViewCharts()
{
    // The toolbox belongs to the main window and would outlive this one, so it is deleted by hand.
    // After Form_Unload the pointer is null already and the delete does nothing.
    delete m_toolbox.data();
    // The models read through the services and the annotations: they go first; then the views
    // of lines and notes, while the surfaces they are drawn on still stand; then the controls.
    for (ctlPnFChart *control : m_ctlChart)
        control->terminateChart();
    m_annotationCommands->clear();
    for (ctlPnFChart *control : m_ctlChart)
        delete control;
}

void frmViewCharts::Form_Load()
{
    // Set before the work starts, so that a show event arriving while the window loads does not
    // load it a second time.
    mbLoaded = true;
    mbFirstActivate = true;
    StatusDisplay::setFraction(0);
    StatusDisplay::setText(Language::GetString(885, QStringLiteral("Loading View Charts...")));
    mobjDB = m_facade ? m_facade->Database() : nullptr;
    // PrepareChart hands these services to the chart models, so they are made before the controls
    // are initialised below.
    m_services = std::make_unique<ChartDataServices>(m_facade, mobjDB);
    mobjMovingAverages = std::make_unique<clsMovingAverageItems>(mobjDB);
    mobjMovingAverages->Load();

    m_rs->load();
    mbShowVolume = readFlag(kFormSection, kVolumeHistogram);
    // Both positions are kept as fractions of the window's inner size and turned into twips by
    // LayoutPanes, so the panes keep their proportions when the window is resized.
    msngVSplitterPos = readFraction(kSplitterPos, 0.67f);
    msngHSplitterPos = readFraction(kHorizontalSplitterPos, 0.5f);

    for (int i = 0; i < 3; ++i) {
        // The second argument tells relative-strength panes from the main chart and the third is
        // the pane's index: controls 1 and 2 become panes 0 and 1.
        m_ctlChart[i]->Initialise(mobjDB, i > 0, i > 0 ? i - 1 : 0);
    }
    VolumeHistogramStatus();
    mctlCurChart = m_ctlChart[0];
    // No control has had the mouse yet. With -1 even the first move over control 0 counts as a
    // change and sets the focus marks.
    mnCurChartIndex = -1;
    m_display->setChartLoaded(false);
    mbReloadOnActivate = false;
    setCurrentTool(QStringLiteral("TrendLine"));

    // The main window may have handed over its menu already; setting the defaults again from an
    // empty state would wipe what it gave.
    if (!mbMenuDefaultsSet)
        SetFormMenuDefaults(MenuState{});
    // These marks are written directly, without menuStateChanged, after the defaults above so that
    // they are not overwritten by them.
    mMenuItems[kMenuViewRS].Checked = m_rs->isOn(0);
    mMenuItems[kMenuViewRS2].Checked = m_rs->shows(1);
    mMenuItems[kMenuViewRS2].Enabled = m_rs->isOn(0);
    mMenuItems[kMenuViewVolumeHistogram].Checked = mbShowVolume;
    mMenuItems[kMenuViewChartToolbox].Checked = readFlag(kFormSection, kViewChartToolbox);

    // The toolbox, hidden until the window is the active child; its owner is the main window.
    delete m_toolbox.data();
    m_toolbox = new frmChartToolbox(this, General::mainWindow());
    m_toolbox->Form_Load();
    m_toolbox->lblChartNo()->clear();
    ShowSaveButton();

    // The portfolio list; the chart to open selects portfolio 1.
    mbLoadingLists = true;
    // While the flag is up, scboCategory_ItemSelected returns at once, so filling the list cannot
    // load charts for a selection that is not final.
    m_scboCategory->clearEntries();
    if (m_facade) {
        for (auto list = m_facade->GetPortfolioList(); list && !list->IsEOF(); list->MoveNext())
            m_scboCategory->addEntry(list->GetData(PortfolioField::Name).toString(),
                                     list->GetData(PortfolioField::SoftId).toInt32());
    }
    int position = -1;
    // A chart asked for needs portfolio 1, and without it nothing is selected. Otherwise the
    // stored portfolio is taken, or the first in the list when the stored one is gone.
    if (gnViewChartID != 0) {
        position = m_scboCategory->findEntryData(1);
    } else {
        position = m_scboCategory->findEntryData(
            readSetting(kViewCharts, kPortfolioID, QStringLiteral("1")).toInt());
        if (position < 0 && m_scboCategory->count() > 0)
            position = 0;
    }
    m_scboCategory->setCurrentIndex(position);
    mbLoadingLists = false;
    // Called by hand, since the selection above was made with the flag up and loaded no charts.
    SetupChartCombos();
    SetNameAndCodeComboVisibility();

    // The auto-refresh period (milliseconds) of intraday charts; anything but a number is none.
    bool ok = false;
    const int interval = General::ReadIniFile(QDir(ProgramFolder::corvane()).filePath(QStringLiteral("AutoRefresh.ini")),
                                              QStringLiteral("AutoRefresh"), QStringLiteral("Interval"),
                                              QString()).trimmed().toInt(&ok);
    // The text "60000" refreshes once a minute; "abc", an empty value, 0 or a negative number
    // starts no timer.
    if (ok && interval > 0) {
        m_display->startAutoRefresh(interval);
    }

    setupRSPanes();
    m_toolbox->setPageVisible(frmChartToolbox::RSPage, false);
    m_toolbox->setPageVisible(frmChartToolbox::RS2Page, false);
    m_rs->showToolboxPages(m_toolbox);
    SetPageButtonStatus();
    StatusDisplay::setFraction(1);
    gbViewChartsLoaded = true;
}

void frmViewCharts::Form_Activate()
{
    // RefreshRequired merely sets this mark, so a change made while another window is in front
    // costs a single reload on coming back.
    if (mbReloadOnActivate) {
        StatusDisplay::setFraction(0);
        StatusDisplay::setText(Language::GetString(702, QStringLiteral("Reloading Charts...")));
        SetupChartCombos();
        StatusDisplay::setFraction(1);
        mbReloadOnActivate = false;
    }
    // The toolbox follows each activation, as Form_Deactivate hides it. What comes after the next
    // test belongs to the first activation alone.
    ShowHideChartToolbox();
    if (!mbFirstActivate)
        return;
    // Nothing to print, export, copy or send until a chart has been displayed.
    for (int32_t item : {kMenuEditDelete, kMenuFilePrint, kMenuFilePrintPreview, kMenuEditCopy,
                         kMenuFileExportChart, kMenuToolsEmail})
        setMenuEnabled(item, false);
    SetChartLineMenuStatus();
    const bool boxDetails = readFlag(kFormSection, kShowBoxDetails);
    // The main menu item and the pop-up item are one switch and must be given the same state.
    setMenuChecked(kMenuPopupAlwaysShowDetails, boxDetails);
    setMenuChecked(kMenuViewBoxDetails, boxDetails);
    SetAlwaysShowBoxInfo(boxDetails);
    // The window opens maximised unless a placement of its own was stored.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        General::ReadFormDefaults(frame, QString::fromUtf16(kViewCharts), QString::fromUtf16(kFormSize));
    // The user starts by picking a chart: the name list when it shows, else the code list.
    if (m_scboChart->isVisibleTo(this) && m_scboChart->isEnabled())
        m_scboChart->setFocus();
    else if (m_scboCode->isVisibleTo(this) && m_scboCode->isEnabled())
        m_scboCode->setFocus();
    RedrawRequired(QString());
    {
        // The first drawing lets messages run: a display tick then would free the drawing in use,
        // so it waits until the drawing ends.
        BusyWork work(this);
        for (ctlPnFChart *control : m_ctlChart)
            control->Display();
    }
    // Cleared only after the drawing, so that a resize during it leaves the toolbox alone;
    // resizeEvent tests this mark.
    mbFirstActivate = false;
    // The chart to view is picked once what waited for the first drawing has run.
    BusyScope::whenIdle(this, [this] {
        if (gnViewChartID <= 0)
            return;
        // The id is looked up in the list that drives the window, and the handler is then called
        // as if the user had picked the entry.
        SearchableCombo *driving = GetCurCombo();
        driving->setCurrentIndex(driving->findEntryData(gnViewChartID));
        if (driving == m_scboChart)
            scboChart_ItemSelected();
        else
            scboCode_ItemSelected();
    });
}

void frmViewCharts::Form_Unload()
{
    // Closing twice must not store a second time or touch what the first unload has already let
    // go.
    if (!gbViewChartsLoaded)
        return;
    const int position = m_scboCategory->currentIndex();
    // With no portfolio selected the stored one is kept, so the next opening still finds it.
    if (position >= 0)
        General::WriteIni(QString::fromUtf16(kViewCharts), QString::fromUtf16(kPortfolioID),
                          QString::number(m_scboCategory->entryData(position)));
    // The display is stopped first, before the chart pointer, the toolbox and the chart list go
    // away under it.
    m_display->stop();
    setCurChart(nullptr);
    // Inside the window area it is the surrounding frame that has the placement; standing alone,
    // the widget has its own.
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    General::WriteFormDefaults(frame ? static_cast<QWidget *>(frame) : this, QString::fromUtf16(kViewCharts),
                               QString::fromUtf16(kFormSize));
    // The preview shows this window's page.
    if (frmPrintPreview *preview = frmPrintPreview::instance())
        preview->close();
    // The hook is emptied so that nobody calls into a window that has been unloaded.
    WindowsShell::hooks().drawChartPage = {};
    if (m_toolbox) {
        m_toolbox->Form_Unload();
        delete m_toolbox.data();
    }
    moChartList.reset();
    gbViewChartsLoaded = false;
}

// Works together with changeEvent, which sets mbActivationPending when the activation comes before
// the window is loaded and visible. The mark is read and cleared in one step, so that a later show
// does not repeat the activation.
void frmViewCharts::showEvent(QShowEvent *event)
{
    // Shown for the first time, the window loads before it is seen.
    if (!mbLoaded)
        Form_Load();
    QWidget::showEvent(event);
    // The window area can activate a window before it shows it: that activation runs once the
    // window is on the screen.
    if (std::exchange(mbActivationPending, false))
        QMetaObject::invokeMethod(this, [this] { runChildActivationStep(this); }, Qt::QueuedConnection);
}

void frmViewCharts::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The first activation opens the window on its chart; later ones are coming back to it.
    // One that comes while the first runs (its message run) is part of it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (!mbLoaded || !isVisible()) {
            mbActivationPending = true;
        } else if (gbViewChartsLoaded && !mbActivating) {
            mbActivating = true;
            Form_Activate();
            mbActivating = false;
        }
    }
}

void frmViewCharts::Form_Deactivate()
{
    // An empty text clears the box value shown elsewhere. The toolbox is a window of its own and
    // would otherwise stay in front of the next child; Form_Activate decides whether it returns.
    Q_EMIT boxValueChanged(QString());
    if (m_toolbox)
        m_toolbox->hide();
}

void frmViewCharts::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmViewCharts::keyPressEvent(QKeyEvent *event)
{
    // Keys sent to the window itself are looked at here, because eventFilter passes on just those
    // of the controls inside it.
    if (!previewKey(event))
        QWidget::keyPressEvent(event);
}

// The window's own keys, seen before the focused control; true when the key was used here and
// goes no further.
bool frmViewCharts::previewKey(QKeyEvent *event)
{
    // Tested before the busy check below, because the flag is meant for work that is running. The
    // key is not used up, so the focused control still gets its Escape.
    if (event->key() == Qt::Key_Escape) {
        CorvaneGen::gbAbort = true;
        return false;
    }
    // Nothing else acts on charts, lines or pickers that a running display or page is using.
    if (BusyScope::isBusy() || !isEnabled())
        return false;
    if (event->key() == Qt::Key_Delete) {
        // Delete is taken only while a selected line can be deleted, as SetChartLineMenuStatus
        // last found it. Otherwise it goes on to the focused control, so that text in a picker can
        // still be deleted.
        if (!mMenuItems[kMenuPopupDeleteLine].Visible || !mMenuItems[kMenuPopupDeleteLine].Enabled)
            return false;
        MenuClicked(kMenuPopupDeleteLine);
        return true;
    }
    // Shift with an arrow scrolls the active chart by one step of its view.
    if (!(event->modifiers() & Qt::ShiftModifier) || !mctlCurChart)
        return false;
    // The scroll bars hold a value within their own range, so no step needs a check at the ends.
    // As the window sees keys first, Shift with an arrow scrolls even while a picker has the
    // focus.
    QScrollArea *view = mctlCurChart->vsvChartControl();
    QScrollBar *across = view->horizontalScrollBar();
    QScrollBar *down = view->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Right: across->setValue(across->value() + across->singleStep()); return true;
    case Qt::Key_Left: across->setValue(across->value() - across->singleStep()); return true;
    case Qt::Key_Up: down->setValue(down->value() - down->singleStep()); return true;
    case Qt::Key_Down: down->setValue(down->value() + down->singleStep()); return true;
    default: return false;
    }
}

// ---- Display requests ----

void frmViewCharts::RedrawRequired(const QString &vsDisplayWhat, bool vbUseManualRefresh)
{
    // The text names the part to draw, with the constants of ChartWindowDisplay for a single pane
    // or step. An empty text is passed where the whole window is concerned, as after a newly
    // picked chart.
    m_display->RedrawRequired(vsDisplayWhat, vbUseManualRefresh);
}

void frmViewCharts::RSRedrawRequired(int32_t vnIndex)
{
    // Index 0 is the first relative-strength pane; any other value is taken as the second.
    RedrawRequired(QString::fromUtf16(vnIndex == 0 ? ChartWindowDisplay::RelStrengthChartOnly : ChartWindowDisplay::RelStrengthChart2Only));
}

void frmViewCharts::GridPaperChanged()
{
    RedrawRequired(QString::fromUtf16(ChartWindowDisplay::MainChartOnly));
}

void frmViewCharts::ReversalBoxesChanged()
{
    RedrawRequired(QString());
}

void frmViewCharts::tmrDisplayChart_Timer()
{
    m_display->tmrDisplayChart_Timer();
}

QTimer *frmViewCharts::tmrDisplayChart() const
{
    return m_display->tmrDisplayChart();
}

QString frmViewCharts::displayRequest() const
{
    return m_display->request();
}

bool frmViewCharts::ChartLoaded() const
{
    return m_display->chartLoaded();
}

SearchableCombo *frmViewCharts::GetCurCombo() const
{
    // The list that drives navigation, the page text and the opening chart. Mode 2 drives by name;
    // mode 1, mode 3 with both lists shown, and missing options all drive by code.
    const clsCVNOptions *options = clsCVNOptions::current();
    return options && options->nChartSearchField == 2 ? m_scboChart : m_scboCode;
}

// The zoom tool shows its own pointer over the charts; the trend-line tool the arrow.
void frmViewCharts::setCurrentTool(const QString &key)
{
    // Any key other than "Zoom" works as the trend-line tool, both for the pointer here and in
    // mouseMode.
    msCurrentTool = key;
    for (ctlPnFChart *control : m_ctlChart)
        control->SetMousePointer(key == u"Zoom" ? 99 : 1);
}

void frmViewCharts::setCurChart(clsChart *chart)
{
    // The line items of the menu depend on the active chart, so changing the pointer elsewhere
    // without this call would leave them at the old chart's state. Null is allowed and is passed
    // on unload.
    mobjCurChart = chart;
    SetChartLineMenuStatus();
}

void frmViewCharts::forgetActiveChart()
{
    // The index -1 makes the next mouse move set the focus marks again, even over the control that
    // was active before. mctlCurChart is kept, so commands still have a chart to act on.
    for (ctlPnFChart *control : m_ctlChart)
        control->setHasMouseOverFocus(false);
    mnCurChartIndex = -1;
}

// ---- Pickers and navigation ----

void frmViewCharts::scboCategory_ItemSelected()
{
    // A selection made by the code, or none at all, loads nothing and leaves the chart lists as
    // they are.
    if (mbLoadingLists || m_scboCategory->currentIndex() < 0)
        return;
    StatusDisplay::setFraction(0);
    StatusDisplay::setText(Language::GetString(655, QStringLiteral("Loading Charts...")));
    SetupChartCombos();
    // A portfolio without the chart shown starts at its first chart: the old one stayed drawn
    // under empty pickers.
    if (GetCurCombo()->currentIndex() < 0)
        MenuViewFirstChart();
    StatusDisplay::setFraction(1);
}

void frmViewCharts::scboChart_ItemSelected()
{
    const int name = m_scboChart->currentIndex();
    if (!mbLoadingLists && name >= 0) {
        // The code list is moved to the same chart, and scboCode_ItemSelected then does the work
        // common to both pickers. The flag keeps that call from setting the name list in turn.
        mbLoadingLists = true;
        const int code = m_scboCode->currentIndex();
        const int32_t codeId = code >= 0 ? m_scboCode->entryData(code) : -1;
        const int32_t nameId = m_scboChart->entryData(name);
        // Ids are compared because the two lists are sorted separately: a chart third by name may
        // be first by code.
        if (codeId != nameId)
            m_scboCode->setCurrentIndex(m_scboCode->findEntryData(nameId));
        scboCode_ItemSelected();
        mbLoadingLists = false;
    }
    // In mode 2 the name list drives, so the request goes out even when the block above was
    // skipped because the lists were loading.
    const clsCVNOptions *options = clsCVNOptions::current();
    if (options && options->nChartSearchField == 2)
        RedrawRequired(QString());
}

void frmViewCharts::scboCode_ItemSelected()
{
    if (!mbLoadingLists) {
        mbLoadingLists = true;
        // Moves the name list to the chart of the chosen code. When the call comes from
        // scboChart_ItemSelected the flag is up and this is skipped, as the name is what the user
        // chose.
        const int code = m_scboCode->currentIndex();
        if (code >= 0)
            m_scboChart->setCurrentIndex(m_scboChart->findEntryData(m_scboCode->entryData(code)));
        mbLoadingLists = false;
    }
    // Noted before the redraw is asked for below, so that the display knows the request concerns
    // another chart.
    m_display->setNewChartSelected();
    // A new chart starts from the default market averages and ratio multipliers.
    if (m_toolbox) {
        // Id 0 with an empty code stands for no chart of choice, the same pair that
        // GetHardRSChartID answers with 0. The multipliers come from the settings, or 1000 where
        // none is stored.
        m_toolbox->SetRSMarketAverage(0, 0, QString());
        m_toolbox->SetRSRatioMultiplier(0, readSetting(kChartOptions, u"RatioMultiplier", QStringLiteral("1000")).toInt());
        m_toolbox->SetRSMarketAverage(1, 0, QString());
        m_toolbox->SetRSRatioMultiplier(1, readSetting(kChartOptions, u"RatioMultiplier2", QStringLiteral("1000")).toInt());
    }
    // Mode 2 is the one that shows the Save button; a newly picked chart has no changed settings
    // to save yet.
    const clsCVNOptions *options = clsCVNOptions::current();
    if (options && options->nChartSaving == 2)
        m_btnSave->setEnabled(false);
    RedrawRequired(QString());
}

// Refills both chart lists from the selected portfolio and selects the chart selected before
// again when the portfolio holds it; otherwise the lists are left without selection.
void frmViewCharts::SetupChartCombos()
{
    const int portfolio = m_scboCategory->currentIndex();
    if (!m_facade || portfolio < 0)
        return;
    // The id is taken before the lists are cleared, because positions mean nothing after
    // refilling.
    const int before = m_scboCode->currentIndex();
    const int32_t selected = before >= 0 ? m_scboCode->entryData(before) : 0;
    mbLoadingLists = true;
    m_scboChart->clearEntries();
    m_scboCode->clearEntries();
    moChartList = m_facade->GetChartList(Variant(m_scboCategory->entryData(portfolio)));
    if (moChartList) {
        for (moChartList->MoveFirst(); !moChartList->IsEOF(); moChartList->MoveNext()) {
            // Both lists store the same id with the chart, which is what lets one picker be set
            // from the other.
            const int32_t id = moChartList->GetData(ChartField::SoftId).toInt32();
            m_scboChart->addEntry(moChartList->GetData(ChartField::Name).toString(), id);
            m_scboCode->addEntry(moChartList->GetData(ChartField::Code).toString(), id);
        }
    }
    m_scboChart->setCurrentIndex(-1);
    m_scboCode->setCurrentIndex(-1);
    mbLoadingLists = false;
    // Looked up only if a chart was selected before, since an id of 0 would stand for no
    // selection. Selecting through the code list also sets the name list and asks for a redraw.
    const int again = before >= 0 ? m_scboCode->findEntryData(selected) : -1;
    if (again >= 0) {
        m_scboCode->setCurrentIndex(again);
        scboCode_ItemSelected();
    }
    SetPageButtonStatus();
    // An empty portfolio must not leave the previous portfolio's chart on the screen.
    if (GetCurCombo()->count() == 0)
        ShowNoChart();
}

// The first chart of the driving list, picked as a user picks it.
void frmViewCharts::selectFirstChart()
{
    SearchableCombo *driving = GetCurCombo();
    if (driving->count() == 0)
        return;
    // Setting the index alone would just change the text; the handler called after it marks the
    // new chart and asks for the drawing.
    driving->setCurrentIndex(0);
    if (driving == m_scboChart)
        scboChart_ItemSelected();
    else
        scboCode_ItemSelected();
}

// No chart of lists the pickers no longer hold stays drawn: the panes are emptied, the main one
// says why, and nothing is left to print, export, copy or send. The charts in use while other work
// runs (a drawing, a page being built, a dialog of the source's set-up) are let go once it ends.
void frmViewCharts::ShowNoChart()
{
    BusyScope::whenSettled(this, [this] {
        // Looked at again because this may run much later: if the lists were filled meanwhile,
        // there is a chart to show and nothing may be emptied.
        if (GetCurCombo()->count() > 0)
            return;
        const int portfolio = m_scboCategory->currentIndex();
        const QString reason = portfolio < 0
            ? Language::GetString(9995, QStringLiteral("No portfolio is chosen. Choose a portfolio to see its charts."))
            : Language::GetMessage(9994, {m_scboCategory->currentText()},
                                   QStringLiteral("The portfolio \"[!Portfolio]\" holds no charts."));
        // Only the main control carries the reason; the relative-strength panes are emptied
        // without a text.
        for (ctlPnFChart *control : m_ctlChart)
            control->showNoChart(control == m_ctlChart[0] ? reason : QString());
        // The active chart is taken from the main control again, so that the window points at the
        // model the control holds now and not at one of the former lists.
        setCurChart(m_ctlChart[0]->Chart());
        // Zoom cannot stay chosen with nothing to zoom. Checking the other button does not trigger
        // it, hence the separate call for the tool itself.
        if (m_btnZoom->isChecked()) {
            m_btnTrendLine->setChecked(true);
            setCurrentTool(QStringLiteral("TrendLine"));
        }
        m_btnZoom->setEnabled(false);
        for (int32_t item : {kMenuFileExportChart, kMenuFilePrint, kMenuFilePrintPreview, kMenuEditCopy, kMenuToolsEmail})
            setMenuEnabled(item, false);
        if (m_toolbox) {
            m_toolbox->SetInfo(QString(), 0, {}, {}, {}, {}, {}, false, {}, {});
            m_toolbox->ShowNotes(QString(), 0, QString());
        }
        SetPageButtonStatus();
    });
}

void frmViewCharts::SetPortfolio(int32_t vnPortfolioID)
{
    // An id that is not in the list gives -1: the selection is cleared, the handler returns at
    // once and the charts loaded before stay.
    m_scboCategory->setCurrentIndex(m_scboCategory->findEntryData(vnPortfolioID));
    scboCategory_ItemSelected();
}

void frmViewCharts::moveSelection(int delta, bool toEnd)
{
    SearchableCombo *driving = GetCurCombo();
    const int count = driving->count();
    if (count == 0)
        return;
    if (!isEnabled())
        return;
    const int current = driving->currentIndex();
    int position = current;
    // With toEnd the sign of delta picks the end; without it the move is one step. From no
    // selection (-1) a step forward picks the first entry, while a step back does nothing.
    if (toEnd)
        position = delta < 0 ? 0 : count - 1;
    else if (delta > 0 && current < count - 1)
        position = current + 1;
    else if (delta < 0 && current > 0)
        position = current - 1;
    // Already at the end asked for: nothing is picked again, which spares a reload of the same
    // chart.
    if (position == current)
        return;
    driving->setCurrentIndex(position);
    if (driving == m_scboChart)
        scboChart_ItemSelected();
    else
        scboCode_ItemSelected();
}

void frmViewCharts::MenuViewFirstChart() { moveSelection(-1, true); }
void frmViewCharts::MenuViewPreviousChart() { moveSelection(-1, false); }
void frmViewCharts::MenuViewNextChart() { moveSelection(1, false); }
void frmViewCharts::MenuViewLastChart() { moveSelection(1, true); }

QString frmViewCharts::pageText() const
{
    return m_lblPage->text();
}

void frmViewCharts::SetPageButtonStatus()
{
    SearchableCombo *driving = GetCurCombo();
    const int position = driving->currentIndex();
    const int count = driving->count();
    // With 5 charts and none selected the position is -1: First, Next and Last are enabled,
    // Previous is not, and the text reads 0 of 5. On the last chart, position 4, Next and Last are
    // off because 4 + 1 equals 5.
    setMenuEnabled(kMenuViewFirstChart, count > 0 && position != 0);
    setMenuEnabled(kMenuViewPreviousChart, count > 0 && position > 0);
    setMenuEnabled(kMenuViewNextChart, count > 0 && position + 1 != count);
    setMenuEnabled(kMenuViewLastChart, count > 0 && position + 1 != count);
    const QStringList values{QString::number(position + 1), QString::number(count)};
    // The built-in English text stands in when the language data gives an empty message.
    QString text = Language::GetMessage(107, values);
    if (text.isEmpty())
        text = QStringLiteral("Chart %1 of %2").arg(values[0], values[1]);
    m_lblPage->setText(text);
    if (m_toolbox) {
        m_toolbox->lblChartNo()->setText(text);
        // The order of these keys must match the order of the menu numbers, since entry k takes
        // its state from the item k places after the first.
        const char16_t *const keys[] = {u"First", u"Previous", u"Next", u"Last"};
        for (int k = 0; k < 4; ++k)
            if (QAction *button = m_toolbox->navButton(QString::fromUtf16(keys[k])))
                button->setEnabled(mMenuItems[kMenuViewFirstChart + k].Enabled);
    }
}

// ---- Hard chart ids ----

// A list entry's id and code turned into the id of the chart's row in the own database; with
// vbCreate the list may create that row for a chart of an outside source.
int32_t frmViewCharts::GetHardChartIDDo(int32_t vnChartIDSoft, const QString &vsChartCode, bool vbCreate)
{
    // Without an id and without a code there is nothing to look for; 0 is the answer for no row
    // throughout.
    if (vnChartIDSoft == 0 && vsChartCode.isEmpty())
        return 0;
    // The toolbox's relative-strength list is preferred, and the window's own chart list serves
    // when the toolbox is missing or has none.
    IRSChart *list = m_toolbox ? m_toolbox->RSChartList() : nullptr;
    if (!list)
        list = moChartList.get();
    if (!list)
        return 0;
    const bool debugLogging = ChartModelOptions::current().bDebugLogging;
    if (debugLogging)
        Utilities::PrintLogFileMessage(QStringLiteral("Calling oRSList.Find from GetHardChartIDDo vnChartIDSoft = ")
                                       + QString::number(vnChartIDSoft) + QStringLiteral(" vsChartCode = ") + vsChartCode);
    // Find also moves the list to the record it finds, and the calls below read from that record,
    // so nothing may move the list in between.
    const bool found = list->Find(QStringLiteral("="), Variant(vnChartIDSoft), Variant(vsChartCode));
    if (debugLogging)
        Utilities::PrintLogFileMessage(QStringLiteral("Finished calling oRSList.Find from GetHardChartIDDo bFound = ")
                                       + (found ? QStringLiteral("True") : QStringLiteral("False")));
    // A chart without a row of its own is answered with 0 unless vbCreate is set. Callers that
    // only read pass False, so that looking at a chart does not add a row.
    if (found && (list->IsHardRecord() || vbCreate))
        return list->GetData(ChartField::HardId).toInt32();
    return 0;
}

int32_t frmViewCharts::ChartID(bool vbCreate)
{
    // Searches the window's own chart list alone, where GetHardChartID asks the toolbox's list
    // first. The search moves the current record of moChartList.
    const int position = m_scboCode->currentIndex();
    if (position < 0 || !moChartList)
        return 0;
    if (!moChartList->Find(QStringLiteral("="), Variant(m_scboCode->entryData(position)),
                           Variant(m_scboCode->currentText())))
        return 0;
    if (moChartList->IsHardRecord() || vbCreate)
        return moChartList->GetData(ChartField::HardId).toInt32();
    return 0;
}

int32_t frmViewCharts::GetHardChartID(bool create)
{
    const int position = m_scboCode->currentIndex();
    if (position < 0)
        return 0;
    return GetHardChartIDDo(m_scboCode->entryData(position), m_scboCode->currentText(), create);
}

int32_t frmViewCharts::GetHardRSChartID(int32_t paneIndex, bool create)
{
    // Only panes 0 and 1 exist; any other index is answered with 0 before the panes are asked.
    if (paneIndex != 0 && paneIndex != 1)
        return 0;
    const RelativeStrengthPanes &rs = *m_rs;
    // Either an id or a code is enough to look for the chart; the pane has none when both are
    // missing.
    if (rs.chartId(paneIndex) == 0 && rs.chartCode(paneIndex).isEmpty())
        return 0;
    return GetHardChartIDDo(rs.chartId(paneIndex), rs.chartCode(paneIndex), create);
}

// ---- Refresh ----

// Answers True when a reload of the lists was postponed until the message comes again, forced.
bool frmViewCharts::RefreshForm(int32_t vnRefreshMessage, bool vbForceRefresh)
{
    const int32_t m = vnRefreshMessage;
    bool postponed = false;
    if (m == kRefreshOptions || m == kRefreshDataSource) {
        const clsCVNOptions *options = clsCVNOptions::current();
        // Without options both lists are wanted, as in mode 3. The test below then acts only if
        // the pickers shown differ from the mode, so an unrelated option change does not reload
        // the charts.
        const int16_t field = options ? options->nChartSearchField : 3;
        if (m_scboChart->isVisibleTo(this) != (field == 2 || field == 3)
            || m_scboCode->isVisibleTo(this) != (field == 1 || field == 3)) {
            // Raised while the pickers change so that a resize event arriving meanwhile does not
            // show or hide the toolbox.
            mbFirstActivate = true;
            SetNameAndCodeComboVisibility();
            mbFirstActivate = false;
            SetupChartCombos();
        }
    }
    if (m == kRefreshChartOptions || m == kRefreshDataSource) {
        ShowSaveButton();
        RedrawRequired(QString());
        m_display->setForceDisplay(true);
        VolumeHistogramStatus();
    }
    // A changed source or MetaStock folder registers its portfolios and charts under new ids: the
    // portfolio and the chart shown are found again by name and code when they are still there.
    const QString portfolioShown = m_scboCategory->currentIndex() >= 0 ? m_scboCategory->currentText() : QString();
    // Both texts are taken before the lists are cleared below, as they are all that can link the
    // old selection to a source with new ids.
    const QString codeShown = m_scboCode->currentIndex() >= 0 ? m_scboCode->currentText() : QString();
    if (m == kRefreshDataSource || m == kRefreshPortfolios) {
        // Without force the lists stay as they are and the answer is True, which tells the caller
        // to send the message again with force.
        if (vbForceRefresh) {
            const int position = m_scboCategory->currentIndex();
            const int32_t selected = position >= 0 ? m_scboCategory->entryData(position) : 0;
            mbLoadingLists = true;
            m_scboCategory->clearEntries();
            if (m_facade)
                for (auto list = m_facade->GetPortfolioList(); list && !list->IsEOF(); list->MoveNext())
                    m_scboCategory->addEntry(list->GetData(PortfolioField::Name).toString(),
                                             list->GetData(PortfolioField::SoftId).toInt32());
            // The portfolio is sought by id first. For a changed source its name is tried next,
            // ignoring case, and then the first portfolio is taken. After kRefreshPortfolios a
            // vanished portfolio stays unselected, and the block below empties the charts.
            int again = position >= 0 ? m_scboCategory->findEntryData(selected) : -1;
            if (again < 0 && m == kRefreshDataSource && !portfolioShown.isEmpty())
                again = m_scboCategory->findText(portfolioShown, Qt::MatchFixedString);
            // Another source without the portfolio shown: its charts are shown from its first.
            if (again < 0 && m == kRefreshDataSource && m_scboCategory->count() > 0)
                again = 0;
            m_scboCategory->setCurrentIndex(again);
            mbLoadingLists = false;
        } else {
            postponed = true;
        }
        if (m_scboCategory->currentIndex() < 0) {
            m_scboChart->clearEntries();
            m_scboCode->clearEntries();
            SetPageButtonStatus();
            ShowNoChart();
        }
    }
    if (m == kRefreshCharts || m == kRefreshDataSource) {
        if (vbForceRefresh) {
            SetupChartCombos();
            // SetupChartCombos has already tried the old id; the code is the second attempt and
            // can find the same chart under its new id.
            if (m == kRefreshDataSource && m_scboCode->currentIndex() < 0 && !codeShown.isEmpty()) {
                if (const int again = m_scboCode->findText(codeShown, Qt::MatchFixedString); again >= 0) {
                    m_scboCode->setCurrentIndex(again);
                    scboCode_ItemSelected();
                }
            }
            // The chart shown is not the new source's: its first chart takes the place.
            if (m == kRefreshDataSource && GetCurCombo()->currentIndex() < 0)
                selectFirstChart();
        } else {
            postponed = true;
        }
    }
    return postponed;
}

// Mode 1 picks by code, 2 by name, 3 by either.
void frmViewCharts::SetNameAndCodeComboVisibility()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    const int16_t field = options ? options->nChartSearchField : 3;
    const bool showName = field != 1;
    const bool showCode = field != 2;
    // Each label goes with its picker, so that the shortcut in a label does not lead to a hidden
    // field.
    lblName->setVisible(showName);
    m_scboChart->setVisible(showName);
    lblCode->setVisible(showCode);
    m_scboCode->setVisible(showCode);
    // The code list gets the wider size when it stands alone. At 15 twips to the pixel, 3500 gives
    // 233 and 2300 gives 153, and the fixed width replaces the range set in the constructor.
    m_scboCode->setFixedWidth(field == 1 ? 233 : 153);   // 3500 or 2300 twips
    LayoutPanes();
}

void frmViewCharts::RefreshRequired()
{
    // Nothing is loaded here: the next Form_Activate sees the mark and reloads the chart lists.
    mbReloadOnActivate = true;
}

void frmViewCharts::MenuViewRefresh()
{
    m_display->MenuViewRefresh();
}

void frmViewCharts::tmrRefresh_Timer()
{
    m_display->tmrRefresh_Timer();
}

QString frmViewCharts::refreshImage() const
{
    return m_display->refreshImage();
}

bool frmViewCharts::refreshPending() const
{
    return m_display->refreshPending();
}

void frmViewCharts::tmrCheckLastModified_Timer()
{
    m_display->tmrCheckLastModified_Timer();
}

void frmViewCharts::tmrAutoRefresh_Timer()
{
    m_display->tmrAutoRefresh_Timer();
}

QTimer *frmViewCharts::tmrRefresh() const
{
    return m_display->tmrRefresh();
}

QTimer *frmViewCharts::tmrCheckLastModified() const
{
    return m_display->tmrCheckLastModified();
}

QTimer *frmViewCharts::tmrAutoRefresh() const
{
    return m_display->tmrAutoRefresh();
}

// ---- Relative-strength panes ----

void frmViewCharts::SetRSMarketAverage(int32_t vnIndex, int32_t vnChartID, const QString &vsChartCode)
{
    // Pane 0 belongs to control 1 and pane 1 to control 2; other indexes are ignored, as they
    // would reach past the controls.
    if (vnIndex == 0 || vnIndex == 1)
        m_rs->setMarketAverage(vnIndex, vnChartID, vsChartCode, m_ctlChart[vnIndex + 1]->Chart());
}

bool frmViewCharts::CheckRSMarketAverage(bool vbShowMessage)
{
    // The function handed over brings the toolbox up if it is switched off, so the user can choose
    // a market average there. Messages are pumped so that it is on the screen before the check
    // goes on.
    return m_rs->checkMarketAverage(m_ctlChart[1]->Chart(), vbShowMessage, m_toolbox, [this] {
        if (!mMenuItems[kMenuViewChartToolbox].Checked) {
            MenuViewChartToolbox();
            BusyScope::pumpMessages();
        }
    });
}

void frmViewCharts::ShowRS(int32_t vnIndex, bool vbShow)
{
    // Any index but 0 counts as the second pane. The menu, the panes and the toolbox pages are
    // then all set from the state kept in m_rs, and the redraw comes last, when the layout is
    // final.
    m_rs->setOn(vnIndex == 0 ? 0 : 1, vbShow);
    setMenuChecked(kMenuViewRS, m_rs->isOn(0));
    // The additional chart shows only beside the first.
    setMenuChecked(kMenuViewRS2, m_rs->shows(1));
    setMenuEnabled(kMenuViewRS2, m_rs->isOn(0));
    setupRSPanes();
    m_rs->showToolboxPages(m_toolbox);
    RedrawRequired(QString());
}

bool frmViewCharts::showRS(int index) const
{
    return m_rs->isOn(index);
}

int32_t frmViewCharts::rsChartID(int index) const
{
    return m_rs->chartId(index);
}

void frmViewCharts::setMessageHandler(std::function<void(const QString &, const QString &)> handler)
{
    // The handler is copied to the window and to the panes before the page builder takes it by
    // move; moving it earlier would leave the others with an empty one.
    m_showMessage = handler;
    m_rs->setMessageHandler(handler);
    m_page->setMessageHandler(std::move(handler));
}

void frmViewCharts::setQuestionHandler(std::function<bool(const QString &, const QString &)> ask)
{
    m_annotationCommands->setQuestionHandler(std::move(ask));
}

// The pressed look of the view buttons follows what is shown.
void frmViewCharts::SetRelStrengthButton()
{
    // Setting the check does not trigger the actions, so this cannot lead back into ShowRS or
    // SetVolume. The second button shows its own state even while it is disabled because the first
    // pane is off.
    m_btnRelStrength->setChecked(m_rs->isOn(0));
    m_btnRelStrength2->setChecked(m_rs->isOn(1));
    m_btnRelStrength2->setEnabled(m_rs->isOn(0));
    m_btnVolume->setChecked(mbShowVolume);
}

void frmViewCharts::setupRSPanes()
{
    SetRelStrengthButton();
    m_ctlChart[1]->setVisible(m_rs->isOn(0));
    // The second pane needs both states: with pane 1 on but pane 0 off, neither pane nor splitter
    // is seen and the main chart takes the full width.
    m_ctlChart[2]->setVisible(m_rs->isOn(0) && m_rs->isOn(1));
    m_cmdVerticalSplitter->setVisible(m_rs->isOn(0));
    m_cmdHorizontalSplitter->setVisible(m_rs->isOn(0) && m_rs->isOn(1));
    LayoutPanes();
}

// ---- Layout, volume and zoom ----

void frmViewCharts::resizeEvent(QResizeEvent *)
{
    // The event itself is not used and must not be, because the splitter methods call this with a
    // null one. The toolbox is left alone until the first activation is over.
    LayoutPanes();
    if (!mbFirstActivate)
        ShowHideChartToolbox();
    if (m_display->chartLoaded())
        m_display->RedrawForced(QString::fromUtf16(ChartWindowDisplay::DisplayOnly));
}

namespace {

constexpr double kTwips = 15.0;   // twips per pixel

int px(double twips)
{
    // Rounds to the nearest pixel: 450 twips give 30, and 10095 give 673.
    return int(std::lrint(twips / kTwips));
}

} // namespace

// Lengths in twips, as the stored splitter fractions and the minimum pane sizes are.
void frmViewCharts::LayoutPanes()
{
    m_picTop->setGeometry(0, 0, width(), kTopBarHeight);
    const double innerW = width() * kTwips;
    const double innerH = height() * kTwips;
    // The panes are laid out for at least 8000 by 5000 twips, about 533 by 333 pixels; in a
    // smaller window they keep that size and run past the edge instead of collapsing.
    const double W = std::max(std::nearbyint(innerW), 8000.0);
    const double H = std::max(std::nearbyint(innerH), 5000.0);
    const double top = kTopBarHeight * kTwips;
    const double left0 = 30;
    // The stored fraction goes through the setter on each layout, which limits it for the present
    // size and stores the result. The positions used below are valid only after these calls.
    if (m_rs->isOn(0))
        SetVerticalSplitterPos(float(innerW * msngVSplitterPos));
    if (m_rs->isOn(0) && m_rs->isOn(1))
        SetHorizontalSplitterPos(float(innerH * msngHSplitterPos));
    // In a window 1000 pixels wide (15000 twips) with the splitter at 0.67, the splitter stands at
    // 10050 and L is 10095. The main chart becomes 669 pixels wide and the right-hand pane starts
    // at 673 with a width of 325.
    const double L = m_rs->isOn(0) ? m_vSplitterLeft + 45 : W;
    m_ctlChart[0]->setGeometry(px(left0), px(top), px(L - left0 - 30), px(H - top - 30));
    if (!m_rs->isOn(0))
        return;
    // The bottom edge of the first relative-strength pane: just past the horizontal splitter if
    // the second pane is on, otherwise the window's own height.
    const double T = m_rs->isOn(1) ? m_hSplitterTop + 45 : H;
    m_ctlChart[1]->setGeometry(px(L), px(top), px(W - L - 30), px(T - top - 30));
    // The line is 3 pixels wide: 30 twips make 2, and one is added.
    m_cmdVerticalSplitter->setGeometry(px(m_vSplitterLeft), px(top), px(30) + 1, px(H - top - 30));
    if (!m_rs->isOn(1))
        return;
    m_ctlChart[2]->setGeometry(px(L), px(T), px(W - L - 30), px(H - T - 30));
    m_cmdHorizontalSplitter->setGeometry(px(L), px(m_hSplitterTop), px(W - L), px(30) + 1);
}

void frmViewCharts::SetVerticalSplitterPos(float p)
{
    const double innerW = width() * kTwips;
    const double W = std::max(std::nearbyint(innerW), 8000.0);
    // The position is held between 1330 and the width less 1330 twips, so neither side can be
    // closed completely. In a window of 15000 twips a drop at 500 is moved to 1330 and one at
    // 14900 to 13670.
    const double minimum = 30 + 1300;
    if (p < minimum)
        p = float(minimum);
    else if (p > W - 1330)
        p = float(W - 1330);
    // A window that has no width yet would mean dividing by zero; the fraction read from the
    // settings is kept.
    if (innerW == 0)
        return;
    // The fraction is taken of the real width and not of the 8000 minimum, because LayoutPanes
    // multiplies it by the real width again.
    msngVSplitterPos = float(p / innerW);
    General::WriteIni(QString::fromUtf16(kFormSection), QString::fromUtf16(kSplitterPos),
                      QString::number(msngVSplitterPos));
    m_vSplitterLeft = std::nearbyint(innerW * msngVSplitterPos);
}

void frmViewCharts::SetHorizontalSplitterPos(float p)
{
    const double innerH = height() * kTwips;
    const double H = std::max(std::nearbyint(innerH), 5000.0);
    // Counted from the top of the window, so the bar's 450 twips are added to the pane's 2300. At
    // a height of 9000 the splitter can stand from 2750 to 6670.
    const double minimum = kTopBarHeight * kTwips + 2300;
    if (p < minimum)
        p = float(minimum);
    else if (p > H - 2330)
        p = float(H - 2330);
    if (innerH == 0)
        return;
    msngHSplitterPos = float(p / innerH);
    General::WriteIni(QString::fromUtf16(kFormSection), QString::fromUtf16(kHorizontalSplitterPos),
                      QString::number(msngHSplitterPos));
    m_hSplitterTop = std::nearbyint(innerH * msngHSplitterPos);
}

void frmViewCharts::ResizeVerticalSplitter(float vsngLeft)
{
    // The new position is kept as a fraction first; the layout started by resizeEvent reads that
    // fraction and places the panes and the splitter by it.
    SetVerticalSplitterPos(vsngLeft);
    resizeEvent(nullptr);
}

void frmViewCharts::ResizeHorizontalSplitter(float vsngTop)
{
    SetHorizontalSplitterPos(vsngTop);
    resizeEvent(nullptr);
}

// A splitter is dragged with the mouse and dropped where the button is released.
bool frmViewCharts::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the whole application and sees events of other windows and of objects
    // that are no widgets, so the widget test must come before the casts. The moves are reported
    // and then passed on as usual.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        if (watched == m_picTop)
            MouseMove(m_picTop);
        else if (watched == toolCharts || toolCharts->isAncestorOf(static_cast<QWidget *>(watched)))
            MouseMove(toolCharts);
    }
    // A click on a prompt counts as the mouse leaving the charts; a mere move over it does not.
    if (event->type() == QEvent::MouseButtonPress && (watched == lblPortfolio || watched == lblName || watched == lblCode))
        MouseMove(watched);
    // isAncestorOf limits this to controls inside the window, so dialogs and other windows keep
    // their keys. The window itself is left out because keyPressEvent hands its keys to
    // previewKey.
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget *>(watched)))
        return previewKey(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_cmdVerticalSplitter || watched == m_cmdHorizontalSplitter)) {
        auto *splitter = static_cast<QWidget *>(watched);
        // The splitter holds the mouse from the press on, so the release arrives here wherever the
        // pointer is, in the splitter's own coordinates. For a splitter at 670 a release at 2 maps
        // to 672 pixels, which is 10080 twips.
        const QPoint drop = splitter->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint());
        if (watched == m_cmdVerticalSplitter)
            ResizeVerticalSplitter(float(drop.x() * kTwips));
        else
            ResizeHorizontalSplitter(float(drop.y() * kTwips));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmViewCharts::VolumeHistogramStatus()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    // With no options loaded, every pane may show its histogram. The order follows the controls:
    // main chart, first and second relative-strength chart.
    const bool paneOption[3] = {!options || options->bShowVolumeForPrimaryChart,
                                !options || options->bShowVolumeForRSChart,
                                !options || options->bShowVolumeForRS2Chart};
    for (int i = 0; i < 3; ++i) {
        const bool wanted = paneOption[i] && mbShowVolume;
        // A redraw is asked for only if a chart is loaded and this pane's state really changes;
        // otherwise the new state just waits for the next display.
        if (m_display->chartLoaded() && wanted != m_ctlChart[i]->DisplayVolume())
            m_display->RedrawForced(QString::fromUtf16(ChartWindowDisplay::DisplayOnly));
        m_ctlChart[i]->setDisplayVolume(wanted);
    }
}

void frmViewCharts::SetVolume(bool vbShow)
{
    mbShowVolume = vbShow;
    setMenuChecked(kMenuViewVolumeHistogram, vbShow);
    General::WriteIni(QString::fromUtf16(kFormSection), QString::fromUtf16(kVolumeHistogram),
                      vbShow ? QStringLiteral("True") : QStringLiteral("False"));
    // The panes take the new state first, the button then follows it, and last the user is told if
    // no visible chart can show a histogram.
    VolumeHistogramStatus();
    SetRelStrengthButton();
    CheckVolumeHistogramToggle();
}

// Switching the histograms on shows nothing when no shown chart may have one: the user is told.
void frmViewCharts::CheckVolumeHistogramToggle()
{
    if (!mbShowVolume)
        return;
    const clsCVNOptions *options = clsCVNOptions::current();
    const bool paneOption[3] = {!options || options->bShowVolumeForPrimaryChart,
                                !options || options->bShowVolumeForRSChart,
                                !options || options->bShowVolumeForRS2Chart};
    // One pane that is shown and permitted is enough. If only the first relative-strength chart is
    // permitted while its pane is hidden, the loop finds none and the message appears.
    for (int i = 0; i < 3; ++i)
        if (m_ctlChart[i]->isVisibleTo(this) && paneOption[i])
            return;
    const QString text = Language::GetString(1216, QString());
    const QString title = Language::GetString(1217, QString());
    // A handler that was set takes the place of the message box, which would wait for the user.
    if (m_showMessage)
        m_showMessage(text, title);
    else
        QMessageBox::warning(this, title, text);
}

void frmViewCharts::SetZoom()
{
    // The mark makes ZoomChanged resize the surfaces without asking for a redraw, for callers that
    // see to the drawing themselves.
    mbSettingZoom = true;
    ZoomChanged();
    mbSettingZoom = false;
}

// Applies the active chart's zoom to its surfaces, then asks for the redraw the new size needs.
void frmViewCharts::ZoomChanged()
{
    // Needs the model, its control and a display together; before a chart has been drawn there is
    // nothing to resize.
    if (!mobjCurChart || !mctlCurChart || !mctlCurChart->chartDisplay())
        return;
    ChartDisplay *display = mctlCurChart->chartDisplay();
    // The lines and notes stand at the old size until the redraw.
    if (!mobjCurChart->noPoints()) {
        if (ChartAnnotations *annotations = annotationsOf(mobjCurChart)) {
            annotations->mobjLines().MakeInvisible();
            annotations->mobjNotes().UnloadNotes();
        }
    }
    mctlCurChart->SetZoom(mctlCurChart->surfaces(), display->Zoom());
    // Inside a display the display itself draws at the new size.
    if (!mbSettingZoom && !m_display->displaying() && !mobjCurChart->noPoints()) {
        display->RedrawYAxis();
        // If the display must be redrawn at this size, all of it is. Otherwise loading the lines
        // is enough, to bring back the lines and notes taken away above.
        m_display->RedrawForced(QString::fromUtf16(display->IsRedrawRequired() ? ChartWindowDisplay::DisplayOnly
                                                                               : ChartWindowDisplay::LoadLinesOnly));
    }
    mctlCurChart->RefreshScrollWorkaround();
}

void frmViewCharts::CheckZoomAndFocus()
{
    if (!mctlCurChart || !mctlCurChart->chartDisplay())
        return;
    ChartDisplay *display = mctlCurChart->chartDisplay();
    // A zoom at or above the display's minimum is left alone, so the user's scroll position is not
    // disturbed without need.
    if (display->Zoom() < display->MinimumZoom()) {
        ZoomChanged();
        AutoFocusScroll();
    }
}

// The chart control under the mouse becomes the active one.
void frmViewCharts::ctlChart_ActiveChart(int index)
{
    if (index != mnCurChartIndex) {
        // The box details belong to the chart being left, so they are hidden while mctlCurChart
        // still points at it.
        if (mctlCurChart)
            mctlCurChart->HideBoxInfoForm();
        for (int i = 0; i < 3; ++i)
            m_ctlChart[i]->setHasMouseOverFocus(i == index);
    }
    mnCurChartIndex = index;
    mctlCurChart = m_ctlChart[index];
    // On every move: a model replaced by a display is picked up by the next mouse move.
    if (mobjCurChart != mctlCurChart->Chart())
        setCurChart(mctlCurChart->Chart());
}

void frmViewCharts::AutoFocusScroll()
{
    if (mctlCurChart && mctlCurChart->chartDisplay())
        mctlCurChart->chartDisplay()->AutoFocusScroll();
}

void frmViewCharts::ChartResized()
{
    // Hidden panes are told as well, so they are up to date when they are switched on.
    for (ctlPnFChart *control : m_ctlChart)
        control->ChartResized();
}

IChartControlHost::MouseMode frmViewCharts::mouseMode() const
{
    return msCurrentTool == u"Zoom" ? MouseMode::Zoom : MouseMode::TrendLine;
}

void frmViewCharts::PrepareChart(clsChart &chart, const std::shared_ptr<JetDatabase> &database)
{
    // The services object is passed twice because it fills two roles of the model. The third
    // argument is the set of annotations made for this chart, which the model reads and which must
    // therefore outlive it.
    chart.setServices(m_services.get(), m_services.get(), m_annotationCommands->prepareChart(chart, database));
}

void frmViewCharts::PrepareDisplay(ChartDisplay &display)
{
    m_annotationCommands->prepareDisplay(display);
}

ChartAnnotations *frmViewCharts::annotationsOf(const clsChart *chart) const
{
    return m_annotationCommands->annotationsOf(chart);
}

clsChartLines *frmViewCharts::currentLines() const
{
    return m_annotationCommands->linesOf(mobjCurChart);
}

void frmViewCharts::TrendLineMouseDown(double x, double y)
{
    // There may be no lines, for instance when no chart is active, and the mouse is then ignored.
    // The update only queues a repaint, so a fast drag does not draw once per move.
    if (clsChartLines *lines = currentLines()) {
        lines->MouseDown(float(x), float(y));
        mctlCurChart->vsdChartControl()->update();
    }
}

void frmViewCharts::TrendLineDrag(double x, double y)
{
    if (clsChartLines *lines = currentLines()) {
        lines->Drag(float(x), float(y));
        mctlCurChart->vsdChartControl()->update();
    }
}

void frmViewCharts::TrendLineMouseUp(double x, double y)
{
    if (clsChartLines *lines = currentLines()) {
        lines->MouseUp(float(x), float(y));
        mctlCurChart->vsdChartControl()->update();
    }
}

void frmViewCharts::TrendLineStartResize()
{
    if (clsChartLines *lines = currentLines())
        lines->StartResize();
}

void frmViewCharts::TrendLineResize(int32_t handle, double x, double y)
{
    if (clsChartLines *lines = currentLines()) {
        lines->Resize(handle, float(x), float(y));
        mctlCurChart->vsdChartControl()->update();
    }
}

void frmViewCharts::TrendLineEndResize()
{
    if (clsChartLines *lines = currentLines())
        lines->EndResize();
    // The menu items and the Delete key depend on which line is selected, so their state is taken
    // again after the resize.
    SetChartLineMenuStatus();
}

void frmViewCharts::ClearLines()
{
    m_annotationCommands->clearLines();
}

IChartNoteCommands *frmViewCharts::notes()
{
    return m_annotationCommands->notes(mobjCurChart);
}

INoteEditor *frmViewCharts::noteEditor()
{
    // Made on first use and then kept. Its callback saves into whichever chart is active when the
    // user saves, not the one active when the editor was made.
    if (!m_noteEditor)
        m_noteEditor = new frmNotes([this] { SaveNote(); }, this);
    return m_noteEditor.data();
}

void frmViewCharts::SaveNote()
{
    if (mctlCurChart)
        mctlCurChart->SaveNote();
}

std::optional<QString> frmViewCharts::SelectedStartDateText()
{
    // No value means that no date is chosen or that there is no toolbox, which differs from a date
    // whose text is empty.
    if (!m_toolbox || m_toolbox->scboDateFrom()->currentIndex() < 0)
        return std::nullopt;
    return m_toolbox->scboDateFrom()->currentText();
}

// ---- Menus ----

// The chart window's defaults over the main window's state: items it does not name keep the
// main window's state.
void frmViewCharts::SetFormMenuDefaults(const MenuState &mainWindowMenu)
{
    // Replaces the whole menu state, so it must run before the window sets its own marks. The flag
    // keeps Form_Load from doing it again with an empty state.
    mMenuItems = mainWindowMenu;
    mbMenuDefaultsSet = true;
    // Sets visibility and availability but not the check marks, which keep the main window's
    // values until Form_Load sets them.
    const auto set = [this](int32_t item, bool visible, bool enabled) {
        mMenuItems[item].Visible = visible;
        mMenuItems[item].Enabled = enabled;
    };
    for (int32_t item : {kMenuFileExportChart, kMenuFilePrint, kMenuFilePrintPreview, kMenuToolsEmail})
        set(item, true, false);
    mMenuItems[kMenuFilePrint].Caption = Language::GetString(775, QStringLiteral("&Print Chart..."));
    set(kMenuFileCleanupDatabase, true, false);
    set(kMenuFilePrintSetup, true, true);
    for (int32_t item : {kMenuEditCut, kMenuEditCopy, kMenuEditPaste, kMenuEditDelete})
        set(item, true, false);
    for (int32_t item : {kMenuEditInsertEntity, kMenuEditDeleteEntity, kMenuEditSepInsDelCharts})
        set(item, false, false);
    set(kMenuEditDeleteAllLines, true, false);
    set(kMenuEditSepLines, true, true);
    // Runs over items 30 to 40 without gaps, so a new item numbered in that range becomes visible
    // and enabled by default too.
    for (int32_t item = kMenuViewRefresh; item <= 40; ++item)
        set(item, true, true);
    for (int32_t item : {kMenuViewChartToolbox, kMenuViewBoxDetails, kMenuToolsEmailJPG, kMenuToolsEmailPDF, 60})
        set(item, true, true);
    set(kMenuChartPopup, false, true);
    for (int32_t item : {kMenuPopupDeleteLine, kMenuPopupLineSettings, kMenuPopupDeleteAllChartLines})
        set(item, true, false);
    // The comment items are switched off but their visibility is left alone; ShowChartPopupMenu
    // enables those that fit each time the menu opens.
    for (int32_t item = kMenuPopupAddComment; item <= kMenuPopupDeleteAllComments; ++item)
        mMenuItems[item].Enabled = false;
    set(kMenuPopupShowDetails, true, true);
    set(kMenuPopupAlwaysShowDetails, true, true);
}

void frmViewCharts::LoadMenu(MenuState &items) const
{
    items = mMenuItems;
}

void frmViewCharts::SaveMenu(const MenuState &items)
{
    // Takes the state over as it is, without menuStateChanged, so that storing it does not send
    // the sender another update.
    mMenuItems = items;
}

void frmViewCharts::setMenuEnabled(int32_t item, bool enabled)
{
    // The signal goes out on a real change only, so methods that set many items at once can be
    // called often without stirring the menu.
    if (mMenuItems[item].Enabled == enabled)
        return;
    mMenuItems[item].Enabled = enabled;
    Q_EMIT menuStateChanged();
}

void frmViewCharts::setMenuChecked(int32_t item, bool checked)
{
    if (mMenuItems[item].Checked == checked)
        return;
    mMenuItems[item].Checked = checked;
    Q_EMIT menuStateChanged();
}

void frmViewCharts::MenuClicked(int32_t vnItem)
{
    // A command owns the window until it returns: a close of the window or of the program that
    // comes meanwhile (in its dialogs and boxes, in the drawing's message runs) waits until then,
    // so no command draws on, writes from or returns into a window that is gone.
    const BusyScope command(this);
    // The two print items differ in one argument: the menu shows the print dialog and the toolbar
    // prints without it. Items the window does not answer, such as Cut and Paste, end in the
    // default branch and do nothing.
    switch (vnItem) {
    case kMenuFileExportChart: MenuFileExportChart(); break;
    case kMenuFilePrintSetup: MenuFilePrintSetup(); break;
    case kMenuFilePrint: PrintChart(ProgramPrinter::printer(), false, true, true); break;
    case kMenuToolbarPrint: PrintChart(ProgramPrinter::printer(), false, false, true); break;
    case kMenuFilePrintPreview: MenuFilePrintPreview(); break;
    case kMenuEditCopy: MenuEditCopy(); break;
    case kMenuToolsEmailJPG: EmailChart(2); break;
    case kMenuToolsEmailPDF: EmailChart(1); break;
    case kMenuEditDelete:
    case kMenuPopupDeleteLine: MenuEditDeleteLine(); break;
    case kMenuEditDeleteAllLines: MenuEditDeleteAllLines(); break;
    case kMenuViewRefresh: MenuViewRefresh(); break;
    case kMenuViewRS: ShowRS(0, !m_rs->isOn(0)); break;
    case kMenuViewRS2: ShowRS(1, !m_rs->isOn(1)); break;
    case kMenuViewVolumeHistogram: SetVolume(!mbShowVolume); break;
    case kMenuViewFirstChart: MenuViewFirstChart(); break;
    case kMenuViewPreviousChart: MenuViewPreviousChart(); break;
    case kMenuViewNextChart: MenuViewNextChart(); break;
    case kMenuViewLastChart: MenuViewLastChart(); break;
    case kMenuViewChartToolbox: MenuViewChartToolbox(); break;
    // The pop-up's Always Show Box Details is the same switch.
    case kMenuViewBoxDetails:
    case kMenuPopupAlwaysShowDetails: MenuViewBoxDetails(); break;
    case kMenuPopupDeleteAllChartLines: MenuEditDeleteAllChartLines(); break;
    case kMenuPopupLineSettings: MenuEditLineSettings(); break;
    case kMenuPopupAddComment: if (mctlCurChart) mctlCurChart->AddNote(); break;
    case kMenuPopupEditComment: if (mctlCurChart) mctlCurChart->EditNote(); break;
    case kMenuPopupResizeComment: if (mctlCurChart) mctlCurChart->ResizeNote(); break;
    case kMenuPopupDeleteComment: if (mctlCurChart) mctlCurChart->DeleteNote(); break;
    case kMenuPopupDeleteAllComments: MenuDeleteAllNotes(); break;
    case kMenuPopupShowDetails: ShowBoxInfo(); break;
    default: break;
    }
}

void frmViewCharts::MenuFilePrintSetup()
{
    frmChartOptions::Hooks hooks;
    hooks.refreshForms = [](int32_t message, QWidget *source) { DatabaseWindows::RefreshForms(message, source); };
    // The busy state covers just the building of the dialog. It must end before exec, which lets
    // the user work in the dialog and returns when it is closed.
    General::FormBusy(this, true);
    frmChartOptions dialog(clsCVNOptions::current(), QString(), hooks, this);
    dialog.SetTab(4);
    General::FormBusy(this, false);
    dialog.exec();
}

// ---- Trend-line and comment items ----

void frmViewCharts::SetChartLineMenuStatus()
{
    // Deleting a line and its settings need a selected line, deleting a chart's lines needs lines
    // on that chart, and deleting all lines needs them on some chart. previewKey reads the first
    // of these, so it must be called after each change of selection or chart.
    const ChartAnnotationCommands::LineMenuState state = m_annotationCommands->lineMenuState(mobjCurChart);
    setMenuEnabled(kMenuPopupDeleteLine, state.selected);
    setMenuEnabled(kMenuPopupLineSettings, state.selected);
    setMenuEnabled(kMenuPopupDeleteAllChartLines, state.chartHasLines);
    setMenuEnabled(kMenuEditDeleteAllLines, state.someHasLines);
}

void frmViewCharts::MenuEditDeleteLine()
{
    m_annotationCommands->deleteLine(mobjCurChart);
    // The deleted line was the selected one, so its items must go grey at once; a second Delete
    // then goes to the focused control.
    SetChartLineMenuStatus();
}

void frmViewCharts::MenuEditLineSettings()
{
    m_annotationCommands->editLineSettings(mobjCurChart);
}

void frmViewCharts::MenuEditDeleteAllChartLines()
{
    m_annotationCommands->deleteAllChartLines(mobjCurChart);
    SetChartLineMenuStatus();
}

void frmViewCharts::MenuEditDeleteAllLines()
{
    m_annotationCommands->deleteAllLines();
    SetChartLineMenuStatus();
}

void frmViewCharts::MenuDeleteAllNotes()
{
    m_annotationCommands->deleteAllNotes(mobjCurChart);
}

// The comment items follow what is under the mouse; the line items keep their last state.
void frmViewCharts::ShowChartPopupMenu(bool vbNoteExists)
{
    // The selection is the box under the mouse in the active chart. Without one, the four items
    // for a single comment are disabled even if vbNoteExists is True.
    const bool boxSelected = mctlCurChart && mctlCurChart->CurrentSelection().bSelected;
    const bool noteHere = vbNoteExists || (boxSelected && mctlCurChart->NoteIndex() != 0);
    const int32_t notes = m_annotationCommands->noteCount(mobjCurChart);
    // Resizing works on a comment's text box, which is drawn only while comments are displayed.
    const clsCVNOptions *options = clsCVNOptions::current();
    const bool displayComments = options ? options->bDisplayComments : true;
    // Adding and editing exclude each other: a selected box with a comment offers edit and delete,
    // one without offers add. Delete-all does not depend on the box but on the count.
    setMenuEnabled(kMenuPopupAddComment, boxSelected && !noteHere);
    setMenuEnabled(kMenuPopupEditComment, boxSelected && noteHere);
    setMenuEnabled(kMenuPopupResizeComment, displayComments && boxSelected && noteHere);
    setMenuEnabled(kMenuPopupDeleteComment, boxSelected && noteHere);
    setMenuEnabled(kMenuPopupDeleteAllComments, notes > 0);
    Q_EMIT popupMenuRequested(QCursor::pos());
}

// ---- Box details ----

void frmViewCharts::SetAlwaysShowBoxInfo(bool value)
{
    // Switching on shows the details at once and switching off hides those on the screen, so the
    // user need not move the mouse to see the effect.
    mbAlwaysShowBoxInfo = value;
    if (value)
        ShowBoxInfo();
    else if (mctlCurChart)
        mctlCurChart->HideBoxInfoForm();
}

void frmViewCharts::ShowBoxInfo()
{
    if (mctlCurChart)
        mctlCurChart->ShowBoxInfo(true);
}

void frmViewCharts::MenuViewBoxDetails()
{
    // The new state is worked out from the View item and given to both items, so they cannot drift
    // apart whichever was clicked.
    const bool checked = !mMenuItems[kMenuViewBoxDetails].Checked;
    setMenuChecked(kMenuViewBoxDetails, checked);
    setMenuChecked(kMenuPopupAlwaysShowDetails, checked);
    General::WriteIni(QString::fromUtf16(kFormSection), QString::fromUtf16(kShowBoxDetails),
                      checked ? QStringLiteral("True") : QStringLiteral("False"));
    SetAlwaysShowBoxInfo(checked);
}

// The mouse left the charts for another control: the active chart drops its selection.
void frmViewCharts::MouseMove(const QObject *focus)
{
    // The control decides from the object passed what to do; here it is the bar, the toolbar, a
    // prompt or the window itself.
    if (mctlCurChart)
        mctlCurChart->MouseMove(focus);
}

void frmViewCharts::mouseMoveEvent(QMouseEvent *event)
{
    MouseMove(this);
    QWidget::mouseMoveEvent(event);
}

QWidget *frmViewCharts::cmdVerticalSplitter() const
{
    return m_cmdVerticalSplitter;
}

// ---- Chart toolbox ----

bool frmViewCharts::chartToolboxWanted() const
{
    return mMenuItems[kMenuViewChartToolbox].Checked;
}

// The main window's active, not minimised child in a main window that is not minimised.
bool frmViewCharts::isActiveChild() const
{
    const QWidget *top = window();
    if (!isVisible() || top->isMinimized())
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // The current child is asked for, not the active one: the area still names it when another
        // window, such as the toolbox, has the focus, so using the toolbox does not hide it.
        QMdiArea *area = sub->mdiArea();
        return !sub->isMinimized() && area && area->currentSubWindow() == sub;
    }
    return !isMinimized();
}

void frmViewCharts::ShowHideChartToolbox()
{
    if (!m_toolbox)
        return;
    // Both must hold: the user's tick, which is kept while the toolbox is hidden, and this window
    // being in front.
    m_toolbox->setVisible(chartToolboxWanted() && isActiveChild());
}

void frmViewCharts::MenuViewChartToolbox()
{
    const bool ticked = !mMenuItems[kMenuViewChartToolbox].Checked;
    // Set directly and not through setMenuChecked, because chartToolboxTicked below reports this
    // change on its own signal.
    mMenuItems[kMenuViewChartToolbox].Checked = ticked;
    General::WriteIni(QString::fromUtf16(kFormSection), QString::fromUtf16(kViewChartToolbox),
                      ticked ? QStringLiteral("True") : QStringLiteral("False"));
    Q_EMIT chartToolboxTicked(ticked);
    ShowHideChartToolbox();
}

void frmViewCharts::ChartToolboxClosed()
{
    // Takes away the tick but writes no setting here, unlike the menu item, which stores the
    // user's choice.
    mMenuItems[kMenuViewChartToolbox].Checked = false;
    Q_EMIT chartToolboxTicked(false);
}

void frmViewCharts::ShowSaveButton()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    // Without options the button stays hidden, as in any saving mode other than 2.
    m_btnSave->setVisible(options && options->nChartSaving == 2);
}

void frmViewCharts::EnableSaveButton()
{
    m_btnSave->setEnabled(true);
}

// The selected chart's notes into the toolbox; a chart without a row of its own has none.
void frmViewCharts::DisplayChartNotes()
{
    const int position = m_scboCode->currentIndex();
    if (!m_toolbox || position < 0)
        return;
    // Asks without creating, so that merely looking at a chart of an outside source adds no row to
    // the database.
    const int32_t chartId = GetHardChartID(false);
    // Two ids are in play: the row's id reads the notes, while the toolbox is given the list
    // entry's id. With no row or no database the notes are shown empty.
    m_toolbox->ShowNotes(chartId == 0 || !mobjDB ? QString() : ChartSettingsStore::ReadNotes(*mobjDB, chartId),
                         m_scboCode->entryData(position), m_scboCode->currentText());
}

void frmViewCharts::LoadLinesOnly()
{
    m_annotationCommands->loadLinesOnly(mobjCurChart);
}

// ---- Printing, export, copy and e-mail ----

// Something to print, export, copy or send once a chart has been displayed.
void frmViewCharts::enableChartCommands()
{
    // The same five items that ShowNoChart switches off; an item added to one list must be added
    // to the other.
    for (int32_t item : {kMenuFileExportChart, kMenuFilePrint, kMenuFilePrintPreview, kMenuEditCopy, kMenuToolsEmail})
        setMenuEnabled(item, true);
}

void frmViewCharts::PrintChart(QPrinter *printer, bool bPreviewOnly, bool bShowPrintDialog, bool bUsePrintSettings)
{
    // The work of printing, exporting, copying and mailing is done by the page builder, and the
    // methods from here on only pass their arguments to it. They stay on the window because the
    // menu and other windows call it.
    m_page->PrintChart(printer, bPreviewOnly, bShowPrintDialog, bUsePrintSettings);
}

void frmViewCharts::MenuFilePrintPreview()
{
    m_page->MenuFilePrintPreview();
}

void frmViewCharts::MenuFileExportChart()
{
    m_page->MenuFileExportChart();
}

bool frmViewCharts::ExportChart(const QString &vsFileName, int32_t vnFormat)
{
    return m_page->ExportChart(vsFileName, vnFormat);
}

void frmViewCharts::MenuEditCopy()
{
    m_page->MenuEditCopy();
}

void frmViewCharts::EmailChart(int32_t vnFormat)
{
    // The menu passes 1 for a PDF and 2 for a JPG.
    m_page->EmailChart(vnFormat);
}

QString frmViewCharts::GetFileName() const
{
    return m_page->GetFileName();
}

QString frmViewCharts::FileNameOf(QString nameOrCode)
{
    return ChartPageBuilder::FileNameOf(std::move(nameOrCode));
}

QString frmViewCharts::WithExtension(const QString &fileName, int32_t format)
{
    return ChartPageBuilder::WithExtension(fileName, format);
}

void frmViewCharts::setSaveDialog(SaveDialog dialog)
{
    m_page->setSaveDialog(std::move(dialog));
}

void frmViewCharts::setMailCommand(const QString &command)
{
    m_page->setMailCommand(command);
}

const ChartPrintPage *frmViewCharts::printPage() const
{
    return m_page->printPage();
}
