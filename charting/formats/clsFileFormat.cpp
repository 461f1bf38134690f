/*
 * Loads, edits and saves the definition of a text price format, parses lines by it and prints bars
 * by it. ReadFile() or CreateCVNFormat() fills the settings, NewSourceFile() takes a code or date
 * from the file name, and ParseLine() then splits a line and handles its fields by m_columnKinds.
 * Output goes through a LinePrinter that printer() sets up again once m_printerReady is cleared.
 * Parsing also changes settings: a StexTypeId field sets m_amountDivisor, and GetDate() may
 * exchange the two date layouts.
 */
#include "charting/formats/clsFileFormat.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/formats/FormatKeys.h"
#include "charting/formats/FormatMessages.h"
#include "charting/formats/UserLocale.h"
#include "charting/formats/clsImportFile.h"
#include "platform/inifile/IniFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QFileInfo>
#include <QIODevice>
#include <algorithm>

#include <cmath>
#include <limits>

namespace {

// The limit for prices and volumes alike: GetValue() and the Volume column do not take a result of
// larger magnitude.
constexpr float FloatMax = std::numeric_limits<float>::max();

// Y or YES in any letter case. An empty or unknown text is neither yes nor no, so the caller picks
// the default: isYes() leaves a switch off when its key is absent, !isNo() leaves it on.
bool isYes(const QString &value)
{
    const QString upper = value.toUpper();
    return upper == u"Y" || upper == u"YES";
}

bool isNo(const QString &value)
{
    const QString upper = value.toUpper();
    return upper == u"N" || upper == u"NO";
}

// A number of a definition file: written with "." and read in that form or the locale's.
bool definitionNumber(const QString &text, double &value)
{
    // The "." form goes first, so a text both forms could read, such as "1.500" where "." groups
    // thousands, gives 1.5 and not 1500.
    if (FieldText::parseNumber(text, {u'.', 0}, value))
        return true;
    const UserLocale &user = UserLocale::current();
    return FieldText::parseNumber(text, {user.decimal, user.group}, value);
}

// Written with "." so that definitionNumber() reads it back at its first try on any locale; 15
// digits hold a 32-bit value exactly.
QString numberText(double value)
{
    return FieldText::generalNumber(value, 15, u'.');
}

// DateSerial: a day or month beyond its range carries into the next month or year.
QDate dateSerial(int year, int month, int day)
{
    // The century is added before the months are counted, so that a carry starts from the full
    // year.
    if (year >= 0 && year <= 99)
        year = OleDate::expandTwoDigitYear(year);
    // The usual case needs no carry, since every month has a day 28.
    if (month >= 1 && month <= 12 && day >= 1 && day <= 28 && year >= 100 && year <= 9999)
        return QDate(year, month, day);
    // Counts months from year 0: month 14 of 2023 gives 24289, which is year 2024 and month 2.
    // Below zero the quotient is rounded down by hand, since C++ rounds toward zero and would
    // leave a month below 1.
    const int64_t months = int64_t(year) * 12 + (month - 1);
    const int64_t carriedYear = months >= 0 ? months / 12 : (months - 11) / 12;
    const int carriedMonth = static_cast<int>(months - carriedYear * 12) + 1;
    if (carriedYear < 100 || carriedYear > 9999)
        return QDate();
    // Starts at day 1 and adds the rest: day 31 of February 2023 becomes 3 March, and day 0 the
    // last day of the month before. The year is tested again because the added days can carry it
    // out of range.
    const QDate date = QDate(static_cast<int>(carriedYear), carriedMonth, 1).addDays(day - 1);
    return date.year() >= 100 && date.year() <= 9999 ? date : QDate();
}

// Returns 1 to 12, or 0 when no name matches. The name used within a date and the standalone name
// are both compared, as some languages spell them differently.
int localeMonth(QStringView text)
{
    const QLocale &locale = UserLocale::current().locale;
    for (int m = 1; m <= 12; ++m) {
        for (const auto form : {QLocale::LongFormat, QLocale::ShortFormat}) {
            if (text.compare(locale.monthName(m, form), Qt::CaseInsensitive) == 0
                || text.compare(locale.standaloneMonthName(m, form), Qt::CaseInsensitive) == 0)
                return m;
        }
    }
    return 0;
}

// Only the years a date layout reads (100 to 9999) hold prices: the locale's patterns and ISO
// would also take "1/2/0003" and "0003-01-02".
QDate withinLayoutYears(QDate date)
{
    return date.isValid() && date.year() >= 100 && date.year() <= 9999 ? date : QDate();
}

// Reads a date when the format names no layout: by the locale's short pattern with a four-digit
// year, by that pattern as it stands, by the long pattern and last by ISO. The first locale
// pattern that fits decides; if its year is out of range the result is a null date and the rest
// are not tried.
QDate generalDate(QStringView field)
{
    const QString text = field.trimmed().toString();
    const QLocale &locale = UserLocale::current().locale;
    QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // Replacing "yy" inside "yyyy" would double it to eight letters, so a pattern that already has
    // four is left alone.
    if (!shortFormat.contains(QStringLiteral("yyyy")))
        shortFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    for (const QString &format : {shortFormat, locale.dateFormat(QLocale::ShortFormat),
                                  locale.dateFormat(QLocale::LongFormat)}) {
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return withinLayoutYears(date);
    }
    return withinLayoutYears(QDate::fromString(text, Qt::ISODate));
}

} // namespace

// An empty decimal character stands for the locale's own number symbols. The locale's decimal and
// the current year are taken once here, so a long-lived object keeps both even if UserLocale or
// the year changes.
clsFileFormat::clsFileFormat(Rules rules)
    : m_rules(rules)
{
    const UserLocale &user = UserLocale::current();
    m_localeDecimal = QString(QChar(user.decimal));
    if (m_localeDecimal.isEmpty())
        m_localeDecimal = QStringLiteral(".");
    setDecimalSeparator(QString());
    m_currentYear = Clock::now().date().year();
}

