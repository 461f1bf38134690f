#include "downloader/app/ui/CDlgPortfolio.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/CommandLine.h"
#include "downloader/app/ui/CAboutDlg.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/scheduler/CronScheduler.h"
#include "platform/secrets/SecretStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString Settings = QStringLiteral("Settings");
const QString DownloadOptions = QStringLiteral("DownloadOptions");
const QString DownloadQuotes = QStringLiteral("DownloadQuotes");
const QString Directories = QStringLiteral("Directories");

struct RecordColumn { const char16_t *heading; int width; };
const RecordColumn RecordColumns[] = {{u"Nr.", 30},  {u"Date", 80}, {u"Time", 60},  {u"Open", 60},         {u"High", 60},
                                      {u"Low", 60},  {u"Close", 60}, {u"Volume", 60}, {u"Open Interest", 80}};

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
    QTimer::singleShot(milliseconds, &box, &QMessageBox::accept);
    box.exec();
}

} // namespace

CDlgPortfolio::CDlgPortfolio(const QStringList &arguments, QWidget *parent)
    : QDialog(parent), m_arguments(arguments)
{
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
    m_listRecords = new QTreeWidget(right);
    m_listRecords->setObjectName(QStringLiteral("listRecords"));
    m_listRecords->setRootIsDecorated(false);
    m_listRecords->setAllColumnsShowFocus(true);
    m_listRecords->setColumnCount(9);
    QStringList headings;
    for (const RecordColumn &column : RecordColumns)
        headings << QString::fromUtf16(column.heading);
    m_listRecords->setHeaderLabels(headings);
    for (int i = 0; i < 9; ++i) {
        m_listRecords->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        m_listRecords->setColumnWidth(i, TickhaulProfile::GetProfileInt(Settings, QStringLiteral("Column%1").arg(i),
                                                                        RecordColumns[i].width));
    }
    m_listPanel = new QTreeWidget(right);
    m_listPanel->setObjectName(QStringLiteral("listPanel"));
    m_listPanel->setRootIsDecorated(false);
    m_listPanel->setHeaderHidden(true);
    m_listPanel->setColumnCount(2);
    m_listPanel->setColumnWidth(0, 150);
    m_listPanel->setColumnWidth(1, 300);
    m_listPanel->hide();
    m_listRecords->hide();
    rightLayout->addWidget(m_listRecords);
    rightLayout->addWidget(m_listPanel);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({260, 640});
    layout->addWidget(m_wndSplitter, 1);

    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setSizeGripEnabled(false);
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

    buildMenus(menuBar);

    connect(m_treePortfolio, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_bIgnoreSelChange)
            ShowSelection();
        UpdateMenuStates();
    });
    connect(m_treePortfolio, &CPortfolioTree::failed, this,
            [this](const QString &text) { UiPrompts::Message(this, QMessageBox::Critical, text); });
    m_treePortfolio->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_treePortfolio, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        UpdateMenuStates();
        m_portfolioMenu->popup(m_treePortfolio->viewport()->mapToGlobal(position));
    });
    UpdateMenuStates();
}

CDlgPortfolio::~CDlgPortfolio() = default;

QAction *CDlgPortfolio::addCommand(QMenu *menu, int id, const QString &text, const QKeySequence &key)
{
    QAction *action = menu->addAction(text);
    action->setData(id);
    if (!key.isEmpty())
        action->setShortcut(key);
    // The keys act wherever the focus is inside the window.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    m_actions.insert(id, action);
    return action;
}

