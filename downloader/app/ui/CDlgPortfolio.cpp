/*
 * Runs the main window: a portfolio tree on the left, and on the right the price records of a
 * security or the panel of a symbol list. OnInitDialog settles stopped changes, runs the command
 * line and loads the portfolio. A new selection passes through onSelectionChanged to ShowSelection
 * and UpdateMenuStates. m_bLoading and m_bIgnoreSelChange hold the display back while code
 * rebuilds the tree, and m_bPortfolioChanged marks tree changes not yet written. Server requests
 * can run on threads, whose results are handled on the window's thread.
 */
#include "downloader/app/ui/CDlgPortfolio.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/CommandLine.h"
#include "downloader/app/ui/CAboutDlg.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/SplitScan.h"
#include "downloader/app/UpdateCheck.h"
#include "downloader/app/ui/CDlgAddGroup.h"
#include "downloader/app/ui/CDlgAddSymbolList.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/CDlgDataFolders.h"
#include "downloader/app/ui/CDlgFindSymbol.h"
#include "downloader/app/ui/CDlgOpenSymbolList.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/app/ui/CDlgTipOfTheDay.h"
#include "downloader/app/ui/CDlgURLSettings.h"
#include "downloader/app/ui/CDlgUpdateSymbolLists.h"
#include "downloader/app/ui/CDownloaderApp.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/CRecordListPrint.h"
#include "downloader/app/ui/CWindowPos.h"
#include "downloader/app/ui/Launcher.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ChangePlan.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/SecurityRemoval.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/engine/ui/CDlgScheduling.h"
#include "downloader/engine/ui/DownloadGapFillRunner.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/SplitListHttpSource.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgAnnouncedSplits.h"
#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"
#include "downloader/quotefiles/ui/CDlgMakeSplit.h"
#include "downloader/quotefiles/ui/CDlgTestSecurities.h"
#include "downloader/quotefiles/ui/CRemoveDuplicateSecRecords.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileWrites.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/scheduler/CronScheduler.h"
#include "platform/secrets/SecretStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// These names are the sections under which the settings are stored; renaming one would make the
// values users already have unreachable.
const QString Settings = QStringLiteral("Settings");
const QString DownloadOptions = QStringLiteral("DownloadOptions");
const QString DownloadQuotes = QStringLiteral("DownloadQuotes");
const QString Directories = QStringLiteral("Directories");
const char16_t NoServerText[] =
    u"No server is configured for symbol lists, program updates and split data. Enter its address on the "
    u"\"URL Properties\" page of Download > Options.";
const QString RecordsChangedQuestion =
    QStringLiteral("You have changed some price records. Do you want to save the changes you made?");


QString profileText(const QString &section, const char *entry, const QString &defaultText = {})
{
    return TickhaulProfile::GetProfileString(section, QString::fromLatin1(entry), defaultText);
}

int profileInt(const QString &section, const char *entry, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(section, QString::fromLatin1(entry), defaultValue);
}

// A message box that closes itself after the given time.
void timedMessage(QWidget *parent, const QString &text, const QString &caption, int milliseconds)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    // The box is the timer's context object, so a box the user closes earlier takes the pending
    // call with it.
    QTimer::singleShot(milliseconds, &box, &QMessageBox::accept);
    box.exec();
}

// The security's text file as its list's downloads name it: the first of the intervals' files
// that is there, else the daily one.
QString securityTextFile(const CTreeItemData &data)
{
    CQuoteTextFile format;
    // The name is the part of the node's text before the first bracket: "Some Company (ABC)" gives
    // "Some Company". The list of paths must hold at least one entry, since the fallback below
    // takes its first.
    const QStringList paths = format.SecurityPaths(data.TextFileFields(), data.text.section(u'(', 0, 0).trimmed(),
                                                   data.GetSymbol());
    const auto found = std::find_if(paths.cbegin(), paths.cend(), &CQuoteTextFile::FileExists);
    return found != paths.cend() ? *found : paths.first();
}

} // namespace

