/*
 * Keeps the trend lines of one chart and carries them between the ChartLines table, the view's
 * elements and the mouse. Setup stores the view and the key parts, which LoadLines then uses to
 * find the instance, read its rows and draw them. Mouse edits change an element's twips first;
 * SaveLineSettings turns these back into columns and prices, and SaveLines writes the lines
 * flagged as changed. Positions count from 1, and a selection of 0 means none.
 */
#include "charting/chart/annotations/clsChartLines.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/IChartLookup.h"
#include "charting/chart/annotations/AnnotationLog.h"
#include "charting/chart/annotations/IAnnotationHost.h"
#include "charting/chart/annotations/ITrendLineView.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/jet/JetDynaset.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstdlib>

namespace S = DBSchema::ChartLines;

namespace {

const QString kLinesOfInstance = QStringLiteral("SELECT * FROM ChartLines WHERE nChartInstanceID = ?");

// A null QVariant can still carry a type; this reduces it to the invalid QVariant that stands for
// Null in the key.
QVariant nullable(const QVariant &v)
{
    return v.isNull() ? QVariant() : v;
}

} // namespace

// The steps build on each other. If the database does not open, m_rsLines stays null, and SaveLine
// and RemoveLine test for that and for a closed table before they touch it.
clsChartLines::clsChartLines(const QString &databasePath, IAnnotationHost *host) : m_host(host)
{
    ErrorScope err(QStringLiteral("clsChartLines.Class_Initialize"));
    if (!err.step(1, [&] { return m_db.open(databasePath); }))
        return;
    m_rsLines = std::make_unique<JetTable>(m_db);
    if (!err.step(2, [&] { return m_rsLines->Open(S::Table); }))
        return;
    if (!err.step(3, [&] { return m_rsLines->SetIndex(DBSchema::PrimaryKey); }))
        return;
    m_chartInstance.Initialise(m_db);
}

clsChartLines::~clsChartLines()
{
    // The chart model unloads the lines (and their elements) before it drops them; the view
    // may be gone by now, so the last resort only lets go of the lines.
    m_view = nullptr;
    m_lines.clear();
}

// Gives nullptr for a position outside 1 to TotLines(), which includes the 0 of an empty
// selection. Adding lines leaves the pointer good, since the vector holds pointers to the lines;
// removing the line ends it.
clsChartLine *clsChartLines::Line(int32_t position) const
{
    if (position < 1 || position > TotLines())
        return nullptr;
    return m_lines[size_t(position - 1)].get();
}

void clsChartLines::Setup(ITrendLineView *view, const clsBoxSetting *poBoxSetting, int32_t nChartID,
                          int32_t nReversalBoxes, const IChartLookup *poChartLookup,
                          const QVariant &vvRSChartID, const QVariant &vvRSRatioMultiplier, int32_t vnRSIndex)
{
    m_boxSetting = poBoxSetting;
    m_chartLookup = poChartLookup;
    m_reversalBoxes = static_cast<int16_t>(nReversalBoxes);
    m_rsChartID = nullable(vvRSChartID);
    m_rsIndex = vnRSIndex;
    m_rsRatioMultiplier = nullable(vvRSRatioMultiplier);
    m_chartID = nChartID;
    // The view is set before UnloadLines, so it is the new view whose elements and handles are
    // cleared.
    m_view = view;
    UnloadLines();
    m_dateRestricted = false;
    if (m_host) {
        // Any start date text other than the "(None)" entry counts as a restricted chart.
        // AddLineDo then leaves out rows that hold only an absolute column.
        const std::optional<QString> start = m_host->SelectedStartDateText();
        if (start && start->compare(Language::GetString(435, QStringLiteral("(None)")), Qt::CaseInsensitive) != 0)
            m_dateRestricted = true;
    }
}

void clsChartLines::FillKey(int32_t chartId, const clsBoxSetting *box, int32_t reversal,
                            const QVariant &rsChartId, const QVariant &ratioMultiplier)
{
    // Clearing first keeps parts of an earlier key out of this one. Clear leaves the data series
    // alone, so it is set from the current options on each call.
    m_chartInstance.Clear();
    m_chartInstance.vChartID = chartId;
    m_chartInstance.oBoxSetting = box;
    m_chartInstance.vReversalBoxes = reversal;
    m_chartInstance.vRSChartID = nullable(rsChartId);
    m_chartInstance.vRSRatioMultiplier = nullable(ratioMultiplier);
    m_chartInstance.setDataSeries(ChartModelOptions::current().nChartDataSeries);
}

