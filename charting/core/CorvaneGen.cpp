/*
 * Converts loosely typed values to numbers and numbers to display text, and adds small text, list
 * look-up and program-start helpers. Incoming values pass through variantToNumber, which hands
 * texts to textToNumber; FormatValue and CurrencyFormat then build the digits with formatFixed and
 * add a symbol as the display options ask. Those options come from a replaceable source function
 * that displayOptions asks anew, while a CurrencyFormat keeps one reading of them. ShownNumber
 * goes the other way, from shown text to number.
 */
#include "charting/core/CorvaneGen.h"

#include "charting/core/DisplayOptions.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace CorvaneGen {

bool gbAbort = false;
// Used where the display options carry no symbol of their own; "$" holds until another is
// assigned.
QString gsCurrencySymbol = QStringLiteral("$");

namespace {

std::function<DisplayOptions()> &optionsSource()
{
    static std::function<DisplayOptions()> source;
    return source;
}

// A text read as a number as every Variant coercion of the program reads it: the user's locale
// first (grouping allowed), then the invariant form, then a currency symbol or hexadecimal/octal
// prefixes.
std::optional<double> textToNumber(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The order decides ambiguous texts: in a locale that groups with ".", "1.234" is taken as
    // 1234 here and never reaches the invariant reading as 1.234.
    const QLocale locale;
    bool ok = false;
    double d = locale.toDouble(text, &ok);
    if (ok)
        return d;
    d = QLocale::c().toDouble(text, &ok);
    if (ok)
        return d;
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty() && text.contains(symbol)) {
        QString stripped = text;
        stripped.remove(symbol);
        d = locale.toDouble(stripped.trimmed(), &ok);
        if (ok)
            return d;
    }
    // "&H1F" gives 31 and, below, "&o17" gives 15; a bad digit falls through to nullopt.
    if (text.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        const qlonglong v = text.mid(2).toLongLong(&ok, 16);
        if (ok)
            return double(v);
    }
    if (text.startsWith(QLatin1String("&o"), Qt::CaseInsensitive)) {
        const qlonglong v = text.mid(2).toLongLong(&ok, 8);
        if (ok)
            return double(v);
    }
    return std::nullopt;
}

// Null, empty and non-numbers answer nullopt.
std::optional<double> variantToNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QDate:
        return OleDate::fromDate(value.toDate());
    case QMetaType::QDateTime:
        return OleDate::fromDateTime(value.toDateTime());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return textToNumber(value.toString());
    default:
        break;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (ok)
        return d;
    return std::nullopt;
}

// A Format pattern of the shape "0", "0,000", "0.00" or "#0.": rounded half away from zero,
// at least one integer digit, the locale's symbols.
QString formatFixed(const NumberSymbols &symbols, double value, int decimals, bool grouping,
                    bool keepPoint = false)
{
    const int places = std::max(decimals, 0);
    // Rounding comes before the sign test, so -0.004 at two places shows as zero without a minus.
    const double rounded = VbNumbers::roundHalfAway(value, places);
    const QString plain = QString::number(std::fabs(rounded), 'f', places);
    const qsizetype dot = plain.indexOf(u'.');
    const QStringView integer = QStringView(plain).left(dot < 0 ? plain.size() : dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(plain).mid(dot + 1);
    const qsizetype n = integer.size();
    const bool grouped = grouping && n > 3;
    QString text;
    text.reserve(symbols.minus.size() + n + (grouped ? (n - 1) / 3 * symbols.group.size() : 0)
                 + symbols.point.size() + fraction.size());
    if (rounded < 0)
        text += symbols.minus;
    if (grouped) {
        // A separator goes before digit i when a multiple of three digits is left: 1234567 has
        // seven, so at i = 1 and i = 4, matching the (7 - 1) / 3 = 2 separators reserved above.
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                text += symbols.group;
            text += integer[i];
        }
    } else {
        text += integer;
    }
    // keepPoint leaves a bare decimal point when there are no decimals, as in "12.".
    if (!fraction.isEmpty() || keepPoint) {
        text += symbols.point;
        text += fraction;
    }
    return text;
}

QString formatFixed(double value, int decimals, bool grouping, bool keepPoint = false)
{
    return formatFixed(NumberSymbols(QLocale()), value, decimals, grouping, keepPoint);
}

QString currencySymbol(const DisplayOptions &options, const QString &fallbackSymbol)
{
    return options.sCurrencySymbol.isEmpty() ? fallbackSymbol : options.sCurrencySymbol;
}

