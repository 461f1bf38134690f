#include "charting/app/frmMDI.h"

#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/analysis/ui/frmSystemTester.h"
#include "charting/app/AppStart.h"
#include "charting/app/DataIoCommands.h"
#include "charting/app/frmAbout.h"
#include "charting/app/frmMainMenu.h"
#include "charting/app/StatusProgress.h"
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/ui/BoxScaleRefresh.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/chart/ui/frmGridPaper.h"
#include "charting/core/BusyWork.h"
#include "charting/core/Dialog.h"
#include "charting/core/Errors.h"
#include "charting/core/Events.h"
#include "charting/core/General.h"
#include "charting/core/HelpTopics.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/GridHelpers.h"
#include "charting/core/ui/HelpViewer.h"
#include "charting/core/ui/ScreenPlacement.h"
#include "charting/core/ui/frmDontShowAgainDialog.h"
#include "charting/core/ui/WidgetMousePointer.h"
#include "charting/core/ui/WindowedErrorPresenter.h"
#include "charting/core/ui/frmError.h"
#include "charting/database/CleanDB.h"
#include "charting/database/DBUpdates.h"
#include "charting/app/DataFacadeAdapters.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/database/ui/frmCleanupDatabase.h"
#include "charting/database/ui/frmOptions.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ui/frmFileFormatSetup.h"
#include "charting/portfolios/Portfolio.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/Variant.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "charting/datasources/metastock/MetaStockWaits.h"
#include "charting/datasources/metastock/ui/WindowedMetaStockPrompts.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "charting/database/ui/MainStatusWindow.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/setup/DDSSetupWiring.h"
#include "charting/setup/Tickhaul.h"
#include "charting/setup/WindowedOutsidePrompts.h"
#include "charting/setup/Rillfeed.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmChartDetails.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmChartOptions.h"
#include "charting/windows/frmData.h"
#include "charting/windows/frmPortfolios.h"
#include "charting/windows/frmDataValidator.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmMovingAverage.h"
#include "charting/windows/frmStatusDetailed.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/mail/MailClient.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/runtime/ui/ChildActivation.h"
#include "platform/settings/ProgramFolder.h"
#include "platform/settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

frmMDI *g_current = nullptr;

constexpr int kTwipsPerPixel = 15;

// Closes the windows a clean-up must not run under; the name of the one that refused to close.
std::optional<QString> windowLeftOpen(const QWidget *keep)
{
    if (const QWidget *left = General::UnloadAllFormsExcept(keep))
        return General::WindowName(left);
    return std::nullopt;
}
// The direct data source of the downloader's folders: the only one Download works with.
constexpr int32_t kDownloaderSource = 5;

// The toolbar's buttons: key, tooltip text id and English text, "..." appended, the menu item
// a click runs and the item whose enabled state the button copies (0: always enabled).
struct ToolButton
{
    const char *key;
    int32_t textId;
    const char *text;
    bool ellipsis;
    int32_t command;
    int32_t enabledFrom;
};

constexpr ToolButton kButtons[] = {
    {"Import", 194, "Import", true, 2, 2},
    {"Export", 768, "Export", true, 3, 3},
    {"Download", 1119, "Download Data", true, 45, 0},
    {"Print", 322, "Print", false, MenuItems::kToolbarPrint, 10},
    {"PrintPreview", 316, "Print Preview", false, 12, 12},
    {nullptr, 0, nullptr, false, 0, 0},
    {"ViewCharts", 71, "View Charts", true, 25, 25},
    {"Data", 769, "View Data", true, 26, 26},
    {"Portfolios", 770, "View Portfolios", true, 28, 28},
    {"Refresh", 771, "Refresh Windows", false, 29, 0},
    {nullptr, 0, nullptr, false, 0, 0},
    {"PatternRecog", 262, "Pattern Recognizer", true, 51, 51},
    {"SystemTester", 377, "System Tester", true, 52, 0},
    {"BullishP", 772, "Calculate Bullish % Charts", true, 53, 53},
    {nullptr, 0, nullptr, false, 0, 0},
    {"Options", 123, "Options", true, 61, 61},
    {"ChartOptions", 341, "Chart Options", true, 62, 0},
    {"GridPaper", 111, "Setup Grid Paper", true, 63, 0},
    {nullptr, 0, nullptr, false, 0, 0},
    {"Help", 773, "Help", true, 80, 80},
};

// The pictures of the toolbar: the style's standard ones.
QStyle::StandardPixmap toolIcon(const char *key)
{
    static const std::map<std::string, QStyle::StandardPixmap> icons{
        {"Import", QStyle::SP_ArrowDown},          {"Export", QStyle::SP_ArrowUp},
        {"Download", QStyle::SP_DriveNetIcon},     {"Print", QStyle::SP_DialogSaveButton},
        {"PrintPreview", QStyle::SP_FileDialogContentsView},
        {"ViewCharts", QStyle::SP_FileDialogDetailedView},
        {"Data", QStyle::SP_FileDialogListView},   {"Portfolios", QStyle::SP_DirIcon},
        {"Refresh", QStyle::SP_BrowserReload},     {"PatternRecog", QStyle::SP_FileDialogInfoView},
        {"SystemTester", QStyle::SP_MediaPlay},    {"BullishP", QStyle::SP_ArrowRight},
        {"Options", QStyle::SP_FileDialogStart},   {"ChartOptions", QStyle::SP_DesktopIcon},
        {"GridPaper", QStyle::SP_FileDialogNewFolder}, {"Help", QStyle::SP_MessageBoxQuestion},
    };
    const auto found = icons.find(key);
    return found == icons.end() ? QStyle::SP_FileIcon : found->second;
}

// Items a child window ticks though the design shows them without a tick: the chart window's
// relative-strength, volume and box-details switches.
bool carriesCheckMark(int32_t number)
{
    switch (number) {
    case 32: case 33: case 34: case 43: case 78:
        return true;
    default:
        return false;
    }
}

// Commands that leave the work under way alone run beside it: the help, the about box and the
// toolbar.
bool runsBesideWork(int32_t number)
{
    return number == MenuItems::kViewToolbar || number == 80 || number == 81;
}

// Top-level menus and the chart pop-up, whose items go to a child window.
bool isMenuHeader(const MenuItems::Definition &definition)
{
    return definition.parent == 0;
}

// The chart window's own menu state as the main window applies it.
MenuItems::StateArray chartWindowMenu(const frmViewCharts &charts)
{
    frmViewCharts::MenuState menu;
    charts.LoadMenu(menu);
    MenuItems::StateArray state;
    for (int32_t item = 1; item <= MenuItems::kCount; ++item)
        state[item] = {menu[item].Caption, menu[item].Visible, menu[item].Enabled, menu[item].Checked};
    return state;
}

} // namespace

struct frmMDI::Services
{
    WidgetMousePointer mousePointer;
    WindowedErrorPresenter errorPresenter;
    WindowedMetaStockPrompts metaStockPrompts;
    WindowedOutsidePrompts outsidePrompts;
    std::unique_ptr<OutsideServices> outside;
    std::unique_ptr<MetaStockServices> metaStock;
    std::unique_ptr<DataFacadeLink> facadeLink;

    explicit Services(std::function<void()> shutDown) : errorPresenter(std::move(shutDown)) {}
};

frmMDI::Hooks &frmMDI::hooks()
{
    static Hooks hooks{
        [](const QString &title, const QString &text) {
            QMessageBox::critical(QApplication::activeWindow(), title, text);
        },
        [](int exitCode) { QCoreApplication::exit(exitCode); },
        [](const QString &title, const QString &text) {
            QMessageBox::warning(QApplication::activeWindow(), title, text);
        },
        nullptr,
        [](const QString &program) { return QProcess::startDetached(program, {}); },
    };
    return hooks;
}