void clsFileFormat::setDecimalSeparator(const QString &decimal)
{
    m_decimalChar = decimal;
    const UserLocale &user = UserLocale::current();
    // A format that names its decimal character reads numbers the same on every locale; the
    // other of "." and "," is then its group symbol.
    if (decimal.size() == 1) {
        const char16_t d = decimal.at(0).unicode();
        m_numbers = {d, char16_t(d == u'.' ? u',' : d == u',' ? u'.' : 0)};
    } else {
        m_numbers = {user.decimal, user.group};
    }
    // The printer holds its own copy of the decimal character, so it must be set up again before
    // the next line is printed.
    m_printerReady = false;
}

// Leaves m_printerReady alone, because appendLine() tests the divisor for each bar and passes the
// outcome to the printer.
void clsFileFormat::setAmountInCents(bool cents)
{
    m_amountDivisor = cents ? 100.0f : 1.0f;
}

// Also builds the second layout that GetDate() falls back on, which differs in the length of the
// year: "dd/mm/yy" gives "dd/mm/yyyy" and the reverse. Four y's must stand together to lose two of
// them; scattered ones are reported, and the layout itself is still taken.
void clsFileFormat::setDateFormat(const QString &format)
{
    qsizetype count = 0;
    for (const QChar ch : format) {
        if (ch == u'y' || ch == u'Y')
            ++count;
    }
    const qsizetype first = format.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive);
    if (count == 2) {
        m_altDateFormat = format.left(first) + QStringLiteral("yy") + format.mid(first);
    } else if (count == 4) {
        bool oneRun = true;
        for (qsizetype i = first; i < first + 4; ++i) {
            if (i >= format.size() || format[i].toUpper() != u'Y')
                oneRun = false;
        }
        if (oneRun)
            m_altDateFormat = format.left(first) + format.mid(first + 2);
        else
            Errors::HandleError(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall), 0,
                                QStringLiteral("clsFileFormat.SetDateFormat"));
    }
    m_dateFormat = format;
    m_printerReady = false;
}

// Splits the comma list into m_columns. An empty item is the loop's one exit, so it ends the list
// and whatever follows it is not read.
void clsFileFormat::setColumns(const QString &columns)
{
    m_columns.clear();
    QStringView rest(columns);
    while (true) {
        const QStringView item = FieldText::nextItem(rest, u",", m_collapseSeparators);
        const QString text = FieldText::hasQuote(item) ? FieldText::removeQuotes(item)
                                                       : item.toString();
        if (text.isEmpty())
            break;
        m_columns.append(FieldText::trimBlanks(text).toString());
    }
    columnsChanged();
}

// Translates the names into kinds once, so that parseText() can switch on a value instead of
// comparing names for each field. It must run after m_columns changes, since parseText() takes the
// column count from m_columnKinds and uses the same index in m_columns.
void clsFileFormat::columnsChanged()
{
    m_columnKinds.clear();
    for (const QString &token : m_columns)
        m_columnKinds.append(FormatKeys::columnToken(token));
    m_printerReady = false;
}

// Gives blank and tab as the words setSeparator() understands, so that a saved definition reads
// back to the same state. SPACES carries m_collapseSeparators as well.
QString clsFileFormat::Separator() const
{
    if (m_separator == u" ")
        return m_collapseSeparators ? QStringLiteral("SPACES") : QStringLiteral("SPACE");
    if (m_separator == u"\t")
        return QStringLiteral("TAB");
    return m_separator;
}

// SPACES is the one setting that makes a run of separators count as one; a literal blank keeps
// them apart, as SPACE does. A text that is none of the three words is taken as it stands and may
// be longer than one character.
void clsFileFormat::setSeparator(const QString &separator)
{
    m_separator = separator;
    m_collapseSeparators = false;
    const QString upper = separator.toUpper();
    if (upper == u"SPACES") {
        m_separator = QStringLiteral(" ");
        m_collapseSeparators = true;
    } else if (upper == u"SPACE") {
        m_separator = QStringLiteral(" ");
    } else if (upper == u"TAB") {
        m_separator = QStringLiteral("\t");
    }
    m_printerReady = false;
}

// Under ImportOnly a column name that merely contains TIME makes the data intraday. The other
// rules want the name to be exactly TIME, so a longer name does not count there.
bool clsFileFormat::IsIntradayData() const
{
    for (const QString &token : m_columns) {
        const QString upper = token.toUpper();
        if (m_rules == Rules::ImportOnly ? upper.contains(QStringLiteral("TIME"))
                                         : upper == u"TIME")
            return true;
    }
    return false;
}

QString clsFileFormat::LastCustomSettingName() const
{
    return m_customSettings.isEmpty() ? QString() : m_customSettings.last().Name;
}

QString clsFileFormat::LastCustomSettingValue() const
{
    return m_customSettings.isEmpty() ? QString() : m_customSettings.last().Value;
}

// Rebuilds the whole list from the members, so it has to run after one of these four changes. The
// order is fixed: the LastCustomSetting methods give the last entry in this order, not the one
// edited last.
void clsFileFormat::SetCustomSettings()
{
    m_customSettings.clear();
    if (m_yearOffset != 0)
        m_customSettings.append({FormatKeys::YearOffset, QString::number(m_yearOffset)});
    if (!m_errorIfIncompleteLine)
        m_customSettings.append({FormatKeys::ErrorIfIncompleteLine, QStringLiteral("No")});
    if (m_filenameValueIncludesExtension)
        m_customSettings.append({FormatKeys::FilenameValueIncludesExtension, QStringLiteral("Yes")});
    if (m_combineNameAndCode)
        m_customSettings.append({FormatKeys::CombineNameAndCode, QStringLiteral("Yes")});
}

