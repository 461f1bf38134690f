/*
 * Keeps one OverlaySet for each chart model, keyed by the model's address, and turns the window's
 * line and note commands into calls on it. prepareChart has to run first, as it makes the set;
 * prepareDisplay then adds the drawers once a control has a display for that model. The other
 * methods find the set through the model pointer, and a model without one has nothing to change.
 * Commands that open a dialog or a question look the lines or notes up again once it closes.
 */
#include "charting/windows/ChartAnnotationCommands.h"

#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/annotations/clsMovingAverageItems.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ChartNoteCommands.h"
#include "charting/windows/ChartTrendLineView.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmTrendLineSettings.h"
#include "platform/jet/JetDatabase.h"

#include <QMessageBox>

#include <algorithm>

// A chart model's trend lines and notes, and what the display pass reaches them through.
struct ChartAnnotationCommands::OverlaySet
{
    // Declared first so that it is destroyed last: both drawers below are built on the lines and
    // notes it owns.
    std::unique_ptr<ChartAnnotations> annotations;
    // The drawers stay null until prepareDisplay has run for a control that shows this model.
    std::unique_ptr<ChartLineOverlay> lines;
    std::unique_ptr<ChartNoteOverlay> notes;
};

ChartAnnotationCommands::ChartAnnotationCommands(const std::array<ctlPnFChart *, 3> &controls, IAnnotationHost *host,
                                                 QWidget *window)
    : m_controls(controls), m_host(host), m_window(window)
{
}

ChartAnnotationCommands::~ChartAnnotationCommands()
{
    clear();
}

void ChartAnnotationCommands::clear()
{
    // The note commands go first, as they hold a reference to the notes of one of the sets.
    m_noteCommands.reset();
    m_noteCommandsChart = nullptr;
    m_sets.clear();
}

ChartAnnotations *ChartAnnotationCommands::prepareChart(const clsChart &chart, const std::shared_ptr<JetDatabase> &database)
{
    // A new model may take a freed one's address: what is kept under it belongs to the old one.
    std::erase_if(m_sets, [this, &chart](const auto &entry) {
        // The chart's own entry goes even while a control shows it, so each call starts with fresh
        // lines and notes. Other entries stay only while a control holds their model: with sets
        // for A and B, B still on a control and C being prepared, A goes and B stays.
        return entry.first == &chart
            || std::none_of(m_controls.begin(), m_controls.end(),
                            [&](const ctlPnFChart *control) { return control && control->Chart() == entry.first; });
    });
    // The cached note commands would refer to notes that went with the erased set; notes() makes
    // new ones when next asked.
    if (m_noteCommandsChart && !m_sets.contains(m_noteCommandsChart)) {
        m_noteCommands.reset();
        m_noteCommandsChart = nullptr;
    }
    // Comes after the clean-up, so without a database the chart has no set and the lookups return
    // null for it.
    if (!database)
        return nullptr;
    auto set = std::make_shared<OverlaySet>();
    set->annotations = std::make_unique<ChartAnnotations>(database->path(), database, m_host);
    ChartAnnotations *annotations = set->annotations.get();
    // Moving the shared pointer leaves the ChartAnnotations where it is, so the pointer taken
    // above stays good. The caller does not own it and may use it only while the set lives.
    m_sets[&chart] = std::move(set);
    return annotations;
}

void ChartAnnotationCommands::prepareDisplay(ChartDisplay &display)
{
    for (ctlPnFChart *control : m_controls) {
        // The display is matched by address to the control that holds it; the model is then taken
        // from that control.
        if (!control || control->chartDisplay() != &display)
            continue;
        const auto found = m_sets.find(control->Chart());
        if (found == m_sets.end())
            break;
        OverlaySet &set = *found->second;
        set.lines = std::make_unique<ChartLineOverlay>(
            set.annotations->mobjLines(), *control->vsdChartControl(),
            std::array<QWidget *, 2>{control->picHandleControl(0), control->picHandleControl(1)});
        // The old note drawer is destroyed before the new one is built. Assignment alone would
        // build the new one first, with both alive on the same control.
        set.notes.reset();
        set.notes = std::make_unique<ChartNoteOverlay>(
            set.annotations->mobjNotes(), *control->vsdChartControl(),
            [control](QWidget *textBox) { control->registerNoteTextBox(textBox); }, display, *control->Chart());
        // The display gets plain pointers: the set goes on owning the drawers, and the single
        // moving-average list serves every display.
        display.setOverlays(set.lines.get(), set.notes.get(), &m_movingAverageList);
        break;
    }
}