frmMDI::frmMDI(QWidget *parent)
    : QMainWindow(parent), m_importSelectionOwner(std::make_unique<ImportSelection>()),
      m_importSelection(*m_importSelectionOwner), m_dataIo(std::make_unique<DataIoCommands>(*this))
{
    g_current = this;
    BusyGuard::install();
    setObjectName(QStringLiteral("frmMDI"));
    // A right click that a child leaves unhandled (the chart's zoom tool zooming out) would
    // reach the main window and open a list of its toolbars, which has no use here.
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // A window opened or activated beside the maximised chart window keeps its own size and
    // frame: the area would otherwise maximise it too, and a fixed-size form drew as a block
    // in a large empty window while the chart window fell back to a small frame.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // A closing child hands over to the window used before it (File Format Setup back to the
    // import window that opened it), not to the next one in the order they were opened.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    m_mdi->viewport()->setMouseTracking(true);
    m_mdi->viewport()->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { ActiveFormChange(); });
    // Ctrl+F4 and Ctrl+W close the active child window on every desktop, wherever its focus is
    // (the chart toolbox too): one action of the main window, not each frame's own, whose keys
    // follow the desktop's scheme and of which the first found is not the active window's.
    auto *closeChild = new QAction(this);
    closeChild->setObjectName(QStringLiteral("closeActiveChild"));
    closeChild->setShortcuts(WindowsShell::closeChildKeys());
    connect(closeChild, &QAction::triggered, this, [this] {
        if (QMdiSubWindow *sub = m_mdi->currentSubWindow())
            sub->close();
    });
    addAction(closeChild);

    m_tmrChildFormUnloaded = new QTimer(this);
    m_tmrChildFormUnloaded->setSingleShot(true);
    m_tmrChildFormUnloaded->setInterval(1);
    connect(m_tmrChildFormUnloaded, &QTimer::timeout, this, [this] { ActiveFormChange(); });

    // Subscribes to a quote collector started later, and notices one that has gone away.
    m_tmrRillfeed = new QTimer(this);
    m_tmrRillfeed->setObjectName(QStringLiteral("tmrRillfeed"));
    m_tmrRillfeed->setInterval(15000);
    connect(m_tmrRillfeed, &QTimer::timeout, this, [] {
        if (AppStart::gbDebug)
            return;
        if (Rillfeed::IsRegistered())
            Rillfeed::CheckConnection();
        else
            Rillfeed::Register();
    });
    m_tmrRillfeed->start();

    m_tmrNotice = new QTimer(this);
    m_tmrNotice->setObjectName(QStringLiteral("tmrNotice"));
    m_tmrNotice->setInterval(1000);
    connect(m_tmrNotice, &QTimer::timeout, this, [this] {
        const QString text = m_noticeNow ? m_noticeNow() : QString();
        if (text.isEmpty())
            ShowNotice(QString());
        else
            m_lblNotice->setText(text);
    });

    m_tmrRefresh = new QTimer(this);
    m_tmrRefresh->setInterval(500);
    connect(m_tmrRefresh, &QTimer::timeout, this, &frmMDI::blinkTick);
    m_refresh.setReceiver([](QObject *window, int32_t message, bool force) -> std::optional<bool> {
        if (auto *charts = qobject_cast<frmViewCharts *>(window))
            return charts->RefreshForm(message, force);
        if (auto *toolbox = qobject_cast<frmChartToolbox *>(window))
            return toolbox->RefreshForm(message, force);
        if (auto *details = qobject_cast<frmChartDetails *>(window))
            return details->RefreshForm(message, force);
        if (auto *validator = qobject_cast<frmDataValidator *>(window))
            return validator->RefreshForm(message, force);
        if (auto *patterns = qobject_cast<frmPatternRecog *>(window))
            return patterns->RefreshForm(message, force);
        if (auto forwarded = DataIoCommands::RefreshForm(window, message, force))
            return forwarded;
        if (auto *data = qobject_cast<frmData *>(window))
            return data->RefreshForm(message, force);
        if (auto *portfolios = qobject_cast<frmPortfolios *>(window))
            return portfolios->RefreshForm(message, force);
        return std::nullopt;
    });
    m_refresh.setPendingChanged([this](int32_t message) {
        if (message != 0) {
            if (!m_tmrRefresh->isActive()) {
                m_blinkPhase = 1;
                m_tmrRefresh->start();
                blinkTick();
            }
        } else {
            m_tmrRefresh->stop();
            if (m_refreshButton)
                m_refreshButton->setDown(false);
        }
    });
}

frmMDI::~frmMDI()
{
    // The child windows go while the menu states they leave behind still exist.
    m_exited = true;
    disconnect(m_mdi, nullptr, this, nullptr);
    delete m_mdi;
    m_mdi = nullptr;
    if (m_services) {
        StatusDisplay::install(nullptr);
        General::setMousePointer(nullptr);
        Errors::setPresenter(nullptr);
        DataSourceServices::install(nullptr);
        MetaStockPrompts::install(nullptr);
        MetaStockWaits::remove();
        OutsidePrompts::install(nullptr);
        Tickhaul::Unhook();
        Tickhaul::setServices({});
        DatabaseWindows::setRefreshForms({});
        DatabaseWindows::setUnloadAllFormsExcept({});
        BoxScaleRefresh::setHandler({});
        BoxScaleMessages::setPresenter({});
        CleanDB::setFacadeHooks({}, {});
        WindowsShell::hooks() = ShellHooks{};
        frmChartToolbox::setMovingAverageEditor({});
        Rillfeed::setChartRefresher({});
        if (!Rillfeed::eventEndpointName().isEmpty())
            Rillfeed::Terminate();
        frmGridPaper::setEnableMenuItemHook({});
        frmGridPaper::setChartOptionsHook({});
        CorvaneGen::setGridPreviewer({});
        General::setMainWindow(nullptr);
    }
    releaseDatabase();
    if (g_current == this)
        g_current = nullptr;
}

frmMDI *frmMDI::current()
{
    return g_current;
}

bool frmMDI::Load(const QString &appPath, const QString &commandLine)
{
    m_commandLine = commandLine;
    m_services = std::make_unique<Services>([this] { ExitApplication(); });
    General::setMousePointer(&m_services->mousePointer);
    Errors::setPresenter(hooks().presenter ? hooks().presenter : &m_services->errorPresenter);
    General::setMainWindow(this);

    General::SetMouseBusy(true);
    m_firstActivation = true;
    if (!AppStart::InitialiseApplication(appPath, commandLine)) {
        General::SetMouseBusy(false);
        ExitApplication();
        return false;
    }
    installServices();
    HelpViewer::setReporter([](const QString &title, const QString &text) { hooks().notice(title, text); });
    HelpViewer::InstallF1Key();
    // Attachments of more than a day ago go: a younger one may belong to a message still open in
    // a mail program, started by an earlier run or by another copy of the program running now.
    MailClient::removeOldAttachments();
    InitialiseControls();
    InitialiseToolbar();

    placeMainWindow();
    setWindowTitle(AppStart::gsAppName);
    FormLoad(this, m_state);
    ApplyMenu(m_state);

    const QString viewToolbar = General::ReadIni(QStringLiteral("MDI"), QStringLiteral("ViewToolbar"));
    const bool showToolbar = viewToolbar.isEmpty() || viewToolbar.compare(u"True", Qt::CaseInsensitive) == 0
                             || (viewToolbar.toInt() != 0);
    m_toolMain->setVisible(showToolbar);
    GetMenu(MenuItems::kViewToolbar)->setChecked(showToolbar);
    setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    General::SetMouseBusy(false);
    return true;
}