// The switches tested with !isNo() turn on for any text but N or NO, while
// FilenameValueIncludesExtension needs Y or YES. A year offset that is not a number becomes 0; one
// too large is reported and the old offset stays. An unknown name changes no setting.
void clsFileFormat::SaveCustomSetting(const QString &name, const QString &value)
{
    if (name == FormatKeys::YearOffset) {
        double number = 0;
        if (definitionNumber(value, number)) {
            if (const auto rounded = VbNumbers::toInt32(number))
                m_yearOffset = *rounded;
            else
                Errors::HandleError(RtError::fromNumber(RtErrorNumber::Overflow), 0,
                                    QStringLiteral("clsFileFormat.SaveCustomSetting"));
        } else {
            m_yearOffset = 0;
        }
    } else if (name == FormatKeys::ErrorIfIncompleteLine) {
        m_errorIfIncompleteLine = !isNo(value);
    } else if (name == FormatKeys::FilenameValueIncludesExtension) {
        m_filenameValueIncludesExtension = isYes(value);
    } else if (name == FormatKeys::CombineNameAndCode) {
        m_combineNameAndCode = !isNo(value);
    }
    SetCustomSettings();
}

// Clears m_columns but not m_columnKinds, so setColumns() has to follow before a line is parsed.
// Separator, decimal character and volume units are not touched here; ReadFile() sets them itself.
void clsFileFormat::reset()
{
    m_columns.clear();
    m_name.clear();
    m_collapseSeparators = true;
    m_headerLines = 0;
    m_filenameContains.clear();
    m_dateFormat.clear();
    m_timeFormat.clear();
    m_yearOffset = 0;
    m_amountDivisor = 1;
    m_isCVNFormat = false;
    m_altDateFormat.clear();
    m_errorIfIncompleteLine = true;
    m_filenameValueIncludesExtension = false;
    m_combineNameAndCode = false;
}

void clsFileFormat::ReadFile(const QString &path)
{
    reset();
    m_path = path;
    IniFile ini;
    ini.load(path);   // a missing or unreadable file reads as every key empty
    const auto read = [&](const QString &key) {
        const int length = key == FormatKeys::Columns ? FormatKeys::ColumnsLength
                                                      : FormatKeys::ValueLength;
        return ini.profileString(FormatKeys::Section, key).left(length);
    };
    // A number too large for 32 bits is reported; the member then keeps what it had.
    const auto wholeNumber = [&](const QString &text, int32_t &member) {
        double number = 0;
        if (!definitionNumber(text, number)) {
            member = 0;
            return;
        }
        if (const auto rounded = VbNumbers::toInt32(number))
            member = *rounded;
        else
            Errors::HandleError(RtError::fromNumber(RtErrorNumber::Overflow), 0,
                                QStringLiteral("clsFileFormat.ReadFile"));
    };

    m_name = read(FormatKeys::Name);
    // setColumns() splits by m_collapseSeparators, which reset() has just turned on and
    // setSeparator() sets anew, so the columns have to be read before the separator.
    setColumns(read(FormatKeys::Columns));
    setSeparator(read(FormatKeys::Separator));

    const auto refuse = [](int32_t &member, int32_t fallback) {
        member = fallback;
        Errors::HandleError(RtError::fromNumber(RtErrorNumber::InvalidPropertyValue), 0,
                            QStringLiteral("clsFileFormat.ReadFile"));
    };
    // The key holds either a yes, which means one line, or a count. A count that
    // ValidHeaderLines() rejects is reported and becomes 0.
    const QString header = read(FormatKeys::HeaderLine);
    if (isYes(header))
        m_headerLines = 1;
    else
        wholeNumber(header, m_headerLines);
    if (!ValidHeaderLines(m_headerLines))
        refuse(m_headerLines, 0);

    const QString cents = read(FormatKeys::AmountInCents);
    // Y means 100, and a number is the divisor itself, so "10" divides prices by 10. An empty,
    // unreadable or zero value means 1. m_formatDivisor keeps the result, because a StexTypeId
    // field can change m_amountDivisor while lines are parsed.
    double divisor = 1;
    if (isYes(cents))
        divisor = 100;
    else if (!definitionNumber(cents, divisor))
        divisor = 1;
    if (divisor == 0)
        divisor = 1;
    m_amountDivisor = m_formatDivisor = static_cast<float>(divisor);

    const QString contains = read(FormatKeys::FilenameContains).toUpper();
    // Stored in capitals; any other text means that the file name carries no data.
    m_filenameContains = contains == u"DATE" || contains == u"CODE" ? contains : QString();
    setDateFormat(read(FormatKeys::DateFormat));
    m_timeFormat = read(FormatKeys::TimeFormat);
    wholeNumber(read(FormatKeys::YearOffset), m_yearOffset);
    wholeNumber(read(FormatKeys::VolumeDisplayedAs), m_volumeUnits);
    // An absent key reads as 0 and means a factor of 1, so it is replaced before the value is
    // tested.
    if (m_volumeUnits == 0)
        m_volumeUnits = 1;
    if (!ValidVolumeUnits(m_volumeUnits))
        refuse(m_volumeUnits, 1);
    m_errorIfIncompleteLine = !isNo(read(FormatKeys::ErrorIfIncompleteLine));
    m_combineNameAndCode = isYes(read(FormatKeys::CombineNameAndCode));
    setDecimalSeparator(read(FormatKeys::DecimalChar));
    m_filenameValueIncludesExtension = isYes(read(FormatKeys::FilenameValueIncludesExtension));
    // Under the import-only rules the extension and the list of custom settings are left as they
    // are.
    if (m_rules == Rules::Full) {
        m_filenameExtension = read(FormatKeys::FilenameExtention);
        SetCustomSettings();
    }
    m_printerReady = false;
}