void CDlgPortfolio::buildMenus(QMenuBar *menuBar)
{
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    addCommand(file, IdNewPortfolio, QStringLiteral("&New Portfolio"));
    addCommand(file, IdOpenPortfolio, QStringLiteral("&Open Portfolio"), QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(file, IdOpenMetaStockDirectory, QStringLiteral("Open &MetaStock Directory"));
    file->addSeparator();
    addCommand(file, IdSave, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addCommand(file, IdSaveAs, QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    file->addSeparator();
    addCommand(file, IdPrint, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    addCommand(file, IdOpenInMetaStock, QStringLiteral("Open Se&curity in \"MetaStock for Windows\""), QKeySequence(Qt::Key_F9))
        ->setEnabled(false);
    addCommand(file, IdOpenInGlintchart, QStringLiteral("Open Security in \"Glint&chart\""), QKeySequence(Qt::Key_F8))
        ->setEnabled(false);
    file->addSeparator();
    addCommand(file, IdExit, QStringLiteral("&Exit"));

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
    addCommand(tools, IdSearchSplits, QStringLiteral("Search Securities where Dividends/Splits &occured"));
    addCommand(tools, IdShowSplits, QStringLiteral("S&how Announced/Past Splits and Dividends"));
    addCommand(tools, IdPerformSplit, QStringLiteral("Perform S&plit"));
    tools->addSeparator();
    addCommand(tools, IdConvertToAscii, QStringLiteral("&Convert MetaStock Files to ASCII Format"));

    QMenu *show = menuBar->addMenu(QStringLiteral("S&how"));
    addCommand(show, IdChart, QStringLiteral("&Chart"), QKeySequence(Qt::Key_F10));
    addCommand(show, IdNews, QStringLiteral("&News"), QKeySequence(Qt::Key_F11));
    addCommand(show, IdReport, QStringLiteral("&Report"), QKeySequence(Qt::Key_F12));
    show->addSeparator();
    addCommand(show, IdCustomUrl1, QStringLiteral("&Custom URL1"));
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

    for (QMenu *menu : menuBar->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &CDlgPortfolio::UpdateMenuStates);

    QStyle *s = style();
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

    connect(Action(IdExit), &QAction::triggered, this, &QWidget::close);
    connect(Action(IdAbout), &QAction::triggered, this, &CDlgPortfolio::onAbout);
    connect(Action(IdGetQuotes), &QAction::triggered, this, &CDlgPortfolio::onGetQuotes);
    connect(Action(IdOpenPortfolio), &QAction::triggered, this, &CDlgPortfolio::onOpenPortfolio);
    connect(Action(IdSave), &QAction::triggered, this, &CDlgPortfolio::onSave);
    connect(Action(IdOptions), &QAction::triggered, this, [this] {
        CDlgOptions options(this);
        options.exec();
    });
    connect(Action(IdWizard), &QAction::triggered, this, [this] { RunWizard(QStringLiteral("Symbol Lists")); });
}

QString CDlgPortfolio::StatusText() const
{
    return m_statusPanes[0]->text();
}

void CDlgPortfolio::keyPressEvent(QKeyEvent *event)
{
    // Neither Enter nor Escape closes the main window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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

void CDlgPortfolio::closeEvent(QCloseEvent *event)
{
    for (int i = 0; i < m_listRecords->columnCount(); ++i)
        TickhaulProfile::WriteProfileInt(Settings, QStringLiteral("Column%1").arg(i), m_listRecords->columnWidth(i));
    if (m_bRecordsChanged)
        UiPrompts::Message(this, QMessageBox::Question,
                           QStringLiteral("You have changed some price records. Do you want to save the changes you made?"),
                           QMessageBox::Yes | QMessageBox::No);
    if (m_bPortfolioChanged
        && UiPrompts::Message(this, QMessageBox::Question,
                              QStringLiteral("Do you want to save the changes you made to the portfolio file?"),
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        onSave();
    m_closing = true;
    QDialog::reject();
    event->accept();
}

void CDlgPortfolio::SetPortfolioPath(const QString &path)
{
    m_strPortfolioFile = path;
    TickhaulProfile::WriteProfileString(Directories, QStringLiteral("IntradayDLList"), path);
    setWindowTitle(QStringLiteral("Tickhaul - ") + TextHelpers::GetFileNameFromPath(path));
}

bool CDlgPortfolio::OpenPortfolio(const QString &path)
{
    m_hSelectedItem = nullptr;
    m_pSelectedData = nullptr;
    m_bLoading = true;
    const bool loaded = m_treePortfolio->LoadPortfolio(path);
    m_bLoading = false;
    SetPortfolioPath(path);
    m_bPortfolioChanged = false;
    ShowSelection();
    return loaded;
}

bool CDlgPortfolio::OnInitDialog()
{
    if (!runCommandLine())
        return false;
    loadStartPortfolio();
    remindListUpdate();
    return true;
}

bool CDlgPortfolio::runCommandLine()
{
    if (m_arguments.isEmpty())
        return true;
    const QString program = QFileInfo(m_arguments.first()).fileName();
    const CommandLine::Command command =
        CommandLine::Parse(CommandLine::SplitArguments(CommandLine::Join(m_arguments), program));
    switch (command.kind) {
    case CommandLine::Kind::Normal:
        return true;
    case CommandLine::Kind::OpenSymbolList: {
        CDlgGetQuotes dialog(m_report, m_symbolListFiles, this);
        dialog.ListField()->setCurrentText(command.file);
        dialog.exec();
        return true;
    }
    case CommandLine::Kind::UpdateSymbolLists:
        return false;
    case CommandLine::Kind::ScheduledRun:
        break;
    }
    const CommandLine::ScheduledRun run = CommandLine::ReadScheduledRun(command.workItem, QDate::currentDate());
    CDlgDownloading downloading(m_report, m_symbolListFiles, this);
    CDownloadRun &r = downloading.Run();
    r.m_listFiles = run.lists;
    if (run.deleteWorkItem) {
        CronScheduler scheduler(ScheduledTasks::CrontabCommand());
        scheduler.DeleteTask(command.workItem);
    }
    if (run.lists.isEmpty())
        timedMessage(this, QStringLiteral("No symbol lists specified!"), QStringLiteral("Tickhaul"), 10000);
    if (run.adjust)
        r.m_bAdjust = true;
    if (run.historical) {
        r.SetInterval(run.interval);
        if (run.interval == u"I") {
            r.m_strIntradayInterval = run.intradayInterval;
            r.m_nIntervalMinutes = run.intradayMinutes;
        }
        r.m_strUser = run.user;
        r.m_strPassword = SecretStore::Instance().Read(CommandLine::PasswordSecretKey).value_or(QString());
        r.SetSource(run.server);
        r.m_bDateRange = true;
        r.m_strFrom = run.from;
        r.m_strTo = run.to;
    }
    r.m_bCloseWhenDone = run.closeWhenFinished;
    if (run.startMinimized)
        QTimer::singleShot(0, &downloading, &CDlgDownloading::OnMinimize);
    downloading.exec();
    if (run.ShutsDown())
        ScheduledTasks::PowerOff();
    else if (run.StartsApplication() && !run.Application().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(run.Application()));
    return run.LeavesOpen();
}

void CDlgPortfolio::loadStartPortfolio()
{
    if (profileInt(Settings, "WizDisp", 0) == 0) {
        TickhaulProfile::WriteProfileInt(Settings, QStringLiteral("WizDisp"), 1);
        if (RunWizard(QStringLiteral("Tickhaul")))
            return;
        // The first start goes on as after a cancelled wizard: the default portfolio.
        const QString path =
            profileText(Directories, "IntradayDLList", TextHelpers::GetProgramDirectory() + QStringLiteral("/default.pfl"));
        if (!QFileInfo::exists(path)) {
            const QString lists = TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists/");
            QStringList lines{QString::fromUtf16(CPortfolioFile::Header),
                              QStringLiteral("0;USA"),
                              QStringLiteral("\t1;") + lists + QStringLiteral("USA/Dow Jones 30 Industrials.tkh"),
                              QStringLiteral("\t1;") + lists + QStringLiteral("USA/Nasdaq 100.tkh"),
                              QStringLiteral("0;Germany"),
                              QStringLiteral("\t1;") + lists + QStringLiteral("Germany/DAX 30.tkh"),
                              QStringLiteral("0;France"),
                              QStringLiteral("\t1;") + lists + QStringLiteral("France/CAC 40.tkh"),
                              QStringLiteral("0;Australia"),
                              QStringLiteral("\t1;") + lists + QStringLiteral("Australia/NZSX 50.tkh")};
            AnsiLines::WriteLines(path, lines);
        }
        OpenPortfolio(path);
        return;
    }
    OpenPortfolio(profileText(Directories, "IntradayDLList"));
}

void CDlgPortfolio::remindListUpdate()
{
    const QString section = QStringLiteral("UpdateSymbolList");
    QString last = profileText(section, "LastTimeOpened");
    if (last.isEmpty()) {
        last = TextHelpers::TodayText();
        TickhaulProfile::WriteProfileString(section, QStringLiteral("LastTimeOpened"), last);
    }
    const QDate lastDate = QDate::fromString(last, QStringLiteral("yyyyMMdd"));
    // A stored text that is no date counts as day 0, a very long time ago.
    const qint64 days = lastDate.isValid() ? lastDate.daysTo(QDate::currentDate())
                                           : QDate(1899, 12, 30).daysTo(QDate::currentDate());
    if (days > 20)
        UiPrompts::Message(this, QMessageBox::Question,
                           QStringLiteral("You have not updated the components of your symbol lists since ")
                               + QString::number(days)
                               + QStringLiteral(" days. Do you want to update the symbol lists now? (Symbol List->Update menu)"),
                           QMessageBox::Yes | QMessageBox::No);
}

void CDlgPortfolio::ShowSelection()
{
    if (!m_bLoading) {
        m_hSelectedItem = m_treePortfolio->currentItem();
        m_pSelectedData = CPortfolioTree::ItemData(m_hSelectedItem);
        if (m_pSelectedData) {
            if (m_pSelectedData->IsSecurity()) {
                m_listPanel->hide();
                m_listRecords->show();
                m_strShownSymbol = m_pSelectedData->text;
            } else {
                m_listRecords->hide();
                m_listPanel->hide();
                m_listRecords->clear();
                m_strShownSymbol.clear();
                if (m_pSelectedData->IsSymbolList()) {
                    m_listPanel->show();
                    FillListPanel();
                }
            }
            m_statusPanes[0]->setText(m_pSelectedData->description);
            if (m_pSelectedData->IsSymbolList() && !QFileInfo::exists(m_pSelectedData->listPath)) {
                UiPrompts::Message(this, QMessageBox::Information,
                                   QStringLiteral("The symbol list \"") + m_pSelectedData->listPath
                                       + QStringLiteral("\" does not exist! Enter a valid file name!"));
                m_treePortfolio->editItem(m_hSelectedItem);
            }
            return;
        }
        m_listRecords->hide();
        m_listPanel->hide();
    }
    update();
    m_statusPanes[0]->clear();
}

void CDlgPortfolio::addPanelRow(const QString &label, int icon, const QString &value)
{
    auto *row = new QTreeWidgetItem(m_listPanel, {label, value});
    if (icon >= 0)
        row->setIcon(0, m_imgTree.value(icon));
}

void CDlgPortfolio::FillListPanel()
{
    if (!m_pSelectedData || !m_pSelectedData->IsSymbolList())
        return;
    TickhaulApp::CSymbolList list;
    list.Read(m_pSelectedData->listPath, true, false);
    m_listPanel->clear();
    QString ascii = list.GetAsciiFolder(true);
    QString metaStock = list.GetMetaStockFolder(true);
    if (profileInt(DownloadOptions, "m_bStoreInOneDir", 0) == 1) {
        const QString subFolders = QStringLiteral(" - Subdirectories A - Z");
        metaStock = profileText(DownloadQuotes, "m_strPortfolioMSDirectory", QStringLiteral("C:\\MetaStock")) + subFolders;
        ascii = profileText(DownloadQuotes, "m_strPortfolioAsciiDirectory", QStringLiteral("C:\\Ascii")) + subFolders;
    }
    const auto lastUpdate = [](const QString &folder) {
        const QFileInfo info(folder);
        return info.exists() ? QLocale().toString(info.lastModified(), QLocale::ShortFormat) : QString();
    };
    addPanelRow(QStringLiteral("ASCII directory:"), 0, ascii);
    addPanelRow(QStringLiteral("Last update:"), 4, lastUpdate(list.GetAsciiFolder(true)));
    addPanelRow(QStringLiteral("MetaStock directory:"), 0, metaStock);
    addPanelRow(QStringLiteral("Last update:"), 4, lastUpdate(list.GetMetaStockFolder(true)));
    addPanelRow(QString(), -1, QString());
    addPanelRow(QStringLiteral("EOD Server:"), 6, list.GetServerName());
    addPanelRow(QStringLiteral("Number of symbols:"), 5, QString::number(list.GetCount()));
}

bool CDlgPortfolio::RequireSecuritySelected()
{
    m_hSelectedItem = m_treePortfolio->currentItem();
    const CTreeItemData *data = CPortfolioTree::ItemData(m_hSelectedItem);
    if (data && data->IsSecurity())
        return true;
    UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please select a symbol in the left panel first!"));
    return false;
}

void CDlgPortfolio::UpdateMenuStates()
{
    for (int n = 1; n <= 5; ++n) {
        const QString name = TickhaulProfile::GetProfileString(QStringLiteral("URLSettings"), QStringLiteral("m_strName%1").arg(n),
                                                               n == 1 ? QStringLiteral("Earnings Calendar") : QString());
        QAction *action = Action(IdCustomUrl1 + n - 1);
        action->setEnabled(!name.isEmpty());
        if (!name.isEmpty())
            action->setText(name);
    }
    if (m_listRecords->topLevelItemCount() > 0) {
        const bool mark = m_listRecords->currentItem() != nullptr;
        Action(IdInsertRow)->setEnabled(mark);
        Action(IdDeleteRow)->setEnabled(mark);
        const bool shown = !m_strShownSymbol.isEmpty();
        for (int id : {IdFindDate, IdSortRecords, IdRemoveDuplicateRecords})
            Action(id)->setEnabled(shown);
    } else {
        for (int id : {IdFindDate, IdDeleteRow, IdSortRecords, IdRemoveDuplicateRecords})
            Action(id)->setEnabled(false);
    }
    Action(IdSave)->setEnabled(m_bRecordsChanged || m_bPortfolioChanged);

    // Taken afresh: a reloaded tree leaves no stale item behind.
    m_hSelectedItem = m_treePortfolio->currentItem();
    m_pSelectedData = CPortfolioTree::ItemData(m_hSelectedItem);
    const CTreeItemData *data = m_pSelectedData;
    if (!m_hSelectedItem || !data)
        Action(IdUpdateViewSelected)->setEnabled(false);
    else if (data->IsSymbolList())
        Action(IdUpdateViewSelected)->setEnabled(true);

    const bool firstRoot = m_hSelectedItem == m_treePortfolio->topLevelItem(0);
    Action(IdDelete)->setEnabled(!firstRoot);
    if (m_pSelectedData)
        Action(IdRename)->setEnabled(!m_pSelectedData->IsSecurity());
    else
        Action(IdRename)->setEnabled(!firstRoot);
    if (m_pSelectedData) {
        const bool security = m_pSelectedData->IsSecurity();
        Action(IdOpenInMetaStock)->setEnabled(security);
        Action(IdOpenInGlintchart)->setEnabled(security);
        const bool group = m_pSelectedData->IsGroup() && m_hSelectedItem;
        Action(IdAddGroup)->setEnabled(group);
        Action(IdAddSymbolList)->setEnabled(group);
    }
}

bool CDlgPortfolio::RunWizard(const QString &caption)
{
    CAssDL wizard(caption, this);
    connect(&wizard, &CAssDL::portfolioCreated, this, &CDlgPortfolio::OnPortfolioCreated);
    return wizard.exec() == QDialog::Accepted;
}

void CDlgPortfolio::OnPortfolioCreated(const QString &path)
{
    m_bLoading = true;
    m_treePortfolio->clear();
    m_hSelectedItem = nullptr;
    m_pSelectedData = nullptr;
    m_treePortfolio->LoadPortfolio(path);
    SetPortfolioPath(path);
    TickhaulProfile::WriteProfileString(Directories, QStringLiteral("Openportfolio"), path);
    m_bLoading = false;
    m_bPortfolioChanged = false;
}

void CDlgPortfolio::onGetQuotes()
{
    CDlgGetQuotes dialog(m_report, m_symbolListFiles, this);
    dialog.exec();
}

void CDlgPortfolio::onOpenPortfolio()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Open Portfolio"), m_strPortfolioFile,
                                             QStringLiteral("Portfolio files (*.pfl)"), false);
    if (!path.isEmpty())
        OpenPortfolio(path);
}

void CDlgPortfolio::onSave()
{
    if (m_bPortfolioChanged && !m_strPortfolioFile.isEmpty() && m_strPortfolioFile != QString::fromUtf16(Untitled)) {
        if (m_treePortfolio->SavePortfolio(m_strPortfolioFile, QString()))
            m_bPortfolioChanged = false;
    }
    UpdateMenuStates();
}

void CDlgPortfolio::onAbout()
{
    CAboutDlg about(this);
    about.exec();
}
