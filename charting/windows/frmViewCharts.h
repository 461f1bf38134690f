#pragma once

#include "charting/chart/annotations/IAnnotationHost.h"
#include "charting/chart/drawing/ChartOverlays.h"
#include "charting/windows/IChartControlHost.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CVNDatabase;
class ChartAnnotationCommands;
class ChartAnnotations;
class ChartPageBuilder;
class ChartWindowDisplay;
class RelativeStrengthPanes;
class ChartPrintPage;
class frmNotes;
class QPainter;
class QImage;
class QPrinter;
class QRectF;
class clsChartLines;
class ChartDataServices;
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
// only through the one-shot display timer, which runs the last request recorded. The window
// coordinates its parts: the display and its timers (ChartWindowDisplay), the relative-strength
// panes (RelativeStrengthPanes), the lines, comments and moving averages
// (ChartAnnotationCommands) and the page it prints, previews, exports, copies and sends
// (ChartPageBuilder).
class frmViewCharts : public QWidget, public IChartControlHost, public IAnnotationHost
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
    // The hard id of a chart of the lists by its list id and code.
    int32_t HardChartIDOf(int32_t softId, const QString &code, bool create)
    {
        return GetHardChartIDDo(softId, code, create);
    }

    // Refresh.
    bool RefreshForm(int32_t vnRefreshMessage, bool vbForceRefresh);
    void RefreshRequired();
    void MenuViewRefresh();
    void tmrRefresh_Timer();
    void tmrCheckLastModified_Timer();
    void tmrAutoRefresh_Timer();
    // "Refresh1" or "Refresh2": the image the Refresh button shows.
    QString refreshImage() const;
    QTimer *tmrRefresh() const;
    QTimer *tmrCheckLastModified() const;
    QTimer *tmrAutoRefresh() const;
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
    void setMessageHandler(std::function<void(const QString &, const QString &)> handler);
    void ShowRS(int32_t vnIndex, bool vbShow);
    // The mouse is over another control than the charts: the active chart drops its selection.
    void MouseMove(const QObject *focus);

    // Layout and zoom.
    void SetVolume(bool vbShow);
    void VolumeHistogramStatus();
    void CheckVolumeHistogramToggle();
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

    // The main window's child-window menu protocol. The window's own state starts as the main
    // window's (SetFormMenuDefaults, before the load) and then follows the window: every
    // change is signalled, and the main window applies the state while this window is active.
    using MenuState = std::array<MenuItemState, kMenuItems + 1>;
    void SetFormMenuDefaults(const MenuState &mainWindowMenu);
    void LoadMenu(MenuState &items) const;
    void SaveMenu(const MenuState &items);
    const MenuItemState &menuItem(int32_t item) const { return mMenuItems[item]; }
    void MenuClicked(int32_t vnItem);
    // The chart page: printed, previewed, exported, copied and e-mailed.
    void PrintChart(QPrinter *printer, bool bPreviewOnly, bool bShowPrintDialog, bool bUsePrintSettings);
    void MenuFilePrintPreview();
    void MenuFileExportChart();
    bool ExportChart(const QString &vsFileName, int32_t vnFormat);
    void MenuEditCopy();
    void EmailChart(int32_t vnFormat);
    QString GetFileName() const;
    static QString FileNameOf(QString nameOrCode);
    // The file name with the format's extension (1 PDF, 2 JPEG, 3 BMP, 4 WMF) unless it ends so.
    static QString WithExtension(const QString &fileName, int32_t format);
    // Where the export's Save dialog comes from (title, filters, chosen filter index); tests
    // answer it. Empty: the dialog was cancelled.
    using SaveDialog = std::function<QString(const QString &title, const QStringList &filters, int32_t &format)>;
    void setSaveDialog(SaveDialog dialog);
    // The e-mail's mail command and its failure message box; tests replace both.
    void setMailCommand(const QString &command);

    // The window loses the main window's activation: the box value goes.
    void Form_Deactivate();

    // Trend lines, comments and box details.
    void SetChartLineMenuStatus() override;
    void ShowChartPopupMenu(bool vbNoteExists) override;
    IChartNoteCommands *notes() override;
    INoteEditor *noteEditor() override;
    // The note editor hands its text back: the active chart stores it.
    void SaveNote();
    // The panes are placed by hand: the window asks for room enough to show a chart.
    QSize sizeHint() const override { return {1000, 680}; }
    QSize minimumSizeHint() const override { return {560, 360}; }
    void PrepareDisplay(ChartDisplay &display) override;
    void TrendLineMouseDown(double x, double y) override;
    void TrendLineDrag(double x, double y) override;
    void TrendLineMouseUp(double x, double y) override;
    void TrendLineStartResize() override;
    void TrendLineResize(int32_t handle, double x, double y) override;
    void TrendLineEndResize() override;
    void ClearLines() override;
    void MenuViewBoxDetails();
    // The trend lines and notes of a chart model shown; nullptr for another model.
    ChartAnnotations *annotationsOf(const clsChart *chart) const;
    // Asks a yes-or-no question (text, title); a message box unless set.
    void setQuestionHandler(std::function<bool(const QString &, const QString &)> ask);

    // IAnnotationHost (the hard-id members are shared with IChartControlHost).
    std::optional<QString> SelectedStartDateText() override;

    bool ChartLoaded() const override;
    bool AlwaysShowBoxInfo() const override { return mbAlwaysShowBoxInfo; }
    MouseMode mouseMode() const override;
    void PrepareChart(clsChart &chart, const std::shared_ptr<JetDatabase> &database) override;

    // For the main window and tests.
    ctlPnFChart *ctlChart(int index) const { return m_ctlChart[index]; }
    SearchableCombo *scboCategory() const { return m_scboCategory; }
    SearchableCombo *scboChart() const { return m_scboChart; }
    SearchableCombo *scboCode() const { return m_scboCode; }
    QTimer *tmrDisplayChart() const;
    QString displayRequest() const;
    clsChart *CurChart() const { return mobjCurChart; }
    // The chart toolbox while the window is loaded; nullptr otherwise.
    frmChartToolbox *toolbox() const;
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
    bool showRS(int index) const;
    bool showVolume() const { return mbShowVolume; }
    bool refreshPending() const;
    // Its first activation has run: the window is placed and shows its first chart.
    bool opened() const { return !mbFirstActivate; }
    int32_t rsChartID(int index) const;
    // The page the last print, preview, export, copy or mail laid out.
    const ChartPrintPage *printPage() const;
    QString pageText() const;

    // Selection handlers of the pickers (the program calls them too when it sets a selection).
    void scboCategory_ItemSelected();
    void scboChart_ItemSelected();
    void scboCode_ItemSelected();
    void ctlChart_ActiveChart(int index);

    // For the window's display.
    SearchableCombo *GetCurCombo() const;
    IRSChart *chartList() const { return moChartList.get(); }
    RelativeStrengthPanes &relativeStrength() { return *m_rs; }
    ChartAnnotationCommands &annotationCommands() { return *m_annotationCommands; }
    void setCurChart(clsChart *chart);
    // No chart is under the mouse until the next move over one.
    void forgetActiveChart();
    void setCurrentTool(const QString &key);
    void SetPageButtonStatus();
    void enableChartCommands();
    void DisplayChartNotes();
    void LoadLinesOnly();