// An existing file is loaded first and the keys are set in it, so one that cannot be read ends the
// save before anything is written. A path with no file yet starts from an empty IniFile.
// m_lastError holds the cause of a failure.
bool clsFileFormat::Save()
{
    m_lastError = RtError();
    IniFile ini;
    if (QFileInfo::exists(m_path) && !ini.load(m_path)) {
        m_lastError = ini.error();
        return false;
    }
    // Written in the forms ReadFile() takes: one header line and a divisor of 100 become Y, no
    // header and a divisor of 1 or 0 become empty, and other values are written as numbers.
    QString header;
    if (m_headerLines == 1)
        header = QStringLiteral("Y");
    else if (m_headerLines != 0)
        header = QString::number(m_headerLines);
    QString cents;
    if (m_amountDivisor == 100.0f)
        cents = QStringLiteral("Y");
    else if (m_amountDivisor != 1.0f && m_amountDivisor != 0.0f)
        cents = FieldText::generalNumber(m_amountDivisor, 7, u'.');
    const QString values[][2] = {
        {FormatKeys::Name, m_name},
        {FormatKeys::Columns, Columns()},
        {FormatKeys::Separator, Separator()},
        {FormatKeys::HeaderLine, header},
        {FormatKeys::AmountInCents, cents},
        {FormatKeys::FilenameContains, m_filenameContains},
        {FormatKeys::DateFormat, m_dateFormat},
        {FormatKeys::TimeFormat, m_timeFormat},
        {FormatKeys::YearOffset, numberText(m_yearOffset)},
        {FormatKeys::VolumeDisplayedAs, numberText(m_volumeUnits)},
        {FormatKeys::ErrorIfIncompleteLine, m_errorIfIncompleteLine ? QString() : QStringLiteral("N")},
        {FormatKeys::DecimalChar, m_decimalChar},
        {FormatKeys::FilenameValueIncludesExtension,
         m_filenameValueIncludesExtension ? QStringLiteral("Y") : QString()},
        {FormatKeys::FilenameExtention, m_filenameExtension},
        {FormatKeys::CombineNameAndCode, m_combineNameAndCode ? QStringLiteral("Y") : QString()},
    };
    for (const auto &pair : values)
        ini.setValue(FormatKeys::Section, pair[0], pair[1]);
    if (!ini.save(m_path)) {
        m_lastError = ini.error();
        return false;
    }
    return true;
}

// Sets up the built-in format, which has no file behind it: m_path holds a marker that FileName()
// returns unchanged.
void clsFileFormat::CreateCVNFormat()
{
    m_path = FormatKeys::CVNMarker;
    m_name = Language::GetString(FormatKeys::CVNNameTextId, FormatKeys::CVNName);
    m_columns = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Date"),
                 QStringLiteral("Open"), QStringLiteral("High"), QStringLiteral("Low"),
                 QStringLiteral("Close"), QStringLiteral("Volume")};
    columnsChanged();
    m_separator = QStringLiteral(",");
    m_collapseSeparators = false;
    m_headerLines = 0;
    m_filenameContains.clear();
    // Set directly and not through setDateFormat(), because DoDate() reads this format's dates on
    // a path of its own and needs no second layout.
    m_dateFormat = QStringLiteral("dd/mm/yyyy");
    // A divisor of 0 switches scaling off: GetValue() skips the division for 0 as it does for 1,
    // and appendLine() takes 100 alone as cents.
    m_amountDivisor = m_formatDivisor = 0;
    m_isCVNFormat = true;
    // Volumes are in hundreds, so a field of 12 is read as 1200 shares.
    m_volumeUnits = 100;
    // Always "." so that a file written on one locale reads on any other.
    setDecimalSeparator(QStringLiteral("."));
    m_timeFormat.clear();
    m_filenameValueIncludesExtension = false;
    if (m_rules == Rules::Full) {
        m_filenameExtension = FormatKeys::CVNExtension;
        SetCustomSettings();
    }
    m_printerReady = false;
}

QString clsFileFormat::FileName() const
{
    if (m_isCVNFormat)
        return m_path;
    // A definition whose file does not exist gives an empty name.
    const QFileInfo info(m_path);
    return info.exists() ? info.fileName() : QString();
}

// ---- parser ----

bool clsFileFormat::NewSourceFile(const clsImportFile &file, QString &error)
{
    // The code or date kept here starts each line in parseText(), so this has to be called for a
    // new file before its lines are parsed.
    const QString contains = m_filenameContains.toUpper();
    const QString name = m_filenameValueIncludesExtension ? file.FileName()
                                                          : file.ExtensionlessFileName();
    if (contains == u"CODE") {
        m_fileCode = name;
    } else if (contains == u"DATE") {
        const QDate date = GetDate(name);
        // Day 0, 30 December 1899, and earlier days count as no date. The file is then refused and
        // m_fileDate keeps its old value.
        if (!date.isValid() || date <= QDate(1899, 12, 30)) {
            error = FormatMessages::text(FormatMessages::InvalidFileName);
            return false;
        }
        m_fileDate = date;
    }
    return true;
}

// Reads the line the file stands on; file is const here, so moving to the next line is left to the
// caller.
void clsFileFormat::ParseLine(const clsImportFile &file, ParsedLine &line)
{
    parseText(file.GetCurLine(), line);
}

// A later message replaces an earlier one of the same kind, so of several bad fields the last one
// is reported. Error and warning are kept apart, and both can be set.
void clsFileFormat::setParseMessage(ParsedLine &line, bool warning, int id,
                                    const QStringList &values) const
{
    if (warning) {
        line.warning = FormatMessages::message(id, values);
        line.warningId = id;
    } else {
        line.error = FormatMessages::message(id, values);
        line.errorId = id;
    }
}

void clsFileFormat::assignText(QString &target, QStringView field) const
{
    // Quotes removed, blanks trimmed and apostrophes made grave accents in one pass, written
    // into the caller's string so its buffer is reused line after line. Dropping every quote
    // and then trimming keeps what lies between the outer runs of blanks and quotes.
    const char16_t *data = reinterpret_cast<const char16_t *>(field.data());
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && (data[begin] == u' ' || data[begin] == u'"'))
        ++begin;
    while (end > begin && (data[end - 1] == u' ' || data[end - 1] == u'"'))
        --end;
    // Dropping quotes can only shorten the text, so the trimmed length is enough room. For "A"
    // "B", with its quotes, the trimmed part has five characters and three are written, A, a blank
    // and B, so the final resize cuts the rest.
    target.resize(end - begin);
    char16_t *out = reinterpret_cast<char16_t *>(target.data());
    qsizetype n = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = data[i];
        if (c == u'"')
            continue;
        out[n++] = c == u'\'' ? u'`' : c;
    }
    if (n != end - begin)
        target.resize(n);
}