// Copies the values, so a later change to the averages needs another call. Null leaves an empty
// list with default flags.
void ChartAnnotationCommands::refreshMovingAverages(const clsMovingAverageItems *averages)
{
    m_movingAverageList = {};
    if (!averages)
        return;
    m_movingAverageList.Show = averages->Show();
    m_movingAverageList.ShowRS = averages->ShowRS();
    for (const auto &average : averages->Items())
        m_movingAverageList.Items.push_back({average->Boxes(), average->AverageType(), average->Color()});
}

// An unknown model gives an empty handle, whose lock() is null, so callers test only the locked
// pointer.
std::weak_ptr<ChartAnnotationCommands::OverlaySet> ChartAnnotationCommands::overlaysOf(const clsChart *chart) const
{
    const auto found = m_sets.find(chart);
    return found == m_sets.end() ? std::weak_ptr<OverlaySet>() : found->second;
}

// The model pointer is only compared with the keys, not followed, so null simply finds nothing.
ChartAnnotations *ChartAnnotationCommands::annotationsOf(const clsChart *chart) const
{
    const auto found = m_sets.find(chart);
    return found == m_sets.end() ? nullptr : found->second->annotations.get();
}

clsChartLines *ChartAnnotationCommands::linesOf(const clsChart *chart) const
{
    ChartAnnotations *annotations = annotationsOf(chart);
    return annotations ? &annotations->mobjLines() : nullptr;
}

// Keeps one commands object, for the model last asked for. A pointer got for chart A is dead once
// notes() has been called for chart B, or once A's set is dropped. A model without a set gives
// null and leaves the cached object alone.
IChartNoteCommands *ChartAnnotationCommands::notes(const clsChart *chart)
{
    ChartAnnotations *annotations = annotationsOf(chart);
    if (!annotations)
        return nullptr;
    if (m_noteCommandsChart != chart) {
        m_noteCommands = std::make_unique<ChartNoteCommands>(annotations->mobjNotes());
        m_noteCommandsChart = chart;
    }
    return m_noteCommands.get();
}

void ChartAnnotationCommands::clearLines()
{
    for (const auto &[chart, set] : m_sets)
        set->annotations->mobjLines().ClearLines();
}

void ChartAnnotationCommands::loadLinesOnly(const clsChart *chart)
{
    if (ChartAnnotations *annotations = annotationsOf(chart)) {
        annotations->mobjLines().DrawLines();
        annotations->mobjNotes().LoadNotes();
    }
}

// The first two flags concern the given chart, the third all three controls. If the given chart
// has no lines and another shown chart has 2, chartHasLines is false and someHasLines true.
ChartAnnotationCommands::LineMenuState ChartAnnotationCommands::lineMenuState(const clsChart *chart) const
{
    LineMenuState state;
    if (ChartAnnotations *current = annotationsOf(chart)) {
        // A selection is a position above 0.
        state.selected = current->mobjLines().mnSelectedLine > 0;
        state.chartHasLines = current->mobjLines().TotLines() > 0;
    }
    for (const ctlPnFChart *control : m_controls)
        if (ChartAnnotations *annotations = annotationsOf(control->Chart()))
            state.someHasLines = state.someHasLines || annotations->mobjLines().TotLines() > 0;
    return state;
}

int32_t ChartAnnotationCommands::noteCount(const clsChart *chart) const
{
    ChartAnnotations *annotations = annotationsOf(chart);
    return annotations ? annotations->mobjNotes().NoteCount() : 0;
}

