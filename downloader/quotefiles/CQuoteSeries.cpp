#include "downloader/quotefiles/CQuoteSeries.h"

#include "downloader/quotefiles/TextHelpers.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

using TextHelpers::SplitText;
using TextHelpers::TextToDouble;

namespace {

// A ratio "new:old" as a factor; false when it has no ":" or is no positive finite factor
// ("1:0", "0:1"), which would turn every price infinite or zero.
bool readRatio(const QString &ratio, float &factor)
{
    CStringArrayEx parts;
    if (SplitText(ratio, parts, QStringLiteral(":")) == 0 || parts.size() < 2)
        return false;
    const double value = TextToDouble(parts.at(0)) / TextToDouble(parts.at(1));
    if (!(value > 0.0) || !std::isfinite(float(value)))
        return false;
    factor = float(value);
    return true;
}

QString refusedAt(const QString &what, const QString &date)
{
    return what + QStringLiteral(" of ") + date + QStringLiteral(" cannot adjust the prices");
}

// A "YYYY-MM-DD" date becomes YYYYMMDD; other forms are left as they are.
QString normalDate(const QString &date)
{
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return isoDate.match(date).hasMatch() ? QString(date).remove(u'-') : date;
}

// The price factor, the amount taken off and the split product leave prices finite and not zero.
bool factorsSound(float factor, float offset, float splits)
{
    return std::isnormal(factor) && factor > 0.0f && std::isfinite(offset) && std::isnormal(splits) && splits > 0.0f;
}

bool isCalendarDate(const QString &yyyymmdd)
{
    return yyyymmdd.size() == 8 && QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).isValid();
}

} // namespace

void CQuoteSeries::noteBadLine(const QString &reason)
{
    // The first bad line is the one the error log names.
    if (m_strError.isEmpty())
        m_strError = reason;
}

bool CQuoteSeries::ParseSplitDividendText(const QString &text)
{
    CStringArrayEx lines;
    SplitText(text, lines, QStringLiteral("\n"));
    for (int i = 1; i < lines.size(); ++i) {
        CStringArrayEx fields;
        SplitText(lines.at(i), fields, QStringLiteral(","));
        if (fields.size() < 3)
            break;
        const QString date = fields.at(1).trimmed();
        if (fields.at(0) == u"DIVIDEND") {
            m_pendingDividends.append({date, float(TextToDouble(fields.at(2)))});
        } else {
            float factor = 1.0f;
            if (!readRatio(fields.at(2), factor)) {
                m_strError = refusedAt(QStringLiteral("The split ") + fields.at(2).trimmed(), date);
                return false;
            }
            m_pendingSplits.append({date, factor});
        }
    }
    return true;
}

float CQuoteSeries::SplitFactorAfter(const QString &date)
{
    float r = 1.0f;
    while (!m_splits.isEmpty() && m_splits.first().strDate > date) {
        r = r / m_splits.first().fValue;
        m_splits.removeFirst();
    }
    return r;
}