bool clsFileFormat::readNumber(QStringView field, double &value) const
{
    // A decimal mark of several characters does not fit into m_numbers, so it is replaced by the
    // locale's symbol and the field is read by the locale's rules. Otherwise the symbols chosen in
    // setDecimalSeparator() apply.
    if (m_decimalChar.size() > 1 && m_decimalChar != m_localeDecimal) {
        QString replaced = field.toString();
        replaced.replace(m_decimalChar, m_localeDecimal);
        const UserLocale &user = UserLocale::current();
        return FieldText::parseNumber(replaced, {user.decimal, user.group}, value);
    }
    return FieldText::parseNumber(field, m_numbers, value);
}

// Returns false and sets value to 0 when no price can be stored. An unreadable field sets the
// line's error, so the line is refused; a result beyond a float is reported through
// Errors::HandleError and leaves the line's messages alone.
bool clsFileFormat::GetValue(QStringView field, float &value, ParsedLine &line, int column)
{
    Q_UNUSED(column);
    double number = 0;
    if (!readNumber(field, number)) {
        value = 0;
        // The message shows the field as the replacement of the decimal character left it.
        QString shown = field.toString();
        if (!m_decimalChar.isEmpty() && m_decimalChar != m_localeDecimal)
            shown.replace(m_decimalChar, m_localeDecimal);
        setParseMessage(line, false, FormatMessages::InvalidNumber, {shown});
        return false;
    }
    // Divides in float, the type prices are stored in: 1234 with a divisor of 100 gives 12.34.
    if (m_amountDivisor != 0 && m_amountDivisor != 1.0f)
        number = static_cast<double>(static_cast<float>(number) / m_amountDivisor);
    // Written as a negated test so that a NaN, which fails every comparison, is refused too.
    if (!(std::fabs(number) <= FloatMax)) {
        Errors::HandleError(RtError::fromNumber(RtErrorNumber::Overflow), 0,
                            QStringLiteral("clsFileFormat.GetValue"));
        value = 0;
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

const FieldText::CompiledLayout &clsFileFormat::compiledLayout(const QString &layout,
                                                              FieldText::CompiledLayout &cache,
                                                              bool time) const
{
    // The cache shares the layout's text, so a changed layout no longer has the same data.
    if (cache.source.constData() == layout.constData() && cache.source.size() == layout.size())
        return cache;
    // Equal text in another buffer needs no new compilation. Taking over the layout's buffer below
    // lets the next call pass the quick test above, and while the cache shares that buffer its
    // address cannot come to hold another text.
    if (cache.source != layout) {
        static constexpr char16_t dateLetters[3] = {u'D', u'M', u'Y'};
        static constexpr char16_t timeLetters[3] = {u'H', u'N', u'S'};
        // The import-only rules let M stand for minutes as N does.
        FieldText::compileLayout(layout, time ? timeLetters : dateLetters, cache,
                                 time && m_rules == Rules::ImportOnly ? u'M' : char16_t(0));
    }
    cache.source = layout;
    return cache;
}

// Reads the text by one layout and gives a null date when a part fails. Parts 0, 1 and 2 are day,
// month and year, as in dateLetters, and the month alone may be written in letters.
QDate clsFileFormat::GetDateValue(QStringView text, const FieldText::CompiledLayout &layout) const
{
    static constexpr bool takesLetters[3] = {false, true, false};
    FieldText::LayoutParts parts;
    FieldText::walkLayout(text, layout, takesLetters, parts);
    if (parts.tooLong)
        return QDate();
    int64_t day = 0, month = 0, year = 0;
    if (!FieldText::digitsValue(parts.part(0), day))
        return QDate();
    const QStringView monthText = parts.part(1);
    // A month that is not in digits is looked up by its English name first and then in the user's
    // language. If neither matches, month is 0 and the range test below refuses it.
    if (!FieldText::digitsValue(monthText, month) && !monthText.isEmpty()) {
        month = FieldText::englishMonth(monthText);
        if (month == 0)
            month = localeMonth(monthText);
    }
    const QStringView yearText = parts.part(2);
    if (!FieldText::digitsValue(yearText, year))
        return QDate();
    // With an offset, a short year is completed by a fixed pivot, 49 giving 2049 and 50 giving
    // 1950, and the offset is added afterwards. A longer year takes the offset directly: 113 with
    // an offset of 1911 gives 2024. Without an offset the century depends on m_currentYear.
    if (m_yearOffset != 0) {
        if (yearText.size() <= 2)
            year += year >= 50 ? 1900 : 2000;
        year += m_yearOffset;
    } else if (yearText.size() <= 2) {
        year = OleDate::expandTwoDigitYear(static_cast<int>(year), m_currentYear);
    }
    // The parts are tested as 64-bit values before they are narrowed to int. QDate then refuses
    // days the month does not have, such as 31 April.
    if (month < 1 || month > 12 || year < 100 || year > 9999 || day < 1 || day > 31)
        return QDate();
    const QDate date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    return date.isValid() ? date : QDate();
}

QDate clsFileFormat::GetDate(QStringView text)
{
    QDate date = GetDateValue(text, compiledLayout(m_dateFormat, m_dateLayout, false));
    if (!date.isValid() && !m_altDateFormat.isEmpty()) {
        date = GetDateValue(text, compiledLayout(m_altDateFormat, m_altDateLayout, false));
        // The layout that worked goes first from now on.
        if (date.isValid()) {
            // The compiled caches are not exchanged along with the layouts; compiledLayout()
            // notices the other text and compiles it again. The printer and the DateCode column
            // also use m_dateFormat, so both follow the layout that worked.
            std::swap(m_dateFormat, m_altDateFormat);
            m_printerReady = false;
        }
    }
    return date;
}

// The built-in format carries an excess day over, so "31/02/2024" is read as 2 March 2024; the
// other formats refuse such a day. bad is true exactly when the returned date is null.
QDate clsFileFormat::DoDate(QStringView field, bool &bad)
{
    bad = false;
    if (m_isCVNFormat) {
        // The usual form, three runs of at most five digits split by "/", in one pass; any
        // other text takes the general way below, which gives the same date for this form.
        int plainParts[3] = {0, 0, 0};
        int part = 0;
        int digits = 0;
        bool plain = true;
        for (const QChar ch : field) {
            const char16_t c = ch.unicode();
            // At most five digits keep the value well within an int, and a sixth ends the quick
            // pass. Values above 32767 also go the general way, where they do not fit 16 bits and
            // make the date bad.
            if (c >= u'0' && c <= u'9' && digits < 5) {
                plainParts[part] = plainParts[part] * 10 + (c - u'0');
                ++digits;
            } else if (c == u'/' && part < 2 && digits > 0) {
                ++part;
                digits = 0;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && part == 2 && digits > 0 && plainParts[0] <= 32767 && plainParts[1] <= 32767
            && plainParts[2] <= 32767) {
            const QDate date = dateSerial(plainParts[2], plainParts[1], plainParts[0]);
            bad = !date.isValid();
            return date;
        }
        const qsizetype first = field.indexOf(QChar(u'/'));
        const qsizetype second = first < 0 ? -1 : field.indexOf(QChar(u'/'), first + 1);
        if (second < 0) {
            bad = true;
            return QDate();
        }
        // Always a literal "/" and plain numbers, whatever the locale.
        int parts[3];
        const QStringView texts[3] = {field.left(first), field.mid(first + 1, second - first - 1),
                                      field.mid(second + 1)};
        for (int i = 0; i < 3; ++i) {
            int64_t digits = 0;
            if (FieldText::digitsValue(texts[i], digits) && digits <= 32767) {
                parts[i] = static_cast<int>(digits);
                continue;
            }
            // A part that is not plain digits is read as a number and rounded, and one that is no
            // number counts as 0. dateSerial() then carries the 0, so day 0 is the last day of the
            // month before.
            double value = 0;
            if (!FieldText::parseNumber(texts[i], {u'.', 0}, value))
                value = 0;
            const auto rounded = VbNumbers::toInt16(value);
            if (!rounded) {
                bad = true;
                return QDate();
            }
            parts[i] = *rounded;
        }
        const QDate date = dateSerial(parts[2], parts[1], parts[0]);
        bad = !date.isValid();
        return date;
    }
    QDate date;
    // Without a layout of its own, the format follows the user's locale.
    if (!m_dateFormat.isEmpty())
        date = GetDate(field);
    else
        date = generalDate(field);
    bad = !date.isValid();
    return date;
}

// Gives midnight when the text does not supply what the rules ask for: Full needs hour, minute and
// second, ImportOnly only hour and minute. A part above 32767 is reported, sets failed and gives
// midnight as well.
QTime clsFileFormat::GetTime(QStringView text, bool &failed) const
{
    failed = false;
    // Minutes take digits only, so that "9:30 PM" read by "HH:NN" keeps its minutes.
    static constexpr bool takesLetters[3] = {false, false, false};
    FieldText::LayoutParts parts;
    FieldText::walkLayout(text, compiledLayout(m_timeFormat, m_timeLayout, true), takesLetters,
                          parts);
    int64_t values[3] = {0, 0, 0};
    bool numbers[3];
    for (int i = 0; i < 3; ++i)
        numbers[i] = !parts.tooLong && FieldText::digitsValue(parts.part(i), values[i]);
    for (int i = 0; i < 3; ++i) {
        if (numbers[i] && values[i] > 32767) {
            Errors::HandleError(RtError::fromNumber(RtErrorNumber::Overflow), 0,
                                QStringLiteral("clsFileFormat.GetTime"));
            failed = true;
            return QTime::fromMSecsSinceStartOfDay(0);
        }
    }
    // 12 PM is noon and 12 AM midnight; 1 to 11 PM are afternoon hours.
    if (numbers[0]) {
        bool pm = false, am = false;
        // Looks for am or pm at any place in the text; setting bit 0x20 turns ASCII capitals into
        // small letters. If both occur, PM wins.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            const char16_t c = text[i].unicode() | 0x20;
            if ((c == u'p' || c == u'a') && (text[i + 1].unicode() | 0x20) == u'm') {
                pm = pm || c == u'p';
                am = am || c == u'a';
            }
        }
        if (pm) {
            if (values[0] >= 1 && values[0] <= 11)
                values[0] += 12;
        } else if (am && values[0] == 12) {
            values[0] = 0;
        }
    }
    const bool complete = m_rules == Rules::ImportOnly ? numbers[0] && numbers[1]
                                                        : numbers[0] && numbers[1] && numbers[2];
    if (!complete)
        return QTime::fromMSecsSinceStartOfDay(0);
    // 9:30 PM has become hour 21 and gives 21 * 3600 + 30 * 60 = 77400 seconds. The remainder
    // wraps hour 24 to midnight and hour 25 to one o'clock.
    const int64_t seconds = (values[0] * 3600 + values[1] * 60 + (numbers[2] ? values[2] : 0))
                            % 86400;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds) * 1000);
}

