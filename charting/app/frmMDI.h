#pragma once

#include "charting/app/IChildForm.h"
#include "charting/app/MenuItems.h"
#include "charting/app/RefreshBus.h"
#include "charting/core/StatusDisplay.h"
#include "charting/setup/DDSSetupWiring.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class CVNDatabase;
class DataIoCommands;
class ImportSelection;
class ErrorPresenter;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;

// The main window: one menu bar for the whole program, the toolbar with the status area, the
// area that holds the child windows, the refresh bus between the windows, and the program's
// start-up and shut-down.
class frmMDI : public QMainWindow, public IChildForm, public StatusDisplay
{
    Q_OBJECT

public:
    // How the program ends and shows its fatal message box; tests replace both.
    struct Hooks
    {
        std::function<void(const QString &title, const QString &text)> fatalMessage;
        std::function<void(int exitCode)> endProcess;
        // A warning the user confirms (Help without its file, a failed download start).
        std::function<void(const QString &title, const QString &text)> notice;
        // The error handler's face; nullptr: the program's windowed one.
        ErrorPresenter *presenter = nullptr;
        // Starts a program without waiting for it; false when it could not be started.
        std::function<bool(const QString &program)> startProgram;
    };
    static Hooks &hooks();

    explicit frmMDI(QWidget *parent = nullptr);
    ~frmMDI() override;

    static frmMDI *current();
    // Where Data > Download looks for the downloader when no setting names it, in order: beside
    // this program, on the search path, in the build this program was built in, in the
    // per-user program folder.
    static QStringList downloaderPlaces();

    // The load handler: start-up of the program's values, the captions, the toolbar and the
    // placement. False when the language table is missing: the shut-down has run.
    bool Load(const QString &appPath, const QString &commandLine);
    bool firstActivationPending() const { return m_firstActivation; }
    // The orderly shut-down: closes the other windows, releases the data facade and the
    // options and ends the process.
    void ExitApplication();

    QMdiArea *mdiArea() const { return m_mdi; }
    CVNDatabase *database() const { return m_database.get(); }

    // Menus by item number.
    QAction *GetMenu(int32_t number) const;
    QMenu *topMenu(int32_t number) const;
    void EnableMenuItem(int32_t number, bool enabled);
    // The child-window menu protocol: a window of the six kinds (chart, chart details, price
    // data, grid paper, portfolios, any report) keeps its own state of the numbered items,
    // taken when it opens and handed back and forth as it is activated; every other window
    // shows the main window's own state.
    void FormLoad(QWidget *window, MenuItems::StateArray &state);
    void SetFormMenuDefaults(QWidget *window, MenuItems::StateArray &state) const;
    void SaveMenu(MenuItems::StateArray &state) const;
    void ApplyMenu(const MenuItems::StateArray &state);
    void ActiveFormChange();
    // After a child window closed: the hand-over once the next child (or none) is active.
    void FormUnload();
    bool ActiveFormHasOwnMenu(QWidget *window) const;
    static bool keepsOwnMenu(const QWidget *window);
    static MenuItems::Kind menuKind(const QWidget *window);
    // The child window the menus act on: the current one of the window area, or nullptr.
    QWidget *activeChild() const;
    void MenuClicked(int32_t number) override;
    void EnableToolbar();

    // Refresh messages between the windows.
    void RefreshForms(int32_t message, QWidget *source);
    void SendRefresh(int32_t message, bool force, QWidget *source, QWidget *only);
    int32_t RefreshMessagePending() const { return m_refresh.RefreshMessagePending(); }
    bool RefreshForm(int32_t message, bool force) override;
    void mnuViewRefreshWindows_Click();
    QToolButton *refreshButton() const { return m_refreshButton; }

