#pragma once

#include "charting/windows/IChartControlHost.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CVNDatabase;
class ChartDataServices;
class IChartInfo;
class IRSChart;
class JetDatabase;
class QAction;
class QFrame;
class QToolBar;
class QLabel;
class QTimer;
class clsMovingAverageItems;
class frmChartToolbox;
class SearchableCombo;
class clsChart;
class ctlPnFChart;

// The chart window: the main point-and-figure chart of the chart picked in a portfolio and,
// to its right, up to two relative-strength charts of it against market averages. Drawing goes
// only through the one-shot display timer, which runs the last request recorded.
class frmViewCharts : public QWidget, public IChartControlHost
{
    Q_OBJECT

public:
    // One entry of the window's own menu state for the main window's child-window protocol.
    struct MenuItemState
    {
        QString Caption;
        bool Visible = false;
        bool Enabled = false;
        bool Checked = false;
    };
    static constexpr int kMenuItems = 81;

    // facade: the data facade (not owned).
    explicit frmViewCharts(CVNDatabase *facade, QWidget *parent = nullptr);
    ~frmViewCharts() override;

    // Program-wide: the chart to select when the window opens, and whether it is loaded.
    static int32_t gnViewChartID;
    static bool gbViewChartsLoaded;

    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    // Display requests.
    void RedrawRequired(const QString &vsDisplayWhat, bool vbUseManualRefresh = false);
    void RSRedrawRequired(int32_t vnIndex);
    void GridPaperChanged();
    void ReversalBoxesChanged();
    void tmrDisplayChart_Timer();

    // Pickers and navigation.
    void SetupChartCombos();
    void SetPortfolio(int32_t vnPortfolioID);
    void MenuViewFirstChart();
    void MenuViewPreviousChart();
    void MenuViewNextChart();
    void MenuViewLastChart();

    // Hard chart ids of the shown charts; 0 when there is none.
    int32_t ChartID(bool vbCreate = false);
    int32_t GetHardChartID(bool create) override;
    int32_t GetHardRSChartID(int32_t paneIndex, bool create) override;

    // Refresh.
    bool RefreshForm(int32_t vnRefreshMessage, bool vbForceRefresh);
    void RefreshRequired();
    void MenuViewRefresh();
    void tmrRefresh_Timer();
    void tmrCheckLastModified_Timer();
    void tmrAutoRefresh_Timer();
    // "Refresh1" or "Refresh2": the image the Refresh button shows.
    QString refreshImage() const;
    QTimer *tmrRefresh() const { return m_tmrRefresh; }
    QTimer *tmrCheckLastModified() const { return m_tmrCheckLastModified; }
    QTimer *tmrAutoRefresh() const { return m_tmrAutoRefresh; }
    QAction *toolButton(const QString &key) const
    {
        if (key == u"Zoom")
            return m_btnZoom;
        if (key == u"TrendLine")
            return m_btnTrendLine;
        if (key == u"RelStrength")
            return m_btnRelStrength;
        if (key == u"RelStrength2")
            return m_btnRelStrength2;
        if (key == u"Volume")
            return m_btnVolume;
        if (key == u"Save")
            return m_btnSave;
        return m_btnRefresh;
    }

    // Relative-strength panes and market averages.
    void SetRSMarketAverage(int32_t vnIndex, int32_t vnChartID, const QString &vsChartCode);
    bool CheckRSMarketAverage(bool vbShowMessage);
    // Where the missing-market-average message goes (text, title); a message box without it.
    void setMessageHandler(std::function<void(const QString &, const QString &)> handler)
    {
        m_showMessage = std::move(handler);
    }
    void ShowRS(int32_t vnIndex, bool vbShow);

    // Layout and zoom.
    void SetVolume(bool vbShow);
    void VolumeHistogramStatus();
    // New splitter edges in window twips, as a drop of the dragged splitter gives them.
    void ResizeVerticalSplitter(float vsngLeft);
    void ResizeHorizontalSplitter(float vsngTop);
    float vSplitterPos() const { return msngVSplitterPos; }
    float hSplitterPos() const { return msngHSplitterPos; }
    QWidget *cmdVerticalSplitter() const;
    void SetZoom();
    void ZoomChanged() override;
    void CheckZoomAndFocus() override;
    void AutoFocusScroll();
    void ChartResized();

    // The main window's child-window menu protocol.
    void LoadMenu(std::array<MenuItemState, kMenuItems + 1> &items) const;
    void SaveMenu(const std::array<MenuItemState, kMenuItems + 1> &items);
    void MenuClicked(int32_t vnItem);

    bool ChartLoaded() const override { return mbChartLoaded; }
    bool AlwaysShowBoxInfo() const override { return mbAlwaysShowBoxInfo; }
    MouseMode mouseMode() const override;
    void PrepareChart(clsChart &chart, const std::shared_ptr<JetDatabase> &database) override;