QString clsChartLines::keyLogText(int32_t instanceId) const
{
    const QString box = m_chartInstance.oBoxSetting ? m_chartInstance.oBoxSetting->Text() : QString();
    return QString::number(instanceId) + QStringLiteral(", Other stuff: ") + box + QStringLiteral(", ")
        + AnnotationLog::text(m_chartInstance.vReversalBoxes) + QStringLiteral(", ")
        + QString::number(ChartModelOptions::current().nChartDataSeries) + QStringLiteral(", ")
        + AnnotationLog::text(m_chartInstance.vRSChartID) + QStringLiteral(", ")
        + AnnotationLog::text(m_chartInstance.vRSRatioMultiplier);
}

bool clsChartLines::SavedLinesExist(const clsBoxSetting *poBoxSetting, int32_t nChartID, int32_t nReversalBoxes,
                                    const IChartLookup *, const QVariant &vvRSChartID,
                                    const QVariant &vvRSRatioMultiplier)
{
    ErrorScope err(QStringLiteral("clsChartLines.SavedLinesExist"));
    // This overwrites the shared key, which does no harm to the loaded chart: LoadLines and
    // SaveLine fill it again before they ask for an id.
    FillKey(nChartID, poBoxSetting, nReversalBoxes, vvRSChartID, vvRSRatioMultiplier);
    const int32_t id = m_chartInstance.GetChartInstanceID(false);
    JetDynaset rs(m_db);
    if (!err.step(3, [&] { return rs.Open(kLinesOfInstance, {id}); }))
        return false;
    return rs.RecordCount() > 0;
}

void clsChartLines::LoadLines()
{
    ErrorScope err(QStringLiteral("clsChartLines.LoadLines"));
    // Also sets the selection to 0, which is why the position to restore is kept apart in
    // m_hiddenSelection.
    UnloadLines();
    FillKey(m_chartID, m_boxSetting, m_reversalBoxes, m_rsChartID, m_rsRatioMultiplier);
    const int32_t id = m_chartInstance.GetChartInstanceID(false);
    const bool logging = AnnotationLog::enabled();
    if (logging)
        AnnotationLog::write(QStringLiteral("Load Chart Lines - LoadLines - GetChartInstanceID: nChartInstanceID = ")
                             + keyLogText(id));
    JetDynaset rs(m_db);
    if (!err.step(4, [&] { return rs.Open(kLinesOfInstance, {id}); }))
        return;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (logging) {
            QStringList parts{AnnotationLog::dateText(rs.value(S::dteStart))};
            for (const QString &column : {S::nColOffset, S::sngStartPrice, S::nPerpLen, S::nColLen, S::sngEndPrice,
                                          S::nChartLineID, S::sngThickness, S::nColour, S::nStyle})
                parts << AnnotationLog::text(rs.value(column));
            AnnotationLog::write(QStringLiteral("Load Chart Lines - LoadLines - AddLineDo: Stuff: ")
                                 + parts.join(QStringLiteral(", ")));
        }
        // The plain numbers of a row are never Null in rows this class writes; a Null one is
        // a conversion error, and after Ignore the row is skipped.
        bool complete = true;
        for (const QString &column : {S::nColOffset, S::sngStartPrice, S::sngEndPrice, S::nChartLineID}) {
            if (rs.value(column).isNull()) {
                complete = false;
                if (!err.step(5, [&] { return RtStatus(RtError::fromNumber(RtErrorNumber::TypeMismatch)); }))
                    return;
                break;
            }
        }
        if (!complete)
            continue;
        AddLineDo(rs.value(S::dteStart), rs.value(S::nColOffset).toInt(), rs.value(S::sngStartPrice).toDouble(),
                  rs.value(S::nPerpLen), rs.value(S::nColLen), rs.value(S::sngEndPrice).toDouble(),
                  rs.value(S::nChartLineID).toInt(), rs.value(S::sngThickness), rs.value(S::nColour),
                  rs.value(S::nStyle), QVariant(), false);
    }
    // The rows were added without elements; this one call creates them for the whole list.
    DrawLines();
    // MakeInvisible left this position. It can be selected only now, because the view places the
    // handles on the line's element.
    if (m_hiddenSelection != 0) {
        SelectLine(m_hiddenSelection);
        m_hiddenSelection = 0;
    }
}