void frmMDI::placeMainWindow()
{
    // Most of the screen, maximised, unless a placement is stored; bounds stored as 0 (as a first
    // run that ended maximised once stored them) keep these rather than the small design size.
    ScreenPlacement::maximise(this);
    const QString key = QString::fromUtf16(General::kFormSizeKey);
    if (General::ReadIni(QStringLiteral("MDI"), key).isEmpty())
        return;
    General::ReadFormDefaults(this, QStringLiteral("MDI"), key);
    // A placement stored on a larger or another screen is brought onto this one.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const Qt::WindowStates state = windowState();
    setWindowState(Qt::WindowNoState);
    QRect placed = geometry();
    placed.setSize(placed.size().boundedTo(screenArea.size()).expandedTo(minimumSizeHint()));
    placed.moveLeft(std::clamp(placed.left(), screenArea.left(), std::max(screenArea.left(), screenArea.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), screenArea.top(), std::max(screenArea.top(), screenArea.bottom() - placed.height() + 1)));
    setGeometry(placed);
    setWindowState(state);
}

void frmMDI::installServices()
{
    StatusDisplay::install(this);
    m_services->outside = std::make_unique<OutsideServices>();
    m_services->metaStock = std::make_unique<MetaStockServices>(m_services->outside.get());
    DataSourceServices::install(m_services->metaStock.get());
    MetaStockPrompts::install(&m_services->metaStockPrompts);
    MetaStockWaits::install();
    OutsidePrompts::install(&m_services->outsidePrompts);
    Tickhaul::setServices({[this] { return m_database ? m_database->DirectDataSource() : 0; },
                           [this] {
                               if (m_database)
                                   m_database->RefreshMetastockCharts(true);
                           },
                           [this](int32_t message) { SendRefresh(message, true, nullptr, nullptr); }});
    BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(AppStart::gsDBPath));
    BoxSettingCombo::installRecentListHook();
    BoxScaleMessages::setPresenter([](const BoxScaleMessages::Message &message) {
        using Icon = BoxScaleMessages::Icon;
        const QMessageBox::Icon icon = message.icon == Icon::Warning    ? QMessageBox::Warning
                                       : message.icon == Icon::Critical ? QMessageBox::Critical
                                       : message.icon == Icon::Question ? QMessageBox::Question
                                                                        : QMessageBox::Information;
        QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
    BoxScaleRefresh::setHandler([this](int message, QWidget *source) { RefreshForms(message, source); });
    DatabaseWindows::setDatabasePath(AppStart::gsDBPath);
    DatabaseWindows::setRefreshForms([this](int32_t message, QWidget *source) { RefreshForms(message, source); });
    DatabaseWindows::setUnloadAllFormsExcept([](QWidget *keep) { return windowLeftOpen(keep); });
    CleanDB::setFacadeHooks([this] { releaseDatabase(); },
                            [this] {
                                if (createDatabase())
                                    m_database->setAppPath(AppStart::gsAppPath);
                            });
    ShellHooks &shell = WindowsShell::hooks();
    shell.refreshMessagePending = [this] { return RefreshMessagePending(); };
    shell.sendRefresh = [this](int32_t message) { SendRefresh(message, true, nullptr, nullptr); };
    shell.enableMenuItem = [this](int32_t number, bool enabled) { EnableMenuItem(number, enabled); };
    shell.editMenu = [this] { return topMenu(14); };
    frmChartToolbox::setMovingAverageEditor(&frmMovingAverage::Edit);
    // A quote collector's file-update notice for the chart shown refreshes it, as the user's
    // Refresh would; other charts and debug runs ignore it.
    Rillfeed::setChartRefresher([this](const QString &notice) {
        frmViewCharts *charts = openedChild<frmViewCharts>();
        if (!charts || !m_database || AppStart::gbDebug)
            return;
        const int32_t chartId = charts->GetHardChartID(false);
        const std::shared_ptr<JetDatabase> db = m_database->Database();
        if (chartId != 0 && db && Rillfeed::IsCurrentChart(*db, notice, chartId))
            charts->MenuViewRefresh();
    });
    shell.showChild = [this](QWidget *window) { addChild(window); };
    shell.chartWindowLoaded = [] { return frmViewCharts::gbViewChartsLoaded; };
    shell.setPortfolio = [this](int32_t portfolioId) {
        if (frmViewCharts *charts = openedChild<frmViewCharts>())
            charts->SetPortfolio(portfolioId);
    };
    shell.viewCharts = [this] { openViewCharts(); };
    WindowsShell::setApplicationTexts(AppStart::footerNotice(), AppStart::footerWebAddress());
    frmGridPaper::setStartupTexts(AppStart::footerNotice(), AppStart::footerWebAddress());
    frmGridPaper::setEnableMenuItemHook([this](int number, bool enabled) { EnableMenuItem(number, enabled); });
    frmGridPaper::setChartOptionsHook([this] { openChartOptions(); });
    CorvaneGen::setGridPreviewer([](SpreadGrid *grid) { frmPrintPreview::PreviewGrid(grid); });
}

void frmMDI::InitialiseControls()
{
    for (const MenuItems::Definition &definition : MenuItems::table()) {
        const QString caption = MenuItems::localisedCaption(definition);
        QAction *action = nullptr;
        if (isMenuHeader(definition)) {
            auto *menu = new QMenu(caption, this);
            menu->setObjectName(QString::fromLatin1(definition.name));
            if (definition.number == MenuItems::kChartPopup)
                action = menu->menuAction();   // never shown in the bar
            else
                action = menuBar()->addMenu(menu);
            m_menus[definition.number] = menu;
        } else if (definition.number == 57) {
            auto *menu = new QMenu(caption, this);
            menu->setObjectName(QString::fromLatin1(definition.name));
            action = m_menus[definition.parent]->addMenu(menu);
            m_menus[definition.number] = menu;
        } else {
            QMenu *parentMenu = m_menus[definition.parent];
            if (MenuItems::isSeparator(definition)) {
                action = parentMenu->addSeparator();
            } else {
                action = parentMenu->addAction(caption);
                const int32_t number = definition.number;
                connect(action, &QAction::triggered, this, [this, number, name = QString::fromLatin1(definition.name)] {
                    if (number == 0 && name == u"mnuViewMainMenu")
                        mnuViewMainMenu_Click();
                    else
                        MenuClicked(number);
                });
            }
            if (*definition.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(definition.shortcut)));
        }
        action->setObjectName(QString::fromLatin1(definition.name));
        action->setCheckable(definition.checked || carriesCheckMark(definition.number));
        action->setChecked(definition.checked);
        action->setEnabled(definition.enabled);
        action->setVisible(definition.visible);
        if (definition.number != 0)
            m_actions[definition.number] = action;
    }
    // A menu title hands its number to the active child window before it drops down, so the
    // window can set its items (Edit follows a grid's selection).
    for (auto &[number, menu] : m_menus) {
        const int32_t title = number;
        connect(menu, &QMenu::aboutToShow, this, [this, title] { MenuClicked(title); });
    }
    // The system tester is offered only to a program started with the debug switch.
    if (QAction *tester = GetMenu(52))
        tester->setVisible(AppStart::gbDebug);
}

