#include "charting/datasources/outside/clsDDSFile.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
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

#include <array>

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
    return error;
}

bool clsDDSFile::GetData(Variant &date, Variant &time, Variant &open, Variant &high, Variant &low,
                         Variant &close, Variant &volume)
{
    if (!m_format || !m_file)
        return false;
    ParsedLine line;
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
        const QString text =
            ImportExportTexts::message(ImportExportTexts::LineError, {m_file->GetCurLine(), line.error});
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

bool clsDDSFile::HoldsSeveralSecurities()
{
    if (!m_format || !m_file)
        return false;
    // The lines are in memory already (read whole under the lock): a look through them costs a
    // parse of each, and ends at the first line that belongs to another security.
    const clsImportFile::Mark start = m_file->Position();
    QHash<qint64, std::array<float, 4>> pricesOf;   // by the line's date and time, in ms
    ParsedLine line;
    QString code;
    QString name;
    bool first = true;
    bool several = false;
    for (; !several && !m_file->FileEOF(); m_file->NextLine()) {
        m_format->ParseLineNew(*m_file, line);
        if (!line.error.isEmpty() || !line.date.isValid())
            continue;
        if (first) {
            code = line.code;
            name = line.name;
            first = false;
        } else if (line.code != code || line.name != name) {
            several = true;
        }
        const qint64 stamp = line.date.toJulianDay() * 86'400'000
                           + (line.time.isValid() ? line.time.msecsSinceStartOfDay() : 0);
        const std::array<float, 4> prices{line.open, line.high, line.low, line.close};
        const auto found = pricesOf.constFind(stamp);
        if (found == pricesOf.cend())
            pricesOf.insert(stamp, prices);
        else if (*found != prices)
            several = true;
    }
    m_file->Rewind(start);
    return several;
}

bool clsDDSFile::FileEOF() const
{
    return !m_file || m_file->FileEOF();
}

void clsDDSFile::NextLine()
{
    if (m_file)
        m_file->NextLine();
}

int32_t clsDDSFile::TotLines()
{
    return m_file ? m_file->Lines() : 0;
}

bool clsDDSFile::IsIntradayData() const
{
    return m_format && m_format->IsIntradayData();
}