void clsChartLines::AddLineDo(const QVariant &startDate, int32_t colOffset, double startValue,
                              const QVariant &perpLen, const QVariant &colLen, double endValue, int32_t rowId,
                              const QVariant &thickness, const QVariant &colour, const QVariant &style,
                              const QVariant &startCol, bool automatic)
{
    // The start column comes from one of three sources: a column given by the caller, a date with
    // an offset, or, when both are Null, the offset taken as an absolute column.
    int32_t column = 0;
    bool storeAtOnce = false;
    if (!startCol.isNull()) {
        column = startCol.toInt();
    } else if (!startDate.isNull()) {
        if (startDate.toDouble() == 0 || !m_chartLookup)
            return;
        // With a date found at column 12 and an offset of 2, the line starts at column 14. When
        // the lookup answers 0 the line is left off the chart, and its row stays in the table.
        column = m_chartLookup->GetCol(startDate.toDouble());
        if (column == 0)
            return;
        column += colOffset;
    } else {
        // A row from before chart instances holds the absolute column; it cannot be placed on
        // a chart shown from a start date.
        if (m_dateRestricted)
            return;
        column = colOffset;
        // Saving at once writes a date and offset into the row, so the next load can place it by
        // date, on a restricted chart too.
        storeAtOnce = true;
    }

    auto line = std::make_unique<clsChartLine>();
    line->Initialise(this);
    line->nStartCol = column;
    line->vPerpLen = perpLen.isNull() ? QVariant() : QVariant(perpLen.toInt());
    line->vColLen = colLen.isNull() ? QVariant() : QVariant(colLen.toInt());
    line->sngEndPrice = static_cast<float>(endValue);
    line->sngStartPrice = static_cast<float>(startValue);
    line->nChartLineID = rowId;
    // The look is worked out after the prices and lengths are set, because the two default
    // functions read them from the line.
    const int32_t lineColour = colour.isNull() ? 0 : colour.toInt();
    const float lineThickness = thickness.isNull() ? DefaultThickness(*line) : thickness.toFloat();
    const int32_t lineStyle = DefaultStyle(style.isNull() ? 0 : style.toInt(), *line);
    // LoadSettings is used instead of the setters so that a line just read does not count as
    // changed.
    line->LoadSettings(lineColour, lineThickness, lineStyle);
    line->bAutoLine = automatic;
    m_lines.push_back(std::move(line));
    // A rewrite the database refuses is tried again by the next save.
    if (storeAtOnce && !SaveLine(TotLines()))
        m_lines.back()->bDirty = true;
}

void clsChartLines::AddLine(int32_t nStartCol, double sngStartPrice, int32_t nLength)
{
    // A length of -5 is stored as vPerpLen -5 and vColLen 5. The thickness of 0 is kept, as it is
    // not Null, while the style of 0 goes through DefaultStyle. The line has no row and no element
    // yet: its automatic flag makes SaveLines store it, and DrawLines gives it an element.
    AddLineDo(QVariant(), 0, sngStartPrice, nLength, std::abs(nLength), 0, 0, 0.0f, 0, 0, nStartCol, true);
}

namespace {

// Horizontal, vertical, or an old 45-degree row without a column length.
bool isStraight(const clsChartLine &line)
{
    return line.sngStartPrice == line.sngEndPrice || line.vColLen.isNull() || line.vColLen.toInt() == 0;
}

} // namespace

int32_t clsChartLines::DefaultStyle(int32_t style, const clsChartLine &line)
{
    // 0 stands for no style chosen. A straight line then becomes solid (1) and a sloping one
    // broken (2).
    if (style != 0)
        return style;
    return isStraight(line) ? 1 : 2;
}

float clsChartLines::DefaultThickness(const clsChartLine &line)
{
    // On the view, 0.5 mm becomes 2 pixels and 0 becomes 1. A broken line has to be one pixel wide
    // to show dotted, so the 0 for sloping lines goes with their default style.
    return isStraight(line) ? 0.5f : 0.0f;
}

void clsChartLines::SaveLines()
{
    for (int32_t i = 1; i <= TotLines(); ++i) {
        clsChartLine *line = Line(i);
        // A line the database refused keeps its flags: the next save stores it.
        if ((line->bDirty || line->bAutoLine) && SaveLine(i)) {
            line->bDirty = false;
            line->bAutoLine = false;
        }
    }
}