void ChartAnnotationCommands::deleteLine(const clsChart *chart)
{
    if (ChartAnnotations *annotations = annotationsOf(chart))
        annotations->mobjLines().DeleteLine();
}

void ChartAnnotationCommands::editLineSettings(const clsChart *chart)
{
    const std::weak_ptr<OverlaySet> held = overlaysOf(chart);
    const std::shared_ptr<OverlaySet> set = held.lock();
    const int32_t position = set ? set->annotations->mobjLines().mnSelectedLine : 0;
    const clsChartLine *selected = set ? set->annotations->mobjLines().Line(position) : nullptr;
    if (!selected)
        return;
    // The dialog edits a copy of the look; the line is looked up again when it closes.
    const int32_t lineId = selected->nChartLineID;
    // Declared before the dialog, so it outlives the dialog that points to it.
    clsChartLine look;
    look.LoadSettings(selected->Colour(), selected->Thickness(), selected->Style());
    frmTrendLineSettings dialog(m_window);
    dialog.setSelectedLine(&look);
    General::CenterForm(&dialog, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::shared_ptr<OverlaySet> after = held.lock();
    clsChartLine *line = after ? after->annotations->mobjLines().Line(position) : nullptr;
    if (!line || line->nChartLineID != lineId)
        return;
    // All three settings are written back and saved on acceptance, even if the user changed none
    // of them.
    line->setThickness(look.Thickness());
    line->setColour(look.Colour());
    line->setStyle(look.Style());
    line->bDirty = true;
    line->Refresh();
    line->Save();
}

// A handler replaces the message box altogether. It takes the question before the title, the
// message box the title before the question. In the box only Yes agrees; closing it counts as No.
bool ChartAnnotationCommands::ask(const QString &question, const QString &title) const
{
    if (m_askYesNo)
        return m_askYesNo(question, title);
    return QMessageBox::question(m_window, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool ChartAnnotationCommands::askDeleteAllLines(int32_t lines) const
{
    return ask(Language::GetMessage(891, {QString::number(lines)}),
               Language::GetString(892, QStringLiteral("Delete All Lines")));
}

void ChartAnnotationCommands::deleteAllChartLines(const clsChart *chart)
{
    const std::weak_ptr<OverlaySet> held = overlaysOf(chart);
    const std::shared_ptr<OverlaySet> set = held.lock();
    // A chart without a set counts as 0 lines, so no question appears for it.
    const int32_t lines = set ? set->annotations->mobjLines().TotLines() : 0;
    if (lines <= 0 || !askDeleteAllLines(lines))
        return;
    if (const std::shared_ptr<OverlaySet> after = held.lock())
        after->annotations->mobjLines().DeleteAllLines();
}

// Asks once for all the controls together: charts with 2, 0 and 3 lines give one question about 5.
// A control without a chart adds nothing, and a total of 0 asks nothing.
void ChartAnnotationCommands::deleteAllLines()
{
    int32_t lines = 0;
    for (const ctlPnFChart *control : m_controls)
        if (control->Chart())
            lines += control->Chart()->TotLines();
    if (lines <= 0 || !askDeleteAllLines(lines))
        return;
    // The charts shown once the question is answered.
    for (const ctlPnFChart *control : m_controls)
        if (ChartAnnotations *annotations = annotationsOf(control->Chart()))
            annotations->mobjLines().DeleteAllLines();
}

void ChartAnnotationCommands::deleteAllNotes(const clsChart *chart)
{
    const std::weak_ptr<OverlaySet> held = overlaysOf(chart);
    const std::shared_ptr<OverlaySet> set = held.lock();
    if (!set || set->annotations->mobjNotes().NoteCount() <= 0)
        return;
    if (!ask(Language::GetString(1137, QStringLiteral("Do you want to delete all the comments of this chart?")),
             Language::GetString(1138, QStringLiteral("Delete All Comments"))))
        return;
    if (const std::shared_ptr<OverlaySet> after = held.lock())
        after->annotations->mobjNotes().DeleteAllNotes();
}
