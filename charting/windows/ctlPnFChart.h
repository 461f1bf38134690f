#pragma once

#include "charting/chart/drawing/ChartDisplayHost.h"
#include "charting/windows/BoxSelection.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/IChartControlHost.h"
#include "platform/drawing/DrawSurface.h"
#include "platform/drawing/DrawViewport.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ChartDisplay;
class JetDatabase;
class QFrame;
class QLabel;
class QScrollArea;
class clsChart;
class frmInfo;

// The control that shows one point-and-figure chart: it owns the chart model and its display,
// the five drawing surfaces in their panes with the scrolling chart view, the volume splitter
// and the axis titles, follows the mouse to select boxes, zooms on clicks and shows the box
// information. Lengths of its children are kept in twips (15 to a pixel) as the chart drawing
// measures them.
class ctlPnFChart : public QWidget, public ChartDisplayHost
{
    Q_OBJECT

public:
    // A child's outer position and size in its container, in twips.
    struct Geometry
    {
        double left = 0, top = 0, width = 0, height = 0;
        bool visible = true;
    };

    explicit ctlPnFChart(QWidget *parent = nullptr);
    ~ctlPnFChart() override;

    // Where a box-details window or the comment editor of that size (twips) goes: right of and
    // below the selected box, or left of and above it where it would pass an edge of the screen
    // the chart is on (its area in pixels); screen twips.
    static QPoint besideBox(const BoxSelection &selection, int32_t widthTwips, int32_t heightTwips,
                            const QRect &screenArea);

    // Not owned; without one the defaults of IChartControlHost stand.
    void setHost(IChartControlHost *host) { m_host = host ? host : &m_noHost; }

    void ChartResized();
    void Display();
    void DisplayYAxisTitle(bool vbIsBullishP);
    double ExtraYAxisVolumeHeight() override;
    float GetVolumeSplitterPos() override;
    void HideBoxInfoForm();
    void Initialise(std::shared_ptr<JetDatabase> rdb, bool vbRelStrength, int32_t vnRSIndex);
    // The model and its display go; the control's surfaces stay.
    void terminateChart();
    // The note commands of the chart pop-up menu, on the selected box.
    void AddNote();
    void EditNote();
    void DeleteNote();
    void SaveNote();
    void ResizeNote();
    bool NoteExists();
    int32_t NoteIndex();
    // A note's text box on the chart surface, made by the notes' drawing; its note index is
    // its tag (property "noteIndex"). The control moves it, and opens the note's menu.
    void registerNoteTextBox(QWidget *textBox);
    // Moves a note's text box so that its grab point lies at (x, y) twips of the chart surface.
    void MoveNote(QWidget *textBox, double x, double y);
    QWidget *picHandleControl(int index) const { return picHandle[index]; }
    bool noteEditorOpen() const { return m_noteEditorOpen; }
    bool resizingNote() const { return m_resizingNote; }
    // Asks a yes-or-no question (text, title); a message box unless set.
    void setQuestionHandler(std::function<bool(const QString &, const QString &)> ask)
    {
        m_askYesNo = std::move(ask);
    }
    // Tells the user something (text, title); a message box unless set.
    void setMessageHandler(std::function<void(const QString &, const QString &)> tell)
    {
        m_tell = std::move(tell);
    }
    // The host's report of the control the mouse is over.
    void MouseMove(const QObject *poFocus);
    void RefreshScrollWorkaround();
    void ReInitialise();
    // A model made as the control makes its own, with no trend lines or comments, that the control
    // does not show: a chart bound to settings that wait for the user's Refresh, while the control
    // keeps the picture it drew.
    std::unique_ptr<clsChart> unshownModel();
    // Erases what the surfaces show (the chart, its axes and volume, an error text).
    void clearPicture();
    // No chart to show: the model and the pictures go, the surfaces fit the view again at its
    // start, and the text (when there is one) says why.
    void showNoChart(const QString &reason);
    void Scroll() override;
    void SetMousePointer(int32_t vnMousePointer);
    void ShowBoxInfo(bool vbSetCursor = false);
    // Width in twips of the text at the font size (points); nullopt when it cannot be measured.
    std::optional<float> TextWidth(const QString &vsText, float vsngFontSize) const;

