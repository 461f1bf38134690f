#include "charting/core/Clock.h"

namespace {

std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}

} // namespace

namespace Clock {

QDateTime now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

void setFixed(std::optional<QDateTime> dateTime)
{
    fixedNow() = std::move(dateTime);
}

} // namespace Clock
