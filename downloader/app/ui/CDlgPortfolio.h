#pragma once

#include "downloader/app/CHtmlReport.h"
#include "downloader/app/CSymbolListFiles.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class CDlgFindSymbol;
class CDownloadRun;
class CDlgGetQuotes;
class CPortfolioTree;
class CRecordList;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QThread;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
struct CTreeItemData;

// The program's main window: the open portfolio as a tree of groups, symbol lists and
// securities, on its right the price records of a selected security or the information panel
// of a selected symbol list; menus, tool bar and status bar route every command.
class CDlgPortfolio : public QDialog
{
    Q_OBJECT

public:
    // Command ids of the menus, the tool bar and the keys.
    enum Command {
        IdNewPortfolio = 57600, IdOpenPortfolio = 32772, IdOpenMetaStockDirectory = 32869, IdSave = 57603,
        IdSaveAs = 32843, IdPrint = 57607, IdOpenInMetaStock = 32846, IdOpenInGlintchart = 32982, IdExit = 32791,
        IdAddGroup = 32814, IdAddRootGroup = 32994, IdAddSymbolList = 32815, IdDelete = 32816, IdRename = 32820,
        IdSearchDuplicates = 32980, IdFindDate = 32829, IdFindSymbol = 32845, IdDeleteRow = 32831,
        IdInsertRow = 32830, IdRemoveDuplicateRecords = 32833, IdSortRecords = 32832, IdDataFolders = 33009,
        IdEditList = 32857, IdUpdateLists = 32858, IdWizard = 32859, IdGetQuotes = 32790, IdUpdateView = 32847,
        IdUpdateViewSelected = 32925, IdOptions = 32801, IdTimer = 32821, IdSort = 32836, IdTest = 32844,
        IdSearchSplits = 33008, IdShowSplits = 32854, IdPerformSplit = 32855, IdConvertToAscii = 32975,
        IdChart = 32793, IdNews = 32794, IdReport = 32795, IdCustomUrl1 = 33003, IdHelpContents = 32782,
        IdHelpPdf = 32993, IdTipOfTheDay = 32803, IdCheckForUpdates = 32822, IdAbout = 57664
    };
    static constexpr char16_t Untitled[] = u"Untitled";