void frmMDI::InitialiseToolbar()
{
    m_toolMain = addToolBar(QStringLiteral("toolMain"));
    m_toolMain->setObjectName(QStringLiteral("toolMain"));
    m_toolMain->setMovable(false);
    m_toolMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolButton &button : kButtons) {
        if (!button.key) {
            m_toolMain->addSeparator();
            continue;
        }
        QString tip = Language::GetString(button.textId, QString::fromLatin1(button.text));
        if (button.ellipsis)
            tip += QStringLiteral("...");
        QAction *action = m_toolMain->addAction(style()->standardIcon(toolIcon(button.key)), tip);
        action->setObjectName(QString::fromLatin1(button.key));
        action->setToolTip(tip);
        const int32_t command = button.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (QWidget *active = activeChild())
                active->setFocus();
            MenuClicked(command);
        });
        m_buttons[QString::fromLatin1(button.key)] = action;
        if (QString::fromLatin1(button.key) == u"Refresh")
            m_refreshButton = qobject_cast<QToolButton *>(m_toolMain->widgetForAction(action));
    }
    m_buttons[QStringLiteral("SystemTester")]->setVisible(false);

    auto *strip = statusBar();
    m_lblStatus = new QLabel(strip);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblStatus->hide();
    m_pgbStatus = new QProgressBar(strip);
    m_pgbStatus->setObjectName(QStringLiteral("pgbStatus"));
    m_pgbStatus->setRange(0, 1000);
    m_pgbStatus->setTextVisible(false);
    m_pgbStatus->setMaximumWidth(2070 / kTwipsPerPixel);
    m_pgbStatus->hide();
    m_lblHelp = new QLabel(Language::GetString(3, QStringLiteral("Press F1 for Help")), strip);
    m_lblHelp->setObjectName(QStringLiteral("lblHelp"));
    m_lblBoxValue = new QLabel(Language::GetString(2, QStringLiteral("Box Value:")), strip);
    m_lblBoxValue->setObjectName(QStringLiteral("lblBoxValue"));
    m_lblBoxValue->hide();
    m_lblNotice = new QLabel(strip);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    m_lblNotice->hide();
    strip->addWidget(m_lblStatus, 1);
    strip->addPermanentWidget(m_lblNotice);
    strip->addPermanentWidget(m_pgbStatus);
    strip->addPermanentWidget(m_lblBoxValue);
    strip->addPermanentWidget(m_lblHelp);
    // The chart window learns when the mouse is over the toolbar or the status strip.
    QList<QWidget *> relayed{m_toolMain, strip, m_lblStatus, m_pgbStatus, m_lblHelp, m_lblBoxValue};
    relayed += m_toolMain->findChildren<QWidget *>();
    for (QWidget *control : relayed) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
    EnableToolbar();
}

void frmMDI::EnableToolbar()
{
    for (const ToolButton &button : kButtons) {
        if (!button.key || button.enabledFrom == 0)
            continue;
        QAction *item = GetMenu(button.enabledFrom);
        bool enabled = item && item->isEnabled();
        if (button.enabledFrom == 12)
            enabled = enabled && item->isVisible();
        m_buttons[QString::fromLatin1(button.key)]->setEnabled(enabled);
    }
}

QAction *frmMDI::GetMenu(int32_t number) const
{
    if (number == MenuItems::kToolbarPrint)
        return nullptr;
    const auto found = m_actions.find(number);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu *frmMDI::topMenu(int32_t number) const
{
    const auto found = m_menus.find(number);
    return found == m_menus.end() ? nullptr : found->second;
}

void frmMDI::EnableMenuItem(int32_t number, bool enabled)
{
    if (QAction *item = GetMenu(number)) {
        item->setEnabled(enabled);
        EnableToolbar();
    }
}

void frmMDI::SaveMenu(MenuItems::StateArray &state) const
{
    for (int32_t number = 1; number <= MenuItems::kCount; ++number) {
        const QAction *item = GetMenu(number);
        if (!item) {
            state[number] = {};
            continue;
        }
        state[number] = {item->text(), item->isVisible(), item->isEnabled(), item->isChecked()};
    }
}

void frmMDI::ApplyMenu(const MenuItems::StateArray &state)
{
    for (int32_t number = 1; number <= MenuItems::kCount; ++number) {
        QAction *item = GetMenu(number);
        if (!item)
            continue;
        item->setText(state[number].Caption);
        item->setVisible(state[number].Visible);
        item->setEnabled(state[number].Enabled);
        item->setChecked(state[number].Checked);
    }
    // The pop-up menu stays out of the bar whatever the state says.
    if (QAction *popup = GetMenu(MenuItems::kChartPopup))
        popup->setVisible(false);
    EnableToolbar();
}

void frmMDI::FormLoad(QWidget *window, MenuItems::StateArray &state)
{
    // Every item shown and enabled with the caption and check mark it has now, whichever
    // window's state is on screen; then the defaults of the window's class.
    state = {};
    for (int32_t number = 1; number <= MenuItems::kCount; ++number)
        if (const QAction *item = GetMenu(number))
            state[number] = {item->text(), true, true, item->isChecked()};
    SetFormMenuDefaults(window, state);
}

void frmMDI::SetFormMenuDefaults(QWidget *window, MenuItems::StateArray &state) const
{
    MenuItems::SetFormMenuDefaults(menuKind(window), state, AppStart::gbDebug);
}

MenuItems::Kind frmMDI::menuKind(const QWidget *window)
{
    if (qobject_cast<const frmViewCharts *>(window))
        return MenuItems::Kind::Chart;
    if (qobject_cast<const frmChartDetails *>(window))
        return MenuItems::Kind::ChartDetails;
    if (qobject_cast<const frmData *>(window))
        return MenuItems::Kind::PriceData;
    if (qobject_cast<const frmGridPaper *>(window))
        return MenuItems::Kind::GridPaper;
    if (qobject_cast<const frmPortfolios *>(window))
        return MenuItems::Kind::Portfolios;
    return MenuItems::Kind::Main;
}

bool frmMDI::keepsOwnMenu(const QWidget *window)
{
    return menuKind(window) != MenuItems::Kind::Main || qobject_cast<const frmReport *>(window);
}

bool frmMDI::ActiveFormHasOwnMenu(QWidget *window) const
{
    return activeChild() && keepsOwnMenu(window);
}

QWidget *frmMDI::activeChild() const
{
    QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    return sub ? sub->widget() : nullptr;
}

void frmMDI::ActiveFormChange()
{
    QWidget *current = activeChild();
    QWidget *remembered = m_activeChild.data();
    ChartToolboxChange();
    // No child now and none remembered counts as a change: the main state goes up again.
    if (current && current == remembered)
        return;
    if (auto *charts = qobject_cast<frmViewCharts *>(remembered))
        charts->Form_Deactivate();
    if (remembered && ActiveFormHasOwnMenu(remembered))
        saveChildMenu(remembered);
    m_activeChild = current;
    // The box value belongs to the chart window while it is active.
    if (!qobject_cast<frmViewCharts *>(current))
        SetBoxValue(QString());
    if (current && keepsOwnMenu(current))
        loadChildMenu(current);
    else
        ApplyMenu(m_state);
    ChartToolboxChange();
    if (current)
        runChildActivationStep(current);
}

// View > Chart Toolbox belongs to the chart window: usable and ticked as it says while it is
// the active child; the toolbox shows only then.
void frmMDI::ChartToolboxChange()
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    auto *active = sub ? qobject_cast<frmViewCharts *>(sub->widget()) : nullptr;
    if (QAction *item = GetMenu(MenuItems::kViewChartToolbox)) {
        item->setEnabled(active != nullptr);
        item->setChecked(active && active->chartToolboxWanted());
    }
    if (frmViewCharts *charts = openedChild<frmViewCharts>())
        charts->ShowHideChartToolbox();
}

void frmMDI::FormUnload()
{
    m_tmrChildFormUnloaded->start();
}

