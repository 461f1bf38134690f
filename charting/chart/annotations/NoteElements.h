#pragma once

#include "charting/chart/annotations/INoteView.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <map>

class IChartLookup;

// The note markers, text boxes and connector lines of the chart surface, as data: where each
// note's three elements stand and what they show. The drawing paints them and answers the
// grid geometry and the text measuring. Element 0 of each kind is the hidden template.
class NoteElements : public INoteView
{
public:
    struct Marker
    {
        QRectF rect;   // twips
        bool Visible = false;
    };
    struct TextBox
    {
        QRectF rect;   // twips
        bool Visible = false;
        QString Tag;
        QString Text;
        double FontSize = 8;
    };
    struct Connector
    {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        bool Visible = false;
    };
    // Default text-box width for a note the user never placed, and the gap under its text.
    static constexpr double kDefaultWidth = 2000;
    static constexpr int32_t kHeightMargin = 60;
    // Text boxes keep this much of their width free of text when wrapped for printing.
    static constexpr double kWrapAllowance = 180;

    NoteElements();
    void setLookup(const IChartLookup *lookup) { m_lookup = lookup; }

    bool DrawNote(clsChartNote &note, int32_t index) override;
    void HideMarker(int32_t index) override;
    void UnloadMarker(int32_t index) override;
    void HideTextBox(int32_t index) override;
    void UnloadTextBox(int32_t index) override;
    void SetNoteText(int32_t index, const QString &text) override;
    void ShowTextBox(int32_t index, bool connectorVisible) override;
    void TextBoxMoved(int32_t index) override;
    // The elements as data have no handles to show.
    void BeginResize(int32_t, std::function<void()>) override {}
    void EndResize() override {}
    QRectF TextBoxGeometry(int32_t index) const override;
    QRectF MarkerGeometry(int32_t index) const override;
    QString WrappedText(int32_t index) const override;

    // Grid geometry in surface units, and the value rounded down onto the chart's boxes.
    virtual float GetLeftFromColumn(int32_t column) const = 0;
    virtual double GetTopFromValue(double value) const = 0;
    virtual double SquareSize() const = 0;
    virtual double RoundOntoBoxes(double value) const = 0;
    // Text measuring in twips: a text in the chart's font at the size, and the height a text
    // box needs for its whole text at its width (0 or less when it cannot be measured).
    virtual double TextWidth(const QString &text, double fontSize) const = 0;
    virtual int32_t MeasureTextBoxHeight(const TextBox &box) const = 0;

    // The height that shows the box's whole text at its width; 0 when unmeasurable.
    int32_t GetBestHeight(const TextBox &box) const;

    // The text with a CR wherever a box of the width wraps it (CR LF separates paragraphs).
    using TextWidthFn = std::function<double(const QString &)>;
    static QString WordWrap(const QString &text, double boxWidth, const TextWidthFn &width);
    static QString WordWrapLine(const QString &line, double boxWidth, const TextWidthFn &width);

    const std::map<int32_t, Marker> &Markers() const { return m_markers; }
    const std::map<int32_t, TextBox> &TextBoxes() const { return m_textBoxes; }
    const std::map<int32_t, Connector> &Connectors() const { return m_connectors; }
    TextBox *textBox(int32_t index);

private:
    int32_t X(int32_t column) const;
    int32_t Y(double value) const;

    const IChartLookup *m_lookup = nullptr;
    std::map<int32_t, Marker> m_markers;
    std::map<int32_t, TextBox> m_textBoxes;
    std::map<int32_t, Connector> m_connectors;
};