// True means there is nothing to try again, not that a row was written: a closed table, a missing
// chart id or a start column without a date also answer true. False means a database error, and
// SaveLines then keeps the line's flags.
bool clsChartLines::SaveLine(int32_t position)
{
    if (m_lines.empty() || position < 1 || position > TotLines()) {
        CorvaneGen::ReportError(QStringLiteral("Subscript out of range error in clsChartLines.SaveLine. nLineNo = ")
                                + QString::number(position) + QStringLiteral(". Count of collection is: ")
                                + QString::number(TotLines()) + QStringLiteral(". mnSelectedLine is: ")
                                + QString::number(mnSelectedLine));
        return true;
    }
    if (!m_rsLines || !m_rsLines->isOpen())
        return true;
    ErrorScope err(QStringLiteral("clsChartLines.SaveLine"));
    clsChartLine &line = *Line(position);
    const bool logging = AnnotationLog::enabled();
    const int32_t rowId = static_cast<int32_t>(CorvaneGen::SafeVal(line.nChartLineID));
    bool adding = false;
    int32_t newId = 0;
    if (rowId != 0) {
        // The seek makes the row current for the Edit that follows. The field writes further down
        // are shared by this branch and the one that adds a row.
        if (!err.step(3, [&] { return m_rsLines->Seek({rowId}); }) || err.failed())
            return false;
        if (m_rsLines->NoMatch()) {
            // The row was deleted elsewhere: touch no other row; the next change adds a row.
            line.nChartLineID = 0;
            return true;
        }
        if (!err.step(3, [&] { return m_rsLines->Edit(); }) || err.failed())
            return false;
        if (logging)
            AnnotationLog::write(QStringLiteral("Saving Chart Line - SaveLine - Edit: nChartLineID = ")
                                 + QString::number(rowId));
    } else {
        // A new row needs a chart id from the host and, when the line belongs to a
        // relative-strength chart, a second id for that. If either is 0, nothing is stored and the
        // line keeps its row id of 0.
        const int32_t hardChartId = m_host ? m_host->GetHardChartID(true) : 0;
        bool rsRefused = false;
        int32_t hardRSChartId = 0;
        if (!m_rsChartID.isNull()) {
            hardRSChartId = m_host ? m_host->GetHardRSChartID(m_rsIndex, true) : 0;
            if (hardRSChartId == 0)
                rsRefused = true;
            else
                m_rsChartID = hardRSChartId;
        }
        if (logging)
            AnnotationLog::write(QStringLiteral("Saving Chart Line - SaveLine - GetHardChartID: nChartLineID = ")
                                 + QString::number(line.nChartLineID) + QStringLiteral(", nChartID = ")
                                 + QString::number(hardChartId) + QStringLiteral(", bRSError = ")
                                 + AnnotationLog::text(rsRefused) + QStringLiteral(", nRSChartID = ")
                                 + QString::number(hardRSChartId));
        if (hardChartId == 0 || rsRefused)
            return true;
        // The key is filled only now, because it takes the ids just obtained from the host.
        FillKey(hardChartId, m_boxSetting, m_reversalBoxes, m_rsChartID, m_rsRatioMultiplier);
        // Here a missing instance row is added, unlike in LoadLines, which only looks for one.
        const int32_t instanceId = m_chartInstance.GetChartInstanceID(true);
        if (logging)
            AnnotationLog::write(QStringLiteral("Saving Chart Line - SaveLine - GetChartInstanceID: nChartInstanceID = ")
                                 + keyLogText(instanceId));
        if (instanceId == 0)
            return !m_chartInstance.lastLookupFailed();   // an incomplete key stores nothing
        if (!err.step(6, [&] { return m_rsLines->AddNew(); }) || err.failed())
            return false;
        adding = true;
        // Only a new row is given the instance id; an edited row keeps the instance it was stored
        // under.
        if (!err.step(6, [&] { return m_rsLines->setValue(S::nChartInstanceID, instanceId); }) || err.failed()) {
            m_rsLines->CancelUpdate();
            return false;
        }
        // The line takes the row's id once the row is stored.
        newId = m_rsLines->value(S::nChartLineID).toInt();
    }

    // The reverse of loading: the column becomes a date and an offset, which AddLineDo later adds
    // up to a column again. Without a lookup the date stays 0.
    double date = 0;
    int32_t offset = 0;
    if (m_chartLookup)
        m_chartLookup->GetDate(line.nStartCol, date, offset);
    if (date == 0) {
        // The new row never comes to be: the line's next change adds it.
        m_rsLines->CancelUpdate();
        return true;
    }
    const QList<std::pair<QString, QVariant>> fields{
        {S::dteStart, date},
        {S::nColOffset, offset},
        {S::nColLen, nullable(line.vColLen)},
        {S::nPerpLen, nullable(line.vPerpLen)},
        {S::sngStartPrice, line.sngStartPrice},
        {S::sngEndPrice, line.sngEndPrice},
        {S::sngThickness, line.Thickness()},
        {S::nColour, line.Colour()},
        {S::nStyle, line.Style()},
    };
    // Any error met, even one the user let pass, stores nothing: the row keeps what it had
    // and the line its flags, to be stored whole by the next save.
    for (const auto &[column, value] : fields) {
        // One refused column cancels the whole row, so a row never ends up with a mixture of old
        // and new fields.
        if (!err.step(7, [&] { return m_rsLines->setValue(column, value); }) || err.failed()) {
            m_rsLines->CancelUpdate();
            return false;
        }
    }
    if (!err.step(7, [&] { return m_rsLines->Update(); }) || err.failed()) {
        m_rsLines->CancelUpdate();
        return false;
    }
    // The id is taken over only after Update has succeeded. After a failure the line still has 0,
    // and the next save adds a row afresh.
    if (adding) {
        if (line.lneControl)
            line.lneControl->Tag = QString::number(newId);
        line.nChartLineID = newId;
    }
    if (logging)
        AnnotationLog::write(QStringLiteral("Saving Chart Line - SaveLine - Update: Details:")
                             + QStringList{AnnotationLog::dateText(date), QString::number(offset),
                                           AnnotationLog::text(line.vColLen), AnnotationLog::text(line.vPerpLen),
                                           AnnotationLog::text(line.sngStartPrice), AnnotationLog::text(line.sngEndPrice),
                                           AnnotationLog::text(line.Thickness()), QString::number(line.Colour()),
                                           QString::number(line.Style())}
                                   .join(QStringLiteral(", ")));
    return true;
}

