#include "charting/datasources/HeldCharts.h"

#include "charting/core/Language.h"
#include "charting/datasources/DataSourceIds.h"

#include <QSet>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> active{0};
std::mutex notesMutex;
QSet<int32_t> notes;

// A source reads a chart by its own id; a run may know it by the composite's, raised above it.
int32_t sourceId(int32_t chartId)
{
    return DataSourceIds::isOutsideId(chartId) ? chartId - DataSourceIds::CompositeOffset : chartId;
}

} // namespace

HeldCharts::HeldCharts()
{
    const std::lock_guard lock(notesMutex);
    if (active++ == 0)
        notes.clear();
}

HeldCharts::~HeldCharts()
{
    const std::lock_guard lock(notesMutex);
    if (--active == 0)
        notes.clear();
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
    notes.insert(sourceId(chartId));
}

bool HeldCharts::take(int32_t chartId)
{
    const std::lock_guard lock(notesMutex);
    return notes.remove(sourceId(chartId));
}

QString HeldCharts::reportText(const QStringList &codes)
{
    return Language::GetMessage(9842, {QString::number(codes.size()), codes.join(QStringLiteral(", "))},
                                QStringLiteral("[!Count] chart(s) were left out: another program held their data, or "
                                               "removed their security, when they were read ([!Codes])."));
}