void frmMDI::loadChildMenu(QWidget *child)
{
    MenuItems::StateArray state;
    if (auto *charts = qobject_cast<frmViewCharts *>(child)) {
        state = chartWindowMenu(*charts);
    } else {
        const auto found = m_childMenus.find(child);
        if (found == m_childMenus.end())
            return;
        state = found->second;
    }
    ApplyMenu(state);
    if (auto *report = qobject_cast<frmReport *>(child))
        report->Form_Activate();
}

void frmMDI::saveChildMenu(QWidget *child)
{
    // The chart window keeps its state itself and reports each change.
    if (m_childMenus.count(child))
        SaveMenu(m_childMenus[child]);
}

void frmMDI::MenuClicked(int32_t number)
{
    // Exit stops the work that runs and then ends the program.
    if (number == 13) {
        ExitApplication();
        return;
    }
    // A command while work runs would start other work inside it or replace what it uses: it is
    // refused, and the status bar says why. Opening a menu is no command.
    if (BusyScope::isBusy() && !runsBesideWork(number)) {
        // The status bar's hint says why until the work has ended.
        if (!m_menus.count(number))
            General::RefusedDuringWork(m_lblHelp, this, Language::GetString(3, QStringLiteral("Press F1 for Help")));
        return;
    }
    if (m_dataIo->MenuClicked(number))
        return;
    switch (number) {
    case 26: openData(); return;
    case 28: openPortfolios(); return;
    case 8: openCleanupDatabase(); return;
    case 29: mnuViewRefreshWindows_Click(); return;
    case 41: toggleToolbar(); return;
    case 6: openDataValidator(); return;
    case 25: openViewCharts(); return;
    case 27: openChartDetails(); return;
    case 45: mnuDataOnlineUpdate_Click(); return;
    case 47: mnuDataWizard_Click(); return;
    case 48: mnuDataDirectSetup_Click(); return;
    case 49: openFileFormatSetup(); return;
    case 51: openPatternRecog(); return;
    case 52: openSystemTester(); return;
    case 61: openOptions(); return;
    case 62: openChartOptions(); return;
    case 63: openGridPaper(); return;
    case 80: mnuHelpContents_Click(); return;
    case 81: {
        General::FormBusy(this, true);
        frmAbout about(this);
        General::FormBusy(this, false);
        about.exec();
        return;
    }
    default:
        break;
    }
    // Everything else is carried out by the active child window (Print, Refresh Chart, ...); a
    // window that carries out no commands passes them over.
    QWidget *active = activeChild();
    if (auto *child = dynamic_cast<IChildForm *>(active))
        child->MenuClicked(number);
    else if (auto *charts = qobject_cast<frmViewCharts *>(active))
        charts->MenuClicked(number);
    else if (auto *details = qobject_cast<frmChartDetails *>(active))
        details->MenuClicked(number);
    else if (auto *data = qobject_cast<frmData *>(active))
        data->MenuClicked(number);
    else if (auto *grid = qobject_cast<frmGridPaper *>(active))
        grid->MenuClicked(number);
    else if (auto *portfolios = qobject_cast<frmPortfolios *>(active))
        portfolios->MenuClicked(number);
    else if (auto *report = qobject_cast<frmReport *>(active))
        report->MenuClicked(number);
}

void frmMDI::toggleToolbar()
{
    const bool show = !m_toolMain->isVisible();
    m_toolMain->setVisible(show);
    GetMenu(MenuItems::kViewToolbar)->setChecked(show);
    General::WriteIni(QStringLiteral("MDI"), QStringLiteral("ViewToolbar"), show ? QStringLiteral("True") : QStringLiteral("False"));
}

QList<QPointer<QObject>> frmMDI::loadedWindows() const
{
    QList<QPointer<QObject>> windows;
    windows.append(const_cast<frmMDI *>(this));
    for (QMdiSubWindow *sub : m_mdi ? m_mdi->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow *>()) {
        if (!sub->widget())
            continue;
        windows.append(sub->widget());
        // The chart toolbox is loaded while hidden.
        if (auto *charts = qobject_cast<frmViewCharts *>(sub->widget()); charts && charts->toolbox())
            windows.append(charts->toolbox());
    }
    for (QWidget *form : General::loadedForms()) {
        bool listed = false;
        for (const QPointer<QObject> &known : windows)
            listed = listed || known.data() == form;
        if (!listed && !qobject_cast<QMdiSubWindow *>(form))
            windows.append(form);
    }
    return windows;
}

void frmMDI::RefreshForms(int32_t message, QWidget *source)
{
    SendRefresh(message, false, source, nullptr);
}

void frmMDI::SendRefresh(int32_t message, bool force, QWidget *source, QWidget *only)
{
    m_refresh.SendRefresh(loadedWindows(), message, force, source, only);
}

bool frmMDI::RefreshForm(int32_t message, bool force)
{
    (void)force;
    // A change of the direct data source switches the downloader's notice on or off.
    if (message == RefreshMessage::RefreshDataSource)
        Tickhaul::Setup();
    return false;
}

void frmMDI::mnuViewRefreshWindows_Click()
{
    const int32_t pending = RefreshMessagePending();
    SendRefresh(pending != 0 ? pending : RefreshMessage::RefreshDataSource, true, nullptr, nullptr);
}

void frmMDI::blinkTick()
{
    if (!m_refreshButton)
        return;
    // The highlighted image every other tick.
    m_refreshButton->setDown(m_blinkPhase == 1);
    m_blinkPhase = m_blinkPhase == 1 ? 2 : 1;
}

void frmMDI::SetStatus(float fraction)
{
    if (!m_pgbStatus)
        return;
    if (StatusProgress::shows(fraction)) {
        if (m_pgbStatus->isHidden() || m_lblStatus->isHidden()) {
            m_pgbStatus->show();
            m_lblStatus->show();
            // Lays the bar out at once while work runs; elsewhere the repaint below serves.
            if (BusyScope::isBusy())
                BusyScope::pumpMessages();
        }
    } else {
        m_pgbStatus->hide();
        m_lblStatus->hide();
    }
    if (StatusProgress::inRange(fraction))
        m_pgbStatus->setValue(static_cast<int>(fraction * 1000.0f));
    m_pgbStatus->repaint();
}

void frmMDI::SetBoxValue(const QString &text)
{
    if (!m_lblBoxValue)
        return;
    m_lblBoxValue->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        m_lblBoxValue->setText(text);
        m_lblBoxValue->repaint();
    }
}

void frmMDI::SetStatusText(const QString &text)
{
    if (!m_lblStatus)
        return;
    m_lblStatus->setText(text);
    m_lblStatus->repaint();
}

void frmMDI::ShowNotice(const QString &text)
{
    if (!m_lblNotice)
        return;
    m_tmrNotice->stop();
    m_noticeNow = {};
    m_lblNotice->setText(text);
    m_lblNotice->setVisible(!text.isEmpty());
}

void frmMDI::FollowNotice(std::function<QString()> current)
{
    if (!m_lblNotice || m_lblNotice->text().isEmpty() || !current)
        return;
    m_noticeNow = std::move(current);
    m_tmrNotice->start();
}

