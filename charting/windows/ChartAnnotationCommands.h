#pragma once

#include "charting/chart/drawing/ChartOverlays.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class ChartAnnotations;
class ChartDisplay;
class ChartLineOverlay;
class ChartNoteOverlay;
class IAnnotationHost;
class IChartNoteCommands;
class JetDatabase;
class QWidget;
class clsChart;
class clsChartLines;
class clsMovingAverageItems;
class ctlPnFChart;

// The trend lines, comments and moving averages of the chart window's charts: each chart model's
// lines and notes with what draws them on its control, and the commands that change them. A
// command that asks the user first holds a handle that knows when a display has replaced the
// model meanwhile, never a pointer into it.
class ChartAnnotationCommands
{
public:
    // controls: the window's three chart controls; host: what the lines ask for hard ids and
    // the start date; window: the parent of the dialogs and questions (none owned).
    ChartAnnotationCommands(const std::array<ctlPnFChart *, 3> &controls, IAnnotationHost *host, QWidget *window);
    ~ChartAnnotationCommands();
    ChartAnnotationCommands(const ChartAnnotationCommands &) = delete;
    ChartAnnotationCommands &operator=(const ChartAnnotationCommands &) = delete;

    // A new chart model's own lines and notes, made on the database; those of models the controls
    // no longer hold go. nullptr without a database.
    ChartAnnotations *prepareChart(const clsChart &chart, const std::shared_ptr<JetDatabase> &database);
    // The new display of a control draws its model's lines and notes on the control's surface,
    // and the moving averages.
    void prepareDisplay(ChartDisplay &display);
    // The moving averages as every display draws them, taken anew from the window's list.
    void refreshMovingAverages(const clsMovingAverageItems *averages);
    // Drops every model's lines and notes with what draws them (the window's end).
    void clear();

    // The trend lines and notes of a chart model shown; nullptr for another model.
    ChartAnnotations *annotationsOf(const clsChart *chart) const;
    clsChartLines *linesOf(const clsChart *chart) const;
    IChartNoteCommands *notes(const clsChart *chart);
    void clearLines();
    // The chart's trend lines drawn again and its notes reloaded.
    void loadLinesOnly(const clsChart *chart);

    // What the line items of the menus offer.
    struct LineMenuState
    {
        bool selected = false;        // a line of the chart is selected
        bool chartHasLines = false;   // the chart has lines
        bool someHasLines = false;    // a shown chart has lines
    };
    LineMenuState lineMenuState(const clsChart *chart) const;
    int32_t noteCount(const clsChart *chart) const;

    // The commands on the chart's lines and notes.
    void deleteLine(const clsChart *chart);
    void editLineSettings(const clsChart *chart);
    void deleteAllChartLines(const clsChart *chart);
    void deleteAllLines();
    void deleteAllNotes(const clsChart *chart);

    // Asks a yes-or-no question (text, title); a message box unless set.
    void setQuestionHandler(std::function<bool(const QString &, const QString &)> ask) { m_askYesNo = std::move(ask); }

private:
    struct OverlaySet;

    std::weak_ptr<OverlaySet> overlaysOf(const clsChart *chart) const;
    bool ask(const QString &question, const QString &title) const;
    bool askDeleteAllLines(int32_t lines) const;

    std::array<ctlPnFChart *, 3> m_controls;
    IAnnotationHost *m_host;
    QWidget *m_window;
    std::map<const clsChart *, std::shared_ptr<OverlaySet>> m_sets;
    MovingAverageList m_movingAverageList;
    std::unique_ptr<IChartNoteCommands> m_noteCommands;
    const clsChart *m_noteCommandsChart = nullptr;
    std::function<bool(const QString &, const QString &)> m_askYesNo;
};
