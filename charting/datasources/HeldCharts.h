#pragma once

#include <QList>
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

    // While one lives on a thread, that thread reads a market average for a chart's relative
    // strength: found held, it is noted apart from the charts (so it leaves out no chart of
    // that code) and is not read again for the rest of the run, whose other charts would each
    // wait for it in turn.
    class AverageRead
    {
    public:
        AverageRead(int32_t chartId, const QString &code);
        ~AverageRead();
        AverageRead(const AverageRead &) = delete;
        AverageRead &operator=(const AverageRead &) = delete;

        // Held now, or found held earlier in the run: the relative strength has no market average.
        bool held() const { return m_held; }

    private:
        friend class HeldCharts;
        AverageRead *m_outer = nullptr;
        int32_t m_chartId = 0;
        QString m_code;
        bool m_held = false;
    };

    // Watches the chart worked on this thread while it lives: whether its relative strength
    // went without a held market average.
    class AverageWatch
    {
    public:
        AverageWatch();
        ~AverageWatch();
        AverageWatch(const AverageWatch &) = delete;
        AverageWatch &operator=(const AverageWatch &) = delete;

        bool missed() const { return m_missed; }

    private:
        friend class HeldCharts;
        AverageWatch *m_outer = nullptr;
        bool m_missed = false;
    };

    struct HeldAverage
    {
        int32_t chartId = 0;   // as its source reads it
        QString code;          // as the chart model asked for it; a source without codes gives none
    };
    // The market averages found held in the run, in the order found.
    static QList<HeldAverage> heldAverages();
    // What a run's report says of the charts whose relative strength went without them.
    static QString averageReportText(const QStringList &averageCodes, const QStringList &chartCodes);
};
