#include "charting/chart/annotations/NoteElements.h"

#include "charting/chart/IChartLookup.h"
#include "charting/chart/annotations/clsChartNote.h"
#include "charting/database/clsCVNOptions.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Both display options are on until the program's options say otherwise.
bool displayComments()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->bDisplayComments : true;
}

bool attachComments()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->bAttachCommentsToBoxes : true;
}

int32_t toLong(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace

NoteElements::NoteElements()
{
    m_markers[0] = Marker{};
    m_textBoxes[0] = TextBox{};
    m_connectors[0] = Connector{};
}

int32_t NoteElements::X(int32_t column) const
{
    return toLong(SurfaceWidth() * (GetLeftFromColumn(column) / HorizontalExtent()));
}

int32_t NoteElements::Y(double value) const
{
    return toLong(SurfaceHeight() * (GetTopFromValue(RoundOntoBoxes(value)) / VerticalExtent()));
}

bool NoteElements::DrawNote(clsChartNote &note, int32_t index)
{
    if (!m_lookup || index == 0)
        return false;
    // A box dated before the chart's first price (a chart restricted to later dates) is not on
    // this chart; the lookup would put it on the first columns, and the page print it there.
    double firstDate = 0;
    int32_t firstOffset = 0;
    m_lookup->GetDate(1, firstDate, firstOffset);
    if (firstDate != 0 && note.NoteDate < firstDate)
        return false;
    const int32_t col = m_lookup->GetCol(note.NoteDate) + note.ColOffset;
    const int32_t x = X(col);
    const int32_t y = Y(note.Value);
    const int32_t sqW = toLong(SurfaceWidth() * (SquareSize() / HorizontalExtent()));
    const int32_t sqH = toLong(SurfaceHeight() * (SquareSize() / VerticalExtent()));
    // Column 1 and a value off the grid both answer 0: the box is not on the grid.
    if (x == 0 || y == 0)
        return false;
    const bool attach = attachComments();
    m_markers[index] = Marker{QRectF(x, y, sqW, sqH), attach};
    note.ControlIndex = index;
    if (!displayComments())
        return false;

    TextBox box = m_textBoxes.at(0);
    box.Visible = true;
    box.Tag = QString::number(index);
    box.Text = note.NoteText;
    int32_t col2 = 0;
    double price = 0;
    double width = 0, height = 0;
    int32_t rowShift = 0;
    if (note.PosDate != 0) {
        col2 = m_lookup->GetCol(note.PosDate) + note.PosColOffset;
        price = note.PosPrice;
        width = note.Width;
        height = note.Height;
    } else {
        // Three columns right of the box and two rows above it, as wide as a default note.
        col2 = col + 3;
        price = note.Value;
        rowShift = -2;
        width = kDefaultWidth;
        box.rect.setWidth(kDefaultWidth);
        height = GetBestHeight(box);
    }
    const double x2 = X(col2);
    const double y2 = Y(price) + rowShift * sqH;
    double left = x2 + sqW / 2.0;
    // A note of the last columns would run off the chart's right edge and be cut on the screen
    // and in exports: unplaced, it comes back left until it ends half a square inside the edge.
    if (note.PosDate == 0 && left + width > SurfaceWidth() - sqW / 2.0)
        left = std::max(0.0, SurfaceWidth() - sqW / 2.0 - width);
    box.rect = QRectF(left, y2 + sqW / 2.0, width, height);
    m_textBoxes[index] = box;
    m_connectors[index] = Connector{double(X(col + 1)), double(y), box.rect.left(), box.rect.top(), attach};
    return true;
}

void NoteElements::HideMarker(int32_t index)
{
    const auto it = m_markers.find(index);
    if (it != m_markers.end())
        it->second.Visible = false;
}

void NoteElements::UnloadMarker(int32_t index)
{
    if (index != 0)
        m_markers.erase(index);
}

void NoteElements::HideTextBox(int32_t index)
{
    if (const auto it = m_textBoxes.find(index); it != m_textBoxes.end())
        it->second.Visible = false;
    if (const auto it = m_connectors.find(index); it != m_connectors.end())
        it->second.Visible = false;
}

void NoteElements::ShowTextBox(int32_t index, bool connectorVisible)
{
    if (index == 0)
        return;
    if (const auto it = m_textBoxes.find(index); it != m_textBoxes.end())
        it->second.Visible = true;
    if (const auto it = m_connectors.find(index); it != m_connectors.end())
        it->second.Visible = connectorVisible;
}

void NoteElements::TextBoxMoved(int32_t index)
{
    const auto box = m_textBoxes.find(index);
    const auto line = m_connectors.find(index);
    if (box == m_textBoxes.end() || line == m_connectors.end())
        return;
    // The start stays on the note's box; only the end follows the text box.
    line->second.X2 = box->second.rect.left();
    line->second.Y2 = box->second.rect.top();
}

void NoteElements::UnloadTextBox(int32_t index)
{
    if (index == 0)
        return;
    m_textBoxes.erase(index);
    m_connectors.erase(index);
}

NoteElements::TextBox *NoteElements::textBox(int32_t index)
{
    const auto it = m_textBoxes.find(index);
    return it == m_textBoxes.end() ? nullptr : &it->second;
}

void NoteElements::SetNoteText(int32_t index, const QString &text)
{
    if (TextBox *box = textBox(index)) {
        box->Text = text;
        box->rect.setHeight(GetBestHeight(*box));
    }
}

QRectF NoteElements::TextBoxGeometry(int32_t index) const
{
    const auto it = m_textBoxes.find(index);
    return it == m_textBoxes.end() ? QRectF() : it->second.rect;
}

QRectF NoteElements::MarkerGeometry(int32_t index) const
{
    const auto it = m_markers.find(index);
    return it == m_markers.end() ? QRectF() : it->second.rect;
}

QString NoteElements::WrappedText(int32_t index) const
{
    const auto it = m_textBoxes.find(index);
    if (it == m_textBoxes.end())
        return {};
    const TextBox &box = it->second;
    return WordWrap(box.Text, box.rect.width(), [&](const QString &text) { return TextWidth(text, box.FontSize); });
}

int32_t NoteElements::GetBestHeight(const TextBox &box) const
{
    const int32_t height = MeasureTextBoxHeight(box);
    return height > 0 ? height + kHeightMargin : 0;
}

QString NoteElements::WordWrap(const QString &text, double boxWidth, const TextWidthFn &width)
{
    QStringList wrapped;
    // Comments stored before lines were kept as CR LF break them with LF alone.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n"));
    for (const QString &paragraph : text.split(lineBreak))
        wrapped << WordWrapLine(paragraph, boxWidth, width);
    return wrapped.join(QChar(u'\r'));
}

QString NoteElements::WordWrapLine(const QString &line, double boxWidth, const TextWidthFn &width)
{
    const double limit = boxWidth - kWrapAllowance;
    QString current;
    QString result;
    for (const QString &word : line.split(QChar(u' '))) {
        const QString candidate = current + QChar(u' ') + word;
        if (width(candidate) <= limit) {
            current = candidate;
            continue;
        }
        if (!result.isEmpty())
            result += QChar(u'\r');
        if (!current.isEmpty()) {
            result += current;
            current = word;
        } else {
            // A word wider than the box stands alone on its line.
            result += word;
        }
    }
    if (!current.isEmpty()) {
        if (!result.isEmpty())
            result += QChar(u'\r');
        result += current;
    }
    return result;
}
