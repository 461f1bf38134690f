#pragma once

#include <QStringList>

// How current the end-of-day data of the quote service is: the date of one well-known symbol
// in each of three markets (US, Germany, Hong Kong), or "N/A" where a market cannot be asked.
namespace LatestQuoteDateProbe {

QStringList ProbeLatestQuoteDates();

} // namespace LatestQuoteDateProbe
