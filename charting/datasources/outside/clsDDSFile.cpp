#include "charting/datasources/outside/clsDDSFile.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/ChartCodes.h"
#include "charting/datasources/outside/OutsideTexts.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/clsImportFormat.h"
#include "charting/formats/FormatKeys.h"
#include "charting/formats/ImportExportTexts.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/OleDate.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <limits>

namespace {

Variant nullWhenZero(float value)
{
    return value == 0.0f ? Variant::null() : Variant(static_cast<double>(value));
}

} // namespace

clsDDSFile::clsDDSFile() = default;

clsDDSFile::~clsDDSFile()
{
    if (m_file)
        m_file->CloseFile();
}

QString clsDDSFile::FindFormatFile(const QString &programFolder, const QString &formatName)
{
    if (formatName == FormatKeys::CVNMarker)
        return formatName;
    // The import folder first: a name present in two folders is taken from the earlier one.
    for (const QString &folder : {FormatKeys::ImportFolder, FormatKeys::FormatsFolder, FormatKeys::ExportFolder}) {
        const QString candidate = programFolder + u'/' + folder + u'/' + formatName;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

std::unique_ptr<clsImportFormat> clsDDSFile::CreateImportFormat(const QString &path)
{
    auto format = std::make_unique<clsImportFormat>();
    if (path == FormatKeys::CVNMarker)
        format->CreateCVNFormat();
    else if (QFileInfo(path).isFile())
        format->ReadFile(path);
    return format;
}

bool clsDDSFile::CodeIncludesExtension(const QString &programFolder, const QString &formatName)
{
    const QString path = FindFormatFile(programFolder, formatName);
    if (path.isEmpty())
        return false;
    return CreateImportFormat(path)->FilenameValueIncludesExtension();
}

QString clsDDSFile::Initialise(const QString &dataFile, const QString &formatName, const QString &programFolder)
{
    const QString formatPath = FindFormatFile(programFolder, formatName);
    if (formatPath.isEmpty())
        return Language::GetString(OutsideTexts::FormatNotFound, QString());
    m_format = CreateImportFormat(formatPath);
    m_file = std::make_unique<clsImportFile>();
    m_file->SetFile(dataFile);
    // Tickhaul stores its text files under a lock of the file, as it stores MetaStock files: the
    // file is read whole under a shared lock, so a store going on is waited for and the chart
    // meets the records as they were before it or after it, never a line half written.
    MetaStockFile lock;
    lock.KeepNoJournal();
    m_heldBy.clear();
    if (lock.Open(QString(dataFile).replace(u'\\', u'/'), MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared)
        == MsError::LockViolation) {
        m_heldBy = MetaStockFile::LastLockRefusal();
        return Language::GetMessage(9841, {m_heldBy}, QStringLiteral("[!Reason]: its data could not be read now."));
    }
    // A workbook is read by the platform's own reader, so no spreadsheet program is needed.
    // A file that cannot be opened has been reported by the data file object; it then reads
    // as an empty file.
    m_file->OpenFile();
    m_file->ReadWhole();
    lock.Close();
    QString error;
    m_format->NewSourceFile(*m_file, error);
    int32_t counter = 0;
    while (!m_file->FileEOF()) {
        ++counter;
        m_file->NextLine();
        if (counter > m_format->HeaderLines())
            break;
    }
    if (error.isEmpty())
        LookThroughLines(dataFile);
    return error;
}

bool clsDDSFile::GetData(Variant &date, Variant &time, Variant &open, Variant &high, Variant &low,
                         Variant &close, Variant &volume)
{
    if (!m_format || !m_file)
        return false;
    ParsedLine line;
    const auto corrected = m_correctedBy.constFind(m_lineIndex);
    if (corrected != m_correctedBy.cend())
        m_format->parseText(*corrected, line);
    else
        m_format->ParseLineNew(*m_file, line);
    if (!line.warning.isEmpty()) {
        const QString text = ImportExportTexts::message(
            ImportExportTexts::LineWarning,
            {line.code, QLocale::system().toString(line.date, QLocale::ShortFormat), line.warning});
        if (onWarningMessage)
            onWarningMessage(text);
        if (onLogFileError)
            onLogFileError(text);
    }
    if (!line.error.isEmpty()) {
        const QString text = ImportExportTexts::message(
            ImportExportTexts::LineError,
            {corrected != m_correctedBy.cend() ? *corrected : m_file->GetCurLine(), line.error});
        if (onErrorMessage)
            onErrorMessage(text);
        if (onLogFileError)
            onLogFileError(text);
        return false;
    }
    const double day = line.date.isValid() ? OleDate::fromDate(line.date) : 0.0;
    date = day == 0.0 ? Variant::null() : Variant::date(day);
    const double dayTime = line.time.isValid() ? line.time.msecsSinceStartOfDay() / 86'400'000.0 : 0.0;
    time = dayTime == 0.0 ? Variant::null() : Variant::date(dayTime);
    open = nullWhenZero(line.open);
    high = nullWhenZero(line.high);
    low = nullWhenZero(line.low);
    close = nullWhenZero(line.close);
    volume = nullWhenZero(line.volume);
    return true;
}

namespace {

// One date (and time) of the lines: where it first stands, its first and last line, and the
// lines that write it again.
struct Stamp
{
    int32_t first = 0;
    QList<int32_t> later;
    QString firstText;
    QString lastText;
    std::array<float, 4> prices{};   // of its first line
};

// The dates one code or name holds, and how the file first writes it.
struct Identity
{
    QString written;
    qint64 from = 0;
    qint64 to = 0;
};

enum class Tells { Code, Name, Nothing };

Tells identityColumn(const clsImportFormat &format)
{
    // A code taken from the file's name tells nothing of its lines.
    using FormatKeys::ColumnToken;
    bool name = false;
    for (const QString &token : format.format().columnTokens()) {
        const ColumnToken kind = FormatKeys::columnToken(token);
        if (kind == ColumnToken::Code || kind == ColumnToken::DateCode)
            return Tells::Code;
        name = name || kind == ColumnToken::Name;
    }
    return name ? Tells::Name : Tells::Nothing;
}

QString severalRefusal(const QString &file, int reasonId, const QString &reasonText, const QStringList &codes)
{
    const QString reason = Language::GetMessage(reasonId, codes, reasonText);
    return Language::GetMessage(OutsideTexts::SeveralSecurities, {file, reason}, OutsideTexts::SeveralSecuritiesText);
}

QString outOfOrderRefusal(const QString &file, const QString &line, const QDate &date, const QString &met)
{
    return Language::GetMessage(OutsideTexts::DateOutOfOrder,
                                {file, line, QLocale::system().toString(date, QLocale::ShortFormat), met},
                                OutsideTexts::DateOutOfOrderText);
}

} // namespace

void clsDDSFile::LookThroughLines(const QString &dataFile)
{
    m_refusal.clear();
    m_correctedBy.clear();
    m_skipped.clear();
    m_lineIndex = 0;
    // The lines are in memory already (read whole under the lock): a look through them costs a
    // parse of each.
    const clsImportFile::Mark start = m_file->Position();
    const Tells tells = identityColumn(*m_format);
    const bool timed = m_format->IsIntradayData();
    QHash<qint64, Stamp> stamps;   // by the line's date and time, in ms
    QHash<QString, Identity> identities;
    QStringList order;             // the identities' keys as first met
    // Of a daily file whose lines name no security: the first line whose date does not rise, and
    // the lines that only repeat a line of their date.
    QString outOfOrder;
    QList<int32_t> repeats;
    qint64 latest = std::numeric_limits<qint64>::min();
    QString latestText;
    ParsedLine line;
    for (int32_t index = 0; !m_file->FileEOF(); m_file->NextLine(), ++index) {
        m_format->ParseLineNew(*m_file, line);
        if (!line.error.isEmpty() || !line.date.isValid())
            continue;
        const qint64 stamp = line.date.toJulianDay() * 86'400'000
                           + (line.time.isValid() ? line.time.msecsSinceStartOfDay() : 0);
        const std::array<float, 4> prices{line.open, line.high, line.low, line.close};
        const QString text = m_file->GetCurLine();
        const bool known = stamps.contains(stamp);
        Stamp &seen = stamps[stamp];
        if (!known) {
            seen.first = index;
            seen.firstText = text;
            seen.prices = prices;
        } else {
            seen.later.append(index);
        }
        if (!timed && stamp <= latest && outOfOrder.isEmpty()) {
            // Without a code a date met again cannot tell a correction from a second security's
            // day: only the same line again (an export appended over days it already held) is read,
            // once.
            if (known && seen.prices == prices)
                repeats.append(index);
            else
                outOfOrder = outOfOrderRefusal(dataFile, text, line.date, known ? seen.firstText : latestText);
        }
        seen.lastText = text;
        if (stamp > latest) {
            latest = stamp;
            latestText = text;
        }

        const QString &written = tells == Tells::Code ? line.code : line.name;
        if (tells == Tells::Nothing || written.trimmed().isEmpty())
            continue;
        const QString key = ChartCodes::IdentityKey(written);
        auto found = identities.find(key);
        if (found == identities.end()) {
            identities.insert(key, {written.trimmed(), stamp, stamp});
            order.append(key);
        } else {
            found->from = std::min(found->from, stamp);
            found->to = std::max(found->to, stamp);
        }
    }
    m_file->Rewind(start);

    if (order.size() > 1) {
        // One security renamed holds its dates under one code, then under the next, in the
        // file's order: a code whose dates share some with a code above it, or run back before
        // them, is a security of its own.
        QList<Identity> spans;
        for (const QString &key : order)
            spans.append(identities.value(key));
        qsizetype reaching = 0;   // of those above, the one whose dates reach furthest
        for (qsizetype i = 1; i < spans.size() && m_refusal.isEmpty(); ++i) {
            if (spans[i].from > spans[reaching].to) {
                reaching = i;
                continue;
            }
            const auto shared = std::find_if(spans.cbegin(), spans.cbegin() + i, [&](const Identity &above) {
                return spans[i].from <= above.to && spans[i].to >= above.from;
            });
            m_refusal = shared != spans.cbegin() + i
                          ? severalRefusal(dataFile, OutsideTexts::SameDates, OutsideTexts::SameDatesText,
                                           {shared->written, spans[i].written})
                          : severalRefusal(dataFile, OutsideTexts::DatesBefore, OutsideTexts::DatesBeforeText,
                                           {spans[i].written, spans[reaching].written});
        }
    }
    // A file with a time column is read line by line, in its order, whatever its dates.
    if (!m_refusal.isEmpty() || timed)
        return;
    if (order.isEmpty()) {
        m_refusal = outOfOrder;
        if (m_refusal.isEmpty())
            m_skipped = QSet<int32_t>(repeats.cbegin(), repeats.cend());
        return;
    }

    // A security's day written again is a correction, as a reader of daily files takes it: its
    // last line stands, once, in the place of its first. Where most of its days are written more
    // than once, they are its intraday lines without a time column: each is read.
    qsizetype repeated = 0;
    for (const Stamp &stamp : std::as_const(stamps))
        repeated += stamp.later.isEmpty() ? 0 : 1;
    if (repeated > 1 && repeated * 2 > stamps.size())
        return;
    for (const Stamp &stamp : std::as_const(stamps)) {
        if (stamp.later.isEmpty())
            continue;
        m_correctedBy.insert(stamp.first, stamp.lastText);
        for (const int32_t index : stamp.later)
            m_skipped.insert(index);
    }
}

bool clsDDSFile::FileEOF() const
{
    return !m_file || m_file->FileEOF();
}

void clsDDSFile::NextLine()
{
    if (!m_file)
        return;
    do {
        m_file->NextLine();
        ++m_lineIndex;
    } while (Skipped() && !m_file->FileEOF());
}

int32_t clsDDSFile::TotLines()
{
    return m_file ? m_file->Lines() : 0;
}

bool clsDDSFile::IsIntradayData() const
{
    return m_format && m_format->IsIntradayData();
}