Q_SIGNALS:
    // The tick of View > Chart Toolbox changed.
    void chartToolboxTicked(bool ticked);
    // An item of the window's own menu state changed.
    void menuStateChanged();
    // The value of the box row under the mouse; empty hides it.
    void boxValueChanged(const QString &text);
    // The chart pop-up menu is to open at the mouse; its items come back through MenuClicked.
    void popupMenuRequested(const QPoint &globalPosition);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool previewKey(QKeyEvent *event);

private:
    void setMenuEnabled(int32_t item, bool enabled);
    void setMenuChecked(int32_t item, bool checked);
    void SetAlwaysShowBoxInfo(bool value);
    void ShowBoxInfo();
    void MenuEditDeleteLine();
    void MenuEditLineSettings();
    void MenuEditDeleteAllChartLines();
    void MenuEditDeleteAllLines();
    void MenuDeleteAllNotes();
    void MenuFilePrintSetup();
    clsChartLines *currentLines() const;
    void moveSelection(int delta, bool toEnd);
    void LayoutPanes();
    void setupRSPanes();
    void SetNameAndCodeComboVisibility();
    void selectFirstChart();
    void ShowNoChart();
    void SetRelStrengthButton();
    int32_t GetHardChartIDDo(int32_t vnChartIDSoft, const QString &vsChartCode, bool vbCreate);
    void SetVerticalSplitterPos(float p);
    void ShowSaveButton();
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
    QLabel *lblPortfolio = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblCode = nullptr;
    QFrame *m_cmdVerticalSplitter = nullptr;
    QFrame *m_cmdHorizontalSplitter = nullptr;
    QToolBar *toolRefresh = nullptr;
    QToolBar *toolCharts = nullptr;
    QAction *m_btnRefresh = nullptr;
    QAction *m_btnTrendLine = nullptr;
    QAction *m_btnZoom = nullptr;
    QAction *m_btnRelStrength = nullptr;
    QAction *m_btnRelStrength2 = nullptr;
    QAction *m_btnVolume = nullptr;
    QAction *m_btnSave = nullptr;
    std::function<void(const QString &, const QString &)> m_showMessage;

    clsChart *mobjCurChart = nullptr;
    ctlPnFChart *mctlCurChart = nullptr;
    int32_t mnCurChartIndex = -1;
    bool mbLoadingLists = false;
    bool mbReloadOnActivate = false;
    bool mbLoaded = false;
    bool mbActivationPending = false;
    bool mbActivating = false;
    bool mbFirstActivate = true;
    float msngVSplitterPos = 0.67f;
    float msngHSplitterPos = 0.5f;
    double m_vSplitterLeft = 0;   // twips
    double m_hSplitterTop = 0;
    bool mbShowVolume = true;
    std::unique_ptr<IRSChart> moChartList;
    QString msCurrentTool = QStringLiteral("TrendLine");
    std::array<MenuItemState, kMenuItems + 1> mMenuItems{};
    bool mbMenuDefaultsSet = false;
    QPointer<frmNotes> m_noteEditor;
    std::unique_ptr<RelativeStrengthPanes> m_rs;
    std::unique_ptr<ChartAnnotationCommands> m_annotationCommands;
    std::unique_ptr<ChartPageBuilder> m_page;
    std::unique_ptr<ChartWindowDisplay> m_display;
    bool mbSettingZoom = false;
    bool mbAlwaysShowBoxInfo = false;
};
