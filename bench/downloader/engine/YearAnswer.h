/*
 * Builds a year's answer text from the seed alone, with no clock or random source, so the same
 * seed gives the same 252 rows in each run.
 */
#pragma once

#include <QDate>
#include <QString>

// A year of daily history as the chart server answers it: header, then weekdays newest first.
inline QString YearAnswer(int seed = 0)
{
    QString text = QStringLiteral("Date,Open,High,Low,Close,Volume,Adj Close\n");
    QDate day(2009, 12, 31);
    double close = 20.0 + seed % 50;
    for (int n = 0; n < 252; day = day.addDays(-1)) {
        // The loop still steps day back here but n stays, so weekends don't use up rows.
        if (day.dayOfWeek() > 5)
            continue;
        // With seed 0 the first row closes at 20 - 0.05 = 19.95.
        close += ((n * 7 + seed) % 11 - 5) * 0.01;
        text += day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(",%1,%2,%3,%4,%5,%4\n")
                                                                   .arg(close - 0.1, 0, 'f', 2)
                                                                   .arg(close + 0.3, 0, 'f', 2)
                                                                   .arg(close - 0.4, 0, 'f', 2)
                                                                   .arg(close, 0, 'f', 2)
                                                                   .arg(100000 + n * 37);
        ++n;
    }
    return text;
}
