#pragma once

#include <QString>

// Small stateless date and text helpers of the download engine that other parts of the
// downloader use too.
namespace EngineTexts {

// The user's short date for a YYYYMMDD integer; empty for 0. The pattern and separator are
// the locale's unless given (tests and callers with a fixed layout pass them).
QString FormatDateLocale(int date);
QString FormatDateByLocalePattern(int date, const QString &pattern, QChar separator);
QString ShortenText(const QString &text, int n);
double RoundUp(double x, int decimals);        // towards +infinity for positives, towards 0 for negatives
double TextToFloat(const QString &text);       // "," accepted as decimal sign
double TextToFloat(QStringView text);
QString DropLeadingZero(const QString &text);

} // namespace EngineTexts