    // For the main window and tests.
    ctlPnFChart *ctlChart(int index) const { return m_ctlChart[index]; }
    SearchableCombo *scboCategory() const { return m_scboCategory; }
    SearchableCombo *scboChart() const { return m_scboChart; }
    SearchableCombo *scboCode() const { return m_scboCode; }
    QTimer *tmrDisplayChart() const { return m_tmrDisplayChart; }
    QString displayRequest() const { return m_displayTag; }
    clsChart *CurChart() const { return mobjCurChart; }
    // The chart toolbox while the window is loaded; nullptr otherwise.
    frmChartToolbox *toolbox() const { return m_toolbox; }
    CVNDatabase *facade() const { return m_facade; }
    std::shared_ptr<JetDatabase> database() const { return mobjDB; }
    // The moving-average overlays every chart draws; nullptr before the load.
    clsMovingAverageItems *MovingAverages() const { return mobjMovingAverages.get(); }

    // The chart toolbox and its Save button.
    void ShowHideChartToolbox();
    void MenuViewChartToolbox();
    // The toolbox's close box: it is hidden and View > Chart Toolbox loses its tick.
    void ChartToolboxClosed();
    bool chartToolboxWanted() const;
    void EnableSaveButton();
    bool showRS(int index) const { return index == 0 ? mbShowRS : mbShowRS2; }
    bool showVolume() const { return mbShowVolume; }
    bool refreshPending() const { return mbRefreshPending; }
    int32_t rsChartID(int index) const { return mnRSChartID[index]; }
    QString pageText() const;

    // Selection handlers of the pickers (the program calls them too when it sets a selection).
    void scboCategory_ItemSelected();
    void scboChart_ItemSelected();
    void scboCode_ItemSelected();
    void ctlChart_ActiveChart(int index);

Q_SIGNALS:
    // The tick of View > Chart Toolbox changed.
    void chartToolboxTicked(bool ticked);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void DisplayChart(const QString &vsDisplayWhat);
    void displayNow();
    void LoadLinesOnly();
    bool FindChart(int32_t index);
    SearchableCombo *GetCurCombo() const;
    void SetChartInfo(const std::shared_ptr<IChartInfo> &info);
    void setCurChart(clsChart *chart);
    void moveSelection(int delta, bool toEnd);
    void SetPageButtonStatus();
    void LayoutPanes();
    void setupRSPanes();
    void SetNameAndCodeComboVisibility();
    void SetRelStrengthButton();
    int32_t GetHardChartIDDo(int32_t vnChartIDSoft, const QString &vsChartCode, bool vbCreate);
    void setRefreshImage(int32_t image);
    bool DateRangeIncludesToday() const;
    void SetVerticalSplitterPos(float p);
    void ShowSaveButton();
    void DisplayChartNotes();
    void showRSPages();
    bool isActiveChild() const;
    void SetHorizontalSplitterPos(float p);

    CVNDatabase *m_facade;
    QPointer<frmChartToolbox> m_toolbox;
    std::unique_ptr<clsMovingAverageItems> mobjMovingAverages;
    std::shared_ptr<JetDatabase> mobjDB;
    std::unique_ptr<ChartDataServices> m_services;

    std::array<ctlPnFChart *, 3> m_ctlChart{};
    SearchableCombo *m_scboCategory = nullptr;
    SearchableCombo *m_scboChart = nullptr;
    SearchableCombo *m_scboCode = nullptr;
    QWidget *m_picTop = nullptr;
    QLabel *m_lblPage = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblCode = nullptr;
    QFrame *m_cmdVerticalSplitter = nullptr;
    QFrame *m_cmdHorizontalSplitter = nullptr;
    QTimer *m_tmrDisplayChart = nullptr;
    QTimer *m_tmrRefresh = nullptr;
    QTimer *m_tmrCheckLastModified = nullptr;
    QTimer *m_tmrAutoRefresh = nullptr;
    QToolBar *toolRefresh = nullptr;
    QToolBar *toolCharts = nullptr;
    QAction *m_btnRefresh = nullptr;
    QAction *m_btnTrendLine = nullptr;
    QAction *m_btnZoom = nullptr;
    QAction *m_btnRelStrength = nullptr;
    QAction *m_btnRelStrength2 = nullptr;
    QAction *m_btnVolume = nullptr;
    QAction *m_btnSave = nullptr;
    int32_t mnRefreshImage = 1;
    QString m_displayTag;
    std::function<void(const QString &, const QString &)> m_showMessage;

    clsChart *mobjCurChart = nullptr;
    ctlPnFChart *mctlCurChart = nullptr;
    int32_t mnCurChartIndex = -1;
    bool mbLoadingLists = false;
    bool mbReloadOnActivate = false;
    bool mbFirstActivate = true;
    bool mbShowRS = true;
    bool mbShowRS2 = true;
    float msngVSplitterPos = 0.67f;
    float msngHSplitterPos = 0.5f;
    double m_vSplitterLeft = 0;   // twips
    double m_hSplitterTop = 0;
    bool mbShowVolume = true;
    int32_t mnRSChartID[2] = {0, 0};
    QString msRSChartCode[2];
    bool mbChartLoaded = false;
    std::unique_ptr<IRSChart> moChartList;
    QString msCurrentTool = QStringLiteral("TrendLine");
    std::array<MenuItemState, kMenuItems + 1> mMenuItems{};
    bool mbNewChartSelected = false;
    bool mbForceDisplay = false;
    bool mbRefreshPending = false;
    bool mbDisplaying = false;
    bool mbRequestWhileDisplaying = false;
    bool mbSettingZoom = false;
    bool mbAlwaysShowBoxInfo = true;
    double mdteLastModified = 0;
    std::shared_ptr<IChartInfo> moChartInfo;
};