void clsChartLines::SaveLineSettings(clsChartLine &line)
{
    // Reads the line's position back from its element, the reverse of what the view does when it
    // draws. Without an element, a view or a positive square size the line keeps its values.
    if (!line.lneControl || !m_view)
        return;
    const TrendLineElement &e = *line.lneControl;
    const double t = m_view->TwipsPerUnit() * m_view->SquareSize();
    if (t <= 0)
        return;
    // The left end is the start; ends are whole twips, halves to the even neighbour.
    const bool firstIsStart = e.X1 < e.X2;
    // When both X are equal, end 2 is taken as the start, so a vertical line still gets a definite
    // start and end price.
    const double sx = std::nearbyint(firstIsStart ? e.X1 : e.X2);
    const double sy = std::nearbyint(firstIsStart ? e.Y1 : e.Y2);
    const double ex = std::nearbyint(firstIsStart ? e.X2 : e.X1);
    const double ey = std::nearbyint(firstIsStart ? e.Y2 : e.Y1);
    // With squares of 300 twips, x = 600 gives 2 whole squares and so column 3, the column the
    // view would draw at 600.
    const auto columnAt = [&](double x) { return static_cast<int32_t>(std::floor(x / t + 0.5)) + 1; };
    const auto valueAt = [&](double y) {
        // Squares are counted from the bottom edge: with a height of 6000, squares of 300 and y =
        // 4500, the square number is 5.
        const auto square = static_cast<int32_t>(std::floor((m_view->SurfaceHeight() - y) / t + 0.5));
        const double value = m_view->GetValueFromSquareNo(square);
        // Rounds to four decimals, so 1.23456 becomes 1.2346.
        return static_cast<float>(std::floor(value * 10000.0 + 0.5) / 10000.0);
    };
    const int32_t startCol = columnAt(sx);
    line.nStartCol = startCol;
    // The start is the left end, so the length is never negative; a vertical line gets 0.
    line.vColLen = columnAt(ex) - startCol;
    // With vPerpLen Null the line is a free line from here on, and drawing takes its end from
    // vColLen and sngEndPrice.
    line.vPerpLen = QVariant();
    line.sngStartPrice = valueAt(sy);
    line.sngEndPrice = valueAt(ey);
}

void clsChartLines::DrawLines()
{
    if (m_view)
        m_view->DrawLines(*this);
}

void clsChartLines::ClearLines()
{
    // The view goes first, because it finds the elements to erase through the index in each
    // lneControl. The loop after it lets go of the elements when there is no view.
    if (m_view)
        m_view->ClearLines(*this);
    for (const auto &line : m_lines)
        line->lneControl.reset();
    m_lineControls = 0;
}

void clsChartLines::UnloadLines()
{
    // The lines must still be in the list here, since the view walks it to erase their elements.
    // UnloadElements then removes whatever else is loaded, apart from the rubber band.
    ClearLines();
    m_lines.clear();
    if (m_view)
        m_view->UnloadElements();
    m_lineControls = 0;
    // The selection is a position in the list just emptied, so it cannot be kept.
    DeselectLine();
}

// ---- Mouse edits ----
// Surface units are the chart surface's logical coordinates; the elements and handles are
// placed in twips; k = twips per unit serves both axes.

double clsChartLines::twipsPerUnit() const
{
    // 0 stands for no usable scale; MouseDown, ResizeLine and Resize do nothing then.
    return m_view ? m_view->TwipsPerUnit() : 0;
}

// The grid intersection nearest a surface point, in twips.
std::pair<double, double> clsChartLines::NearestPoint(double x, double y) const
{
    // Needs a view and a square size above 0. Example: with k = 20, squares of 15 units and a
    // height of 6000 twips, the point (37, 100) lies 2.47 squares from the left and 13.33 from the
    // bottom. These round to 2 and 13, which gives (600, 2100).
    const double k = twipsPerUnit();
    const double s = m_view->SquareSize();
    const double t = k * s;
    const double height = m_view->SurfaceHeight();
    const double verticalExtent = k > 0 ? height / k : 0;
    const double column = std::floor(x / s + 0.5);
    // Rows are counted from the bottom edge, as in SaveLineSettings, so a snapped point falls on a
    // whole square number there.
    const double row = std::floor((verticalExtent - y) / s + 0.5);
    return {column * t, height - row * t};
}

bool clsChartLines::PointValid(double x, double y) const
{
    // The edges belong to the surface, so a line may end exactly on the border.
    return x >= 0 && x <= m_view->SurfaceWidth() && y >= 0 && y <= m_view->SurfaceHeight();
}