bool symbolFirst(const DisplayOptions &options)
{
    // The option is a text: "True" in any case or "-1", the number for true, puts the symbol
    // first; any other text, an empty one too, puts it last.
    return options.bPrefixCurrencySymbol.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || options.bPrefixCurrencySymbol == QLatin1String("-1");
}

QString addSymbol(const QString &text, const DisplayOptions &options)
{
    const QString symbol = currencySymbol(options, gsCurrencySymbol);
    return symbolFirst(options) ? symbol + text : text + symbol;
}

} // namespace

void setDisplayOptionsSource(std::function<DisplayOptions()> source)
{
    optionsSource() = std::move(source);
}

DisplayOptions displayOptions()
{
    return optionsSource() ? optionsSource()() : DisplayOptions();
}

QString localeCurrencySymbol()
{
    const QString symbol = QLocale().currencySymbol(QLocale::CurrencySymbol);
    return symbol.isEmpty() ? QStringLiteral("$") : symbol;
}

double SafeVal(const QVariant &value)
{
    return variantToNumber(value).value_or(0.0);
}

QString FormatValue(const QVariant &value, bool percent, bool noSymbol,
                    const std::optional<QVariant> &magnitude)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("N/A");
    ErrorScope err(QStringLiteral("CorvaneGen.FormatValue"));
    const auto number = variantToNumber(value);
    // The magnitude only picks the layout. Value 250.5 with magnitude 5000 gives "251": no
    // decimals, no symbol, and no grouping because the value itself is below 1000.
    const auto size = magnitude ? variantToNumber(*magnitude) : number;
    if (!number || !size) {
        // A text that is no number is reported and gives an empty string, unlike a null value,
        // which is shown as "N/A".
        err.report(20, RtError::fromNumber(RtErrorNumber::TypeMismatch));
        return {};
    }
    // This layout ignores the display options and does not multiply by 100: 12.5 shows as 12.50
    // with a percent sign.
    if (percent)
        return formatFixed(*number, 2, false) + u'%';
    const DisplayOptions options = displayOptions();
    QString text;
    if (*size >= 1000)
        text = formatFixed(*number, 0, *number >= 1000);
    else
        text = formatFixed(*number, options.nPriceDecimalPlaces, false, true);
    if (!noSymbol && *size < 1000 && options.bShowCurrencySymbol)
        text = addSymbol(text, options);
    return text;
}

QString FormatCur(const QVariant &value, const QVariant &decimals)
{
    const auto number = variantToNumber(value);
    if (!number)
        return {};
    const int places = int(VbNumbers::toInt32Clamped(SafeVal(decimals)));
    if (std::optional<QString> text = CurrencyFormat().format(*number, places))
        return *std::move(text);
    ErrorScope(QStringLiteral("CorvaneGen.FormatCur"))
        .report(30, RtError::fromNumber(RtErrorNumber::Overflow));
    return {};
}

NumberSymbols::NumberSymbols(const QLocale &locale)
    : group(locale.groupSeparator())
    , point(locale.decimalPoint())
    , minus(locale.negativeSign())
{}

CurrencyFormat::CurrencyFormat()
    : m_symbols(QLocale())
{
    const DisplayOptions options = displayOptions();
    m_showSymbol = options.bShowCurrencySymbol;
    m_symbol = currencySymbol(options, gsCurrencySymbol);
    m_symbolFirst = symbolFirst(options);
}

std::optional<QString> CurrencyFormat::format(double number, int decimals) const
{
    // The fixed-point range of the Currency type: ten-thousandths in 64 bits.
    constexpr double kCurrencyLimit = 922337203685477.5807;
    if (std::fabs(number) > kCurrencyLimit)
        return std::nullopt;
    // Two roundings follow each other: half to even at four decimals, then half away from zero in
    // formatFixed. With two decimals 0.00496 becomes 0.0050 and then 0.01, where a single rounding
    // would give 0.00.
    const double amount = VbNumbers::roundHalfEven(number, 4);
    QString text = formatFixed(m_symbols, amount, decimals, true);
    if (m_showSymbol)
        text = m_symbolFirst ? m_symbol + text : text + m_symbol;
    return text;
}

std::optional<double> ShownNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(u'%')) {
        t.chop(1);
    } else {
        // The symbol the formatters use is tried first, then the locale's; the first that matches
        // at either end is removed once.
        const QString symbols[] = {currencySymbol(displayOptions(), gsCurrencySymbol), localeCurrencySymbol()};
        for (const QString &symbol : symbols) {
            if (symbol.isEmpty())
                continue;
            if (t.startsWith(symbol))
                t.remove(0, symbol.size());
            else if (t.endsWith(symbol))
                t.chop(symbol.size());
            else
                continue;
            break;
        }
    }
    // Symbols are gone before the letter test below, so one made of letters, such as "kr", does
    // not turn an amount into a word.
    t = t.trimmed();
    // Letters make a code or a word, never a number: "1E5", "NaN" and "inf" stay texts.
    if (t.isEmpty() || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }))
        return std::nullopt;
    bool ok = false;
    double value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FormatFolder(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'\\'))
        return folder;
    return folder + u'\\';
}