    // The status area.
    void SetStatus(float fraction) override;
    void SetStatusText(const QString &text) override;
    void ShowNotice(const QString &text) override;
    void FollowNotice(std::function<QString()> current) override;
    QLabel *noticeLabel() const { return m_lblNotice; }
    // The box value under the mouse over a chart; hidden when empty.
    void SetBoxValue(const QString &text);
    QLabel *boxValueLabel() const { return m_lblBoxValue; }
    // The mouse over one of the main window's own controls has left the charts.
    void RelayMouseMove(QObject *control);
    QProgressBar *statusBar_() const { return m_pgbStatus; }
    QLabel *statusLabel() const { return m_lblStatus; }
    QToolBar *toolbar() const { return m_toolMain; }

    // Opens a child window in the window area and shows it.
    void addChild(QWidget *child);
    // Shows a window in the window area, or brings it forward when it is there already.
    void showChild(QWidget *child, bool restore);
    // Keeps a child's frame inside the window area: moved in, and shrunk to the area where it
    // is larger and can be.
    void keepInsideArea(QWidget *child);
    void ShowStartupScreen();
    // Runs a start-up screen's command; the main-menu screen when it cannot be chosen.
    void startupCommand(int32_t number);
    void mnuViewMainMenu_Click();
    // The files chosen for import, the command line's included.
    ImportSelection &importSelection() const { return m_importSelection; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The first activation, run once from the window's first show or activation: the database
    // checks, the upgrade, the data facade, the start-up screen and the command line's files.
    // False when the start ended fatally.
    bool FirstActivation();
    void InitialiseControls();
    void placeMainWindow();
    void InitialiseToolbar();
    void installServices();
    void releaseDatabase();
    bool createDatabase();
    void fatalEnd(const QString &logLine);
    void blinkTick();
    QList<QPointer<QObject>> loadedWindows() const;
    void openOptions();
    void openCleanupDatabase();
    void openGridPaper();
    void openFileFormatSetup();
    void openChartOptions();
    void openViewCharts();
    void openChartDetails();
    void openDataValidator();
    void openPatternRecog();
    void openSystemTester();
    void mnuDataOnlineUpdate_Click();
    void mnuHelpContents_Click();
    void mnuDataDirectSetup_Click();
    void mnuDataWizard_Click();
    DDSSetupWiring::MainWindowLinks dataSetupLinks();
    // An open child window of the class, brought forward rather than opened twice.
    template <typename Window>
    Window *openedChild() const;
    void loadChildMenu(QWidget *child);
    void saveChildMenu(QWidget *child);
    void openData();
    void readPortfolioFile(const QString &path);
    void openPortfolios();
    void toggleToolbar();
    void ChartToolboxChange();

    QMdiArea *m_mdi = nullptr;
    QToolBar *m_toolMain = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QProgressBar *m_pgbStatus = nullptr;
    QLabel *m_lblStatus = nullptr;
    QLabel *m_lblHelp = nullptr;
    QLabel *m_lblBoxValue = nullptr;
    QLabel *m_lblNotice = nullptr;
    QTimer *m_tmrNotice = nullptr;
    std::function<QString()> m_noticeNow;   // the shown note as it stands now
    QTimer *m_tmrRefresh = nullptr;
    int m_blinkPhase = 1;
    std::map<int32_t, QAction *> m_actions;
    std::map<int32_t, QMenu *> m_menus;
    std::map<QString, QAction *> m_buttons;
    MenuItems::StateArray m_state;
    // The own states of the open windows of the six kinds but the chart window, which keeps
    // its state itself.
    std::map<const QWidget *, MenuItems::StateArray> m_childMenus;
    QPointer<QWidget> m_activeChild;
    QTimer *m_tmrChildFormUnloaded = nullptr;
    QTimer *m_tmrRillfeed = nullptr;
    RefreshBus m_refresh;
    bool m_firstActivation = false;
    bool m_closing = false;
    bool m_exited = false;
    QString m_commandLine;
    std::unique_ptr<ImportSelection> m_importSelectionOwner;
    ImportSelection &m_importSelection;
    std::unique_ptr<CVNDatabase> m_database;
    std::unique_ptr<DataIoCommands> m_dataIo;
    struct Services;
    std::unique_ptr<Services> m_services;
};