    explicit CDlgPortfolio(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~CDlgPortfolio() override;

    // The set-up: command line, first start, last portfolio. False when the window is to close
    // at once (a command-line action or scheduled run has ended the program's work).
    bool OnInitDialog();
    void ShowSelection();
    void FillListPanel();
    bool RequireSecuritySelected();
    void UpdateMenuStates();
    void SetPortfolioPath(const QString &path);
    bool OpenPortfolio(const QString &path);
    void StorePortfolioSettings();
    // Stores changed records into the security shown, and the portfolio file when it changed.
    void StoreEditedRecords();
    // Shows the selected security's records again after a download, unless edits wait there.
    void refreshShownRecords();
    // After a command that may have changed symbol lists (a download's errors window, the editor,
    // a removal): every list node shows the securities its list names now, and the information
    // panel of a selected list its count.
    void refreshListNodes();
    // The search of the Find Symbol window and the test results: false when nothing matched.
    bool FindSymbol(const QString &text, bool wholeWords);
    static QString LastUpdateText(const QString &folder, bool textFormat);
    // Downloads the whole daily history of the lists again.
    void RedownloadHistory(const QStringList &lists);
    // The set-up wizard's notice that it wrote a portfolio: the tree shows it.
    void OnPortfolioCreated(const QString &path);
    // Runs the set-up wizard; true when it was finished.
    bool RunWizard(const QString &caption);

    // The exit code of a "-UpdateSL" start: 0 when the lists were updated.
    int ExitCode() const { return m_updateListsExitCode; }

    QAction *Action(int id) const { return m_actions.value(id); }
    CPortfolioTree *Tree() const { return m_treePortfolio; }
    CRecordList *RecordList() const { return m_listRecords; }
    QTreeWidget *ListPanel() const { return m_listPanel; }
    QString PortfolioFile() const { return m_strPortfolioFile; }
    QString StatusText() const;

    bool m_bLoading = false;
    bool m_bIgnoreSelChange = false;
    bool m_bPortfolioChanged = false;
    QString m_strLastFind;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildMenus(QMenuBar *menuBar);
    QAction *addCommand(QMenu *menu, int id, const QString &text, const QKeySequence &key = {});
    bool runCommandLine();
    void runScheduled(const QString &workItem);
    void loadStartPortfolio();
    void remindListUpdate();
    void reportUnattendedErrors(CDownloadRun &run);
    void showKeptErrors();
    // Tells the user what was found of changes a stopped Tickhaul left half made, and done.
    void tellSettledChanges();
    void startBackgroundChecks();
    // The symbol-list update; automatic runs report to stderr. 0 when it ran.
    int runListUpdate(bool automatic);
    void runSplitScan(const QString &server, bool quiet);
    void runUpdateCheck(const QString &server, bool quiet);
    template <typename Result>
    void inBackground(std::function<Result(const std::atomic_bool &stop)> work, std::function<void(const Result &)> done);
    // Stops the work of inBackground and waits for it.
    void endBackgroundWork();
    void connectCommands();
    bool recordsChanged() const;
    // Asks to store changed records before the records are left; false when the user refuses.
    bool offerStoreBeforeDownload();
    void onGetQuotes();
    // Get Quotes' editor, look-up pages, options and portfolio reading are this window's.
    void prepareGetQuotes(CDlgGetQuotes &dialog);
    bool downloadList(const QString &listPath);
    void onUpdateView(bool selectedList);
    void onNewPortfolio();
    void onOpenPortfolio();
    void onOpenMetaStockDirectory();
    void onSave();
    void onSaveAs();
    void onPrint();
    void onOpenInMetaStock();
    void onOpenInChartProgram();
    void onAddGroup(bool root);
    void onAddSymbolList();
    void onDelete();
    void onRename();
    void onFindSymbol();
    void onEditList();
    bool editSymbolList(const QString &path);
    void onUpdateLists();
    void onDataFolders();
    void onOptions();
    void onTest(bool testMode);
    void onPerformSplit();
    void onConvertToAscii();
    void onSearchDuplicates();
    void onShowPage(int id);
    void onHelp(bool pdf);
    void onTipOfTheDay();
    void onSearchSplits();
    void onShowSplits();
    void onCheckForUpdates();
    void onTreeDoubleClick(QTreeWidgetItem *item);
    void onPanelDoubleClick(QTreeWidgetItem *item);
    void onSelectionChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // The maker's server for lists, updates and splits; empty with a message when none is set.
    QString requireServer();
    void addSecurityNodes(QTreeWidgetItem *listItem);
    void addPanelRow(const QString &label, int icon, const QString &value);

    QStringList m_arguments;
    CSymbolListFiles m_symbolListFiles;
    CHtmlReport m_report;
    QTreeWidget *m_listPanel;
    CPortfolioTree *m_treePortfolio;
    CRecordList *m_listRecords;
    QToolBar *m_wndToolBar;
    QTreeWidgetItem *m_hSelectedItem = nullptr;
    CTreeItemData *m_pSelectedData = nullptr;
    QStatusBar *m_wndStatusBar;
    QLabel *m_statusPanes[2];
    QProgressBar *m_wndProgress;
    QList<QIcon> m_imgTree;
    QSplitter *m_wndSplitter;
    QString m_strPortfolioFile;
    QHash<int, QAction *> m_actions;
    QMenu *m_portfolioMenu = nullptr;
    QMenu *m_showMenu = nullptr;
    QPointer<CDlgFindSymbol> m_pFindSymbolDlg;
    bool m_closing = false;
    bool m_splitScanRunning = false;   // a scan has not yet marked the lists
    std::atomic_bool m_backgroundStop{false};
    std::vector<QThread *> m_background;   // threads of inBackground not yet ended
    int m_updateListsExitCode = 0;
    QString m_settledChanges;
};