void frmMDI::addChild(QWidget *child)
{
    // A window of the six kinds takes its own menu state from the menus as they stand (the
    // chart window is given its own when it opens).
    if (keepsOwnMenu(child) && !qobject_cast<frmViewCharts *>(child)) {
        MenuItems::StateArray state;
        FormLoad(child, state);
        m_childMenus[child] = state;
        connect(child, &QObject::destroyed, this, [this, child] { m_childMenus.erase(child); });
    }
    // The window's own stored placement chose its size and whether it is maximised; a child
    // opens normal or maximised (the chart window always maximised), never below its minimum.
    // A form of fixed size gets a frame of exactly its size, never maximised and without a
    // maximise box: a larger frame would show it as a block in an empty band.
    const bool fixedSize = child->minimumSize() == child->maximumSize();
    const bool maximised = (child->windowState().testFlag(Qt::WindowMaximized) && !fixedSize)
                           || qobject_cast<frmViewCharts *>(child);
    const QSize size = fixedSize ? child->maximumSize()
                                 : child->size().expandedTo(child->minimumSizeHint()).expandedTo(child->sizeHint());
    child->setWindowState(Qt::WindowNoState);
    QMdiSubWindow *sub = m_mdi->addSubWindow(child);
    if (fixedSize)
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A window that closed itself takes its frame along (queued: dropped when the frame went
    // first and took the window with it).
    connect(child, &QObject::destroyed, sub, [sub] { sub->close(); }, Qt::QueuedConnection);
    // The frame's Close keeps its place in the frame's menu, but the keys belong to the main
    // window's close (two actions on one key would each leave it to the other).
    if (QMenu *frameMenu = sub->systemMenu())
        for (QAction *action : frameMenu->actions())
            action->setShortcuts({});
    connect(sub, &QObject::destroyed, this, [this] {
        if (!m_exited)
            FormUnload();
    });
    const QSize frame = sub->size() - sub->contentsRect().size();
    sub->resize(fixedSize ? size + frame : sub->size().expandedTo(size + frame));
    if (maximised)
        sub->setWindowState(Qt::WindowMaximized);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    sub->show();
    keepInsideArea(child);
    m_mdi->setActiveSubWindow(sub);
}

void frmMDI::keepInsideArea(QWidget *child)
{
    auto *sub = child ? qobject_cast<QMdiSubWindow *>(child->parentWidget()) : nullptr;
    if (!sub || sub->isMaximized() || sub->isMinimized())
        return;
    // The area places a window when it is added, before the window takes its own size.
    const QSize area = m_mdi->viewport()->size();
    const QSize size = sub->size().boundedTo(area).expandedTo(sub->minimumSize());
    if (size != sub->size())
        sub->resize(size);
    const int x = std::max(0, std::min(sub->x(), area.width() - sub->width()));
    const int y = std::max(0, std::min(sub->y(), area.height() - sub->height()));
    if (QPoint(x, y) != sub->pos())
        sub->move(x, y);
}

bool frmMDI::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // A resize moves the window's edges under a mouse that stays put: the chart window takes it
    // as the mouse leaving its charts, as it does over the main window's own controls.
    if (event->type() == QEvent::Resize)
        RelayMouseMove(this);
    if ((event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)
        && frmViewCharts::gbViewChartsLoaded) {
        if (frmViewCharts *charts = openedChild<frmViewCharts>())
            charts->ShowHideChartToolbox();
    }
    if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && m_firstActivation)) {
        QWidget *before = m_activeChild.data();
        ActiveFormChange();
        if (event->type() == QEvent::WindowActivate && before && before == activeChild())
            runChildActivationStep(before);
        GetMenu(MenuItems::kViewToolbar)->setChecked(m_toolMain && m_toolMain->isVisible());
        if (m_firstActivation)
            QTimer::singleShot(0, this, [this] {
                if (m_firstActivation)
                    FirstActivation();
            });
    }
    return handled;
}

bool frmMDI::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move of the mouse counts: a window that closes over a control hands it an Enter
    // though the mouse stayed where it was.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::HoverMove)
        RelayMouseMove(watched);
    return QMainWindow::eventFilter(watched, event);
}

void frmMDI::RelayMouseMove(QObject *control)
{
    if (auto *charts = qobject_cast<frmViewCharts *>(activeChild()))
        charts->MouseMove(control);
}

void frmMDI::fatalEnd(const QString &logLine)
{
    LogFile::WriteLogLine(logLine);
    hooks().fatalMessage(AppStart::fatalDatabaseTitle(), AppStart::fatalDatabaseText(AppStart::gsDBPath));
    m_exited = true;
    m_closing = true;
    hooks().endProcess(1);
}

bool frmMDI::FirstActivation()
{
    m_firstActivation = false;
    const AppStart::DatabaseFileCheck check = AppStart::checkDatabaseFile(AppStart::gsDBPath);
    if (check != AppStart::DatabaseFileCheck::Ok) {
        fatalEnd(AppStart::fatalDatabaseLogLine(check, AppStart::gsDBPath));
        return false;
    }
    DBUpdates::UpgradeResult upgrade = DBUpdates::UpgradeResult::Current;
    {
        // The upgrade lets messages run; no command starts under it.
        const BusyScope upgrading;
        BusyScope::pumpMessages();
        General::SetMouseBusy(true);
        upgrade = DBUpdates::DBUpdates(AppStart::gsDBPath);
        SetStatus(1);
        General::SetMouseBusy(false);
    }
    if (upgrade == DBUpdates::UpgradeResult::CannotOpen) {
        hooks().fatalMessage(AppStart::fatalDatabaseTitle(),
                             Language::GetMessage(486, {AppStart::gsDBPath}));
        m_exited = true;
        m_closing = true;
        hooks().endProcess(1);
        return false;
    }
    // No window may work on a schema that is partly upgraded: the failed step was rolled back,
    // and the user is told so plainly before the program ends.
    if (upgrade == DBUpdates::UpgradeResult::StepFailed) {
        JetDatabase db;
        std::optional<float> version;
        if (!db.open(AppStart::gsDBPath))
            version = DBUpdates::ReadVersion(db);
        db.close();
        hooks().fatalMessage(AppStart::fatalDatabaseTitle(),
                             Language::GetMessage(9963, {AppStart::gsDBPath, QString::number(version.value_or(0.0f))},
                                                  QStringLiteral("The database [!Path] could not be brought up to date. "
                                                                 "It was left unchanged at version [!Version], the last "
                                                                 "version it reached whole. The program will now end.")));
        m_exited = true;
        m_closing = true;
        hooks().endProcess(1);
        return false;
    }

    if (!createDatabase()) {
        fatalEnd(AppStart::fatalNotOpenedLogLine(AppStart::gsDBPath));
        return false;
    }
    m_database->setAppPath(AppStart::gsAppPath);
    if (QFileInfo::exists(QDir(AppStart::gsAppPath).filePath(QString::fromUtf16(AppStart::kRefreshDBOnOpenMarker))))
        m_database->RefreshDirectDataSoure();
    Tickhaul::Setup();
    if (!AppStart::gbDebug) {
        Rillfeed::Initialise();
        Rillfeed::Register();
    }

    // Files named on the command line: a portfolio list file is read (data files named beside
    // it stay selected); data files alone are imported; neither opens a start-up screen.
    QString portfolioFile;
    switch (AppStart::ReadCommandLine(m_commandLine, m_importSelection, portfolioFile)) {
    case AppStart::CommandLineRequest::StartupScreen: ShowStartupScreen(); break;
    case AppStart::CommandLineRequest::PortfolioFile: readPortfolioFile(portfolioFile); break;
    case AppStart::CommandLineRequest::ImportFiles: m_dataIo->ImportCommandLineFiles(); break;
    }
    return true;
}