// Fills a ParsedLine that may still hold the line before, so every member is set back first. The
// fields are then handled column by column, and the checks that need the whole line come last.
void clsFileFormat::parseText(QStringView text, ParsedLine &line)
{
    line.code.resize(0);
    line.name.resize(0);
    line.date = QDate();
    line.time = QTime::fromMSecsSinceStartOfDay(0);
    line.open = line.high = line.low = line.close = line.volume = 0;
    if (!line.error.isEmpty())
        line.error.resize(0);
    if (!line.warning.isEmpty())
        line.warning.resize(0);
    line.errorId = line.warningId = 0;

    // Set before the columns are read, so a filled Code or Date column replaces the value from the
    // file name, and an empty one leaves it in place.
    if (!m_filenameContains.isEmpty()) {
        if (m_filenameContains.compare(QLatin1StringView("CODE"), Qt::CaseInsensitive) == 0)
            line.code = m_fileCode;
        else if (m_filenameContains.compare(QLatin1StringView("DATE"), Qt::CaseInsensitive) == 0)
            line.date = m_fileDate;
    }

    // With SPACES, tabs count as blanks. text then points into m_lineScratch, which must stay
    // unchanged until the line is done.
    if (m_collapseSeparators && m_separator == u" " && text.contains(QChar(u'\t'))) {
        m_lineScratch = text.toString();
        m_lineScratch.replace(u'\t', u' ');
        text = m_lineScratch;
    }

    // With m_errorIfIncompleteLine off, a line without the separator is left at its start values
    // and gets no message.
    const auto noSeparator = [&] {
        if (m_errorIfIncompleteLine)
            setParseMessage(line, false, FormatMessages::NoSeparator, {m_separator});
    };
    const Column *kinds = m_columnKinds.constData();
    const qsizetype columnCount = m_columnKinds.size();
    // Usually the first split shows whether the line holds the separator at all; only a line
    // that begins with a quote, or a longer separator, needs a scan of its own.
    const bool splitShows = m_separator.size() == 1 && !text.isEmpty() && text.front() != u'"'
                            && columnCount > 0;
    if (!splitShows) {
        const bool holdsSeparator = m_separator.isEmpty() ? !text.isEmpty()
                                                          : text.contains(m_separator);
        if (!holdsSeparator) {
            noSeparator();
            return;
        }
    }

    QStringView rest = text;
    qsizetype fields = 0;
    bool trailingSeparator = false;
    bool openQuote = false;
    // fields ends up as the number of fields split off, including those that continue skips, and
    // the check for missing columns starts from it. Fields beyond the layout's columns are not
    // read.
    for (qsizetype i = 0; !rest.isEmpty() && i < columnCount; ++i, fields = i) {
        QStringView field = FieldText::nextItem(rest, m_separator, m_collapseSeparators);
        // A separator that ends the line opens one more, empty, field.
        trailingSeparator = rest.isEmpty() && !m_collapseSeparators
                            && field.data() + field.size() < text.data() + text.size();
        // A quote left open takes the rest of the line into its field; what the line lacks
        // after it cannot be told.
        openQuote = rest.isEmpty() && field.startsWith(u'"') && field.count(u'"') % 2 == 1;
        // A first field as long as the whole line shows that no separator was found.
        if (splitShows && i == 0 && rest.isEmpty() && field.size() == text.size()) {
            noSeparator();
            return;
        }
        // An empty field keeps its column's start value, so an empty price stays 0 without an
        // error.
        if (field.isEmpty())
            continue;
        const Column kind = kinds[i];
        if (kind == Column::Code || kind == Column::Name) {
            assignText(kind == Column::Code ? line.code : line.name, field);
            continue;
        }
        // field now points into m_scratch, which the next quoted field overwrites, so no view of
        // it may be kept beyond this pass of the loop.
        if (FieldText::hasQuote(field) && kind != Column::Other) {
            FieldText::removeQuotes(field, m_scratch);
            field = m_scratch;
        }
        switch (kind) {
        case Column::Code:
        case Column::Name:
            break;
        case Column::Date: {
            bool bad = false;
            line.date = DoDate(field, bad);
            if (bad)
                setParseMessage(line, false, FormatMessages::InvalidDate, {field.toString()});
            break;
        }
        case Column::Time: {
            bool failed = false;
            line.time = GetTime(field, failed);
            break;
        }
        case Column::DateAndTime: {
            const QStringView trimmed = FieldText::trimBlanks(field);
            // Splits at the first blank only, so "01/02/2024 9:30 PM" keeps its PM with the time.
            const qsizetype blank = trimmed.indexOf(QChar(u' '));
            if (blank < 0) {
                setParseMessage(line, false, FormatMessages::InvalidDate, {trimmed.toString()});
                setParseMessage(line, true, FormatMessages::ColumnFailure,
                                {m_columns[i], RtError::standardDescription(
                                                   RtErrorNumber::InvalidProcedureCall)});
                break;
            }
            bool bad = false;
            line.date = DoDate(trimmed.left(blank), bad);
            if (bad)
                setParseMessage(line, false, FormatMessages::InvalidDate, {trimmed.toString()});
            bool failed = false;
            line.time = GetTime(FieldText::trimBlanks(trimmed.mid(blank + 1)), failed);
            break;
        }
        case Column::DateCode: {
            const QStringView trimmed = FieldText::trimBlanks(field);
            // The date takes as many characters as the layout has, and the code is the rest: with
            // "yymmdd", "240131ABC" splits into 240131 and ABC. The length is taken before
            // GetDate(), which may bring in a layout of another length.
            const qsizetype length = m_dateFormat.size();
            if (trimmed.size() > length) {
                const QDate date = GetDate(field.left(length));
                if (date.isValid()) {
                    line.date = date;
                    assignText(line.code, field.mid(length));
                } else {
                    setParseMessage(line, false, FormatMessages::InvalidDate, {trimmed.toString()});
                }
            } else {
                setParseMessage(line, false, FormatMessages::DateCodeTooShort, {trimmed.toString()});
            }
            break;
        }
        case Column::Open:
            GetValue(field, line.open, line, int(i));
            break;
        case Column::High:
            GetValue(field, line.high, line, int(i));
            break;
        case Column::Low:
            GetValue(field, line.low, line, int(i));
            break;
        case Column::Close:
            GetValue(field, line.close, line, int(i));
            break;
        case Column::Volume: {
            double number = 0;
            if (readNumber(field, number)) {
                // Computed in double: 1234 with units of 100 gives 123400 shares. A volume that is
                // no number stays 0 without a message, and one beyond a float stays 0 with a
                // warning; neither refuses the line.
                const double volume = number * m_volumeUnits;
                if (std::fabs(volume) <= FloatMax)
                    line.volume = volume;
                else
                    setParseMessage(line, true, FormatMessages::ColumnOverflow,
                                    {m_columns[i], FieldText::RemoveChr(u',', field)});
            }
            break;
        }
        case Column::StexTypeId: {
            const UserLocale &user = UserLocale::current();
            double number = 0;
            // A field that is no number counts as 0, which selects the format's own divisor below.
            if (!FieldText::parseNumber(FieldText::trimBlanks(field), {user.decimal, user.group},
                                        number))
                number = 0;
            const auto type = VbNumbers::toInt16(number);
            if (!type) {
                setParseMessage(line, true, FormatMessages::ColumnOverflow,
                                {m_columns[i], FieldText::RemoveChr(u',', field)});
                break;
            }
            // With type 1 a price of 1250 becomes 12.5, with -1 it becomes 125, and any other type
            // goes back to the format's divisor. The change applies to prices read after this
            // field and lasts until another such field is read, so this column has to stand before
            // the price columns.
            m_amountDivisor = *type == 1 ? 100.0f : *type == -1 ? 10.0f : m_formatDivisor;
            break;
        }
        case Column::Other:
            break;
        }
    }

    // A line that ends before a price its layout reads would be stored as a bar without it (a
    // close of 0); it is refused like any other line the format cannot read. Columns after the
    // prices (volume, open interest) may be left off: they keep their start values.
    if (m_errorIfIncompleteLine && line.errorId == 0 && !openQuote) {
        // For "A,B," in a layout of four columns, fields is 2 and the empty third field counts as
        // present, so the check starts at the fourth column.
        const qsizetype firstMissing = trailingSeparator ? fields + 1 : fields;
        const auto isPrice = [](Column kind) {
            return kind == Column::Open || kind == Column::High || kind == Column::Low
                   || kind == Column::Close;
        };
        // firstMissing can lie one past columnCount when a separator ends a full line, hence the
        // std::min. A missing price is what refuses the line, but the message names the first
        // missing column that is not Other, numbered from 1, and that need not be a price.
        if (std::any_of(kinds + std::min(firstMissing, columnCount), kinds + columnCount, isPrice)) {
            for (qsizetype i = firstMissing; i < columnCount; ++i) {
                if (kinds[i] != Column::Other) {
                    setParseMessage(line, false, FormatMessages::MissingColumn,
                                    {QString::number(i + 1), m_columns[i]});
                    return;
                }
            }
        }
    }

    // A line of a layout with a date whose date column is empty or missing has no date: stored,
    // it would become a bar of day 0 (30 December 1899).
    if (!line.date.isValid() && line.errorId == 0) {
        // A layout without any date column passes this check, and an error set earlier is kept
        // rather than replaced.
        for (qsizetype i = 0; i < columnCount; ++i) {
            if (kinds[i] == Column::Date || kinds[i] == Column::DateAndTime || kinds[i] == Column::DateCode) {
                setParseMessage(line, false, FormatMessages::InvalidDate, {QString()});
                return;
            }
        }
    }
    // A price of 0 counts as not given and is not compared. The result is a warning, so the line
    // is still stored.
    if (!m_isCVNFormat && line.high != 0 && line.low != 0 && line.high < line.low) {
        const QChar decimal = QChar(UserLocale::current().decimal);
        setParseMessage(line, true, FormatMessages::HighBelowLow,
                        {FieldText::generalNumber(line.high, 7, decimal),
                         FieldText::generalNumber(line.low, 7, decimal)});
        return;
    }
    if (m_combineNameAndCode) {
        // Code ABC and name Alpha give "ABC - Alpha" in both members; if one is empty, the other
        // is used without the dash.
        QString joined = line.code;
        if (!line.code.isEmpty() && !line.name.isEmpty())
            joined += QStringLiteral(" - ");
        joined += line.name;
        line.code = joined;
        line.name = joined;
    }
}