// Selects the first line within 60 twips of the point, measured at right angles inside the
// line's window; clears the selection when none is.
bool clsChartLines::LineSelected(float x, float y)
{
    const auto k = static_cast<float>(twipsPerUnit());
    const float px = x * k;
    const float py = y * k;
    for (int32_t i = 1; i <= TotLines(); ++i) {
        // A line without an element is not drawn and so cannot be hit.
        const TrendLineElement *e = Line(i)->lneControl.get();
        if (!e)
            continue;
        const auto x1 = static_cast<float>(e->X1), y1 = static_cast<float>(e->Y1);
        const auto x2 = static_cast<float>(e->X2), y2 = static_cast<float>(e->Y2);
        // The distance below is measured to an endless line. This window, 60 twips wider than the
        // line on each side, rules out points that lie far beyond its ends.
        if (!(std::min(x1, x2) - 60 < px && px < std::max(x1, x2) + 60 && std::min(y1, y2) - 60 < py
              && py < std::max(y1, y2) + 60))
            continue;
        // The sign is turned because Y grows downwards. For a line from (0, 0) to (300, 300) the
        // slope is -1, and the point (150, 100) is |-150 + 100| / 1.414, about 35 twips, away. A
        // slope of 0 stands for vertical as well as horizontal, so the two are told apart by their
        // Y values below.
        const float slope = x1 != x2 ? (y2 - y1) / (x1 - x2) : 0.0f;
        float distance = 0;
        if (slope != 0)
            distance = std::fabs(slope * (px - x1) + (py - y1)) / std::sqrt(slope * slope + 1);
        else if (y1 == y2)
            distance = std::fabs(py - y1);
        else
            distance = std::fabs(px - x1);
        if (distance <= 60) {
            SelectLine(i);
            return true;
        }
    }
    DeselectLine();
    return false;
}

void clsChartLines::MouseDown(float sngX, float sngY)
{
    if (!m_view || twipsPerUnit() <= 0)
        return;
    if (LineSelected(sngX, sngY)) {
        // The element is there: LineSelected answers true only for a line that has one, and has
        // just made that line the selection.
        const TrendLineElement &e = *SelectedLine()->lneControl;
        m_dragLine = true;
        // The ends at the time of the press are kept, and each move is worked out from them. Steps
        // therefore do not add up rounding, and a refused move does not disturb the next one.
        m_dragX1 = e.X1;
        m_dragY1 = e.Y1;
        m_dragX2 = e.X2;
        m_dragY2 = e.Y2;
        std::tie(m_pressX, m_pressY) = NearestPoint(sngX, sngY);
        // Must be kept before DeselectLine, which sets mnSelectedLine to 0.
        m_dragLineIndex = mnSelectedLine;
        DeselectLine();
        return;
    }
    DeselectLine();
    // The view owns this element; MouseUp hides it and drops the pointer.
    m_rubberBand = m_view->RubberBandElement();
    if (!m_rubberBand)
        return;
    const auto [x, y] = NearestPoint(sngX, sngY);
    m_rubberBand->Visible = true;
    // Both ends start on the same point, so a click without a drag has length 0 and MouseUp makes
    // no line of it.
    m_rubberBand->X1 = m_rubberBand->X2 = x;
    m_rubberBand->Y1 = m_rubberBand->Y2 = y;
    m_rubberBand->BorderColor = 0;
    m_newLine = true;
}

void clsChartLines::Drag(float sngX, float sngY)
{
    // A line being moved goes before a new one. For a new line handle 1 is used, so end 1 stays at
    // the press and end 2 follows the mouse.
    if (m_dragLine)
        MoveLine(sngX, sngY);
    else if (m_newLine && m_rubberBand)
        ResizeLine(*m_rubberBand, 1, sngX, sngY);
}

// Nothing is stored while a line moves; a move that would take an end off the surface is
// refused as a whole.
void clsChartLines::MoveLine(float x, float y)
{
    clsChartLine *line = Line(m_dragLineIndex);
    if (!line || !line->lneControl)
        return;
    const auto [px, py] = NearestPoint(x, y);
    // Both ends shift by the same whole number of squares, so length and slope stay as they were.
    // Pressed at 600 with the mouse now nearest 900, an end at 1200 goes to 1500.
    const double x1 = m_dragX1 + px - m_pressX, y1 = m_dragY1 + py - m_pressY;
    const double x2 = m_dragX2 + px - m_pressX, y2 = m_dragY2 + py - m_pressY;
    if (!PointValid(x1, y1) || !PointValid(x2, y2))
        return;
    TrendLineElement &e = *line->lneControl;
    e.X1 = x1;
    e.Y1 = y1;
    e.X2 = x2;
    e.Y2 = y2;
}

