#pragma once

#include <QStringList>

#include <cstdint>

// Charts an analysis run could not read because another program (the downloader) held their
// data, or removed their security from its folder: while a run collects them, a source that meets such a chart notes it here, on whatever
// thread reads it, instead of showing its load-failure message; the run leaves the chart out
// and names it in its report. Outside a run nothing is collected.
class HeldCharts
{
public:
    // Collects for the length of the run (of the outermost, should runs nest).
    HeldCharts();
    ~HeldCharts();
    HeldCharts(const HeldCharts &) = delete;
    HeldCharts &operator=(const HeldCharts &) = delete;

    static bool collecting();
    // From any thread: the chart's data were held by another program.
    static void note(int32_t chartId);
    // Whether the chart was noted since it was last taken; takes the note.
    static bool take(int32_t chartId);
    // What a run's report says of the charts it left out, by their codes.
    static QString reportText(const QStringList &codes);
};