bool frmMDI::createDatabase()
{
    releaseDatabase();
    auto database = std::make_unique<CVNDatabase>();
    if (Events *events = database->events()) {
        connect(events, &Events::MouseBusy, this, [](bool busy) { General::SetMouseBusy(busy); });
        connect(events, &Events::StatusTextChanged, this, &frmMDI::SetStatusText);
        connect(events, &Events::StatusValueChanged, this, &frmMDI::SetStatus);
    }
    if (!database->Initialise(AppStart::gsDBPath, AppStart::gsAppName, QString::fromUtf16(AppStart::kRegistryAppName),
                              AppStart::gsAppPath, AppStart::gsLanguageID))
        return false;
    m_database = std::move(database);
    if (m_services) {
        m_services->facadeLink = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(*m_database);
        DataFacade::setCurrent(m_services->facadeLink.get());
    }
    return true;
}

void frmMDI::releaseDatabase()
{
    if (m_services && DataFacade::current() == m_services->facadeLink.get())
        DataFacade::setCurrent(nullptr);
    if (m_services)
        m_services->facadeLink.reset();
    m_database.reset();
}

void frmMDI::readPortfolioFile(const QString &path)
{
    // The log window stays open for the user to read, print and close.
    auto *log = new frmStatusDetailed(this);
    log->setAttribute(Qt::WA_DeleteOnClose);
    log->show();
    {
        // No command starts inside the import. The log takes no close while it runs and its
        // Escape presses nothing: its Cancel stops the import.
        const BusyWork work(log);
        Portfolio::ReadPortfolioFile(AppStart::gsDBPath, path, *log);
    }
    RefreshForms(RefreshMessage::RefreshPortfolios, nullptr);
}

void frmMDI::ShowStartupScreen()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    switch (options ? options->nStartupScreen : 0) {
    case 1: mnuViewMainMenu_Click(); break;
    // The other screens open through their commands.
    case 2: startupCommand(2); break;
    case 3: startupCommand(25); break;
    case 4: startupCommand(26); break;
    case 5: startupCommand(53); break;
    case 6: startupCommand(51); break;
    default: break;
    }
}

void frmMDI::startupCommand(int32_t number)
{
    // A screen whose command cannot be chosen gives the main-menu screen rather than nothing.
    if (QAction *item = GetMenu(number); item && item->isEnabled())
        MenuClicked(number);
    else
        mnuViewMainMenu_Click();
}

void frmMDI::mnuViewMainMenu_Click()
{
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmMainMenu>();
    const bool opened = window == nullptr;
    if (opened)
        window = new frmMainMenu(*this);
    General::FormBusy(this, false);
    showChild(window, false);
    if (opened) {
        // A fixed frame without minimise and maximise, centred in the window area.
        QWidget *frame = window->parentWidget();
        frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        frame->adjustSize();
        frame->move(std::max(0, (m_mdi->viewport()->width() - frame->width()) / 2),
                    std::max(0, (m_mdi->viewport()->height() - frame->height()) / 2));
        frame->show();
    }
}

void frmMDI::ExitApplication()
{
    if (m_exited)
        return;
    // Every way out (File > Exit, the main-menu screen, the error window, the close box) asks
    // the work that runs to stop at its next safe point, and ends the program once it has:
    // closing the windows under it would free what it uses.
    if (BusyScope::isBusy()) {
        BusyScope::cancelAll();
        BusyScope::whenIdle(this, [this] { ExitApplication(); });
        return;
    }
    General::SetMouseBusy(true);
    // A window that refuses to close (its user kept unsaved edits) stops the shut-down: the
    // program and the edits stay.
    if (!General::UnloadChildForms()) {
        General::SetMouseBusy(false);
        m_closing = false;
        return;
    }
    if (!m_closing) {
        m_closing = true;
        General::WriteFormDefaults(this, QStringLiteral("MDI"), QString::fromUtf16(General::kFormSizeKey));
    }
    General::SetMouseBusy(false);
    m_exited = true;
    // The Mail folder stays: a mail program started for a chart may still hold its message open.
    if (!AppStart::gbDebug)
        Rillfeed::Terminate();
    Tickhaul::Unhook();
    releaseDatabase();
    AppStart::reset();
    hide();
    hooks().endProcess(0);
}

void frmMDI::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        General::WriteFormDefaults(this, QStringLiteral("MDI"), QString::fromUtf16(General::kFormSizeKey));
    }
    ExitApplication();
    if (m_exited)
        event->accept();
    else
        event->ignore();
}

void frmMDI::openOptions()
{
    clsCVNOptions *options = clsCVNOptions::current();
    if (!options)
        return;
    General::FormBusy(this, true);
    frmOptions dialog(*options, this);
    General::FormBusy(this, false);
    dialog.exec();
}

void frmMDI::openChartOptions()
{
    frmChartOptions::Hooks chartHooks;
    chartHooks.refreshForms = [this](int32_t message, QWidget *source) { RefreshForms(message, source); };
    General::FormBusy(this, true);
    frmChartOptions dialog(clsCVNOptions::current(), AppStart::gsDBPath, chartHooks, this);
    dialog.SetTab(0);
    General::FormBusy(this, false);
    dialog.exec();
}

void frmMDI::openCleanupDatabase()
{
    General::FormBusy(this, true);
    frmCleanupDatabase dialog(this);
    General::FormBusy(this, false);
    dialog.exec();
}

template <typename Window>
Window *frmMDI::openedChild() const
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (auto *window = qobject_cast<Window *>(sub->widget()))
            return window;
    return nullptr;
}

void frmMDI::showChild(QWidget *child, bool restore)
{
    QMdiSubWindow *sub = nullptr;
    for (QMdiSubWindow *open : m_mdi->subWindowList())
        if (open->widget() == child)
            sub = open;
    if (!sub) {
        addChild(child);
        return;
    }
    if (restore && sub->isMinimized())
        sub->showNormal();
    m_mdi->setActiveSubWindow(sub);
    if (child->isEnabled())
        child->setFocus();
}

void frmMDI::openGridPaper()
{
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmGridPaper>();
    if (!window)
        window = new frmGridPaper;
    General::FormBusy(this, false);
    showChild(window, true);
}

void frmMDI::openFileFormatSetup()
{
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmFileFormatSetup>();
    if (!window)
        window = new frmFileFormatSetup([this](int32_t message, QWidget *source) { RefreshForms(message, source); });
    General::FormBusy(this, false);
    showChild(window, false);
}

void frmMDI::openViewCharts()
{
    if (!m_database)
        return;
    General::FormBusy(this, true);
    frmViewCharts *window = openedChild<frmViewCharts>();
    const bool opened = window == nullptr;
    if (opened) {
        window = new frmViewCharts(m_database.get());
        // The chart window's menu state: the main window's with its own defaults, applied
        // whenever it changes while the window is active.
        frmViewCharts::MenuState menu;
        for (int32_t item = 1; item <= MenuItems::kCount; ++item)
            menu[item] = {m_state[item].Caption, m_state[item].Visible, m_state[item].Enabled, m_state[item].Checked};
        window->SetFormMenuDefaults(menu);
        connect(window, &frmViewCharts::menuStateChanged, this, [this, window] {
            if (m_activeChild.data() == window)
                ApplyMenu(chartWindowMenu(*window));
        });
        connect(window, &frmViewCharts::boxValueChanged, this, &frmMDI::SetBoxValue);
        connect(window, &frmViewCharts::popupMenuRequested, this, [this](const QPoint &at) {
            // A press taken in while other work lets messages run (the box details sizing
            // themselves as the pointer reaches a box) opens its menu once that work is done:
            // chosen inside it, every command of the menu would be refused.
            BusyScope::whenIdle(this, [this, at] {
                if (QMenu *popup = topMenu(MenuItems::kChartPopup))
                    popup->exec(at);
            });
        });
        connect(window, &frmViewCharts::chartToolboxTicked, this, [this](bool ticked) {
            if (QAction *item = GetMenu(MenuItems::kViewChartToolbox))
                item->setChecked(ticked);
        });
    }
    General::FormBusy(this, false);
    // Shown, the window loads; activated in the window area, it runs its first activation step.
    showChild(window, true);
    if (opened) {
        // Minimising or restoring the chart window hides or shows its toolbox.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
            connect(sub, &QMdiSubWindow::windowStateChanged, window, [window] {
                QTimer::singleShot(0, window, [window] { window->ShowHideChartToolbox(); });
            });
    }
}

