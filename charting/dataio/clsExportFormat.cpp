/*
 * Holds one export layout and prints bars with it. ReadFile or CreateCVNFormat fills the settings
 * and marks the printer as out of date; the next use of printer() passes the settings on to it,
 * and later lines reuse it as it stands. Text for a buffer comes from headerText and appendLine,
 * while the Print methods write to a device and report through an ErrorScope. Whether prices are
 * scaled to cents is decided for each line, from the format's switch and the index test.
 */
#include "charting/dataio/clsExportFormat.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/formats/FieldText.h"
#include "charting/formats/FormatKeys.h"
#include "charting/formats/UserLocale.h"
#include "platform/inifile/IniFile.h"
#include "platform/runtime/VbNumbers.h"

#include <QIODevice>

namespace {

bool isYes(const QString &value)
{
    const QString upper = value.toUpper();
    return upper == u"Y" || upper == u"YES";
}

// A decimal point without grouping is tried first, then the user's own characters. On failure
// value keeps what the caller put there, so callers set their default beforehand; a number too
// large for 32 bits is also reported.
bool wholeNumber(const QString &text, int32_t &value)
{
    double number = 0;
    const UserLocale &user = UserLocale::current();
    if (!FieldText::parseNumber(text, {u'.', 0}, number)
        && !FieldText::parseNumber(text, {user.decimal, user.group}, number))
        return false;
    const auto rounded = VbNumbers::toInt32(number);
    if (!rounded) {
        Errors::HandleError(RtError::fromNumber(RtErrorNumber::Overflow), 0,
                            QStringLiteral("clsExportFormat.ReadFile"));
        return false;
    }
    value = *rounded;
    return true;
}

} // namespace

void clsExportFormat::ReadFile(const QString &path)
{
    m_columns.clear();
    m_path = path;
    m_headerLines = 0;
    m_amountInCents = false;
    m_isCVNFormat = false;
    IniFile ini;
    ini.load(path);   // a missing file reads as every key empty
    const auto read = [&](const QString &key) {
        // The value is cut to length before it is trimmed, so leading blanks use up part of the
        // allowance.
        return ini.profileString(FormatKeys::Section, key).left(FormatKeys::ValueLength).trimmed();
    };
    m_name = read(FormatKeys::Name);
    for (const QString &piece : read(FormatKeys::Columns).split(u',')) {
        // The list ends at the first empty piece: "Code,Date,,Close" gives two columns, and an
        // empty value gives none.
        if (piece.isEmpty())
            break;
        m_columns.append(piece);
    }
    m_separator = read(FormatKeys::Separator);
    // Values arrive trimmed, so a blank separator can only be given by its name.
    if (m_separator.toUpper() == u"SPACE")
        m_separator = QStringLiteral(" ");
    const QString header = read(FormatKeys::HeaderLine);
    if (isYes(header))
        m_headerLines = 1;
    else
        wholeNumber(header, m_headerLines);
    m_amountInCents = isYes(read(FormatKeys::AmountInCents));
    m_dateFormat = read(FormatKeys::DateFormat);
    m_filenameExtension = read(FormatKeys::FilenameExtention);
    m_volumeUnits = 0;
    wholeNumber(read(FormatKeys::VolumeDisplayedAs), m_volumeUnits);
    // A missing, unreadable or zero unit becomes 1, so volumes are divided by 1 and print
    // unchanged.
    if (m_volumeUnits == 0)
        m_volumeUnits = 1;
    // Numbers are printed with the format's decimal character when it names one.
    m_decimalChar = read(FormatKeys::DecimalChar);
    m_printerReady = false;
}

void clsExportFormat::CreateCVNFormat()
{
    m_path.clear();
    m_name = Language::GetString(FormatKeys::CVNNameTextId, FormatKeys::CVNName);
    m_columns = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Date"),
                 QStringLiteral("Open"), QStringLiteral("High"), QStringLiteral("Low"),
                 QStringLiteral("Close"), QStringLiteral("Volume")};
    m_separator = QStringLiteral(",");
    m_headerLines = 0;
    m_dateFormat = QStringLiteral("dd/mm/yyyy");
    m_amountInCents = false;
    m_filenameExtension = FormatKeys::CVNExtension;
    m_volumeUnits = 100;
    m_decimalChar = QStringLiteral(".");
    // Passed on as the literal-slash switch of the date pattern; ReadFile turns it off again for
    // definition files.
    m_isCVNFormat = true;
    m_printerReady = false;
}

// Words for separators are resolved here, not in separator(), which can still answer "TAB" or
// "SPACES" as read.
QString clsExportFormat::resolvedSeparator() const
{
    const QString upper = m_separator.toUpper();
    if (upper == u"SPACES" || upper == u"SPACE")
        return QStringLiteral(" ");
    if (upper == u"TAB")
        return QStringLiteral("\t");
    return m_separator;
}

// Sets the printer up on first use after a load. A method that changes a setting must clear
// m_printerReady, or lines go on printing with the old one.
LinePrinter &clsExportFormat::printer()
{
    if (!m_printerReady) {
        m_printer.setColumns(m_columns);
        m_printer.setSeparator(resolvedSeparator());
        m_printer.setDatePattern(m_dateFormat, m_isCVNFormat);
        // Only a single character counts as the format's decimal mark; an empty or longer text
        // falls back to the user's.
        m_printer.setDecimal(m_decimalChar.size() == 1 ? m_decimalChar.front()
                                                        : QChar(UserLocale::current().decimal));
        m_printer.setVolumeUnits(m_volumeUnits);
        m_printerReady = true;
    }
    return m_printer;
}

QByteArray clsExportFormat::headerText()
{
    return printer().header(m_headerLines);
}

void clsExportFormat::appendLine(QByteArray &out, const PrintBar &bar, bool isIndex)
{
    // An index is a number of points, not an amount of money, so its values stay unscaled even in
    // a format in cents.
    printer().appendLine(out, bar, m_amountInCents && !isIndex);
}

bool clsExportFormat::PrintHeader(QIODevice &out)
{
    const QByteArray bytes = headerText();
    ErrorScope err(QStringLiteral("clsExportFormat.PrintHeader"));
    return LinePrinter::write(err, 10, out, bytes);
}

bool clsExportFormat::PrintLine(QIODevice &out, const PrintBar &bar, const IndexChartTest &isIndex)
{
    // Only a format in cents asks the membership table; otherwise the chart counts as an index.
    // A failed test reported and ignored counts the chart as none.
    bool index = true;
    if (m_amountInCents) {
        index = false;
        ErrorScope err(QStringLiteral("clsExportFormat.PrintLine"));
        // Without a test the chart counts as no index and its prices are scaled. When the step
        // says to leave, nothing of the line is written.
        if (isIndex && !err.step(10, [&] { index = isIndex(bar.chartId); }))
            return false;
    }
    return PrintLineDo(out, bar, index);
}

bool clsExportFormat::PrintLineDo(QIODevice &out, const PrintBar &bar, bool isIndex)
{
    ErrorScope err(QStringLiteral("clsExportFormat.PrintLineDo"));
    if (!err.step(10, [&]() -> RtStatus {
            // Checked before any byte is built. Both loading methods leave a unit other than 0, so
            // this concerns a format that was never loaded, and only bars that have a volume.
            if (bar.volume && printer().volumeUnits() == 0)
                return RtError::fromNumber(RtErrorNumber::DivisionByZero);
            return std::nullopt;
        }))
        return false;
    QByteArray bytes;
    appendLine(bytes, bar, isIndex);
    return LinePrinter::write(err, 20, out, bytes);
}