QString CaptionToText(const QString &caption)
{
    QString text = caption;
    text.remove(u'&');
    return text;
}

int32_t CountStrOccurances(const QString &find, const QString &text)
{
    // indexOf finds an empty text at every position and the search would not advance, so the loop
    // below could not end.
    if (find.isEmpty())
        return 0;
    int32_t count = 0;
    qsizetype pos = text.indexOf(find);
    while (pos >= 0) {
        ++count;
        // Continuing after the whole match counts without overlap: "aa" occurs once in "aaa".
        pos = text.indexOf(find, pos + find.size());
    }
    return count;
}

QString RemoveChr(const QString &characters, const QString &text)
{
    QString result = text;
    for (const QChar c : characters)
        result.remove(c);
    return result;
}

QString ReplaceChr(const QString &characters, const QString &replacement, const QString &text)
{
    QString result = text;
    // The passes run one after another, so a replacement can itself be replaced: with characters
    // "ab" and replacement "bb", "a" becomes "bb" and then "bbbb".
    for (const QChar c : characters)
        result.replace(c, replacement);
    return result;
}

QString millimeterText(float value, float minimum, float maximum)
{
    float v = value;
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return formatFixed(double(v), 2, false);
}

QString restrictionText()
{
    // Zero and negative weeks both mean no restriction.
    const int weeks = displayOptions().nBPIgnoreWeeks;
    if (weeks >= 2)
        return Language::GetMessage(428, {QString::number(weeks)});
    if (weeks == 1)
        return Language::GetString(429, QStringLiteral("Ignore inactive charts older than 1 week"));
    return Language::GetString(430, QStringLiteral("No restrictions"));
}

void ReportError(const QString &text)
{
    Utilities::PrintLogFileMessage(text);
}

QString RunProg(const QString &command, bool wait)
{
    ErrorScope err(QStringLiteral("CorvaneGen.RunProg"));
    // The command is a bare file path, not a command line; a path that names no existing file
    // gives the empty answer without a report.
    const QFileInfo info(command);
    if (!info.isFile() || info.isHidden())
        return {};
    if (wait) {
        // execute answers -2 when the program cannot start and -1 when it crashes; the program's
        // own nonzero exit code is no error here.
        if (QProcess::execute(info.absoluteFilePath(), {}) < 0)
            err.report(30, RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
        return {};
    }
    // The program starts in its own folder here, while the waiting branch leaves it the current
    // folder of this process.
    if (!QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath()))
        err.report(30, RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
    return {};
}

bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto"));
}

int32_t findItemData(const QList<int32_t> &itemData, int32_t value)
{
    const qsizetype i = itemData.indexOf(value);
    return i < 0 ? -1 : int32_t(i);
}

int32_t findItemText(const QStringList &texts, const QString &text)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts[i] == text)
            return int32_t(i);
    }
    return -1;
}

int32_t findComboListIndex(const QStringList &texts, bool sorted, bool caseSensitive,
                           const QString &sought)
{
    const QString key = caseSensitive ? sought : sought.toUpper();
    const auto entry = [&](qsizetype i) { return caseSensitive ? texts[i] : texts[i].toUpper(); };
    const qsizetype count = texts.size();
    if (count == 0)
        return -1;
    // Halves the range until one entry is left. The list must be in code unit order, of the
    // upper-cased texts when case is ignored. Seeking C in A, B, C, D: C is not above C, so width
    // becomes 2; C is above B, so start becomes 1.
    if (sorted) {
        qsizetype start = 0, width = count;
        while (width > 1) {
            const qsizetype half = width / 2;
            if (QStringView(key).compare(entry(start + half), Qt::CaseSensitive) > 0) {
                start += half;
                width -= half;
            } else {
                width = half;
            }
        }
        // An equal entry narrows the range without moving start, so the first match can sit at
        // start + 1; in the example the scan passes B and returns 2.
        for (qsizetype i = start; i < start + 8 && i < count; ++i) {
            if (entry(i) == key)
                return int32_t(i);
        }
        return -1;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (entry(i) == key)
            return int32_t(i);
    }
    return -1;
}

} // namespace CorvaneGen