// Puts one end (handle 0: end 1, handle 1: end 2) on the grid intersection nearest the
// surface point, horizontal, vertical or at 45 degrees when the option asks for it.
void clsChartLines::ResizeLine(TrendLineElement &element, int32_t handle, double x, double y)
{
    const double k = twipsPerUnit();
    if (k <= 0)
        return;
    // This is the end that stays put, in surface units: end 1 while handle 1 moves end 2, and the
    // other way round for handle 0.
    const double fx = std::nearbyint(handle == 1 ? element.X1 : element.X2) / k;
    const double fy = std::nearbyint(handle == 1 ? element.Y1 : element.Y2) / k;
    const clsCVNOptions *options = clsCVNOptions::current();
    // Without program options the directions are restricted as well.
    if (!options || options->b45DegreeTrendLinesOnly) {
        const double dx = std::fabs(fx - x);
        const double dy = std::fabs(fy - y);
        // A direction more than twice as long as the other wins: 50 across and 20 down becomes
        // horizontal, while 30 across and 20 down counts as 45 degrees.
        if (dx > 2 * dy) {
            y = fy;
        } else if (dy > 2 * dx) {
            x = fx;
        } else {
            // Both distances are replaced by their root mean square: 30 and 20 both become about
            // 25.5. The side of the fixed end on which the mouse lies is kept.
            const double e = std::sqrt((dx * dx + dy * dy) / 2);
            x = x > fx ? fx + e : fx - e;
            y = y > fy ? fy + e : fy - e;
        }
    }
    const auto [tx, ty] = NearestPoint(x, y);
    // A point off the surface leaves the element as it was after the last accepted move.
    if (!PointValid(tx, ty))
        return;
    if (handle == 1) {
        element.X2 = tx;
        element.Y2 = ty;
    } else {
        element.X1 = tx;
        element.Y1 = ty;
    }
    // While a new line is drawn, the rubber band shows the look it will get: straight lines solid
    // and 2 pixels wide, others dotted and 1 wide, which matches DefaultStyle and
    // DefaultThickness.
    if (m_newLine) {
        const bool straight = element.X1 == element.X2 || element.Y1 == element.Y2;
        element.BorderStyle = straight ? 1 : 3;
        element.BorderWidth = straight ? 2 : 1;
    }
}

void clsChartLines::MouseUp(float sngX, float sngY)
{
    if (m_dragLine) {
        m_dragLine = false;
        // Selecting after the move puts the handles on the new ends; MouseDown had hidden them.
        SelectLine(m_dragLineIndex);
        if (clsChartLine *line = Line(m_dragLineIndex)) {
            // MoveLine changed only the element, so the line's column and prices have to be read
            // back before the save.
            SaveLineSettings(*line);
            line->bDirty = true;
            SaveLines();
        }
    } else if (m_rubberBand && m_newLine
               && std::hypot(m_rubberBand->X1 - m_rubberBand->X2, m_rubberBand->Y1 - m_rubberBand->Y2) > 90) {
        // RemoveLine does not lower this counter, so the new index is not one that a drawn line
        // still uses.
        ++m_lineControls;
        // The element is a copy of the rubber band with its two ends, so it already lies where the
        // user drew the line.
        std::shared_ptr<TrendLineElement> element = m_view->LoadElement(m_lineControls);
        if (element) {
            element->Visible = true;
            auto line = std::make_unique<clsChartLine>();
            line->Initialise(this);
            line->lneControl = element;
            // The reference outlives the move below, since only the pointer to the line goes into
            // the vector.
            clsChartLine &added = *line;
            m_lines.push_back(std::move(line));
            SelectLine(TotLines());
            // The defaults on the next line read the prices and the column length, so these must
            // be filled in from the element first.
            SaveLineSettings(added);
            added.LoadSettings(0, DefaultThickness(added), DefaultStyle(0, added));
            added.bDirty = true;
            SaveLines();
        }
    } else if (m_view) {
        // A click that neither moved a line nor drew one longer than 90 twips selects the line
        // under the mouse or clears the selection.
        LineSelected(sngX, sngY);
    }
    // Cleared on each path; left set, it would make ResizeLine restyle a stored line when one of
    // its handles is dragged.
    m_newLine = false;
    if (m_rubberBand)
        m_rubberBand->Visible = false;
    m_rubberBand = nullptr;
}

void clsChartLines::StartResize()
{
    // Kept for Resize and EndResize, because DeselectLine sets the selection to 0.
    m_resizeLine = mnSelectedLine;
    DeselectLine();
}