    clsChart *Chart() const { return m_chart.get(); }
    ChartDisplay *chartDisplay() const { return m_display.get(); }
    BoxSelection CurrentSelection() const { return m_selection; }
    bool DisplayVolume() const { return m_displayVolume; }
    void setDisplayVolume(bool value);
    bool HasMouseOverFocus() const { return m_hasMouseOverFocus; }
    void setHasMouseOverFocus(bool value);
    bool RelStrength() const { return m_relStrength; }

    // The children the drawing and the chart window reach.
    QLabel *lblErrorControl() const { return lblError; }
    QFrame *picChartControl() const { return picChart; }
    QWidget *picChartFrameControl() const { return picChartFrame; }
    QFrame *picVolumeControl() const { return picVolume; }
    QWidget *picVolumeFrameControl() const { return picVolumeFrame; }
    QFrame *picXAxisControl() const { return picXAxis; }
    QWidget *picXAxisFrameControl() const { return picXAxisFrame; }
    QFrame *picYAxisControl() const { return picYAxis; }
    QWidget *picYAxisFrameControl() const { return picYAxisFrame; }
    ChartSurfaceWidget *vsdChartControl() const { return vsdChart; }
    ChartSurfaceWidget *vsdVolumeControl() const { return vsdVolume; }
    ChartSurfaceWidget *vsdVolumeYAxisControl() const { return vsdVolumeYAxis; }
    ChartSurfaceWidget *vsdXAxisControl() const { return vsdXAxis; }
    ChartSurfaceWidget *vsdYAxisControl() const { return vsdYAxis; }
    QScrollArea *vsvChartControl() const { return vsvChart; }
    QWidget *cmdVolumeSplitterControl() const { return cmdVolumeSplitter; }
    QWidget *picCornerControl() const { return picCorner; }
    QLabel *lblYAxis1Control() const { return lblYAxis1; }
    QLabel *lblYAxis2Control() const { return lblYAxis2; }
    frmInfo *boxInfoForm() const { return mfrmBoxInfo; }
    frmInfo *noteInfoForm() const { return mfrmNoteInfo; }

    // The twips the layout keeps, for the chart window and tests.
    ChartSurfaces surfaces();
    DrawViewport &viewport() { return m_viewport; }
    DrawSurface &printerSurface() { return m_sPrinter; }
    Geometry geometryOf(const QWidget *child) const;
    const SurfaceMarker &highlight() const { return m_highlight; }
    const SurfaceMarker &crosshairV() const { return m_crosshairV; }
    const SurfaceMarker &crosshairH() const { return m_crosshairH; }
    const SurfaceMarker &volumeCrosshair() const { return m_volumeCrosshair; }
    const SurfaceMarker &xAxisCrosshair() const { return m_xAxisCrosshair; }
    const SurfaceMarker &yAxisCrosshair() const { return m_yAxisCrosshair; }

    // A drop of the volume splitter on a child, at Y twips in the child's coordinates.
    void dropSplitter(const QWidget *target, double y);

    // ChartDisplayHost: the layout answers of the chart window and this control.
    using ChartDisplayHost::ChartResized;
    void ChartResized(const ChartSurfaces &surfaces) override;
    void SetZoom(const ChartSurfaces &surfaces, int32_t zoom) override;
    int32_t GetHardChartID(bool create) override { return m_host->GetHardChartID(create); }
    int32_t GetHardRSChartID(int32_t paneIndex, bool create) override
    {
        return m_host->GetHardRSChartID(paneIndex, create);
    }
    void showError(const QString &text) override;
    void hideError() override;
    void processEvents() override;

Q_SIGNALS:
    void BoxValueChanged(const QString &vsNewValue);
    void ActiveChart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createChildren();
    void UserControl_Resize();
    void applyGeometry();
    void MoveVolumeSplitter(int32_t nTop);
    void SetVolumeSplitterStartupPos();
    QString volumeSplitterKey() const;
    void DrawChartCorner(QPainter &painter);
    void ResizeErrorLabel();
    void vsvChart_Scroll();
    void pushScrollPosition();

