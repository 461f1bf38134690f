#include "platform/runtime/Clock.h"

#include <mutex>

namespace {

struct FixedNow
{
    std::mutex mutex;
    std::optional<QDateTime> value;
};

FixedNow &fixedNow()
{
    static FixedNow fixed;
    return fixed;
}

} // namespace

namespace Clock {

QDateTime now()
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    return fixed.value ? *fixed.value : QDateTime::currentDateTime();
}

void setFixed(std::optional<QDateTime> dateTime)
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    fixed.value = std::move(dateTime);
}

} // namespace Clock
