#pragma once

#include "charting/chart/annotations/NoteElements.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class ChartDisplay;
class ChartSurfaceWidget;
class GrabHandles;
class QPainter;
class QPlainTextEdit;
class QWidget;
class clsChart;
class clsGrid;

// The notes of one chart control's chart surface: each note's marker and connector line
// painted over the surface, and its text as a tooltip-coloured text box on it that the user
// can drag, and resize with grab handles.
class ChartNoteView : public NoteElements
{
public:
    // newTextBox hands each new text box to the chart control, which moves it and opens its menu.
    ChartNoteView(ChartSurfaceWidget &surface, std::function<void(QWidget *)> newTextBox);
    ~ChartNoteView() override;

    void bind(const clsGrid *grid, ChartDisplay *display, const clsChart *chart);

    bool DrawNote(clsChartNote &note, int32_t index) override;
    void BringIntoView(int32_t index) override;
    void HideMarker(int32_t index) override;
    void UnloadMarker(int32_t index) override;
    void HideTextBox(int32_t index) override;
    void UnloadTextBox(int32_t index) override;
    void SetNoteText(int32_t index, const QString &text) override;
    void ShowTextBox(int32_t index, bool connectorVisible) override;
    void TextBoxMoved(int32_t index) override;
    void BeginResize(int32_t index, std::function<void()> resized) override;
    void EndResize() override;

    double SurfaceWidth() const override;
    double SurfaceHeight() const override;
    double HorizontalExtent() const override;
    double VerticalExtent() const override;
    int32_t GetBoxColumnOld(float sngX) const override;
    double GetBoxValue(float sngY) const override;
    float GetLeftFromColumn(int32_t column) const override;
    double GetTopFromValue(double value) const override;
    double SquareSize() const override;
    double RoundOntoBoxes(double value) const override;
    double TextWidth(const QString &text, double fontSize) const override;
    int32_t MeasureTextBoxHeight(const TextBox &box) const override;

    // The text box shown for a note's elements; nullptr when it has none.
    QPlainTextEdit *textBoxWidget(int32_t index) const;
    const GrabHandles *grabHandles() const { return m_grabHandles.get(); }
    // Paints the visible markers and connector lines, in the surface widget's pixels.
    void paint(QPainter &painter) const;

private:
    // Makes the text box widgets show what the elements hold.
    void sync();
    // Takes a widget's place and size, moved or pulled by the user, into its element.
    void takeGeometry(int32_t index);

    ChartSurfaceWidget &m_surface;
    std::function<void(QWidget *)> m_newTextBox;
    const clsGrid *m_grid = nullptr;
    ChartDisplay *m_display = nullptr;
    const clsChart *m_chart = nullptr;
    std::map<int32_t, QPointer<QPlainTextEdit>> m_widgets;
    std::unique_ptr<GrabHandles> m_grabHandles;
};
