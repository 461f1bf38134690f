#include "charting/datasources/HeldCharts.h"

#include "charting/core/Language.h"
#include "charting/datasources/DataSourceIds.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::atomic<int> active{0};
std::mutex notesMutex;
QSet<int32_t> notes;
// Market averages found held in the run, in the order found.
QList<HeldCharts::HeldAverage> averages;

thread_local HeldCharts::AverageRead *averageRead = nullptr;
thread_local HeldCharts::AverageWatch *averageWatch = nullptr;

// A source reads a chart by its own id; a run may know it by the composite's, raised above it.
int32_t sourceId(int32_t chartId)
{
    return DataSourceIds::isOutsideId(chartId) ? chartId - DataSourceIds::CompositeOffset : chartId;
}

} // namespace

HeldCharts::HeldCharts()
{
    const std::lock_guard lock(notesMutex);
    if (active++ == 0) {
        notes.clear();
        averages.clear();
    }
}

HeldCharts::~HeldCharts()
{
    const std::lock_guard lock(notesMutex);
    if (--active == 0) {
        notes.clear();
        averages.clear();
    }
}

bool HeldCharts::collecting()
{
    return active.load() > 0;
}

void HeldCharts::note(int32_t chartId)
{
    if (active.load() == 0)
        return;
    const std::lock_guard lock(notesMutex);
    if (AverageRead *read = averageRead; read && sourceId(read->m_chartId) == sourceId(chartId)) {
        read->m_held = true;
        if (AverageWatch *watch = averageWatch)
            watch->m_missed = true;
        const auto known = std::find_if(averages.cbegin(), averages.cend(), [&](const HeldAverage &held) {
            return held.chartId == sourceId(chartId);
        });
        if (known == averages.cend())
            averages.append({sourceId(chartId), read->m_code});
        return;
    }
    notes.insert(sourceId(chartId));
}

bool HeldCharts::take(int32_t chartId)
{
    const std::lock_guard lock(notesMutex);
    return notes.remove(sourceId(chartId));
}

HeldCharts::AverageRead::AverageRead(int32_t chartId, const QString &code)
    : m_outer(averageRead), m_chartId(chartId), m_code(code)
{
    averageRead = this;
    if (active.load() == 0)
        return;
    const std::lock_guard lock(notesMutex);
    m_held = std::any_of(averages.cbegin(), averages.cend(),
                         [&](const HeldAverage &held) { return held.chartId == sourceId(chartId); });
    if (m_held && averageWatch)
        averageWatch->m_missed = true;
}

HeldCharts::AverageRead::~AverageRead()
{
    averageRead = m_outer;
}

HeldCharts::AverageWatch::AverageWatch() : m_outer(averageWatch)
{
    averageWatch = this;
}

HeldCharts::AverageWatch::~AverageWatch()
{
    averageWatch = m_outer;
    // A watch inside another watches part of the outer one's chart.
    if (m_outer && m_missed)
        m_outer->m_missed = true;
}

QList<HeldCharts::HeldAverage> HeldCharts::heldAverages()
{
    const std::lock_guard lock(notesMutex);
    return averages;
}

QString HeldCharts::averageReportText(const QStringList &averageCodes, const QStringList &chartCodes)
{
    return Language::GetMessage(
        9856,
        {averageCodes.join(QStringLiteral(", ")), QString::number(chartCodes.size()),
         chartCodes.join(QStringLiteral(", "))},
        QStringLiteral("Another program held the data of the market average ([!Average]) past the wait: the "
                       "relative strength of [!Count] chart(s) was left out ([!Codes])."));
}

QString HeldCharts::reportText(const QStringList &codes)
{
    return Language::GetMessage(9842, {QString::number(codes.size()), codes.join(QStringLiteral(", "))},
                                QStringLiteral("[!Count] chart(s) were left out: another program held their data, or "
                                               "removed their security, when they were read ([!Codes])."));
}