// The pressed handle stays where it was: the mouse lies at its corner plus the offset.
void clsChartLines::Resize(int32_t nHandleNo, float sngX, float sngY)
{
    clsChartLine *line = Line(m_resizeLine);
    const double k = twipsPerUnit();
    if (!line || !line->lneControl || k <= 0 || (nHandleNo != 0 && nHandleNo != 1))
        return;
    const auto [left, top] = m_view->HandlePosition(nHandleNo);
    ResizeLine(*line->lneControl, nHandleNo, (left + sngX) / k, (top + sngY) / k);
    // The line is stored on each step of a resize, unlike a move, which is stored on MouseUp. If
    // the ends cross, the line's start changes over to the new left end, while the element keeps
    // its ends and the handle still moves the same one.
    SaveLineSettings(*line);
    line->bDirty = true;
    SaveLines();
}

void clsChartLines::EndResize()
{
    if (!Line(m_resizeLine))
        return;
    // Shows the handles again, now at the ends as resized.
    SelectLine(m_resizeLine);
    if (!SaveLine(m_resizeLine))
        Line(m_resizeLine)->bDirty = true;
}

// A line without a row (never stored, or deleted elsewhere) still leaves the chart.
void clsChartLines::RemoveLine(int32_t position)
{
    clsChartLine *line = Line(position);
    if (!line)
        return;
    ErrorScope err(QStringLiteral("clsChartLines.RemoveLine"));
    const int32_t rowId = static_cast<int32_t>(CorvaneGen::SafeVal(line->nChartLineID));
    // The row is deleted only when the seek has found it, so the table's current row is the one
    // that belongs to this line.
    if (rowId != 0 && m_rsLines && m_rsLines->isOpen()
        && err.step(1, [&] { return m_rsLines->Seek({rowId}); }) && !m_rsLines->NoMatch())
        err.step(1, [&] { return m_rsLines->Delete(); });
    // Must come before the erase, because the view finds the element through the line.
    if (m_view)
        m_view->ClearLine(*line);
    // Later lines move down one position, so a stored position may now mean another line.
    // DeleteLine and DeleteAllLines clear the selection afterwards for that reason.
    m_lines.erase(m_lines.begin() + (position - 1));
}

void clsChartLines::DeleteLine()
{
    if (mnSelectedLine == 0)
        return;
    RemoveLine(mnSelectedLine);
    DeselectLine();
}

void clsChartLines::DeleteAllLines()
{
    if (m_lines.empty())
        return;
    // Going from the last line to the first keeps the positions still to be visited unchanged.
    for (int32_t i = TotLines(); i >= 1; --i)
        RemoveLine(i);
    DeselectLine();
}

void clsChartLines::MakeInvisible()
{
    // The elements stay loaded and are only hidden.
    for (int32_t i = TotLines(); i >= 1; --i) {
        if (const auto &element = Line(i)->lneControl)
            element->Visible = false;
    }
    // Taken before DeselectLine clears it; the next LoadLines selects this position again.
    m_hiddenSelection = mnSelectedLine;
    DeselectLine();
}

void clsChartLines::SelectLine(int32_t position)
{
    if (m_view)
        m_view->SelectLine(*this, position);
    // The position is stored without a check. For one that has no line or no element the view
    // places no handles, and later use goes through Line(), which answers nullptr when it is out
    // of range.
    mnSelectedLine = position;
}

void clsChartLines::DeselectLine()
{
    if (m_view)
        m_view->DeselectLine();
    mnSelectedLine = 0;
}

std::vector<clsChartLines::PrintedLine> clsChartLines::PrintLines(bool vbUsePrintSettings) const
{
    std::vector<PrintedLine> printed;
    if (!m_view)
        return printed;
    const double s = m_view->SquareSize();
    const double t = m_view->TwipsPerUnit() * s;
    if (t <= 0)
        return printed;
    const clsCVNOptions *options = clsCVNOptions::current();
    // Stays 0 when the print settings are not wanted or there are no options.
    const int32_t printWidth = vbUsePrintSettings && options ? options->nPrintTrendLineThickness : 0;
    // Turns twips back into surface units: with t = 300 and s = 15, 600 twips become 30.
    const auto unit = [&](double twips) { return static_cast<int32_t>(std::nearbyint(twips / t * s)); };
    for (const auto &line : m_lines) {
        // Printing takes the ends and the look from the element, so a line that is not drawn is
        // not printed.
        const TrendLineElement *e = line->lneControl.get();
        if (!e)
            continue;
        PrintedLine p;
        p.x1 = unit(e->X1);
        p.y1 = unit(e->Y1);
        p.x2 = unit(e->X2);
        p.y2 = unit(e->Y2);
        // Element style 1, solid, becomes pen style 0, and any other becomes 2. Only pen style 2
        // takes the width from the options; a solid line prints at 15 times its pixel width, so 2
        // pixels give 30.
        p.penStyle = e->BorderStyle == 1 ? 0 : 2;
        p.width = p.penStyle == 2 ? printWidth : 15 * e->BorderWidth;
        p.colour = e->BorderColor;
        printed.push_back(p);
    }
    return printed;
}

void clsChartLines::SetProperties(clsChartLine &line)
{
    if (m_view)
        m_view->SetProperties(line);
}