// ---- printer ----

LinePrinter &clsFileFormat::printer()
{
    // Copies the settings to the printer only when needed, so code that changes columns,
    // separator, date layout or decimal character has to clear m_printerReady. The volume units
    // are passed on at each call and need no flag.
    if (!m_printerReady) {
        m_printer.setColumns(m_columns);
        m_printer.setSeparator(m_separator);
        m_printer.setDatePattern(m_dateFormat, m_isCVNFormat);
        m_printer.setDecimal(m_decimalChar.size() == 1 ? m_decimalChar.front()
                                                        : QChar(UserLocale::current().decimal));
        m_printerReady = true;
    }
    m_printer.setVolumeUnits(m_volumeUnits);
    return m_printer;
}

QByteArray clsFileFormat::headerText()
{
    // printer() comes first here too, so the header follows the current columns and separator even
    // if no line has been printed yet.
    return printer().header(m_headerLines);
}

bool clsFileFormat::PrintHeader(QIODevice &out)
{
    const QByteArray bytes = headerText();
    ErrorScope err(QStringLiteral("clsFileFormat.PrintHeader"));
    return LinePrinter::write(err, 10, out, bytes);
}

bool clsFileFormat::appendLine(QByteArray &out, const PrintBar &bar, const IndexChartTest &isIndex)
{
    LinePrinter &lines = printer();
    ErrorScope err(QStringLiteral("clsFileFormat.PrintLine"));
    // A bar without a volume passes even when the units are 0. This test and the next run before
    // the line is appended, so a refused bar adds nothing to out.
    if (!err.step(20, [&]() -> RtStatus {
            if (bar.volume && lines.volumeUnits() == 0)
                return RtError::fromNumber(RtErrorNumber::DivisionByZero);
            return std::nullopt;
        }))
        return false;
    // Only a format in cents asks whether the chart is an index; index prices are never scaled.
    // A failed test reported and ignored counts the chart as none.
    bool index = false;
    // An empty isIndex counts the chart as no index, so its prices are printed in cents.
    if (m_amountDivisor == 100.0f && isIndex
        && !err.step(25, [&] { index = isIndex(bar.chartId); }))
        return false;
    lines.appendLine(out, bar, m_amountDivisor == 100.0f && !index);
    return true;
}

bool clsFileFormat::PrintLine(QIODevice &out, const PrintBar &bar, const IndexChartTest &isIndex)
{
    // The line is built in memory first and written in one call, so a bar that appendLine()
    // refuses puts nothing into the device.
    QByteArray bytes;
    if (!appendLine(bytes, bar, isIndex))
        return false;
    ErrorScope err(QStringLiteral("clsFileFormat.PrintLine"));
    return LinePrinter::write(err, 30, out, bytes);
}