    void chartMouseMove(int buttons, double x, double y);
    void chartMouseDown(int button, int shift, double x, double y);
    void chartMouseUp(int button, int shift, double x, double y);
    void volumeMouseDown(int button);
    void ProcessSelection(double x, double y, bool noCurrency);
    void ClearSelection();
    void hideMarkers();
    void CurrentSelectionChanged();
    QPoint GetBoxPositionOnScreen(double x, double y) const;
    void SetActiveChart();
    void AdjustZoom(int button, double x, double y);
    void ShowInfo(const QString &text, frmInfo *popup);
    bool chartHasPoints() const;
    void LoadNotesForm(const QString &text);
    QPoint besideSelection(int32_t widthTwips, int32_t heightTwips) const;
    void EndNoteResize();
    bool noteTextBoxEvent(QWidget *box, QEvent *event);
    bool handleEvent(int index, QEvent *event);
    void ShowNote(const QString &text);
    // Date and column offset of the selection's column; false without a selected box.
    bool noteBox(const BoxSelection &selection, double &date, int32_t &offset) const;

    IChartControlHost m_noHost;
    IChartControlHost *m_host = &m_noHost;

    std::unique_ptr<clsChart> m_chart;
    std::unique_ptr<ChartDisplay> m_display;
    std::shared_ptr<JetDatabase> m_database;
    bool m_relStrength = false;
    int32_t m_rsIndex = 0;
    bool m_displayVolume = true;
    bool m_notPainted = true;
    int16_t m_yAxisBorder = 0;

    BoxSelection m_selection;
    bool m_mouseDown = false;
    bool m_hasMouseOverFocus = false;
    bool m_noteEditorOpen = false;
    bool m_scrolling = false;
    BoxSelection m_noteSelection;
    BoxSelection m_notePreviewSelection;
    bool m_resizingNote = false;
    IChartNoteCommands *m_resizeNotes = nullptr;
    std::function<bool(const QString &, const QString &)> m_askYesNo;
    std::function<void(const QString &, const QString &)> m_tell;

    // The surfaces and the viewport keep their own twips and extents.
    DrawSurface m_sChart, m_sYAxis, m_sXAxis, m_sVolume, m_sVolumeYAxis;
    // The chart drawn for a printed or exported page.
    DrawSurface m_sPrinter;
    DrawViewport m_viewport;
    DrawPane m_xAxisPane, m_yAxisPane, m_volumePane;

    Geometry m_gYAxis, m_gYAxisFrame, m_gVolumeYAxisFrame, m_gVolumeFiller, m_gChart, m_gChartFrame,
        m_gXAxis, m_gXAxisFrame, m_gVolume, m_gVolumeFrame, m_gSplitter, m_gCorner, m_gError;
    SurfaceMarker m_highlight, m_crosshairV, m_crosshairH, m_volumeCrosshair, m_xAxisCrosshair,
        m_yAxisCrosshair;

    QFrame *picYAxis = nullptr;
    QWidget *picYAxisFrame = nullptr;
    ChartSurfaceWidget *vsdYAxis = nullptr;
    QWidget *picVolumeYAxisFrame = nullptr;
    ChartSurfaceWidget *vsdVolumeYAxis = nullptr;
    QWidget *picVolumeFiller = nullptr;
    QFrame *picChart = nullptr;
    QScrollArea *vsvChart = nullptr;
    QWidget *picChartFrame = nullptr;
    ChartSurfaceWidget *vsdChart = nullptr;
    QLabel *lblError = nullptr;
    QWidget *picHandle[2] = {nullptr, nullptr};
    QWidget *m_draggedNote = nullptr;
    double m_noteGrabX = 0;
    double m_noteGrabY = 0;
    QFrame *picXAxis = nullptr;
    QWidget *picXAxisFrame = nullptr;
    ChartSurfaceWidget *vsdXAxis = nullptr;
    QFrame *picVolume = nullptr;
    QWidget *picVolumeFrame = nullptr;
    ChartSurfaceWidget *vsdVolume = nullptr;
    QWidget *cmdVolumeSplitter = nullptr;
    QWidget *picCorner = nullptr;
    QLabel *lblYAxis1 = nullptr;
    QLabel *lblYAxis2 = nullptr;
    QLabel *lblXAxis = nullptr;
    frmInfo *mfrmBoxInfo = nullptr;
    frmInfo *mfrmNoteInfo = nullptr;
};