void frmMDI::openChartDetails()
{
    if (!m_database)
        return;
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmChartDetails>();
    if (!window)
        window = new frmChartDetails(*m_database, AppStart::gsDBPath);
    General::FormBusy(this, false);
    showChild(window, true);
}

void frmMDI::openPatternRecog()
{
    if (!m_database)
        return;
    StatusDisplay::setText(Language::GetString(763, QStringLiteral("Loading Pattern Recognizer...")));
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmPatternRecog>();
    if (!window) {
        frmPatternRecog::Hooks patternHooks;
        patternHooks.refreshForms = [this](int32_t message) { RefreshForms(message, openedChild<frmPatternRecog>()); };
        // Help answers as F1 in the window: its own topic.
        patternHooks.help = [this] { HelpViewer::ShowFor(openedChild<frmPatternRecog>()); };
        window = new frmPatternRecog(*m_database, patternHooks, m_mdi);
    }
    General::FormBusy(this, false);
    showChild(window, true);
    // Beyond the end of the range: the progress bar and the status text go.
    StatusDisplay::setFraction(100);
}

void frmMDI::openData()
{
    if (!m_database)
        return;
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmData>();
    if (!window)
        window = new frmData(*m_database);
    General::FormBusy(this, false);
    showChild(window, true);
}

void frmMDI::openPortfolios()
{
    if (!m_database)
        return;
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmPortfolios>();
    if (!window) {
        frmPortfolios::Hooks portfolioHooks;
        portfolioHooks.portfolioList = [this] { return m_database ? m_database->GetPortfolioList() : nullptr; };
        portfolioHooks.chartList = [this](const Variant &portfolioId, const Variant &topLevelOnly) {
            return m_database ? m_database->GetChartList(portfolioId, topLevelOnly) : nullptr;
        };
        portfolioHooks.enableMenuItem = [this](int item, bool enabled) { EnableMenuItem(item, enabled); };
        portfolioHooks.showEditMenu = [this](const QPoint &globalPos) { topMenu(14)->popup(globalPos); };
        portfolioHooks.setStatusText = [this](const QString &text) { SetStatusText(text); };
        portfolioHooks.setStatus = [this](float fraction) { SetStatus(fraction); };
        // Changes reach the other windows with the portfolio window as their source.
        auto source = std::make_shared<QPointer<QWidget>>();
        portfolioHooks.refreshForms = [this, source](int message) { RefreshForms(message, source->data()); };
        if (const clsCVNOptions *options = clsCVNOptions::current())
            portfolioHooks.chartSearchField = options->nChartSearchField;
        auto *portfolios = new frmPortfolios(AppStart::gsDBPath, portfolioHooks);
        *source = portfolios;
        window = portfolios;
    }
    General::FormBusy(this, false);
    showChild(window, true);
}

void frmMDI::openSystemTester()
{
    if (!m_database)
        return;
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmSystemTester>();
    if (!window) {
        frmSystemTester::Hooks testerHooks;
        testerHooks.help = [this] { HelpViewer::ShowFor(openedChild<frmSystemTester>()); };
        testerHooks.setStatusText = [this](const QString &text) { SetStatusText(text); };
        window = new frmSystemTester(*m_database, testerHooks, m_mdi);
    }
    General::FormBusy(this, false);
    showChild(window, false);
}

void frmMDI::openDataValidator()
{
    General::FormBusy(this, true);
    QWidget *window = openedChild<frmDataValidator>();
    if (!window)
        window = new frmDataValidator;
    General::FormBusy(this, false);
    showChild(window, true);
}

DDSSetupWiring::MainWindowLinks frmMDI::dataSetupLinks()
{
    DDSSetupWiring::MainWindowLinks links;
    // The set-up window is the modal window while these run: it is the sender and it stays.
    links.refreshForms = [this](int32_t message) { RefreshForms(message, QApplication::activeModalWidget()); };
    links.refreshWindows = [this] { mnuViewRefreshWindows_Click(); };
    links.formBusy = [this](bool busy) { General::FormBusy(this, busy); };
    links.deleteSampleData = [this] {
        QWidget *setup = QApplication::activeModalWidget();
        MainStatusWindow status(this);
        CleanDB::CleanAndCompact(status, [setup] { return windowLeftOpen(setup); }, AppStart::gsDBPath);
    };
    return links;
}

void frmMDI::mnuDataDirectSetup_Click()
{
    General::FormBusy(this, true);
    ctlDataImport formats;
    formats.LoadFormats(AppStart::gsAppPath);
    frmDDSSetup window(DDSSetupWiring::programHooks([this] { return database(); }, formats, dataSetupLinks()), this);
    General::FormBusy(this, false);
    window.exec();
}

void frmMDI::mnuDataWizard_Click()
{
    ctlDataImport formats;
    formats.LoadFormats(AppStart::gsAppPath);
    frmWizard::Hooks hooks = DDSSetupWiring::wizardHooks([this] { return database(); }, formats, dataSetupLinks());
    hooks.downloadCaption = GetMenu(45)->text();
    hooks.dataMenuCaption = topMenu(44) ? topMenu(44)->title() : QString();
    // A top-level window of its own, not a child of the main window.
    frmWizard wizard(std::move(hooks));
    wizard.exec();
}

void frmMDI::mnuDataOnlineUpdate_Click()
{
    if (!m_database || m_database->DirectDataSource() != kDownloaderSource) {
        hooks().notice(Language::GetString(1124, QStringLiteral("Download")),
                       Language::GetString(1123, QStringLiteral("Downloading is only available when the direct data source is the downloader's folders. Choose it under Data > Direct Data Source Setup first.")));
        return;
    }
    // The setting, when there is one, names the downloader; else the first of its usual places.
    QString path = General::ReadIni(QStringLiteral("DDS"), QStringLiteral("TickhaulPath"));
    QStringList looked{path};
    if (path.isEmpty()) {
        looked = downloaderPlaces();
        const auto found = std::find_if(looked.cbegin(), looked.cend(), [](const QString &place) {
            const QFileInfo file(place);
            return file.isFile() && file.isExecutable();
        });
        path = found == looked.cend() ? QString() : *found;
    } else if (!QFileInfo(path).isFile()) {
        path.clear();
    }
    if (path.isEmpty()) {
        hooks().notice(Language::GetString(1126, QStringLiteral("Downloader Not Found")),
                       Language::GetMessage(1125, {u'\n' + looked.join(u'\n') + u'\n',
                                                   SettingsStore::corvane().filePath()}));
        return;
    }
    frmDontShowAgainDialog::Show(QString::fromUtf16(Dialog::kTickhaul));
    // The path is the whole command: started as it stands, never through a shell.
    if (!hooks().startProgram(path))
        hooks().notice(Language::GetString(1124, QStringLiteral("Download")),
                       Language::GetMessage(9803, {path}));
}

QStringList frmMDI::downloaderPlaces()
{
    QStringList places = ProgramFolder::tickhaulPlaces();
    places << QDir(AppStart::gsAppPath).filePath(QStringLiteral("Tickhaul/Tickhaul"));
    places.removeDuplicates();
    return places;
}

void frmMDI::mnuHelpContents_Click()
{
    HelpViewer::ShowPage(HelpTopics::contentsPage(), this);
}
