#pragma once

#include <QStringList>

#include <atomic>

// How current the end-of-day data of the quote service is: the date of one well-known symbol
// in each of three markets (US, Germany, Hong Kong), or "N/A" where a market cannot be asked.
namespace LatestQuoteDateProbe {

// A cancel flag that turns true ends the fetch under way and leaves the rest "N/A".
QStringList ProbeLatestQuoteDates(const std::atomic<bool> *cancel = nullptr);

} // namespace LatestQuoteDateProbe