// Builds the window without reading a portfolio; that is left to OnInitDialog. The tree, the
// record list, the toolbar and the status panes have to exist before buildMenus and the
// connections, which use them.
CDlgPortfolio::CDlgPortfolio(const QStringList &arguments, QWidget *parent)
    : QDialog(parent), m_arguments(arguments)
{
    BusyGuard::install();
    setWindowTitle(QStringLiteral("Tickhaul"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(900, 520);

    QStyle *s = style();
    // Tree and panel images by index: group, list, missing list, security, update time,
    // symbol count, server, selected security, and three spare.
    m_imgTree = {s->standardIcon(QStyle::SP_DirIcon),           s->standardIcon(QStyle::SP_FileIcon),
                 s->standardIcon(QStyle::SP_MessageBoxWarning), s->standardIcon(QStyle::SP_FileDialogContentsView),
                 s->standardIcon(QStyle::SP_BrowserReload),     s->standardIcon(QStyle::SP_FileDialogListView),
                 s->standardIcon(QStyle::SP_DriveNetIcon),      s->standardIcon(QStyle::SP_FileDialogInfoView),
                 s->standardIcon(QStyle::SP_DialogApplyButton), s->standardIcon(QStyle::SP_DialogCancelButton),
                 s->standardIcon(QStyle::SP_DialogHelpButton)};

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(m_wndToolBar);

    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_treePortfolio = new CPortfolioTree(m_wndSplitter);
    m_treePortfolio->setMinimumWidth(90);
    m_treePortfolio->SetImages(m_imgTree);
    auto *right = new QWidget(m_wndSplitter);
    right->setMinimumWidth(110);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_listRecords = new CRecordList(right);
    // The record list cannot open the download dialog itself, so it gets a callback that does.
    m_listRecords->m_offerDownload = [this](const QString &listPath) { return downloadList(listPath); };
    m_listPanel = new QTreeWidget(right);
    m_listPanel->setObjectName(QStringLiteral("listPanel"));
    m_listPanel->setRootIsDecorated(false);
    m_listPanel->setHeaderHidden(true);
    m_listPanel->setColumnCount(2);
    m_listPanel->setColumnWidth(0, 150);
    m_listPanel->setColumnWidth(1, 300);
    // The record list and the panel share the same place; both start hidden, and ShowSelection
    // shows at most one of them.
    m_listPanel->hide();
    m_listRecords->hide();
    rightLayout->addWidget(m_listRecords);
    rightLayout->addWidget(m_listPanel);
    m_wndSplitter->setStretchFactor(1, 1);
    // The 900 is the width the window was given above, so a stored tree width of 180 leaves 720
    // for the right side. Restoring the window's position later may change both.
    const int treeWidth = profileInt(Settings, "VertSplitPos", 180);
    m_wndSplitter->setSizes({treeWidth, 900 - treeWidth});
    layout->addWidget(m_wndSplitter, 1);

    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setSizeGripEnabled(false);
    // The loop variable is a reference to the pointer, so the labels land in m_statusPanes itself.
    // Pane 0 shows the selected node's description and pane 1 the date range of the records.
    for (QLabel *&pane : m_statusPanes) {
        pane = new QLabel(m_wndStatusBar);
        m_wndStatusBar->addWidget(pane, 1);
    }
    m_wndProgress = new QProgressBar(m_wndStatusBar);
    m_wndProgress->setFormat(QStringLiteral("Progress"));
    m_wndProgress->setTextVisible(true);
    m_wndProgress->setMaximumWidth(150);
    m_wndProgress->setValue(0);
    m_wndStatusBar->addPermanentWidget(m_wndProgress);
    layout->addWidget(m_wndStatusBar);

    // Has to come before UpdateMenuStates, which looks up the actions that are registered here.
    buildMenus(menuBar);

    connect(m_treePortfolio, &QTreeWidget::currentItemChanged, this, &CDlgPortfolio::onSelectionChanged);
    connect(m_treePortfolio, &QTreeWidget::itemDoubleClicked, this, &CDlgPortfolio::onTreeDoubleClick);
    connect(m_listPanel, &QTreeWidget::itemDoubleClicked, this, &CDlgPortfolio::onPanelDoubleClick);
    connect(m_listRecords, &CRecordList::recordsChanged, this, &CDlgPortfolio::UpdateMenuStates);
    connect(m_listRecords, &CRecordList::dateRangeChanged, m_statusPanes[1], &QLabel::setText);
    connect(m_listRecords, &QTreeWidget::currentItemChanged, this, &CDlgPortfolio::UpdateMenuStates);
    // The tree reports its failures as a signal, and the window turns them into messages.
    connect(m_treePortfolio, &CPortfolioTree::failed, this,
            [this](const QString &text) { UiPrompts::Message(this, QMessageBox::Critical, text); });
    m_treePortfolio->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position is given in the coordinates of its viewport, so the viewport
    // and not the tree maps it to the screen.
    connect(m_treePortfolio, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        UpdateMenuStates();
        m_portfolioMenu->popup(m_treePortfolio->viewport()->mapToGlobal(position));
    });
    UpdateMenuStates();
}

// The threads hold a reference to m_backgroundStop, a member of this window, so they must have
// ended before the members go. After closeEvent the list of threads is already empty and this does
// nothing.
CDlgPortfolio::~CDlgPortfolio()
{
    endBackgroundWork();
}

// Creates a command and files it under its id in m_actions, where Action(id) finds it for the
// toolbar, the enabled state and the handlers. Using an id twice would hide the first command.
QAction *CDlgPortfolio::addCommand(QMenu *menu, int id, const QString &text, const QKeySequence &key)
{
    QAction *action = menu->addAction(text);
    action->setData(id);
    if (!key.isEmpty())
        action->setShortcut(key);
    // The keys act wherever the focus is inside the window.
    action->setShortcutContext(Qt::WindowShortcut);
    // The action belongs to the window as well as to the menu, so its key works while the menu is
    // closed.
    addAction(action);
    m_actions.insert(id, action);
    return action;
}

// Creates the commands first, since the toolbar, the tool tips and connectCommands at the end look
// them up by id.
void CDlgPortfolio::buildMenus(QMenuBar *menuBar)
{
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    addCommand(file, IdNewPortfolio, QStringLiteral("&New Portfolio"));
    addCommand(file, IdOpenPortfolio, QStringLiteral("&Open Portfolio"), QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(file, IdOpenMetaStockDirectory, QStringLiteral("Open &MetaStock Directory"));
    file->addSeparator();
    addCommand(file, IdSave, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Not Ctrl+A, which selects every row of the record list.
    addCommand(file, IdSaveAs, QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    addCommand(file, IdPrint, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    // Stays off until UpdateMenuStates finds a security selected, as does the command below.
    addCommand(file, IdOpenInMetaStock, QStringLiteral("Open Se&curity in \"MetaStock for Windows\""), QKeySequence(Qt::Key_F9))
        ->setEnabled(false);
    addCommand(file, IdOpenInGlintchart, QStringLiteral("Open Security in \"Glint&chart\""), QKeySequence(Qt::Key_F8))
        ->setEnabled(false);
    file->addSeparator();
    addCommand(file, IdExit, QStringLiteral("&Exit"));

    // The tree's context menu is this same menu, so a command added here shows up in both places.
    m_portfolioMenu = menuBar->addMenu(QStringLiteral("&Portfolio"));
    addCommand(m_portfolioMenu, IdAddGroup, QStringLiteral("&Add Group"), QKeySequence(Qt::CTRL | Qt::Key_G));
    addCommand(m_portfolioMenu, IdAddRootGroup, QStringLiteral("Add &Root Group"));
    addCommand(m_portfolioMenu, IdAddSymbolList, QStringLiteral("Add Symbol &List"), QKeySequence(Qt::CTRL | Qt::Key_L));
    addCommand(m_portfolioMenu, IdDelete, QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addCommand(m_portfolioMenu, IdRename, QStringLiteral("Re&name"), QKeySequence(Qt::Key_F2));
    m_portfolioMenu->addSeparator();
    addCommand(m_portfolioMenu, IdSearchDuplicates, QStringLiteral("Search for duplicate Securities"));

    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    addCommand(edit, IdFindDate, QStringLiteral("&Find Date"), QKeySequence(Qt::CTRL | Qt::Key_F));
    addCommand(edit, IdFindSymbol, QStringLiteral("F&ind Symbol"), QKeySequence(Qt::Key_F3));
    edit->addSeparator();
    addCommand(edit, IdDeleteRow, QStringLiteral("&Delete Row"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addCommand(edit, IdInsertRow, QStringLiteral("I&nsert Row"), QKeySequence(Qt::Key_Insert));
    addCommand(edit, IdRemoveDuplicateRecords, QStringLiteral("&Remove Duplicate Records"));
    addCommand(edit, IdSortRecords, QStringLiteral("&Sort Records"));

    QMenu *lists = menuBar->addMenu(QStringLiteral("&Symbol List"));
    addCommand(lists, IdDataFolders, QStringLiteral("&Data Folders"));
    addCommand(lists, IdEditList, QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E));
    addCommand(lists, IdUpdateLists, QStringLiteral("&Update"), QKeySequence(Qt::CTRL | Qt::Key_U));
    addCommand(lists, IdWizard, QStringLiteral("&Wizard"), QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu *download = menuBar->addMenu(QStringLiteral("&Download"));
    addCommand(download, IdGetQuotes, QStringLiteral("&Get Quotes"), QKeySequence(Qt::CTRL | Qt::Key_D));
    addCommand(download, IdUpdateView, QStringLiteral("&Update View"), QKeySequence(Qt::Key_F5));
    addCommand(download, IdUpdateViewSelected, QStringLiteral("U&pdate View (Selected List)"), QKeySequence(Qt::Key_F6));
    download->addSeparator();
    addCommand(download, IdOptions, QStringLiteral("&Options"));
    addCommand(download, IdTimer, QStringLiteral("&Timer"));

    QMenu *tools = menuBar->addMenu(QStringLiteral("&Tools"));
    addCommand(tools, IdSort, QStringLiteral("&Sort"));
    addCommand(tools, IdTest, QStringLiteral("&Test"), QKeySequence(Qt::CTRL | Qt::Key_T));
    tools->addSeparator();
    addCommand(tools, IdSearchSplits, QStringLiteral("Search Securities where Dividends/Splits &occurred"));
    addCommand(tools, IdShowSplits, QStringLiteral("S&how Announced/Past Splits and Dividends"));
    addCommand(tools, IdPerformSplit, QStringLiteral("Perform S&plit"));
    tools->addSeparator();
    addCommand(tools, IdConvertToAscii, QStringLiteral("&Convert MetaStock Files to ASCII Format"));

    QMenu *show = menuBar->addMenu(QStringLiteral("Sho&w"));
    addCommand(show, IdChart, QStringLiteral("&Chart"), QKeySequence(Qt::Key_F10));
    addCommand(show, IdNews, QStringLiteral("&News"), QKeySequence(Qt::Key_F11));
    addCommand(show, IdReport, QStringLiteral("&Report"), QKeySequence(Qt::Key_F12));
    show->addSeparator();
    addCommand(show, IdCustomUrl1, QStringLiteral("&Custom URL1"));
    // The ids of the five custom pages must follow one another: n = 2 gives IdCustomUrl1 + 1 and n
    // = 5 gives IdCustomUrl1 + 4. The captions are placeholders that UpdateMenuStates replaces
    // with the names from the settings.
    for (int n = 2; n <= 5; ++n)
        addCommand(show, IdCustomUrl1 + n - 1, QStringLiteral("Custom URL%1").arg(n));

    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    addCommand(help, IdHelpContents, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1));
    addCommand(help, IdHelpPdf, QStringLiteral("Contents (&PDF File)"));
    help->addSeparator();
    addCommand(help, IdTipOfTheDay, QStringLiteral("&Tip of the Day..."));
    addCommand(help, IdCheckForUpdates, QStringLiteral("C&heck for Updates..."));
    help->addSeparator();
    addCommand(help, IdAbout, QStringLiteral("&About Tickhaul..."));

    // The states are brought up to date just before a menu opens. Keys and toolbar buttons do not
    // pass through here, which is why the handlers call UpdateMenuStates themselves after a
    // change.
    for (QMenu *menu : menuBar->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &CDlgPortfolio::UpdateMenuStates);

    QStyle *s = style();
    // The toolbar shows the menu's own action, so both share one handler and one enabled state.
    const auto tool = [&](int id, QStyle::StandardPixmap icon) {
        Action(id)->setIcon(s->standardIcon(icon));
        m_wndToolBar->addAction(Action(id));
    };
    tool(IdOpenPortfolio, QStyle::SP_DialogOpenButton);
    tool(IdSave, QStyle::SP_DialogSaveButton);
    tool(IdPrint, QStyle::SP_FileDialogDetailedView);
    m_wndToolBar->addSeparator();
    tool(IdEditList, QStyle::SP_FileDialogContentsView);
    tool(IdOptions, QStyle::SP_ComputerIcon);
    tool(IdUpdateView, QStyle::SP_BrowserReload);
    tool(IdGetQuotes, QStyle::SP_ArrowDown);
    m_wndToolBar->addSeparator();
    tool(IdHelpContents, QStyle::SP_DialogHelpButton);

    const struct { int id; const char *tip; } tips[] = {
        {IdOpenPortfolio, "Open a portfolio"}, {IdSave, "Save a Portfolio"}, {IdPrint, "Print"},
        {IdEditList, "Edit Symbol Lists"}, {IdOptions, "Download Options"}, {IdUpdateView, "Update Quotes"},
        {IdGetQuotes, "Download Historical Quotes or a Single Symbol List"}, {IdHelpContents, "Help"}};
    for (const auto &tip : tips)
        Action(tip.id)->setToolTip(QString::fromLatin1(tip.tip));
    // Comes last, because it connects actions that must have been created by then.
    connectCommands();
}

QString CDlgPortfolio::StatusText() const
{
    return m_statusPanes[0]->text();
}

void CDlgPortfolio::keyPressEvent(QKeyEvent *event)
{
    // Neither Enter nor Escape closes the main window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Marks the key as handled. Passed on to QDialog, Escape would call reject and Enter would
        // press a default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgPortfolio::reject()
{
    // Only closing the window ends it; Escape does not.
    if (m_closing)
        QDialog::reject();
}

// Stores the window's layout, then offers to store edited records and the portfolio, and ends the
// threads last. The answers cannot keep the window open: "No" drops the changes and the window
// still closes.
void CDlgPortfolio::closeEvent(QCloseEvent *event)
{
    CWindowPos::Save(this, QStringLiteral("CDlgPortfolio"));
    // The constructor reads this entry back as the width of the tree.
    TickhaulProfile::WriteProfileInt(Settings, QStringLiteral("VertSplitPos"), m_wndSplitter->sizes().value(0));
    for (int i = 0; i < m_listRecords->columnCount(); ++i)
        TickhaulProfile::WriteProfileInt(Settings, QStringLiteral("Column%1").arg(i), m_listRecords->columnWidth(i));
    // The records come first because storing them also writes a changed portfolio. When that
    // succeeds it clears m_bPortfolioChanged, and the second question is not asked any more.
    if (recordsChanged()
        && UiPrompts::Message(this, QMessageBox::Question, RecordsChangedQuestion, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        StoreEditedRecords();
    if (m_bPortfolioChanged
        && UiPrompts::Message(this, QMessageBox::Question,
                              QStringLiteral("Do you want to save the changes you made to the portfolio file?"),
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        onSave();
    // Set before anything below can call reject, which ignores calls until then.
    m_closing = true;
    endBackgroundWork();
    // The base class is called directly to end the dialog, and with it an exec that is waiting for
    // it.
    QDialog::reject();
    event->accept();
}

// Besides naming the open file, this makes it the portfolio the next start opens:
// loadStartPortfolio, onDataFolders and runSplitScan read the same entry.
void CDlgPortfolio::SetPortfolioPath(const QString &path)
{
    m_strPortfolioFile = path;
    TickhaulProfile::WriteProfileString(Directories, QStringLiteral("IntradayDLList"), path);
    setWindowTitle(QStringLiteral("Tickhaul - ") + path);
}

// Reads a portfolio into the tree and shows what is selected then. Returns false when it was not
// read, in which case the path, the settings and m_bPortfolioChanged keep their values.
bool CDlgPortfolio::OpenPortfolio(const QString &path)
{
    // Loading may delete the nodes these two point to, so they are dropped first; ShowSelection at
    // the end takes them afresh from the tree.
    m_hSelectedItem = nullptr;
    m_pSelectedData = nullptr;
    // While this is set, ShowSelection ignores the selection changes that filling the tree causes
    // and leaves the records alone.
    m_bLoading = true;
    const bool loaded = m_treePortfolio->LoadPortfolio(path);
    m_bLoading = false;
    // A file that was not read (missing, or its loading cancelled) is not the open portfolio,
    // so nothing writes the tree shown over it.
    if (loaded) {
        SetPortfolioPath(path);
        m_bPortfolioChanged = false;
    }
    ShowSelection();
    return loaded;
}

// Returns false when the command line has done the program's work, so that no main window is
// needed; the exit status is then in m_updateListsExitCode. True means the window goes on with a
// loaded portfolio.
bool CDlgPortfolio::OnInitDialog()
{
    // A change of several files that a stopped Tickhaul left half made is finished or put back
    // before anything of this one reads or writes the folders; one still running in another
    // Tickhaul is waited for.
    const QStringList settled = ChangePlan::SettleLeft();
    // Kept as text for now, because who is told depends on the command line: a message, the
    // standard error stream or the error log of a scheduled run.
    if (!settled.isEmpty())
        m_settledChanges = settled.join(QStringLiteral("\n\n"));
    if (!runCommandLine())
        return false;
    loadStartPortfolio();
    CWindowPos::Restore(this, QStringLiteral("CDlgPortfolio"));
    // Follows the loading of the portfolio, since removals and renames made in the errors window
    // are carried into the tree.
    showKeptErrors();
    startBackgroundChecks();
    remindListUpdate();
    if (CDlgTipOfTheDay::ShowAtStartUp())
        onTipOfTheDay();
    return true;
}

// Carries out what the command line asks for. True lets the start go on to the main window; false
// ends it, after a list update or after a scheduled run that closes by itself.
bool CDlgPortfolio::runCommandLine()
{
    if (m_arguments.isEmpty())
        return true;
    const CommandLine::Command command = CommandLine::Parse(CommandLine::SplitArguments(m_arguments));
    switch (command.kind) {
    case CommandLine::Kind::Normal:
        tellSettledChanges();
        return true;
    case CommandLine::Kind::OpenSymbolList: {
        tellSettledChanges();
        const QString path = TextHelpers::LocalPath(command.file);
        CDlgOpenSymbolList choice(path, this);
        choice.exec();
        if (choice.m_iEdit == 0) {
            editSymbolList(path);
        } else {
            // Opens the download dialog with the list filled in and chosen; the user still starts
            // the download there.
            CDlgGetQuotes dialog(m_report, m_symbolListFiles, this);
            prepareGetQuotes(dialog);
            dialog.ListField()->setCurrentText(path);
            dialog.ListChoice()->setChecked(true);
            dialog.exec();
        }
        return true;
    }
    case CommandLine::Kind::UpdateSymbolLists:
        tellSettledChanges();
        // The status is 0 or 1 here; an automatic update writes its failures to the standard error
        // stream.
        m_updateListsExitCode = runListUpdate(true);
        return false;
    case CommandLine::Kind::ScheduledRun:
        break;
    }
    const CommandLine::ScheduledRun run = CommandLine::ReadScheduledRun(command.workItem, Clock::now().date());
    CDlgDownloading downloading(m_report, m_symbolListFiles, this);
    // The run belongs to the dialog, so the reference stays good after exec, when the errors are
    // read from it.
    CDownloadRun &r = downloading.Run();
    r.m_listFiles = run.lists;
    // The task is taken out of the schedule before the download begins, so how the run ends has no
    // bearing on it.
    if (run.deleteWorkItem) {
        CronScheduler scheduler(ScheduledTasks::CrontabCommand());
        scheduler.DeleteTask(command.workItem);
    }
    // A task that is not in the settings, or names no list, downloads nothing: a run that ends
    // by itself says so as a failed download does, and a message nobody can see is not waited for.
    const QString cannotRun = !run.found            ? QStringLiteral("The scheduled task does not exist!")
                              : run.lists.isEmpty() ? QStringLiteral("The scheduled task names no symbol list!")
                                                    : QString();
    // The message closes itself after 10 seconds, so a run started while nobody is there still
    // goes on.
    if (run.lists.isEmpty() && CDownloaderApp::HasDisplay())
        timedMessage(this, QStringLiteral("No symbol lists specified!"), QStringLiteral("Tickhaul"), 10000);
    // Only switches the adjustment on; a task without it leaves the run's own default in force.
    if (run.adjust)
        r.m_bAdjust = true;
    // A task that is not historical leaves interval, source and dates at what the run starts with.
    if (run.historical) {
        r.SetInterval(run.interval);
        // The length in minutes goes with the interval "I" alone; for the others both fields keep
        // their defaults.
        if (run.interval == u"I") {
            r.m_strIntradayInterval = run.intradayInterval;
            r.m_nIntervalMinutes = run.intradayMinutes;
        }
        r.m_strUser = run.user;
        // The password comes from the secret store and not from the task; without an entry it is
        // empty.
        r.m_strPassword = SecretStore::Instance().Read(CommandLine::PasswordSecretKey).value_or(QString());
        r.SetSource(run.server);
        r.m_bDateRange = true;
        r.m_strFrom = run.from;
        r.m_strTo = run.to;
    }
    // Without a display nobody could use a window left open: the run ends as with "exit".
    const bool closes = run.closeWhenFinished || !CDownloaderApp::HasDisplay();
    r.m_bCloseWhenDone = closes;
    // Nobody is there to answer the report or the errors window of a run that closes by itself.
    r.m_bQuietEnd = closes;
    downloading.m_bHideToTray = run.startMinimized;
    // Returns when the download window has ended, so the errors below are those of a finished run.
    downloading.exec();
    if (closes) {
        // Nobody sees a message: what was found of a stopped change goes to the log and the
        // errors file with the run's errors.
        if (!m_settledChanges.isEmpty()) {
            // The exchange hands the text over and empties the member in one step, so the same
            // change is not told a second time.
            r.m_errors.AddError(1099, QStringLiteral("-"), std::exchange(m_settledChanges, QString()), QString(), QStringLiteral("-"));
            // Makes reportUnattendedErrors write the log again, this time with the entry just
            // added.
            r.m_bDLReportFile = false;
        }
        if (!cannotRun.isEmpty()) {
            QString task = command.workItem;
            // The log names the task without the prefix that its schedule entry carries.
            if (task.startsWith(ScheduledTasks::Prefix))
                task.remove(0, ScheduledTasks::Prefix.size());
            r.m_errors.AddError(1099, task, cannotRun, QString(), QStringLiteral("-"));
            // A log the run wrote at its end could not hold this error yet: it is written anew.
            r.m_bDLReportFile = false;
        }
        reportUnattendedErrors(r);
    } else {
        tellSettledChanges();
    }
    // Shutting down goes before starting a program: a task that asks for both only shuts down.
    if (run.ShutsDown()) {
        ScheduledTasks::PowerOff();
    } else if (run.StartsApplication()) {
        // The first element is the program and the rest are its arguments, passed as a list, so
        // blanks inside one argument do not split it.
        const QStringList command = CommandLine::ApplicationCommand(run.Application());
        if (!command.isEmpty())
            Launcher::StartProgram(command.first(), command.mid(1));
    }
    // A run that closed by itself ends the program; otherwise the main window opens as usual.
    return !closes;
}

namespace {

// The errors of scheduled runs that ended by themselves, until the next start shows them.
QString keptErrorsPath()
{
    return TextHelpers::GetProgramDirectory() + QStringLiteral("/ScheduledRunErrors.txt");
}

} // namespace

// Passes on the errors of a run nobody watched in three ways: lines on the standard error stream,
// the log file, and a kept file that showKeptErrors opens at the next start. A run without errors
// returns at once and leaves the exit status alone.
void CDlgPortfolio::reportUnattendedErrors(CDownloadRun &run)
{
    const QList<CDownloadErrorLog::Entry> errors = run.m_errors.Errors();
    if (errors.isEmpty())
        return;
    // Nobody saw the run: its errors go to the log and to the errors window of the next start,
    // and the exit status tells the scheduler that the run failed.
    for (const CDownloadErrorLog::Entry &entry : errors) {
        // An entry reads "Tickhaul: ABC: reason (path of the list)". The bracket is left out when
        // the list is empty or "-", the mark for an error that belongs to no list.
        const QString line = QStringLiteral("Tickhaul: ") + entry.symbol + QStringLiteral(": ") + entry.reason
            + (entry.listFile.isEmpty() || entry.listFile == u"-" ? QString() : QStringLiteral(" (") + entry.listFile + u')');
        std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
    }
    // With the report file on, the run has written the log already.
    if (!run.m_bDLReportFile)
        run.m_errors.WriteErrorLog(run.m_strReportFolder);
    if (!run.m_errors.m_strLogFile.isEmpty())
        std::fputs((QStringLiteral("Tickhaul: the errors are listed in ") + run.m_errors.m_strLogFile + u'\n').toLocal8Bit().constData(),
                   stderr);
    run.m_errors.KeepForNextStart(keptErrorsPath());
    // 2 tells a failed scheduled run from a failed list update, which gives 1.
    m_updateListsExitCode = 2;
}

// Tells the user once what was done about a change that a stopped program left behind, as a
// message or, without a display, on the standard error stream. The text is cleared afterwards, so
// another call stays silent.
void CDlgPortfolio::tellSettledChanges()
{
    if (m_settledChanges.isEmpty())
        return;
    if (CDownloaderApp::HasDisplay())
        UiPrompts::Message(this, QMessageBox::Information, m_settledChanges);
    else
        std::fputs((QStringLiteral("Tickhaul: ") + m_settledChanges + u'\n').toLocal8Bit().constData(), stderr);
    m_settledChanges.clear();
}

// Shows the errors that earlier unattended runs left behind and, if the user asks for it there,
// downloads the lists concerned again.
void CDlgPortfolio::showKeptErrors()
{
    CDownloadErrorLog kept;
    // False means that nothing was kept, and then no window opens.
    if (!kept.TakeKeptErrors(keptErrorsPath()))
        return;
    CDlgDownloadErrors errors(kept, m_symbolListFiles, this);
    // Nothing downloads again unless the user asks for it.
    errors.AllowAutomaticAgain(false);
    // Both are needed: the window was accepted and it names lists to repeat.
    const bool again = errors.exec() == QDialog::Accepted && !errors.m_againLists.isEmpty();
    // Its removals and renames show in the tree.
    refreshListNodes();
    if (!again)
        return;
    CDlgDownloading downloading(m_report, m_symbolListFiles, this);
    CDownloadRun &run = downloading.Run();
    run.m_listFiles = errors.m_againLists;
    // The repeat is a daily download. Dates are set only when the errors window gives a range.
    run.SetInterval(QStringLiteral("D"));
    run.m_bDateRange = errors.m_bAgainDateRange;
    if (errors.m_bAgainDateRange) {
        run.m_strFrom = errors.m_strAgainFrom;
        run.m_strTo = errors.m_strAgainTo;
    }
    run.m_bAdjust = profileInt(DownloadQuotes, "m_bAdjustedClose", 1) == 1;
    downloading.exec();
    // The nodes are refreshed before the records, because the security on display may have left
    // its list; the records are then read for the node that is selected now.
    refreshListNodes();
    refreshShownRecords();
}

// Opens the portfolio the window begins with. The first start offers the wizard and, when that is
// cancelled, falls back on a default portfolio; later starts open the path stored last.
void CDlgPortfolio::loadStartPortfolio()
{
    if (profileInt(Settings, "WizDisp", 0) == 0) {
        // Written before the wizard runs, so a cancelled wizard does not come up again at the next
        // start.
        TickhaulProfile::WriteProfileInt(Settings, QStringLiteral("WizDisp"), 1);
        // The portfolio of a finished wizard arrives through its portfolioCreated signal and
        // OnPortfolioCreated, so there is nothing left to open here.
        if (RunWizard(QStringLiteral("Tickhaul")))
            return;
        // The first start goes on as after a cancelled wizard: the default portfolio.
        const QString path =
            profileText(Directories, "IntradayDLList", TextHelpers::GetProgramDirectory() + QStringLiteral("/default.pfl"));
        if (!QFileInfo::exists(path)) {
            // The standard lists come from the server for symbol lists, so a cancelled set-up may
            // have none of them: the default portfolio names only the lists that are there, and
            // with none there is no portfolio at all.
            const QString lists = TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists/");
            const std::pair<QString, QStringList> groups[] = {
                {QStringLiteral("USA"), {QStringLiteral("USA/Dow Jones 30 Industrials.tkh"), QStringLiteral("USA/Nasdaq 100.tkh")}},
                {QStringLiteral("Germany"), {QStringLiteral("Germany/DAX 30.tkh")}},
                {QStringLiteral("France"), {QStringLiteral("France/CAC 40.tkh")}},
                {QStringLiteral("Australia"), {QStringLiteral("Australia/NZSX 50.tkh")}}};
            // Begins with the header alone, so a size above 1 further down means that at least one
            // group was added.
            QStringList lines{QString::fromUtf16(CPortfolioFile::Header)};
            for (const auto &[group, files] : groups) {
                QStringList present;
                for (const QString &file : files) {
                    // A list becomes an indented line below its group: "0;USA" is followed by a
                    // tab and "1;" with the full path. A group with no file present is left out
                    // altogether.
                    if (QFileInfo::exists(lists + file))
                        present << QStringLiteral("\t1;") + lists + file;
                }
                if (!present.isEmpty())
                    lines << QStringLiteral("0;") + group << present;
            }
            if (lines.size() > 1)
                AnsiLines::WriteLines(path, lines);
        }
        // A set-up cancelled before any list came leaves no portfolio: nothing to open, no error.
        if (QFileInfo::exists(path))
            OpenPortfolio(path);
        return;
    }
    OpenPortfolio(profileText(Directories, "IntradayDLList"));
}

// Asks for an update of the symbol lists when the stored date is more than 20 days back: day 20
// passes in silence, day 21 brings the question.
void CDlgPortfolio::remindListUpdate()
{
    const QString section = QStringLiteral("UpdateSymbolList");
    QString last = profileText(section, "LastTimeOpened");
    // The first start stores today's date, so the count begins at 0 and no question comes.
    if (last.isEmpty()) {
        last = TextHelpers::TodayText();
        TickhaulProfile::WriteProfileString(section, QStringLiteral("LastTimeOpened"), last);
    }
    const QDate lastDate = QDate::fromString(last, QStringLiteral("yyyyMMdd"));
    // A stored text that is no date counts as day 0, a very long time ago.
    const qint64 days = lastDate.isValid() ? lastDate.daysTo(Clock::now().date())
                                           : QDate(1899, 12, 30).daysTo(Clock::now().date());
    if (days > 20
        && UiPrompts::Message(this, QMessageBox::Question,
                              QStringLiteral("You have not updated the components of your symbol lists since ")
                                  + QString::number(days)
                                  + QStringLiteral(" days. Do you want to update the symbol lists now? (Symbol List->Update menu)"),
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        onUpdateLists();
}

// Fills the right side for the selected node: records for a security, the panel for a symbol list,
// nothing for a group or for no node at all. It also takes m_hSelectedItem and m_pSelectedData
// afresh from the tree. While m_bLoading is set it only clears the first status pane.
void CDlgPortfolio::ShowSelection()
{
    if (!m_bLoading) {
        m_hSelectedItem = m_treePortfolio->currentItem();
        m_pSelectedData = CPortfolioTree::ItemData(m_hSelectedItem);
        if (m_pSelectedData) {
            if (m_pSelectedData->IsSecurity()) {
                m_listPanel->hide();
                m_listRecords->show();
                // A copy, because the record list can offer a download, and that ends in
                // refreshListNodes, which may rebuild the node that owns the data.
                const CTreeItemData data = *m_pSelectedData;
                // The MetaStock file is shown unless that format is switched off; without a stored
                // setting it counts as on.
                if (profileInt(DownloadOptions, "m_bMetaStockFormat", 1) != 0)
                    m_listRecords->ShowMetaStockRecords(data.text, data.listPath, data.metaStockFolder);
                else
                    m_listRecords->ShowTextRecords(data.text, data.TextFileFields());
            } else {
                m_listRecords->hide();
                m_listPanel->hide();
                m_listRecords->Clear();
                // UpdateMenuStates takes an empty symbol to mean that no MetaStock view is there
                // and turns sorting and duplicate removal off.
                m_listRecords->m_strShownSymbol.clear();
                if (m_pSelectedData->IsSymbolList()) {
                    m_listPanel->show();
                    FillListPanel();
                }
            }
            m_statusPanes[0]->setText(m_pSelectedData->description);
            // The rename dialog for a missing list is started by a timer of 0 ms. It runs once the
            // event loop is back, after the selection change being handled now, and not inside it,
            // where it would rebuild nodes the tree is still working with.
            if (m_pSelectedData->IsSymbolList() && !QFileInfo::exists(m_pSelectedData->listPath)) {
                UiPrompts::Message(this, QMessageBox::Information,
                                   QStringLiteral("The symbol list \"") + m_pSelectedData->listPath
                                       + QStringLiteral("\" does not exist! Enter a valid file name!"));
                // The list node's dialog lets the user pick the file that replaces the missing one.
                QTimer::singleShot(0, this, &CDlgPortfolio::onRename);
            }
            return;
        }
        // Reached without a selection or for a node without data, such as the folder node of an
        // opened MetaStock folder.
        m_listRecords->hide();
        m_listPanel->hide();
    }
    update();
    m_statusPanes[0]->clear();
}

// A negative icon number leaves the row without an image, as the blank row in FillListPanel does.
void CDlgPortfolio::addPanelRow(const QString &label, int icon, const QString &value)
{
    auto *row = new QTreeWidgetItem(m_listPanel, {label, value});
    if (icon >= 0)
        row->setIcon(0, m_imgTree.value(icon));
}

// Reads the list file anew on each call, so the folders, the server and the number of symbols are
// those on the disk now, not those from when the tree was loaded.
void CDlgPortfolio::FillListPanel()
{
    if (!m_pSelectedData || !m_pSelectedData->IsSymbolList())
        return;
    TickhaulApp::CSymbolList list;
    list.Read(m_pSelectedData->listPath, true, false);
    m_listPanel->clear();
    QString ascii = list.GetAsciiFolder(true);
    QString metaStock = list.GetMetaStockFolder(true);
    // When quotes of all lists go into one folder, the list's own folders are replaced in the
    // display by the common ones.
    if (profileInt(DownloadOptions, "m_bStoreInOneDir", 0) == 1) {
        const QString subFolders = QStringLiteral(" - Subdirectories A - Z");
        metaStock = profileText(DownloadQuotes, "m_strPortfolioMSDirectory", TextHelpers::DefaultMetaStockFolder()) + subFolders;
        ascii = profileText(DownloadQuotes, "m_strPortfolioAsciiDirectory", TextHelpers::DefaultAsciiFolder()) + subFolders;
    }
    addPanelRow(QStringLiteral("ASCII directory:"), 0, ascii);
    addPanelRow(QStringLiteral("Last update:"), 4, LastUpdateText(list.GetAsciiFolder(true), true));
    addPanelRow(QStringLiteral("MetaStock directory:"), 0, metaStock);
    addPanelRow(QStringLiteral("Last update:"), 4, LastUpdateText(list.GetMetaStockFolder(true), false));
    addPanelRow(QString(), -1, QString());
    addPanelRow(QStringLiteral("EOD Server:"), 6, list.GetServerName());
    addPanelRow(QStringLiteral("Number of symbols:"), 5, QString::number(list.GetCount()));
}

// Besides the test, this sets m_hSelectedItem to the current node, so after true a caller may use
// that node's data without another null test. On false the user has already been told.
bool CDlgPortfolio::RequireSecuritySelected()
{
    m_hSelectedItem = m_treePortfolio->currentItem();
    const CTreeItemData *data = CPortfolioTree::ItemData(m_hSelectedItem);
    if (data && data->IsSecurity())
        return true;
    UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please select a symbol in the left panel first!"));
    return false;
}

// Sets which commands can be chosen from three things: the record list, the unsaved changes and
// the selected node. It has to run after a change to one of them, because keys and toolbar buttons
// use the state as it was left last.
void CDlgPortfolio::UpdateMenuStates()
{
    // A custom page without a name is switched off and keeps its former caption. Only the first
    // has a default name, so with fresh settings pages 2 to 5 are off.
    for (int n = 1; n <= 5; ++n) {
        const QString name = TickhaulProfile::GetProfileString(QStringLiteral("URLSettings"), QStringLiteral("m_strName%1").arg(n),
                                                               n == 1 ? QStringLiteral("Earnings Calendar") : QString());
        QAction *action = Action(IdCustomUrl1 + n - 1);
        action->setEnabled(!name.isEmpty());
        if (!name.isEmpty())
            action->setText(name);
    }
    // Rows can be inserted only into a shown security; the library commands need a MetaStock view.
    const bool recordsShown = m_listRecords->isVisible();
    const bool metaStock = !m_listRecords->m_strShownSymbol.isEmpty()
        && m_listRecords->ShownFrom() == CRecordList::Source::MetaStock;
    if (m_listRecords->topLevelItemCount() > 0) {
        // Inserting and deleting act on the current row, so with rows present both need one.
        const bool mark = m_listRecords->currentItem() != nullptr;
        Action(IdInsertRow)->setEnabled(mark);
        Action(IdDeleteRow)->setEnabled(mark);
        Action(IdFindDate)->setEnabled(recordsShown);
        for (int id : {IdSortRecords, IdRemoveDuplicateRecords})
            Action(id)->setEnabled(metaStock);
    } else {
        for (int id : {IdFindDate, IdDeleteRow, IdSortRecords, IdRemoveDuplicateRecords})
            Action(id)->setEnabled(false);
        // A view refused (a file there that cannot be read) holds no security to insert into.
        Action(IdInsertRow)->setEnabled(recordsShown && m_listRecords->ShownFrom() != CRecordList::Source::Nothing);
    }
    // Printing follows the visible record list, even when it holds no rows.
    Action(IdPrint)->setEnabled(recordsShown);
    // One Save command covers both kinds of change, as onSave stores records and portfolio
    // together.
    Action(IdSave)->setEnabled(recordsChanged() || m_bPortfolioChanged);

    // Taken afresh: a reloaded tree leaves no stale item behind.
    m_hSelectedItem = m_treePortfolio->currentItem();
    m_pSelectedData = CPortfolioTree::ItemData(m_hSelectedItem);
    const CTreeItemData *data = m_pSelectedData;
    if (!m_hSelectedItem || !data)
        Action(IdUpdateViewSelected)->setEnabled(false);
    else if (data->IsSymbolList())
        Action(IdUpdateViewSelected)->setEnabled(true);

    // Without a selected node there is nothing to delete or rename; a node without data (the
    // folder node of an opened MetaStock folder) has no dialog to rename it in.
    const bool firstRoot = m_hSelectedItem == m_treePortfolio->topLevelItem(0);
    // The first root node cannot be deleted. In an empty tree both pointers are null and compare
    // equal, so the separate test for a node is not the only guard there.
    Action(IdDelete)->setEnabled(m_hSelectedItem && !firstRoot);
    Action(IdRename)->setEnabled(m_pSelectedData && !m_pSelectedData->IsSecurity());
    if (m_pSelectedData) {
        const bool security = m_pSelectedData->IsSecurity();
        Action(IdOpenInMetaStock)->setEnabled(security);
        Action(IdOpenInGlintchart)->setEnabled(security);
        // A group or a symbol list can be added below a group only; a root group has its own
        // command, which needs no selection.
        const bool group = m_pSelectedData->IsGroup() && m_hSelectedItem;
        Action(IdAddGroup)->setEnabled(group);
        Action(IdAddSymbolList)->setEnabled(group);
    }
}

// The connection is made before exec, so a portfolio the wizard creates is loaded while the wizard
// is still open. Returns true when it was finished and false when it was cancelled.
bool CDlgPortfolio::RunWizard(const QString &caption)
{
    CAssDL wizard(caption, this);
    connect(&wizard, &CAssDL::portfolioCreated, this, &CDlgPortfolio::OnPortfolioCreated);
    return wizard.exec() == QDialog::Accepted;
}

// Replaces the tree with the portfolio the wizard has written. Path and settings follow only when
// it was read.
void CDlgPortfolio::OnPortfolioCreated(const QString &path)
{
    // clear and the loading change the selection; the flag keeps ShowSelection from filling the
    // right side in between.
    m_bLoading = true;
    m_treePortfolio->clear();
    m_hSelectedItem = nullptr;
    m_pSelectedData = nullptr;
    if (m_treePortfolio->LoadPortfolio(path)) {
        SetPortfolioPath(path);
        TickhaulProfile::WriteProfileString(Directories, QStringLiteral("Openportfolio"), path);
        m_bPortfolioChanged = false;
    }
    m_bLoading = false;
}

// Joins each command id to its handler. Action(id) has to exist for every id named here, so a new
// command is first added in buildMenus.
void CDlgPortfolio::connectCommands()
{
    // The handlers take no argument, which drops the checked state that triggered carries.
    const auto on = [this](int id, auto &&handler) { connect(Action(id), &QAction::triggered, this, handler); };
    on(IdNewPortfolio, [this] { onNewPortfolio(); });
    on(IdOpenPortfolio, [this] { onOpenPortfolio(); });
    on(IdOpenMetaStockDirectory, [this] { onOpenMetaStockDirectory(); });
    on(IdSave, [this] { onSave(); });
    on(IdSaveAs, [this] { onSaveAs(); });
    on(IdPrint, [this] { onPrint(); });
    on(IdOpenInMetaStock, [this] { onOpenInMetaStock(); });
    on(IdOpenInGlintchart, [this] { onOpenInChartProgram(); });
    on(IdExit, [this] { close(); });
    on(IdAddGroup, [this] { onAddGroup(false); });
    on(IdAddRootGroup, [this] { onAddGroup(true); });
    on(IdAddSymbolList, [this] { onAddSymbolList(); });
    on(IdDelete, [this] { onDelete(); });
    on(IdRename, [this] { onRename(); });
    on(IdSearchDuplicates, [this] { onSearchDuplicates(); });
    on(IdFindDate, [this] { m_listRecords->OnFindDate(); });
    on(IdFindSymbol, [this] { onFindSymbol(); });
    on(IdDeleteRow, [this] { m_listRecords->OnDeleteRows(); });
    on(IdInsertRow, [this] { m_listRecords->OnInsertRow(); });
    // Removing duplicates and plain sorting are the same operation; the argument decides whether
    // repeated records go.
    on(IdRemoveDuplicateRecords, [this] { m_listRecords->OnSortRecords(true); });
    on(IdSortRecords, [this] { m_listRecords->OnSortRecords(false); });
    on(IdDataFolders, [this] { onDataFolders(); });
    on(IdEditList, [this] { onEditList(); });
    on(IdUpdateLists, [this] { onUpdateLists(); });
    on(IdWizard, [this] { RunWizard(QStringLiteral("Symbol Lists")); });
    on(IdGetQuotes, [this] { onGetQuotes(); });
    on(IdUpdateView, [this] { onUpdateView(false); });
    on(IdUpdateViewSelected, [this] { onUpdateView(true); });
    on(IdOptions, [this] { onOptions(); });
    on(IdTimer, [this] {
        // The dialog works on this scheduler, so it is created first and outlives the dialog.
        CronScheduler scheduler(ScheduledTasks::CrontabCommand());
        CDlgScheduling dialog(scheduler, this);
        dialog.exec();
    });
    on(IdSort, [this] { onTest(false); });
    on(IdTest, [this] { onTest(true); });
    on(IdSearchSplits, [this] { onSearchSplits(); });
    on(IdShowSplits, [this] { onShowSplits(); });
    on(IdPerformSplit, [this] { onPerformSplit(); });
    on(IdConvertToAscii, [this] { onConvertToAscii(); });
    // The list needs a single element type. The named ids are enumerators while the sums are int,
    // hence the casts. The id is captured by value, since the loop variable is gone when the
    // command is chosen.
    for (int id : {int(IdChart), int(IdNews), int(IdReport), int(IdCustomUrl1), IdCustomUrl1 + 1, IdCustomUrl1 + 2,
                   IdCustomUrl1 + 3, IdCustomUrl1 + 4})
        on(id, [this, id] { onShowPage(id); });
    on(IdHelpContents, [this] { onHelp(false); });
    on(IdHelpPdf, [this] { onHelp(true); });
    on(IdTipOfTheDay, [this] { onTipOfTheDay(); });
    on(IdCheckForUpdates, [this] { onCheckForUpdates(); });
    on(IdAbout, [this] {
        CAboutDlg about(this);
        about.exec();
    });
}

bool CDlgPortfolio::recordsChanged() const
{
    return m_listRecords->m_bRecordsChanged;
}

// Runs whenever the tree's current node changes, by the user or by code. The order matters: edited
// records are offered for storing while the grid still holds them, then ShowSelection refills it,
// then the marks are cleared. Both arguments are unused because ShowSelection asks the tree.
void CDlgPortfolio::onSelectionChanged(QTreeWidgetItem *, QTreeWidgetItem *)
{
    // The edited records belong to the security that was selected until now.
    if (recordsChanged()) {
        if (UiPrompts::Message(this, QMessageBox::Question, RecordsChangedQuestion, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            StoreEditedRecords();
    }
    // With the flag set the right side stays as it is; whoever set it calls ShowSelection
    // afterwards if a redraw is needed.
    if (!m_bIgnoreSelChange)
        ShowSelection();
    if (!m_bLoading)
        m_listRecords->m_bRecordsChanged = m_listRecords->m_bRecordsSorted = false;
    UpdateMenuStates();
}

// Writes the tree to the open portfolio file together with the download settings. With default
// settings the text begins ";1;0;Yahoo (Worldwide);0;": MetaStock on, text files off, the server,
// no common folder; the two common folders follow.
void CDlgPortfolio::StorePortfolioSettings()
{
    const QString settings = u';' + QString::number(profileInt(DownloadOptions, "m_bMetaStockFormat", 1)) + u';'
        + QString::number(profileInt(DownloadOptions, "m_bAsciiFormat", 0)) + u';'
        + profileText(DownloadOptions, "m_strServer", QStringLiteral("Yahoo (Worldwide)")) + u';'
        + QString::number(profileInt(DownloadOptions, "m_bStoreInOneDir", 0)) + u';'
        + profileText(DownloadQuotes, "m_strPortfolioMSDirectory", TextHelpers::DefaultMetaStockFolder()) + u';'
        + profileText(DownloadQuotes, "m_strPortfolioAsciiDirectory", TextHelpers::DefaultAsciiFolder());
    // A portfolio that was never saved has no file to write to. The mark for changes stays set, so
    // the question at the end still comes.
    if (m_strPortfolioFile.isEmpty() || m_strPortfolioFile == QString::fromUtf16(Untitled))
        return;
    // A tree without groups and lists never replaces a file that holds lists.
    CStringArrayEx stored;
    if (!m_treePortfolio->HasPortfolioNodes() && CPortfolioFile::ReadLists(m_strPortfolioFile, stored) && !stored.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("The portfolio shown is empty. The portfolio file \"") + m_strPortfolioFile
                               + QStringLiteral("\" holds symbol lists and was left as it was."));
        return;
    }
    // The mark goes only when the file was written, so after a failure Save stays available.
    if (m_treePortfolio->SavePortfolio(m_strPortfolioFile, settings))
        m_bPortfolioChanged = false;
}

// Stores the record grid first and then the portfolio, if that has changes. Storing records at a
// change of selection can therefore write the portfolio file too.
void CDlgPortfolio::StoreEditedRecords()
{
    m_listRecords->StoreEditedRecords();
    if (m_bPortfolioChanged)
        StorePortfolioSettings();
    UpdateMenuStates();
}

// True means that a download may start. Unlike a change of selection, "No" does not drop the edits
// here: they stay in the grid and the download is called off.
bool CDlgPortfolio::offerStoreBeforeDownload()
{
    if (!recordsChanged())
        return true;
    if (UiPrompts::Message(this, QMessageBox::Question, RecordsChangedQuestion, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("You have to save the changes before you can download new quotes!"));
        return false;
    }
    StoreEditedRecords();
    // Rows the user chose not to store stay in the list, and a download would not show in it.
    return !recordsChanged();
}

// Brings the securities below each list node in line with its list file, after anything that may
// have changed a list. The selected security stays selected without reloading its records; when
// its list no longer names it, the list is selected and shown instead.
void CDlgPortfolio::refreshListNodes()
{
    QTreeWidgetItem *current = m_treePortfolio->currentItem();
    const CTreeItemData *currentData = CPortfolioTree::ItemData(current);
    const bool securityShown = currentData && currentData->IsSecurity();
    const bool listShown = currentData && currentData->IsSymbolList();
    QTreeWidgetItem *shownList = securityShown ? current->parent() : nullptr;
    // The text is remembered because syncing may replace the child nodes, after which the old
    // pointer must not be used.
    const QString shownText = securityShown ? current->text(0) : QString();
    bool shownGone = false;
    // The former value is put back at the end, so a caller that had already set the flag keeps it
    // set.
    const bool ignoring = std::exchange(m_bIgnoreSelChange, true);
    for (QTreeWidgetItem *item = m_treePortfolio->topLevelItem(0); item; item = m_treePortfolio->GetNextItem(item)) {
        const CTreeItemData *data = CPortfolioTree::ItemData(item);
        // SyncSecurities stands before the comparison on purpose, so that it runs for the other
        // list nodes too. Swapped, only the list of the security on display would be synced.
        if (!data || !data->IsSymbolList() || !m_treePortfolio->SyncSecurities(item) || item != shownList)
            continue;
        // The security on display stays selected while its list names it; else its list is.
        QTreeWidgetItem *again = nullptr;
        for (int i = 0; i < item->childCount() && !again; ++i) {
            if (item->child(i)->text(0) == shownText)
                again = item->child(i);
        }
        shownGone = !again;
        // The flag set above keeps ShowSelection out, so picking the same security again does not
        // read its file anew.
        m_treePortfolio->setCurrentItem(again ? again : item);
    }
    m_bIgnoreSelChange = ignoring;
    // Only a security that left its list needs a redraw; the list node selected in its place then
    // gets its panel.
    if (shownGone)
        ShowSelection();
    UpdateMenuStates();
    // A panel on display may show an old number of symbols or an old update time.
    if (listShown)
        FillListPanel();
}

void CDlgPortfolio::refreshShownRecords()
{
    // A download may have written into the security on display; edits not stored stay shown.
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    if (data && data->IsSecurity() && !recordsChanged())
        ShowSelection();
}

// Opens the download dialog, filled in from the portfolio file and then from the selected node.
// Changes have to be stored before, and afterwards nodes and records are read anew.
void CDlgPortfolio::onGetQuotes()
{
    // The lists offered below are read from the file and not from the tree, so unsaved tree
    // changes would be missing from the download.
    if (m_bPortfolioChanged) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Please save the portfolio file before downloading new quotes!"));
        return;
    }
    if (!offerStoreBeforeDownload())
        return;
    CDlgGetQuotes dialog(m_report, m_symbolListFiles, this);
    if (CPortfolioFile::IsPortfolioFile(m_strPortfolioFile)) {
        CStringArrayEx lists;
        CPortfolioFile().Read(m_strPortfolioFile, lists, true);
        // First the portfolio's lists go in as one text, "a.tkh;b.tkh". A selected list then
        // replaces them, while a selected security fills the fields for a single symbol and leaves
        // the lists in place.
        dialog.ListField()->setCurrentText(lists.join(u';'));
    }
    if (const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem())) {
        if (data->IsSymbolList()) {
            dialog.ListField()->setCurrentText(data->listPath);
        } else if (data->IsSecurity()) {
            dialog.SymbolField()->setText(data->GetSymbol());
            dialog.DirectoryField()->setText(data->metaStockFolder);
            dialog.AsciiDirectoryField()->setText(QFileInfo(securityTextFile(*data)).path());
        }
    }
    dialog.ListChoice()->setChecked(true);
    prepareGetQuotes(dialog);
    dialog.exec();
    refreshListNodes();
    refreshShownRecords();
}

// Gives the dialog what it needs from the application as callbacks. Some of them hold this window,
// so the dialog must not outlive it; the callers here run it modally on the stack.
void CDlgPortfolio::prepareGetQuotes(CDlgGetQuotes &dialog)
{
    GetQuotesServices services;
    services.editList = [this](const QString &path) { editSymbolList(path); };
    services.openAddress = [](const QString &address) { return Launcher::OpenUrl(address); };
    services.showOptions = [this] { onOptions(); };
    services.readPortfolio = [](const QString &path, QStringList &lists, QString &server) {
        // False leaves both results untouched and tells the dialog that the path names no
        // portfolio.
        if (!CPortfolioFile::IsPortfolioFile(path))
            return false;
        CPortfolioFile portfolio;
        CStringArrayEx read;
        portfolio.Read(path, read, true);
        lists = read;
        // The server is known only after Read, which takes it from the file along with the lists.
        server = portfolio.m_strServer;
        return true;
    };
    dialog.SetServices(std::move(services));
}

// Serves the record list, which offers a download for the security's list. It returns true however
// the dialog ended, so the result does not say that quotes arrived.
bool CDlgPortfolio::downloadList(const QString &listPath)
{
    CDlgGetQuotes dialog(m_report, m_symbolListFiles, this);
    prepareGetQuotes(dialog);
    dialog.ListField()->setCurrentText(listPath);
    dialog.ListChoice()->setChecked(true);
    dialog.exec();
    refreshListNodes();
    return true;
}

// Downloads daily quotes for the selected list or for the lists of the open portfolio, without the
// download dialog in between.
void CDlgPortfolio::onUpdateView(bool selectedList)
{
    CDlgDownloading downloading(m_report, m_symbolListFiles, this);
    CDownloadRun &run = downloading.Run();
    if (selectedList) {
        const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
        if (!m_treePortfolio->currentItem()) {
            UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Select a symbol list you want to download!"));
            return;
        }
        // Edits not stored first would later be written over the days this download adds.
        if (!offerStoreBeforeDownload())
            return;
        if (data && data->IsSymbolList())
            run.m_listFiles << data->listPath;
    } else {
        // This also writes the portfolio, which matters because the lists are read from its file a
        // few lines below.
        if (m_bPortfolioChanged)
            StoreEditedRecords();
        if (!offerStoreBeforeDownload())
            return;
        CPortfolioFile().Read(m_strPortfolioFile, run.m_listFiles, true);
    }
    // The interval is fixed to daily and no range is given; the adjustment follows the choice
    // stored for downloads and is on without one.
    run.SetInterval(QStringLiteral("D"));
    run.m_bDateRange = false;
    run.m_bAdjust = profileInt(DownloadQuotes, "m_bAdjustedClose", 1) == 1;
    downloading.exec();
    refreshListNodes();
    refreshShownRecords();
}

// Empties the window and begins a portfolio without a file. Nothing is written to a portfolio file
// until the user saves, and onSave then asks for a name.
void CDlgPortfolio::onNewPortfolio()
{
    m_bIgnoreSelChange = true;
    m_treePortfolio->clear();
    m_listRecords->Clear();
    m_listPanel->clear();
    // The nodes were deleted by clear, so the pointers to them have to go before ShowSelection
    // looks at the tree again.
    m_hSelectedItem = nullptr;
    m_pSelectedData = nullptr;
    SetPortfolioPath(QString::fromUtf16(Untitled));
    m_bPortfolioChanged = false;
    m_bIgnoreSelChange = false;
    ShowSelection();
    UpdateMenuStates();
}

void CDlgPortfolio::onOpenPortfolio()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Select a Portfolio!"),
                                             profileText(Directories, "Openportfolio", QDir::homePath()),
                                             QStringLiteral("Tickhaul Portfolio Files (*.pfl)"), false);
    if (path.isEmpty())
        return;
    // The portfolio shown stays open until the chosen one has been read: a file that cannot be
    // read, or whose loading is cancelled, changes nothing.
    m_bIgnoreSelChange = true;
    const bool opened = OpenPortfolio(path);
    m_bIgnoreSelChange = false;
    if (!opened)
        return;
    m_listRecords->Clear();
    m_listPanel->clear();
    // Only the folder is remembered, so the next file dialog opens there; SetPortfolioPath has
    // already stored the full path in its own entry.
    TickhaulProfile::WriteProfileString(Directories, QStringLiteral("Openportfolio"), TextHelpers::GetDirectoryPart(path));
    // Selects the node after the first root, normally the first entry of the first group, or the
    // root itself when it stands alone. The flag is off again by now, so this fills the right
    // side.
    if (QTreeWidgetItem *first = m_treePortfolio->topLevelItem(0))
        m_treePortfolio->setCurrentItem(m_treePortfolio->GetNextItem(first) ? m_treePortfolio->GetNextItem(first) : first);
}

// Shows the securities of one MetaStock folder in place of the portfolio. The tree is cleared only
// after the folder was opened, so a folder that cannot be opened leaves the portfolio on display.
void CDlgPortfolio::onOpenMetaStockDirectory()
{
    const QString folder = UiPrompts::BrowseForFolder(QStringLiteral("Select a MetaStock directory!"), this,
                                                      profileText(Directories, "LastMSDir"));
    if (folder.isEmpty())
        return;
    TickhaulProfile::WriteProfileString(Directories, QStringLiteral("LastMSDir"), folder);
    CMetaStockReader reader;
    if (reader.OpenDirectory(folder) < 0)
        return;
    m_bIgnoreSelChange = true;
    m_treePortfolio->clear();
    // The node gets a text and an image but no data, which is why renaming is off for it.
    auto *top = new QTreeWidgetItem(m_treePortfolio, {folder});
    top->setIcon(0, m_imgTree.value(CTreeItemData::GroupImage));
    m_wndProgress->setRange(0, reader.GetSecurityCount());
    int done = 0;
    // Ends at the first negative result, which covers both the end of the folder and a failure to
    // read on.
    while (reader.GetSecurityCount() > 0 && reader.ReadNextSecurity() >= 0) {
        m_wndProgress->setValue(++done);
        CTreeItemData data;
        data.SetSecurity(reader.GetSecuritySymbol(), reader.GetDataFilePath(), folder, QString());
        m_treePortfolio->InsertNode(top, data, false);
    }
    reader.CloseDirectory();
    top->setExpanded(true);
    m_wndProgress->setValue(0);
    // The portfolio is gone from the tree, so it is closed: no later store writes the folder's
    // tree over its file. The next start still opens it.
    m_strPortfolioFile = QString::fromUtf16(Untitled);
    // The title is set by hand because SetPortfolioPath would also overwrite the stored start
    // portfolio.
    setWindowTitle(QStringLiteral("Tickhaul - ") + m_strPortfolioFile);
    m_bPortfolioChanged = false;
    m_bIgnoreSelChange = false;
    ShowSelection();
}

// A portfolio without a file goes through onSaveAs, which asks for a name and then stores in the
// same way.
void CDlgPortfolio::onSave()
{
    if (m_strPortfolioFile == QString::fromUtf16(Untitled) || m_strPortfolioFile.isEmpty()) {
        onSaveAs();
        return;
    }
    StoreEditedRecords();
}

void CDlgPortfolio::onSaveAs()
{
    QString path = UiPrompts::FileName(this, QStringLiteral("Enter a new file name!"),
                                       profileText(Directories, "Openportfolio", QDir::homePath()),
                                       QStringLiteral("Tickhaul portfolio lists (*.pfl);;All files (*)"), true, true);
    // The ending is added before the test for an existing file, so the question is about the final
    // name: "my" becomes "my.pfl", while "my.txt" stays as typed.
    if (!path.isEmpty() && TextHelpers::GetFileExtension(path).isEmpty())
        path += QStringLiteral(".pfl");
    // Another portfolio is replaced only when the user says so.
    if (!path.isEmpty() && path != m_strPortfolioFile && QFileInfo::exists(path)
        && UiPrompts::Message(this, QMessageBox::Question,
                              QStringLiteral("The file \"") + path
                                  + QStringLiteral("\" already exists. Do you want to replace it with the portfolio shown?"),
                              QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        path.clear();
    // Reached after a cancelled file dialog and after a refused replacement, which empties the
    // path above.
    if (path.isEmpty()) {
        if (recordsChanged())
            UiPrompts::Message(this, QMessageBox::Information,
                               QStringLiteral("Nothing was stored. Your changes of the price records are kept in the list "
                                              "until you store them or select another item."));
        return;
    }
    SetPortfolioPath(path);
    // Set so that StoreEditedRecords writes the tree to the new file even when nothing was changed
    // since the last save.
    m_bPortfolioChanged = true;
    StoreEditedRecords();
}

void CDlgPortfolio::onPrint()
{
    const QTreeWidgetItem *shown = m_treePortfolio->currentItem();
    CRecordListPrint::Print(*m_listRecords, this, shown ? shown->text(0) : QString());
}

// Starts MetaStock with the layout of the selected security, or offers to start it without one
// when no layout is there yet.
void CDlgPortfolio::onOpenInMetaStock()
{
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    if (!data || !data->IsSecurity())
        return;
    QString program = profileText(QStringLiteral("Options"), "MsWin");
    // A stored program that has since been moved or removed is asked for again, and the new path
    // replaces it.
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        program = UiPrompts::FileName(this, QStringLiteral("Select the location of the mswin.exe file!"), QDir::homePath(),
                                      QStringLiteral("Equis MetaStock for Windows (MSWIN.EXE)"), false);
        if (program.isEmpty())
            return;
        TickhaulProfile::WriteProfileString(QStringLiteral("Options"), QStringLiteral("MsWin"), program);
    }
    const QString symbol = data->GetSymbol();
    CMetaStockReader reader;
    // Two things can fail here, opening the folder and finding the symbol in it, and both give the
    // same message.
    if (reader.OpenDirectory(data->metaStockFolder) < 0 || reader.FindSecurity(symbol) < 0) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Failed to open the MetaStock directory!"));
        return;
    }
    const QString dataFile = reader.GetDataFilePath();
    reader.CloseDirectory();
    // The layout's name comes from the number of the data file: F12.DAT gives "F12", without its
    // first letter "12", and so mssmart/c12.mws beside the data file.
    const QString number = QFileInfo(dataFile).completeBaseName().mid(1);
    const QString layout = QFileInfo(dataFile).path() + QStringLiteral("/mssmart/c") + number + QStringLiteral(".mws");
    if (QFileInfo::exists(layout)) {
        Launcher::StartProgram(program, {QStringLiteral("/l"), QStringLiteral("/e"), layout});
        return;
    }
    if (UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("You have to open the security \"") + symbol
                               + QStringLiteral("\" in MetaStock manually the first time. Once you have opened the security in "
                                                "MetaStock, Tickhaul will be able to open the security automatically in the "
                                                "future.\n\nDo you want to open MetaStock now?"),
                           QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        Launcher::StartProgram(program, {QStringLiteral("/l"), QStringLiteral("/e")});
}

// Hands the selected security's data file to the charting program, asking for the program when
// none is stored or the stored one is gone.
void CDlgPortfolio::onOpenInChartProgram()
{
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    if (!data || !data->IsSecurity())
        return;
    QString program = profileText(QStringLiteral("Options"), "Glintchart");
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        program = UiPrompts::FileName(this, QStringLiteral("Select the location of the charting program!"), QDir::homePath(),
                                      QStringLiteral("Programs (*)"), false);
        if (program.isEmpty())
            return;
        TickhaulProfile::WriteProfileString(QStringLiteral("Options"), QStringLiteral("Glintchart"), program);
    }
    const QString symbol = data->GetSymbol();
    QString dataPath;
    // The text file is used only when text is on and MetaStock is off. With both on or both off
    // the MetaStock file is taken.
    if (profileInt(DownloadOptions, "m_bAsciiFormat", 0) == 0 || profileInt(DownloadOptions, "m_bMetaStockFormat", 1) != 0) {
        CMetaStockReader reader;
        if (reader.OpenDirectory(data->metaStockFolder) >= 0 && reader.FindSecurity(symbol) >= 0)
            dataPath = reader.GetDataFilePath();
        reader.CloseDirectory();
    } else {
        dataPath = securityTextFile(*data);
    }
    // Empty when the MetaStock folder could not be opened or does not hold the symbol.
    if (dataPath.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Failed to open the MetaStock directory!"));
        return;
    }
    // The data file is the program's one argument; no shell is involved.
    Launcher::StartProgram(program, {dataPath});
}

// Rebuilds the securities below a list node from the list file the node names. The old children go
// first, or each security would appear twice. A node without data is left alone.
void CDlgPortfolio::addSecurityNodes(QTreeWidgetItem *listItem)
{
    const CTreeItemData *listData = CPortfolioTree::ItemData(listItem);
    if (!listData)
        return;
    m_treePortfolio->DeleteChildren(listItem);
    // The securities' folders as a loaded portfolio has them.
    m_treePortfolio->AddSymbolListNode(listItem, listData->listPath, QString(), false, CTreeItemData(), false);
}

void CDlgPortfolio::onAddGroup(bool root)
{
    // A null parent puts the new group at the top level of the tree.
    QTreeWidgetItem *parent = root ? nullptr : m_treePortfolio->currentItem();
    CDlgAddGroup dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        QTreeWidgetItem *item = m_treePortfolio->InsertNode(parent, dialog.m_newItem, true);
        m_treePortfolio->scrollToItem(item);
        m_treePortfolio->setCurrentItem(item);
    }
    m_bPortfolioChanged = true;
    UpdateMenuStates();
}

void CDlgPortfolio::onAddSymbolList()
{
    QTreeWidgetItem *parent = m_treePortfolio->currentItem();
    CDlgAddSymbolList dialog(this);
    dialog.m_strCaptionName = parent ? parent->text(0) : QString();
    if (dialog.exec() == QDialog::Accepted) {
        // Each chosen file becomes a node of its own, and they share the one description entered.
        // The securities are added once the node stands in the tree.
        for (const QString &path : std::as_const(dialog.m_arrFiles)) {
            CTreeItemData data;
            data.SetSymbolList(path, dialog.m_strDescription);
            QTreeWidgetItem *item = m_treePortfolio->InsertNode(parent, data, true);
            addSecurityNodes(item);
        }
    }
    m_bPortfolioChanged = true;
    UpdateMenuStates();
}

// Deletes the selected node. A group or a list only leaves the tree, which the user saves later; a
// security is removed from its list file together with its stored quotes, at once. For a security
// the node goes only after that removal came back without an error that stops it.
void CDlgPortfolio::onDelete()
{
    QTreeWidgetItem *item = m_treePortfolio->currentItem();
    if (!item)
        return;
    const CTreeItemData *data = CPortfolioTree::ItemData(item);
    // The word is narrowed down step by step: anything that is not a list counts as a group, a
    // node without data included, and a security then becomes "symbol".
    QString word = QStringLiteral("symbol list");
    if (!data || !data->IsSymbolList())
        word = QStringLiteral("group");
    if (data && data->IsSecurity())
        word = QStringLiteral("symbol");
    QString question = QStringLiteral("Are you sure that you want to delete the ") + word + QStringLiteral(" \"")
        + item->text(0) + u'"';
    // A security goes with its data: the question names it, from the text folder the removal then
    // looks in.
    const CTextFormat format = CQuoteTextFile().m_format;
    const QString symbol = data && data->IsSecurity() ? data->GetSymbol() : QString();
    // Gives the security's place in a list, or -1 when the list does not hold it. It is passed on
    // as a function because the removal looks the place up in the list it reads itself, where the
    // position may be another one by then.
    const auto find = [&symbol](const CSymbolList &list) { return int(list.m_storeSymbols.indexOf(symbol)); };
    // Filled while the question is put together and handed on to the removal, so both work with
    // the same object.
    SecurityRemoval::Listing listing;
    int sharedFiles = 0;
    // The portfolio's other lists writing to the same text folder keep the files of their securities' names.
    CStringArrayEx neighbours;
    if (data && data->IsSecurity())
        CPortfolioFile::ReadLists(m_strPortfolioFile, neighbours);
    if (data && data->IsSecurity()) {
        CSymbolList list;
        // If the list cannot be read or does not hold the symbol, the plain question remains and
        // the removal below reports the problem.
        if (m_symbolListFiles.Read(data->listPath, true, false, list)) {
            if (const int j = find(list); j >= 0) {
                const SecurityRemoval::Security security{list.m_names.GetAtOr(j, QString()), symbol,
                                                         list.m_downloadSymbols.GetAtOr(j, QString())};
                SecurityRemoval::Place place = SecurityRemoval::PlaceOf(list, data->listPath);
                place.others = SecurityRemoval::OthersWritingTo(place, neighbours, m_symbolListFiles);
                const SecurityRemoval::Data stored = SecurityRemoval::Find(place, security, format, true, listing);
                // This count becomes the length of the progress display, one step for each shared
                // file.
                sharedFiles = int(stored.sharedFiles.size());
                question = SecurityRemoval::Question(question, {SecurityRemoval::DataLine(symbol, stored)},
                                                     QStringLiteral("This also deletes:"),
                                                     {SecurityRemoval::StayingLine(symbol, stored)});
            }
        }
    }
    if (UiPrompts::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (data && data->IsSecurity()) {
        // A security leaves its list with its data, as one change of the list; the portfolio file
        // itself is unchanged, so the mark keeps whatever earlier tree changes are still unsaved.
        // Its lines in files of several securities are read beside the window, which may stop it.
        SecurityRemoval::Outcome outcome;
        // Written by the worker thread together with outcome, and read once RunOnThread has
        // returned.
        SecurityRemoval::Result result = SecurityRemoval::Result::NotFound;
        CDlgProgress::RunOnThread(this, QStringLiteral("Deleting the security..."), sharedFiles,
                                  [&](const CDlgProgress::ThreadSteps &steps) {
                                      result = SecurityRemoval::RemoveFromList(m_symbolListFiles, data->listPath, find, format,
                                                                               true, listing, {steps.step, steps.stopped},
                                                                               outcome, neighbours);
                                  });
        // Removed and NotFound go on to take the node out of the tree; the other results return
        // and leave it.
        switch (result) {
        case SecurityRemoval::Result::Removed:
            break;
        case SecurityRemoval::Result::NotFound:
            // The list does not hold the security, so after the message the node still goes.
            UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Failed to delete the security!"));
            break;
        case SecurityRemoval::Result::Unreadable:
            UiPrompts::Message(this, QMessageBox::Critical,
                               QStringLiteral("Failed to open the list \"") + data->listPath + QStringLiteral("\"!"));
            return;
        case SecurityRemoval::Result::Kept: {
            // List, tree and folder stay; what went before it stopped is named.
            const QString deleted = SecurityRemoval::DeletedText(outcome);
            UiPrompts::Message(this, QMessageBox::Critical,
                               QStringLiteral("Failed to delete the security \"") + item->text(0) + QStringLiteral("\": ")
                                   + outcome.why + QStringLiteral("\nThe security was not deleted")
                                   + (deleted.isEmpty() ? QStringLiteral(".") : QStringLiteral(", but ") + deleted + u'.'));
            return;
        }
        case SecurityRemoval::Result::WriteFailed:
            UiPrompts::Message(this, QMessageBox::Critical,
                               SecurityRemoval::UnwrittenLine(item->text(0), outcome, data->listPath));
            return;
        }
        if (!outcome.filesKept.isEmpty())
            UiPrompts::Message(this, QMessageBox::Warning,
                               QStringLiteral("These text files still hold quotes of the security:\n") + outcome.filesKept.join(u'\n'));
    } else {
        // The portfolio file names groups and lists, so only their removal makes it differ from
        // the tree.
        m_bPortfolioChanged = true;
    }
    // Taken before the node is deleted, since its data must not be read after that.
    const bool security = data && data->IsSecurity();
    // Deleting the current node makes the tree select another; the flag holds the redraw back
    // until ShowSelection below.
    m_bIgnoreSelChange = true;
    delete item;
    m_bIgnoreSelChange = false;
    // The list may stand in the tree more than once.
    if (security)
        refreshListNodes();
    ShowSelection();
    UpdateMenuStates();
}

// Edits a group or a list node in the dialog that also creates one; m_pItem makes the dialog work
// on the node's own data. A cancelled dialog leaves the portfolio unmarked. ShowSelection also
// starts this for a list whose file is missing.
void CDlgPortfolio::onRename()
{
    QTreeWidgetItem *item = m_treePortfolio->currentItem();
    CTreeItemData *data = CPortfolioTree::ItemData(item);
    if (!data || data->IsSecurity())
        return;
    if (!data->IsSymbolList()) {
        CDlgAddGroup dialog(this);
        dialog.m_pItem = data;
        dialog.m_strCaptionName = item->text(0);
        if (dialog.exec() != QDialog::Accepted)
            return;
    } else {
        CDlgAddSymbolList dialog(this);
        dialog.m_pItem = data;
        dialog.m_strCaptionName = item->text(0);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The node may name another file now, so its securities are read again.
        addSecurityNodes(item);
    }
    m_treePortfolio->RefreshNode(item);
    m_bPortfolioChanged = true;
    ShowSelection();
    UpdateMenuStates();
}

// Opening the search selects the first root, so that the search runs from the top. A window that
// is already open is brought to the front instead of being created again.
void CDlgPortfolio::onFindSymbol()
{
    if (QTreeWidgetItem *first = m_treePortfolio->topLevelItem(0))
        m_treePortfolio->setCurrentItem(first);
    if (!m_pFindSymbolDlg) {
        m_pFindSymbolDlg = new CDlgFindSymbol(this);
        connect(m_pFindSymbolDlg, &CDlgFindSymbol::findSymbol, this,
                [this](const QString &text, bool wholeWords) { FindSymbol(text, wholeWords); });
    }
    m_pFindSymbolDlg->show();
    m_pFindSymbolDlg->raise();
    m_pFindSymbolDlg->activateWindow();
}

// Selects the next node that holds the text and returns false, after a message, when there is
// none. The search window and the test dialog both come here.
bool CDlgPortfolio::FindSymbol(const QString &text, bool wholeWords)
{
    // Asking for the same text again goes on from the selected node; another text starts at the
    // top. "ABC" twice finds the first and then the second match, and "XYZ" after that begins
    // anew.
    QTreeWidgetItem *start = text == m_strLastFind ? m_treePortfolio->currentItem() : m_treePortfolio->topLevelItem(0);
    m_strLastFind = text;
    QTreeWidgetItem *found = m_treePortfolio->FindItem(text, false, wholeWords, start);
    // The search begins after the first root item and so looks at that item last.
    if (!found && start && start == m_treePortfolio->topLevelItem(0)
        && CPortfolioTree::ContainsText(start->text(0).toLower(), text.toLower(), wholeWords))
        found = start;
    if (!found) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Symbol not found!"));
        return false;
    }
    m_treePortfolio->scrollToItem(found);
    m_treePortfolio->setCurrentItem(found);
    m_treePortfolio->setFocus();
    const CTreeItemData *data = CPortfolioTree::ItemData(found);
    // Has to follow setCurrentItem, because the selection change writes the node's description
    // into the same pane.
    if (data && data->IsSecurity())
        m_statusPanes[0]->setText(QStringLiteral("Found in: ") + data->listPath);
    return true;
}

void CDlgPortfolio::onEditList()
{
    QTreeWidgetItem *item = m_treePortfolio->currentItem();
    const CTreeItemData *data = CPortfolioTree::ItemData(item);
    const bool listNode = data && data->IsSymbolList();
    // The editor opens for other nodes too, with an empty path. The node is rebuilt only when the
    // editor was accepted and a list was selected.
    if (editSymbolList(listNode ? data->listPath : QString()) && listNode) {
        addSecurityNodes(item);
        FillListPanel();
    }
}

bool CDlgPortfolio::editSymbolList(const QString &path)
{
    CDlgSymbolListEditor editor(this);
    editor.m_strPathToOpen = path;
    // Lets the editor ask for the server and has the message about a missing one shown from here.
    editor.m_requireServer = [this] { return requireServer(); };
    const bool accepted = editor.exec() == QDialog::Accepted;
    // Whatever list it saved shows what it holds now, wherever it stands in the tree.
    refreshListNodes();
    return accepted;
}

void CDlgPortfolio::onUpdateLists()
{
    runListUpdate(false);
    refreshListNodes();
}

// The new folders are written into the portfolio file first, and the file is then loaded again so
// that the nodes pick them up. In the other order the tree would be loaded with the old folders.
void CDlgPortfolio::onDataFolders()
{
    CDlgDataFolders dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StorePortfolioSettings();
    const QString path = profileText(Directories, "IntradayDLList");
    m_bIgnoreSelChange = true;
    OpenPortfolio(path);
    m_bIgnoreSelChange = false;
    ShowSelection();
}

void CDlgPortfolio::onOptions()
{
    // Remembered to compare after the dialog, since the record view depends on this setting.
    const int metaStockFormat = profileInt(DownloadOptions, "m_bMetaStockFormat", 1);
    CDlgOptions options(this);
    const bool accepted = options.exec() == QDialog::Accepted;
    // (Apply may have changed the format before a Cancel.)
    if (profileInt(DownloadOptions, "m_bMetaStockFormat", 1) != metaStockFormat && m_listRecords->isVisible()) {
        // The view follows the format from now on. Edited rows go where they were read from, or
        // nowhere, as the user says, before the grid is filled anew; rows a store kept stay.
        if (recordsChanged()
            && UiPrompts::Message(this, QMessageBox::Question, RecordsChangedQuestion, QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes)
            StoreEditedRecords();
        else
            m_listRecords->m_bRecordsChanged = m_listRecords->m_bRecordsSorted = false;
        if (!recordsChanged())
            ShowSelection();
    }
    // Only OK carries the settings over into the portfolio file; values saved with Apply before a
    // Cancel stay in the settings alone.
    if (accepted)
        StorePortfolioSettings();
    UpdateMenuStates();
}

void CDlgPortfolio::onTest(bool testMode)
{
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    // One dialog serves both commands. Only the test begins with the selected node's folder;
    // sorting starts with an empty one.
    CDlgTestSecurities dialog(testMode ? CDlgTestSecurities::Mode::Test : CDlgTestSecurities::Mode::Sort,
                              testMode && data ? data->metaStockFolder : QString(), this);
    DownloadGapFillRunner gaps(m_report, m_symbolListFiles);
    dialog.SetServices(&m_symbolListFiles, &gaps);
    // A symbol picked in the dialog is selected in the tree behind it while the dialog stays open.
    connect(&dialog, &CDlgTestSecurities::findSymbol, this, [this](const QString &text) { FindSymbol(text, false); });
    dialog.exec();
    refreshListNodes();
}

// Takes the selected security over into the split dialog, and afterwards reads its records again,
// as a split may have rewritten the file on display.
void CDlgPortfolio::onPerformSplit()
{
    CDlgMakeSplit dialog(this);
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    const bool security = data && data->IsSecurity();
    if (security)
        dialog.PresetFromTreeItem(data->text, data->metaStockFolder);
    dialog.exec();
    if (security)
        ShowSelection();
}

void CDlgPortfolio::onConvertToAscii()
{
    const CTreeItemData *data = CPortfolioTree::ItemData(m_treePortfolio->currentItem());
    const bool security = data && data->IsSecurity();
    // Without a selected security both folders are empty and the user enters them.
    CDlgMS2ASCII dialog(security ? data->metaStockFolder : QString(),
                        security ? QFileInfo(securityTextFile(*data)).path() : QString(), this);
    dialog.exec();
}

void CDlgPortfolio::onSearchDuplicates()
{
    CRemoveDuplicateSecRecords dialog(m_symbolListFiles, this);
    dialog.m_strPortfolioFile = m_strPortfolioFile;
    dialog.m_openFile = [](const QString &path) { Launcher::OpenFile(path); };
    dialog.exec();
    refreshListNodes();
}

// Opens a web page for the selected security: one of the three fixed pages or one of the five
// custom ones. Its address is made of a first part, the symbol and a second part.
void CDlgPortfolio::onShowPage(int id)
{
    if (!RequireSecuritySelected())
        return;
    const QString symbol = CPortfolioTree::ItemData(m_hSelectedItem)->GetSymbol();
    const QString section = QStringLiteral("URLSettings");
    QString address;
    // Relies on the ids of chart, news and report being lower than IdCustomUrl1. The number comes
    // from the distance: IdCustomUrl1 + 2 gives n = 3 and so the entry m_strURL3First.
    if (id >= IdCustomUrl1) {
        const int n = id - IdCustomUrl1 + 1;
        const QString first = TickhaulProfile::GetProfileString(section, QStringLiteral("m_strURL%1First").arg(n),
                                                                CDlgURLSettings::DefaultCustomFirst(n));
        const QString second = TickhaulProfile::GetProfileString(section, QStringLiteral("m_strURL%1Second").arg(n));
        if (first.isEmpty()) {
            UiPrompts::Message(this, QMessageBox::NoIcon,
                               QStringLiteral("No URL specified. Click on Download->Options->URL Settings to specify an URL!"));
            return;
        }
        // A custom page gets the symbol only when its own setting asks for it; the fixed pages
        // below include it in any case.
        const bool withSymbol = TickhaulProfile::GetProfileInt(section, QStringLiteral("m_bSymbol%1").arg(n), 0) == 1;
        address = first + (withSymbol ? symbol : QString()) + second;
    } else {
        const QString page = id == IdChart ? QStringLiteral("Chart") : id == IdNews ? QStringLiteral("News") : QStringLiteral("Report");
        address = TickhaulProfile::GetProfileString(section, QStringLiteral("m_str") + page + QStringLiteral("First"),
                                                    CDlgURLSettings::DefaultFirst(page))
            + symbol + TickhaulProfile::GetProfileString(section, QStringLiteral("m_str") + page + QStringLiteral("Second"));
    }
    Launcher::OpenUrl(address);
}

void CDlgPortfolio::onHelp(bool pdf)
{
    const QString name = pdf ? QStringLiteral("Tickhaul Documentation.pdf") : QStringLiteral("help.html");
    // The places are tried in this order and the first file found is opened. If none is there, the
    // message names the first place only.
    const QStringList places{QCoreApplication::applicationDirPath() + u'/' + name,
                             QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + name,
                             TextHelpers::GetProgramDirectory() + QStringLiteral("/help/") + name};
    for (const QString &path : places) {
        if (QFileInfo::exists(path)) {
            Launcher::OpenFile(path);
            return;
        }
    }
    UiPrompts::Message(this, QMessageBox::Information,
                       QStringLiteral("The help file \"") + places.first() + QStringLiteral("\" does not exist."));
}

void CDlgPortfolio::onTipOfTheDay()
{
    CDlgTipOfTheDay tip(this);
    tip.exec();
}

// Returns the server's address or, after telling the user, an empty text. Callers test for empty
// and return without a message of their own.
QString CDlgPortfolio::requireServer()
{
    const QString server = ServiceHosts::MakerServer();
    if (server.isEmpty())
        UiPrompts::Message(this, QMessageBox::Information, QString::fromUtf16(NoServerText));
    return server;
}

void CDlgPortfolio::onSearchSplits()
{
    const QString server = requireServer();
    if (server.isEmpty())
        return;
    runSplitScan(server, false);
}

void CDlgPortfolio::onShowSplits()
{
    const QString server = requireServer();
    if (server.isEmpty())
        return;
    // The source is declared before the dialog that points to it, so it is destroyed after it.
    SplitListHttpSource source(server + u'/');
    CDlgAnnouncedSplits dialog(&source, {}, this);
    dialog.exec();
}

void CDlgPortfolio::onCheckForUpdates()
{
    const QString server = requireServer();
    if (server.isEmpty())
        return;
    runUpdateCheck(server, false);
}

// A list opens in the editor. A security opens in the chosen charting program, unless the setting
// for double clicks is off; groups are left to the tree.
void CDlgPortfolio::onTreeDoubleClick(QTreeWidgetItem *item)
{
    const CTreeItemData *data = CPortfolioTree::ItemData(item);
    if (!data)
        return;
    if (data->IsSymbolList()) {
        onEditList();
    } else if (data->IsSecurity() && profileInt(DownloadOptions, "m_bOpenSecOnDoubleClick", 1) != 0) {
        if (profileText(DownloadOptions, "m_strChartProgram", QStringLiteral("Glintchart")) == u"Glintchart")
            onOpenInChartProgram();
        else
            onOpenInMetaStock();
    }
}

void CDlgPortfolio::onPanelDoubleClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString label = item->text(0);
    // The rows are known by their labels, so these texts have to match the ones FillListPanel
    // writes.
    if (label == u"ASCII directory:" || label == u"MetaStock directory:")
        Launcher::OpenFile(item->text(1));
}

void CDlgPortfolio::startBackgroundChecks()
{
    // Without a server there is nothing to ask; the commands say so when chosen.
    const QString server = ServiceHosts::MakerServer();
    if (server.isEmpty())
        return;
    const QString today = TextHelpers::TodayText();
    // Dates are stored as year, month and day, so comparing the texts compares the days:
    // "20240210" is greater than "20240209", and the default "0" is smaller than any date.
    if (profileInt(DownloadOptions, "m_bAutoSplit", 1) != 0 && today > profileText(QStringLiteral("Options"), "LastSplitCheckDate", QStringLiteral("0"))) {
        // Stored before the scan starts, so there is one automatic scan a day even when the server
        // does not answer.
        TickhaulProfile::WriteProfileString(QStringLiteral("Options"), QStringLiteral("LastSplitCheckDate"), today);
        runSplitScan(server, true);
    }
    runUpdateCheck(server, true);
}

// Runs work on a thread of its own and hands its result to done on the window's thread, unless
// the window has gone by then. The window's end stops the work and waits for it.
template <typename Result>
void CDlgPortfolio::inBackground(std::function<Result(const std::atomic_bool &stop)> work,
                                 std::function<void(const Result &)> done)
{
    // The pointer turns null when the window is destroyed. It is tested in the queued call, on the
    // thread that also destroys the window, so the window cannot vanish between the test and done.
    QPointer<CDlgPortfolio> self(this);
    // A reference to a member is enough here, because endBackgroundWork waits for the thread
    // before the window goes.
    const std::atomic_bool &stop = m_backgroundStop;
    QThread *thread = QThread::create([self, work, done, &stop] {
        const Result result = work(stop);
        QMetaObject::invokeMethod(qApp, [self, done, result] {
            if (self)
                done(result);
        }, Qt::QueuedConnection);
    });
    // Listed before it is started, so that endBackgroundWork also finds a thread that has only
    // just begun.
    m_background.push_back(thread);
    // Whoever takes the thread out of the list deletes it: this handler when it has finished by
    // itself, endBackgroundWork otherwise. That keeps it from being deleted twice.
    connect(thread, &QThread::finished, this, [this, thread] {
        // One that the window's end waited for is gone already.
        if (std::erase(m_background, thread) > 0)
            thread->deleteLater();
    });
    thread->start();
}

void CDlgPortfolio::endBackgroundWork()
{
    // A request still waiting for its server is given up: no thread of the window may run once
    // the window is gone, and none of the program once it ends.
    m_backgroundStop = true;
    // Emptying the list first means that a late finished signal finds nothing to delete and a
    // second call has nothing to wait for.
    for (QThread *thread : std::exchange(m_background, {})) {
        // A QThread must not be destroyed while it runs, hence the wait before the delete. How
        // long it takes depends on how soon the work notices the stop flag.
        thread->wait();
        delete thread;
    }
}

// Updates the symbol lists and returns the program's exit status: 1 without a server or when an
// automatic update had failures, else 0. An update started by the user returns 0 once its dialog
// has closed.
int CDlgPortfolio::runListUpdate(bool automatic)
{
    const QString server = ServiceHosts::MakerServer();
    if (server.isEmpty()) {
        if (automatic)
            std::fputs((QString::fromUtf16(NoServerText) + u'\n').toLocal8Bit().constData(), stderr);
        else
            UiPrompts::Message(this, QMessageBox::Information, QString::fromUtf16(NoServerText));
        return 1;
    }
    CDlgUpdateSymbolLists dialog(server, this);
    dialog.m_bAuto = automatic;
    dialog.exec();
    if (automatic && !dialog.Failures().isEmpty()) {
        for (const QString &failure : dialog.Failures())
            std::fputs((failure + u'\n').toLocal8Bit().constData(), stderr);
        return 1;
    }
    return 0;
}

// Asks the server which symbols had a split or dividend, marks them in the lists and offers to
// load their history again. The quiet form runs at the start without a progress window; the other
// waits behind one the user can cancel.
void CDlgPortfolio::runSplitScan(const QString &server, bool quiet)
{
    // Two scans would write the same lists at once.
    if (m_splitScanRunning) {
        if (!quiet)
            UiPrompts::Message(this, QMessageBox::Information,
                               QStringLiteral("The search for splits and dividends started with the program is still running. "
                                              "Try again when it has finished."));
        return;
    }
    m_splitScanRunning = true;
    using Symbols = std::optional<QStringList>;
    const auto fetch = [server](const std::atomic_bool &stop) -> Symbols {
        return SplitScan::FetchEventSymbols(server, Clock::now().date(), &stop);
    };
    // The worker only asks the server: the lists are marked on this window's thread, where the
    // editor and every other writer of a list run, so one writer at a time changes a list.
    const auto markAndOffer = [this](const Symbols &symbols) {
        // From here on a new scan may start; this holds also when the server gave no answer and
        // the function returns below.
        m_splitScanRunning = false;
        if (!symbols)
            return;
        // The lists are those of the portfolio stored in the settings, which need not be the one
        // the tree shows.
        CStringArrayEx lists;
        CPortfolioFile::ReadLists(profileText(Directories, "IntradayDLList",
                                              TextHelpers::GetProgramDirectory() + QStringLiteral("/default.pfl")),
                                  lists);
        const SplitScan::Marks marks = SplitScan::MarkLists(lists, *symbols);
        if (marks.listPaths.isEmpty())
            return;
        CDlgApplyChanges question(QStringLiteral("A dividend was distributed for the symbols below.\r\nDo you want to recalculate the "
                                                 "entire history of these stocks?\r\n\r\n")
                                      + marks.report,
                                  true, this);
        if (question.exec() == QDialog::Accepted)
            RedownloadHistory(marks.listPaths);
    };
    // In the quiet form the flag stays set until markAndOffer runs, so a scan the user starts
    // while it is still waiting its turn is turned away.
    if (quiet) {
        // The scan started with the program waits its turn: while a list editor or any other
        // dialog is open, or other work runs, it neither writes a list nor asks.
        inBackground<Symbols>(fetch, [this, markAndOffer](const Symbols &symbols) {
            BusyScope::whenSettled(this, [markAndOffer, symbols] { markAndOffer(symbols); });
        });
        return;
    }
    // Filled on the worker thread and read after Run has returned true; a cancelled search skips
    // the marking.
    Symbols symbols;
    if (WorkerProgress::Run(this, QStringLiteral("Searching symbols where split/dividend occurred..."),
                            [&](const std::atomic_bool &cancel) { symbols = fetch(cancel); }))
        markAndOffer(symbols);
    // Needed for the cancelled search, which never gets to markAndOffer; after a finished one it
    // is already cleared.
    m_splitScanRunning = false;
}

// Loads the history of the given lists from 1 January 1970 to today and replaces what is stored.
// Source, interval and adjustment are fixed here and do not follow the download settings. When
// edited records are not stored first, nothing is downloaded.
void CDlgPortfolio::RedownloadHistory(const QStringList &lists)
{
    // The whole history is written anew, so edited records are stored or kept out of it first.
    if (!offerStoreBeforeDownload())
        return;
    CDlgDownloading downloading(m_report, m_symbolListFiles, this);
    CDownloadRun &run = downloading.Run();
    run.m_listFiles = CStringArrayEx(lists);
    run.SetInterval(QStringLiteral("D"));
    run.SetSource(QStringLiteral("Yahoo (Worldwide)"));
    run.m_bDateRange = true;
    run.m_strFrom = QStringLiteral("19700101");
    run.m_strTo = TextHelpers::TodayText();
    run.m_bRedownloadAll = true;
    run.m_bAdjust = true;
    run.m_bQuietEnd = true;
    downloading.exec();
    refreshListNodes();
    refreshShownRecords();
}

// Compares the program's version with the latest one the server names. The quiet check at the
// start shows a newer version in the title bar and says nothing otherwise, not even when the
// server did not answer; the command reports each outcome.
void CDlgPortfolio::runUpdateCheck(const QString &server, bool quiet)
{
    using Latest = std::optional<UpdateCheck::Latest>;
    if (quiet) {
        const auto fetch = [server](const std::atomic_bool &stop) { return UpdateCheck::Fetch(server, &stop); };
        inBackground<Latest>(fetch, [this](const Latest &latest) {
            if (latest && latest->IsNewer())
                setWindowTitle(QStringLiteral("Tickhaul - NEW VERSION AVAILABLE! (") + latest->version
                               + QStringLiteral(") Click on the Help->Check for Updates menu item to download the latest version!"));
        });
        return;
    }
    Latest latest;
    if (!WorkerProgress::Run(this, QStringLiteral("Checking for updates..."),
                             [&](const std::atomic_bool &cancel) { latest = UpdateCheck::Fetch(server, &cancel); }))
        return;
    // No value means that no usable answer came, which is told apart from an answer that names no
    // newer version.
    if (!latest) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("The server ") + server + QStringLiteral(" did not answer the update check."));
        return;
    }
    if (!latest->IsNewer()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("You are using the latest version!"));
        return;
    }
    // The program does not replace itself here: the new version and its notes are reported.
    UiPrompts::Message(this, QMessageBox::Information,
                       QStringLiteral("Your version number: ") + QString::fromUtf16(UpdateCheck::OwnVersion)
                           + QStringLiteral("\nLatest version: ") + latest->version + QStringLiteral("\n\n") + latest->notes
                           + QStringLiteral("\nThe new version is available from ") + server + u'.');
}

QString CDlgPortfolio::LastUpdateText(const QString &folder, bool textFormat)
{
    QFileInfo found;
    if (textFormat) {
        // Hidden files are asked for explicitly, as the listing would leave them out otherwise.
        const QFileInfoList files = QDir(folder + u'/' + FileWrites::LastDateFolder())
                                        .entryInfoList({QStringLiteral("*.ld")}, QDir::Files | QDir::Hidden);
        if (!files.isEmpty())
            found = files.first();
    } else {
        // Names inside MetaStock folders match without case.
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
            if (file.fileName().compare(QStringLiteral("f1.dat"), Qt::CaseInsensitive) == 0)
                found = file;
    }
    if (!found.exists())
        return QStringLiteral("Not updated");
    const QDateTime written = found.lastModified().toLocalTime();
    const QDate date = written.date();
    // The formatter takes the date as one number: 5 March 2024 becomes 2024 * 10000 + 3 * 100 + 5
    // = 20240305. The day's name is English whatever the system's language.
    return QLocale(QLocale::English).dayName(date.dayOfWeek()) + QStringLiteral(", ")
        + EngineTexts::FormatDateLocale(date.year() * 10000 + date.month() * 100 + date.day()) + QStringLiteral(", ")
        + written.time().toString(QStringLiteral("HH:mm:ss"));
}