bool CQuoteSeries::AdjustPrices(const CStringArrayEx &answerLines, int dividendMethod, bool divideVolume,
                                int volumeDivisor, const QString &splitDividendText)
{
    float F = 1.0f, E = 0.0f, C = 1.0f, D = 1.0f;
    QString currentDate = TextHelpers::TodayText();
    const bool haveText = !splitDividendText.isEmpty();
    if (haveText && !ParseSplitDividendText(splitDividendText))
        return false;

    for (const QString &line : answerLines) {
        QuoteRecord record;
        if (haveText) {
            if (!m_pendingDividends.isEmpty() && m_pendingDividends.first().strDate == currentDate)
                m_dividends.append(m_pendingDividends.takeFirst());
            if (!m_pendingSplits.isEmpty() && m_pendingSplits.first().strDate == currentDate)
                m_splits.append(m_pendingSplits.takeFirst());
        }
        if (line.startsWith(QLatin1String("DIVIDEND")) || line.startsWith(QLatin1String("SPLIT"))) {
            CStringArrayEx fields;
            SplitText(line, fields, QStringLiteral(","));
            if (fields.size() < 3)
                return false;
            if (line.startsWith(QLatin1String("DIVIDEND"))) {
                m_dividends.append({fields.at(1).trimmed(), float(TextToDouble(fields.at(2)))});
            } else {
                float factor = 1.0f;
                if (!readRatio(fields.at(2), factor)) {
                    m_strError = refusedAt(QStringLiteral("The split ") + fields.at(2).trimmed(), fields.at(1).trimmed());
                    return false;
                }
                m_splits.append({fields.at(1).trimmed(), factor});
            }
        }
        if (line.isEmpty() || (line.at(0) != u'1' && line.at(0) != u'2'))
            continue;
        CStringArrayEx fields;
        SplitText(line, fields, QStringLiteral(","));
        auto field = [&fields](int n) { return TextToDouble(fields.GetAtOr(n, QString())); };
        // Dates written YYYY-MM-DD always become YYYYMMDD, with or without a dividend text. A
        // line whose date is no day of the calendar is a bad line: it is left out and reported.
        const QString lineDate = normalDate(fields.GetAtOr(0, QString()));
        if (!isCalendarDate(lineDate)) {
            noteBadLine(QStringLiteral("The line of ") + lineDate.left(20) + QStringLiteral(" has no real date"));
            continue;
        }
        currentDate = lineDate;
        const double rawClose = field(4);
        bool splitNoted = false;
        while (!m_dividends.isEmpty() && m_dividends.first().strDate > currentDate) {
            const DateValue dividend = m_dividends.takeFirst();
            const float W = SplitFactorAfter(QString::number(TextHelpers::TextToInt(dividend.strDate) - 1));
            F *= W;
            E *= W;
            C *= W;
            if (C != D) {
                record.fSplit = W;
                splitNoted = true;
            }
            record.fDividend = dividend.fValue;
            const float U = dividend.fValue;
            // A dividend against a close of 0 would make the factor infinite; with method 3 one
            // at or above the close would turn every older price to 0 or below.
            if (((dividendMethod == 2 || dividendMethod == 3) && !(rawClose > 0.0))
                || (dividendMethod == 3 && !(U < rawClose))) {
                m_strError = refusedAt(QStringLiteral("The dividend"), dividend.strDate);
                return false;
            }
            switch (dividendMethod) {
            case 1: E = E - U; break;
            case 2: F = float(F / (U / rawClose + 1.0)); break;
            case 3: F = float(F * (1.0 - U / rawClose)); break;
            default: break;
            }
            // Whatever the method, a dividend beyond reason must not turn every older price
            // infinite or zero.
            if (!factorsSound(F, E, C)) {
                m_strError = refusedAt(QStringLiteral("The dividend"), dividend.strDate);
                return false;
            }
        }
        const QString splitDate = m_splits.isEmpty() ? currentDate : m_splits.first().strDate;
        const float Y = SplitFactorAfter(currentDate);
        F *= Y;
        E *= Y;
        C *= Y;
        if (!factorsSound(F, E, C)) {
            m_strError = refusedAt(QStringLiteral("The split"), splitDate);
            return false;
        }
        if (C != D && !splitNoted)
            record.fSplit = Y;
        D = C;
        record.fLow = float(field(3) * F + E);
        if (dividendMethod == 1 && record.fLow <= 0.0f)
            return true;
        record.strDate = currentDate;
        record.fOpen = float(field(1) * F + E);
        record.fHigh = float(field(2) * F + E);
        record.fClose = float(rawClose * F + E);
        record.fUnadjClose = float(rawClose);
        // A price beyond the stored single's range would be stored as an infinity.
        if (!std::isfinite(record.fOpen) || !std::isfinite(record.fHigh) || !std::isfinite(record.fLow)
            || !std::isfinite(record.fClose) || !std::isfinite(record.fUnadjClose)) {
            noteBadLine(QStringLiteral("The prices of ") + currentDate + QStringLiteral(" are out of range"));
            continue;
        }
        // Volumes follow the splits only (a dividend changes no share count); they are computed
        // in double and kept in 64 bits, never through a 32-bit integer.
        const double shares = field(5) / double(C);
        if (!std::isfinite(shares) || std::fabs(shares) >= 9.0e18) {
            m_strError = refusedAt(QStringLiteral("The volume"), currentDate);
            return false;
        }
        int64_t volume = static_cast<int64_t>(shares);
        if (volume < 0)
            volume = -volume;
        if (divideVolume && volumeDivisor > 0)
            volume /= volumeDivisor;
        record.nVolume = volume;
        m_records.prepend(record);
    }
    return true;
}
