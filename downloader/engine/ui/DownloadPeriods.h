#pragma once

#include <QStringList>

// The period choices of the download dialogs: intraday servers offer minute periods, daily ones
// the longer periods. The texts are stored in the settings as they stand.
inline const QStringList IntradayPeriods = {QStringLiteral("Daily"), QStringLiteral("1 minute"), QStringLiteral("5 minute"),
                                            QStringLiteral("10 minute"), QStringLiteral("15 minute"), QStringLiteral("20 minute"),
                                            QStringLiteral("30 minute"), QStringLiteral("60 minute")};
inline const QStringList DailyPeriods = {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly")};
