#include "downloader/quotefiles/CMetaStockDataFile.h"

#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockBytes.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/metastock/MetaStockFolderLock.h"
#include "platform/metastock/MetaStockFolderUpdate.h"
#include "downloader/quotefiles/MetaStockMaintenance.h"
#include "platform/metastock/MetaStockNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using namespace MetaStockBytes;
using MetaStockFields::Field;

namespace {

constexpr int maxRecordsBeforeTrim = 65500;
constexpr int trimStep = 1000;

const uint8_t xmasterMagic[10] = {0x5D, 0xFE, 0x58, 0x4D, 0xC8, 0x00, 0x46, 0x98, 0x98, 0x4B};

// Whether the index file holds at least its header. One a create was stopped in before its header
// was written (a kill, a full disk) holds no security: it is made again, as a missing one is, or
// the count would leave out the first security and every record would sit off its place.
bool holdsHeader(const QString &path, qint64 headerLength)
{
    return MetaStockFile::FileExists(path) && QFileInfo(path).size() >= headerLength;
}

int32_t writeFailure(const MetaStockFile &file)
{
    return file.LastError() != 0 ? file.LastError() : MsError::UnknownFileError;
}

bool removeFile(const QString &folder, const QString &name)
{
    const QString path = MetaStockFile::Resolve(folder, name);
    return !MetaStockFile::FileExists(path) || QFile::remove(path);
}

// The data file, its companion and its chart file of a deleted security.
void deleteSecurityFiles(const QString &folder, int fileNumber, bool mwd)
{
    const QString number = QString::number(fileNumber);
    removeFile(folder, QStringLiteral("F") + number + (mwd ? QStringLiteral(".MWD") : QStringLiteral(".DAT")));
    removeFile(folder, QStringLiteral("F") + number + QStringLiteral(".DOP"));
    const QString charts = MetaStockFile::Resolve(folder, MetaStockNames::ChartFolder);
    removeFile(charts, QStringLiteral("C") + number + QStringLiteral(".MWS"));
}

// Opens an index file for a rewrite, holding it exclusively, and reads it whole.
bool readIndexForRewrite(MetaStockFile &file, const QString &folder, const QString &name, QByteArray &bytes)
{
    if (file.Open(MetaStockFile::Resolve(folder, name), MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive)
        != 0)
        return false;
    bytes = QByteArray(qsizetype(qMax<int64_t>(file.Length(), 0)), '\0');
    bytes.resize(qsizetype(qMax<int64_t>(file.ReadAt(0, bytes.data(), bytes.size()), 0)));
    return true;
}

QString symbolOfMaster(const uint8_t *r)
{
    QString symbol = getText(r + 36, 15);
    while (symbol.endsWith(u' '))
        symbol.chop(1);
    return symbol.toLower();
}

// One hold of the data file for the length of a change.
class HeldChange
{
public:
    explicit HeldChange(CMetaStockDataFile &file) : m_file(file), m_result(file.Hold()) {}
    ~HeldChange()
    {
        if (m_result == 0)
            m_file.Release();
    }
    HeldChange(const HeldChange &) = delete;
    HeldChange &operator=(const HeldChange &) = delete;
    int32_t Result() const { return m_result; }

private:
    CMetaStockDataFile &m_file;
    int32_t m_result;
};

} // namespace

CMetaStockDataFile::~CMetaStockDataFile()
{
    Close();
}

void CMetaStockDataFile::Reset()
{
    m_fieldCount = 7;
    m_recordCount = 1;
    m_fileNumber = 0;
    m_fieldsFixed = false;
    m_noTrim = false;
}

int CMetaStockDataFile::GetRecordLength() const
{
    return MetaStockFields::RecordLength(m_fieldCount);
}

bool CMetaStockDataFile::IsValidTime(int hhmmss)
{
    return MetaStockFields::IsValidTime(hhmmss);
}

QString CMetaStockDataFile::ToStoredDate(const QString &yyyymmdd)
{
    return MetaStockFields::ToStoredDate(yyyymmdd);
}

QString CMetaStockDataFile::dataFileName() const
{
    return MetaStockFields::DataFileName(m_fileNumber);
}

void CMetaStockDataFile::Close()
{
    Flush();
    CancelReplace();
    m_file.Close();
    m_holds = 0;
    m_knownLength = -1;
}

int32_t CMetaStockDataFile::Hold(bool wait)
{
    if (!m_file.IsOpen())
        return MsError::InvalidFile;
    if (m_holds > 0) {
        ++m_holds;
        return 0;
    }
    const int32_t locked = m_file.LockOpenFile(MetaStockFile::Lock::Exclusive, wait);
    if (locked != 0)
        return locked;
    m_holds = 1;
    // Another writer may have changed the file since this one last held it: its count and end
    // are read again (records gathered here and not yet written stay counted). Readers take a
    // file's records by its length, and so does the count: a writer stopped between its records
    // and their count left them past the count, and they are counted on; one whose records were
    // taken back after their count was written (a full disk, the count not put back) left a
    // count of records that are not there, which the next records must not be counted after. A
    // record cut short at the end is written over by the next one.
    m_knownLength = -1;
    uint8_t header[4] = {};
    if (m_file.ReadAt(0, header, sizeof header) == int64_t(sizeof header)) {
        int counted = getU16(header + 2);
        const int length = GetRecordLength();
        const int64_t size = m_file.Length();
        if (length > 0 && size >= length) {
            counted = int(size / length);
            m_knownLength = size / length * length;
            // The count follows the records, for readers that go by it (a failed write leaves it
            // as it was: the next change writes it).
            if (counted != getU16(header + 2)) {
                m_recordCount = counted;
                writeHeader();
            }
        }
        m_recordCount = counted + int(m_gathered.size() / size_t(qMax(length, 1)));
    }
    m_file.SeekEnd();
    return 0;
}

void CMetaStockDataFile::Release()
{
    if (m_holds > 0 && --m_holds == 0)
        m_file.Unlock();
}

bool CMetaStockDataFile::writeHeader()
{
    uint8_t header[32] = {};
    putU16(header + 2, uint32_t(m_recordCount));
    return m_file.WriteAt(0, header, GetRecordLength());
}

int32_t CMetaStockDataFile::Create(int fileNumber, QString *path)
{
    Close();
    m_fileNumber = fileNumber;
    const QString filePath = MetaStockFile::Resolve(m_folder, dataFileName());
    // Emptied only once no reader or other writer has it.
    const int32_t result = m_file.Open(filePath, MetaStockFile::Mode::CreateTruncate, MetaStockFile::Lock::Exclusive);
    if (result != 0)
        return result;
    m_holds = 1;   // the lock just taken, let go once the header is written
    const auto letGo = qScopeGuard([this] {
        if (!m_keepCreatedHeld)
            Release();
    });
    m_recordCount = 1;
    if (!m_fieldsFixed)
        m_fieldCount = m_periodicity != u"I" ? 7 : (m_interval != 0 ? 8 : 4);
    if (!writeHeader())
        return m_file.LastError();
    m_file.SeekEnd();
    if (path)
        *path = CMetaStockFolder::DataPathFor(m_folder, fileNumber);
    return 1;
}

int32_t CMetaStockDataFile::Open()
{
    m_fileNumber += 1;
    const QString filePath = MetaStockFile::Resolve(m_folder, dataFileName());
    if (!MetaStockFile::FileExists(filePath)) {
        const int32_t created = Create(m_fileNumber, nullptr);
        return created < 0 ? created : 0;
    }
    Close();
    const int32_t result = m_file.Open(filePath, MetaStockFile::Mode::ReadWrite);
    if (result != 0)
        return result;
    uint8_t header[28] = {};
    m_file.ReadAt(0, header, sizeof header);
    m_recordCount = getU16(header + 2);
    m_file.SeekEnd();
    return 0;
}

int32_t CMetaStockDataFile::encodeRecord(int date, int time, float open, float high, float low, float close,
                                         float volume, float openInterest, uint8_t *out) const
{
    const float storedDate = float(MetaStockFields::ToStoredDateValue(date));
    if ((m_fieldCount == 4 || m_fieldCount == 8) && !IsValidTime(time))
        return MsError::InvalidTime;
    const MetaStockFields::Layout layout = MetaStockFields::RecordLayout(m_fieldCount, m_periodicity == u"I");
    for (int i = 0; i < layout.count; ++i) {
        float value = 0.0f;
        switch (layout.fields[size_t(i)]) {
        case Field::Date: value = storedDate; break;
        case Field::Time: value = float(time); break;
        case Field::Open: value = open; break;
        case Field::High: value = high; break;
        case Field::Low: value = low; break;
        case Field::Close: value = close; break;
        case Field::Volume: value = volume; break;
        case Field::OpenInterest: value = openInterest; break;
        }
        // A value too large for the format is stored as zero bytes; the record still counts.
        MetaStockFields::IeeeToMbf(value, out + 4 * i);
    }
    return 0;
}

int32_t CMetaStockDataFile::AppendRecord(int date, int time, float open, float high, float low, float close,
                                         float volume, float openInterest, bool updateHeader)
{
    if (m_replacing) {
        uint8_t record[32];
        const int32_t encoded = encodeRecord(date, time, open, high, low, close, volume, openInterest, record);
        if (encoded == 0)
            m_replacement.append(reinterpret_cast<const char *>(record), GetRecordLength());
        return encoded;
    }
    std::optional<HeldChange> held;
    if (!m_gathering || !updateHeader) {
        held.emplace(*this);
        if (held->Result() != 0)
            return held->Result();
    }
    // The header counts in 16 bits: a file that cannot be trimmed takes no more records.
    if (m_recordCount > maxRecordsBeforeTrim && !m_noTrim && !Trim())
        return MsError::DeleteRecordFailed;
    const int length = GetRecordLength();
    if (length <= 0)
        return MsError::InvalidFile;
    m_recordCount += 1;
    uint8_t record[32];
    const int32_t encoded = encodeRecord(date, time, open, high, low, close, volume, openInterest, record);
    if (encoded != 0) {
        m_recordCount -= 1;
        return encoded;
    }
    if (m_gathering && updateHeader) {
        m_gathered.insert(m_gathered.end(), record, record + length);
        return 0;
    }
    if (!updateHeader) {
        Flush();
        m_knownLength = -1;
        if (m_file.Write(record, length))
            return 0;
        m_recordCount -= 1;
        return m_file.LastError();
    }
    return appendAtEnd(record, length, 1);
}

// Records go at the end the object keeps track of, then the header with the new count. On a
// failure (a short write on a full disk) the file is cut back to the records it held and the
// count restored: a partial record would leave every later append misaligned.
int32_t CMetaStockDataFile::appendAtEnd(const void *records, int64_t size, int count)
{
    HeldChange held(*this);
    if (held.Result() != 0) {
        m_recordCount -= count;
        return held.Result();
    }
    if (m_knownLength < 0)
        m_knownLength = m_file.Length();
    const int64_t end = m_knownLength;
    const bool recordsWritten = end >= 0 && m_file.WriteAt(end, records, size);
    if (recordsWritten)
        MetaStockFile::PassStep(MetaStockFile::Step::RecordWritten, m_file.Path());
    if (recordsWritten && writeHeader()) {
        m_knownLength = end + size;
        return 0;
    }
    const int32_t failure = m_file.LastError() != 0 ? m_file.LastError() : MsError::UnknownFileError;
    m_recordCount -= count;
    m_knownLength = -1;
    if (end >= 0 && m_file.SetLength(end))
        writeHeader();
    return failure;
}

int32_t CMetaStockDataFile::EndAppends()
{
    m_gathering = false;
    const int32_t flushed = Flush();
    // A flush that something else asked for in between failed as well: the batch is not whole.
    return flushed != 0 ? flushed : std::exchange(m_gatherFailure, 0);
}

int32_t CMetaStockDataFile::Flush()
{
    if (m_gathered.empty())
        return 0;
    // Held before the gathered records leave memory, so the count read again includes them.
    HeldChange held(*this);
    const std::vector<uint8_t> gathered = std::exchange(m_gathered, {});
    const int count = int(gathered.size() / size_t(GetRecordLength()));
    int32_t written = held.Result();
    if (written != 0)
        m_recordCount -= count;
    else
        written = appendAtEnd(gathered.data(), int64_t(gathered.size()), count);
    if (written != 0 && m_gathering)
        m_gatherFailure = written;
    return written;
}

int32_t CMetaStockDataFile::OverwriteLastRecord(int date, int time, float open, float high, float low,
                                                float close, float volume, float openInterest)
{
    Flush();
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    m_file.SeekEnd(-GetRecordLength());
    m_recordCount -= 1;
    const int32_t written = AppendRecord(date, time, open, high, low, close, volume, openInterest, false);
    if (written != 0)
        m_recordCount += 1;   // the record it was to replace is still there
    return written;
}

int64_t CMetaStockDataFile::SeekFirstRecord()
{
    Flush();
    m_knownLength = -1;
    return m_file.Seek(GetRecordLength());
}

int32_t CMetaStockDataFile::TruncateToHeader()
{
    Flush();
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    m_knownLength = -1;
    m_file.SetLength(GetRecordLength());
    m_file.SeekEnd();
    return 0;
}

int32_t CMetaStockDataFile::AddMasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                                           int interval, int fileNumber)
{
    if (fileNumber == 0)
        fileNumber = m_fileNumber;
    MetaStockFile master;
    const QString path = MetaStockFile::Resolve(m_folder, MetaStockNames::Master);
    const bool exists = holdsHeader(path, 53);
    int32_t result = master.Open(path, exists ? MetaStockFile::Mode::ReadWrite : MetaStockFile::Mode::CreateTruncate,
                                 MetaStockFile::Lock::Exclusive);
    if (result != 0)
        return result;
    uint8_t header[53] = {};
    // A new index counts its one record, whatever number its first security took.
    const int count = exists ? int(master.Length() / 53) : 1;
    putU16(header, uint32_t(count));
    putU16(header + 2, uint32_t(count));
    putText(header + 4, 47, m_comment);
    if (!master.WriteAt(0, header, exists ? 52 : 53))
        return master.LastError();
    uint8_t record[53] = {};
    record[0] = uint8_t(fileNumber);
    record[1] = 0x65;
    record[3] = 28;
    record[4] = uint8_t(m_fieldCount);
    putText(record + 7, 16, name.left(16));
    record[33] = uint8_t(MetaStockFields::TimeFrameByte(periodicity));
    record[34] = uint8_t(interval & 0xFF);
    putText(record + 36, 14, symbol);
    if (master.SeekEnd() < 0 || !master.Write(record, 53))
        return master.LastError();
    return 0;
}

namespace {

// The EMASTER record of a MASTER record, for folders whose EMASTER is missing.
QByteArray emasterFromMaster(const uint8_t *m)
{
    uint8_t e[192] = {};
    e[0] = '6';
    e[1] = '6';
    e[2] = m[0];
    e[6] = m[4];
    e[7] = 0xFF;
    QString symbol = getText(m + 36, 15);
    while (symbol.endsWith(u' '))
        symbol.chop(1);
    QString name = getText(m + 7, 16);
    while (name.endsWith(u' '))
        name.chop(1);
    putText(e + 11, 14, symbol);
    putText(e + 32, 14, name.left(14));
    e[60] = m[33];
    e[62] = m[34];
    putFloat(e + 64, MetaStockFields::MbfToIeee(m + 25));
    putFloat(e + 72, MetaStockFields::MbfToIeee(m + 29));
    putText(e + 139, 45, name);
    return QByteArray(reinterpret_cast<const char *>(e), 192);
}

} // namespace

int32_t CMetaStockDataFile::AddEmasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                                            int interval, float startTime, float endTime, int fileNumber)
{
    if (fileNumber == 0)
        fileNumber = m_fileNumber;
    MetaStockFile emaster;
    const QString path = MetaStockFile::Resolve(m_folder, MetaStockNames::Emaster);
    const bool exists = holdsHeader(path, 192);
    // A folder that has only MASTER gets an EMASTER listing its securities too, in the same
    // order, so that no security drops out of the index and positions stay the same in both.
    QByteArray earlier;
    if (!exists) {
        QFile master(MetaStockFile::Resolve(m_folder, MetaStockNames::Master));
        if (master.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = master.readAll();
            for (qsizetype offset = 53; offset + 2 * 53 <= bytes.size(); offset += 53)
                earlier += emasterFromMaster(reinterpret_cast<const uint8_t *>(bytes.constData() + offset));
        }
    }
    int32_t result = emaster.Open(path, exists ? MetaStockFile::Mode::ReadWrite : MetaStockFile::Mode::CreateTruncate,
                                  MetaStockFile::Lock::Exclusive);
    if (result != 0)
        return result;
    uint8_t header[192] = {};
    const int count = exists ? int(emaster.Length() / 192) : int(earlier.size() / 192) + 1;
    putU16(header, uint32_t(count));
    putU16(header + 2, uint32_t(count));
    std::memset(header + 53, ' ', 139);
    const QByteArray comment = AnsiText::encode(m_comment).left(138);
    std::memcpy(header + 53, comment.constData(), size_t(comment.size()));
    header[53 + comment.size()] = 0;
    if (comment.isEmpty())
        std::memset(header + 53, ' ', 139);
    if (!emaster.WriteAt(0, header, 192))
        return emaster.LastError();
    if (!earlier.isEmpty() && !emaster.WriteAt(192, earlier.constData(), earlier.size()))
        return emaster.LastError();
    uint8_t record[192] = {};
    record[0] = '6';
    record[1] = '6';
    record[2] = uint8_t(fileNumber);
    record[6] = uint8_t(m_fieldCount);
    record[7] = 0xFF;
    putText(record + 11, 14, symbol);
    putText(record + 32, 14, name.left(14));
    record[60] = uint8_t(MetaStockFields::TimeFrameByte(periodicity));
    record[62] = uint8_t(interval & 0xFF);
    putFloat(record + 80, startTime);
    putFloat(record + 84, endTime);
    putText(record + 139, 45, name.left(45));
    if (emaster.SeekEnd() < 0 || !emaster.Write(record, 192))
        return emaster.LastError();
    return 0;
}

int32_t CMetaStockDataFile::AddXmasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                                            int interval, float startTime, float endTime, int fileNumber)
{
    if (fileNumber == 0)
        fileNumber = m_fileNumber;
    MetaStockFile xmaster;
    const QString path = MetaStockFile::Resolve(m_folder, MetaStockNames::Xmaster);
    const bool exists = holdsHeader(path, 150);
    int32_t result = xmaster.Open(path, exists ? MetaStockFile::Mode::ReadWrite : MetaStockFile::Mode::CreateTruncate,
                                  MetaStockFile::Lock::Exclusive);
    if (result != 0)
        return result;
    uint8_t header[150] = {};
    if (exists) {
        xmaster.ReadAt(0, header, 150);
        putU32(header + 10, getU32(header + 10) + 1);
        putU32(header + 14, getU32(header + 14) + 1);
    } else {
        putU32(header + 10, 1);
        putU32(header + 14, 1);
    }
    std::memcpy(header, xmasterMagic, 10);
    putU32(header + 18, uint32_t(fileNumber + 1));
    const QByteArray comment = AnsiText::encode(m_comment).left(127);
    std::memcpy(header + 22, comment.constData(), size_t(comment.size()));
    header[22 + comment.size()] = 0;
    if (!xmaster.WriteAt(0, header, 150))
        return xmaster.LastError();
    const bool intraday = periodicity == u"I";
    uint8_t record[150] = {};
    record[0] = 0x01;
    putText(record + 1, 14, symbol);
    putText(record + 16, 45, name.left(45));
    record[62] = uint8_t(MetaStockFields::TimeFrameByte(periodicity));
    record[63] = uint8_t(interval & 0xFF);
    putU32(record + 65, uint32_t(fileNumber));
    record[70] = MetaStockFields::FieldSetByte(m_fieldCount, intraday);
    putU32(record + 124, uint32_t(int32_t(startTime)));
    putU32(record + 128, uint32_t(int32_t(endTime)));
    if (xmaster.SeekEnd() < 0 || !xmaster.Write(record, 150))
        return xmaster.LastError();
    return 0;
}

int32_t CMetaStockDataFile::UpdateIndexDates(int position, const QString &firstDate, const QString &lastDate)
{
    if (position == -1)
        return 1;
    for (const QString &date : {firstDate, lastDate}) {
        if (date == u"00000000" || date == u"0" || date.toDouble() == 0.0)
            return 1;
    }
    // Another writer may have rewritten the index since this one read it: dates go only to a
    // record that still names this security's file.
    const auto namesThisFile = [this](const MetaStockFile &index, int64_t at, int width) {
        uint8_t number[4] = {};
        if (index.ReadAt(at, number, width) != width)
            return false;
        return (width == 1 ? int(number[0]) : int(getU32(number))) == m_fileNumber;
    };
    if (position >= 255) {
        MetaStockFile xmaster;
        if (const int32_t opened = xmaster.Open(MetaStockFile::Resolve(m_folder, MetaStockNames::Xmaster),
                                                MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
            opened != 0)
            return opened;
        if (!namesThisFile(xmaster, 150LL * (position - 254) + 65, 4))
            return 1;
        uint8_t dates[12] = {};
        const int first = MetaStockFields::StoredDateToText(int64_t(firstDate.toDouble())).toInt();
        putU32(dates, uint32_t(first));
        putU32(dates + 8, uint32_t(lastDate.toInt()));
        return xmaster.WriteAt(150LL * (position - 254) + 108, dates, 12) ? 0 : writeFailure(xmaster);
    }
    const float first = float(ToStoredDate(QString::number(int64_t(firstDate.toDouble()))).toDouble());
    const float last = float(ToStoredDate(QString::number(int64_t(lastDate.toDouble()))).toDouble());
    // EMASTER, whose dates the writers read where it is there, is written last: a write stopped
    // between the two leaves it behind its records, and the next store of the security mends both.
    // Both are opened first, so that neither is written where the other cannot be.
    MetaStockFile master;
    if (const int32_t opened = master.Open(MetaStockFile::Resolve(m_folder, MetaStockNames::Master),
                                           MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
        opened != 0)
        return opened;
    if (!namesThisFile(master, 53LL * (position + 1), 1))
        return 1;
    MetaStockFile emaster;
    const QString emasterPath = MetaStockFile::Resolve(m_folder, MetaStockNames::Emaster);
    const int64_t record = 192LL * (position + 1);
    const bool withEmaster = MetaStockFile::FileExists(emasterPath);
    if (withEmaster) {
        if (const int32_t opened = emaster.Open(emasterPath, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
            opened != 0)
            return opened;
        if (!namesThisFile(emaster, record + 2, 1))
            return 1;
    }
    uint8_t dates[8];
    MetaStockFields::IeeeToMbf(first, dates);
    MetaStockFields::IeeeToMbf(last, dates + 4);
    if (!master.WriteAt(53LL * (position + 1) + 25, dates, 8))
        return writeFailure(master);
    master.Close();
    if (withEmaster) {
        uint8_t value[4];
        putFloat(value, first);
        if (!emaster.WriteAt(record + 64, value, 4))
            return writeFailure(emaster);
        MetaStockFile::PassStep(MetaStockFile::Step::InPlaceChange, emasterPath);
        putFloat(value, last);
        if (!emaster.WriteAt(record + 72, value, 4))
            return writeFailure(emaster);
    }
    return 0;
}

bool CMetaStockDataFile::Trim()
{
    Flush();
    HeldChange held(*this);
    if (held.Result() != 0)
        return false;
    m_noTrim = true;
    CMetaStockRecordReader reader;
    reader.SetFieldCount(m_fieldCount);
    reader.SetPeriodicity(m_periodicity);
    bool trimmed = false;
    if (reader.Open(m_file.Path(), MetaStockFile::Lock::None) == 0) {
        reader.ReadNext();
        const int first = MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
        reader.Move(trimStep, false);
        reader.ReadNext();
        const int last = MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
        reader.Close();
        if (DeleteRecords(first, last, -1, -1) == 0) {
            m_recordCount = int(m_file.Length() / GetRecordLength());
            trimmed = true;
        }
    }
    m_noTrim = false;
    return trimmed;
}

QByteArray CMetaStockDataFile::ReadWholeFile(int32_t &result)
{
    Flush();
    QByteArray bytes;
    const int64_t length = m_file.IsOpen() ? m_file.Length() : -1;
    if (length < 0) {
        result = MsError::InvalidFile;
        return bytes;
    }
    bytes.resize(qsizetype(length));
    const int64_t got = m_file.ReadAt(0, bytes.data(), length);
    bytes.resize(qsizetype(qMax<int64_t>(got, 0)));
    result = 0;
    return bytes;
}

int32_t CMetaStockDataFile::StoredDateRange(const QString &path, int fieldCount, const QString &periodicity,
                                            MetaStockFile::Lock lock, int &first, int &last)
{
    first = last = -1;
    CMetaStockRecordReader reader;
    reader.SetFieldCount(fieldCount);
    reader.SetPeriodicity(periodicity);
    if (const int32_t opened = reader.Open(path, lock); opened != 0)
        return opened;
    // Records without a real date (kept ahead of sorted ones, or where they stood) are passed over.
    const int count = reader.GetRecordCount();
    constexpr int step = 16;
    MetaStockColumns columns;
    columns.resize(step);
    for (int from = 0; from < count && first < 0; from += step) {
        reader.GotoFirst();
        reader.Move(from, false);
        if (reader.ReadRecords(qMin(step, count - from), columns, 0, 1.0f) > 0)
            first = columns.dates[0];
    }
    for (int end = count; end > 0 && last < 0; end -= step) {
        const int from = qMax(0, end - step);
        reader.GotoFirst();
        reader.Move(from, false);
        if (const int good = reader.ReadRecords(end - from, columns, 0, 1.0f); good > 0)
            last = columns.dates[good - 1];
    }
    return 0;
}

// The data file is rewritten as a whole in place, held (see MetaStockFile::ReplaceContent): a
// failure, or a stop in the middle, leaves it as it was (the next to lock it puts the old
// content back). The content carries its own record count, so nothing is written after it that
// a stop could leave undone. The file keeps its identity: another program that waits for its
// lock gets it under its name, the change whole.
int32_t CMetaStockDataFile::RewriteThroughCopy(const QByteArray &contentWithoutCount, int32_t failure)
{
    m_knownLength = -1;
    const int length = GetRecordLength();
    QByteArray content = contentWithoutCount;
    if (content.size() < length)
        content.resize(length, '\0');
    const int records = int(content.size() / length);
    putU16(reinterpret_cast<uint8_t *>(content.data()) + 2, uint32_t(records));
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    const int32_t replaced = m_file.ReplaceContent(content, failure);
    m_file.SeekEnd();
    if (replaced != 0)
        return replaced;
    m_recordCount = records;
    return 0;
}

void CMetaStockDataFile::BeginReplace()
{
    Flush();
    m_replacing = true;
    m_replacement.clear();
}

int32_t CMetaStockDataFile::EndReplace()
{
    m_replacing = false;
    const QByteArray records = std::exchange(m_replacement, {});
    if (!m_file.IsOpen())
        return MsError::InvalidFile;
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    // The header keeps what it held besides the count.
    QByteArray content(GetRecordLength(), '\0');
    m_file.ReadAt(0, content.data(), content.size());
    return RewriteThroughCopy(content + records, MsError::UnknownFileError);
}

void CMetaStockDataFile::CancelReplace()
{
    m_replacing = false;
    m_replacement.clear();
}

int32_t CMetaStockDataFile::DeleteRecords(int fromDate, int toDate, int fromTime, int toTime)
{
    Flush();
    if (!m_file.IsOpen())
        return MsError::InvalidFile;
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    const int length = GetRecordLength();
    CMetaStockRecordReader reader;
    reader.SetFieldCount(m_fieldCount);
    reader.SetPeriodicity(m_periodicity);
    if (reader.Open(m_file.Path(), MetaStockFile::Lock::None) != 0)
        return MsError::DateMissing;
    const int64_t found = reader.SeekDate(QString::number(fromDate), 0, false);
    reader.Close();
    if (found == 0)
        return MsError::DateMissing;
    int32_t result = 0;
    const QByteArray original = ReadWholeFile(result);
    if (result != 0)
        return result;
    QByteArray content = original.left(qsizetype(found));
    const bool intraday = m_periodicity == u"I";
    const MetaStockFields::Layout layout = MetaStockFields::RecordLayout(m_fieldCount, intraday);
    for (qsizetype offset = qsizetype(found); offset + length <= original.size(); offset += length) {
        const auto *record = reinterpret_cast<const uint8_t *>(original.constData() + offset);
        const int date = int(MetaStockFields::StoredDateValueToInt(MetaStockFields::MbfToIeee(record)));
        if (date == -1 || date <= 19000000) {
            // A damaged record is kept as it stands, and so is every record after it.
            ++m_damagedRecords;
            content.append(reinterpret_cast<const char *>(record), length);
            continue;
        }
        int time = 0;
        for (int i = 0; i < layout.count; ++i) {
            if (layout.fields[size_t(i)] == Field::Time)
                time = int(qBound(-1.0f, MetaStockFields::MbfToIeee(record + 4 * i), 235959.0f));
        }
        const bool inRange = date >= fromDate && date <= toDate;
        const bool timeMatches = fromTime == -1 || (toTime == -1 && time == fromTime)
            || (time >= fromTime && time <= toTime);
        if (inRange && timeMatches) {
            m_lastRecordDeleted = true;
            m_lastDeletedDate = QString::number(date);
        } else {
            m_lastRecordDeleted = false;
            content.append(reinterpret_cast<const char *>(record), length);
        }
    }
    const int32_t written = RewriteThroughCopy(content, MsError::DeleteRecordFailed);
    return written < 0 ? written : 0;
}

int32_t CMetaStockDataFile::SplitRecords(float a, float b, int fromDate, int toDate, bool adjustVolume)
{
    Flush();
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    const int length = GetRecordLength();
    int32_t result = 0;
    const QByteArray original = ReadWholeFile(result);
    if (result != 0)
        return result;
    QByteArray content = original.left(length);
    const MetaStockFields::Layout layout = MetaStockFields::RecordLayout(m_fieldCount, m_periodicity == u"I");
    const float priceFactor = b * (1.0f / a);
    for (qsizetype offset = length; offset + length <= original.size(); offset += length) {
        uint8_t record[32];
        std::memcpy(record, original.constData() + offset, size_t(length));
        const int date = int(MetaStockFields::StoredDateValueToInt(MetaStockFields::MbfToIeee(record)));
        if (date == -1 || date <= 19000000) {
            // A damaged record is kept as it stands, and so is every record after it.
            ++m_damagedRecords;
            content.append(reinterpret_cast<const char *>(record), length);
            continue;
        }
        const bool adjust = fromDate == -1 || (date >= fromDate && date <= toDate)
            || (date >= fromDate && toDate == -1);
        if (adjust) {
            for (int i = 0; i < layout.count; ++i) {
                const Field field = layout.fields[size_t(i)];
                float value = MetaStockFields::MbfToIeee(record + 4 * i);
                if (field == Field::Open || field == Field::High || field == Field::Low || field == Field::Close)
                    value *= priceFactor;
                else if (field == Field::Volume && adjustVolume)
                    value = value * a / b;
                else
                    continue;
                MetaStockFields::IeeeToMbf(value, record + 4 * i);
            }
        }
        content.append(reinterpret_cast<const char *>(record), length);
    }
    const int32_t written = RewriteThroughCopy(content, MsError::SplitFailed);
    return written < 0 ? written : 0;
}

int32_t CMetaStockDataFile::SortRecords(QString &firstDate, QString &lastDate, bool removeDuplicates)
{
    Flush();
    if (!m_file.IsOpen())
        return MsError::InvalidFile;
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    CMetaStockRecordReader reader;
    reader.SetFieldCount(m_fieldCount);
    reader.SetPeriodicity(m_periodicity);
    const int32_t opened = reader.Open(m_file.Path(), MetaStockFile::Lock::None);
    if (opened != 0)
        return opened;
    MetaStockColumns columns;
    const int count = reader.GetRecordCount();
    columns.resize(count);
    const int read = reader.ReadRecords(count, columns, 0, 1.0f);
    columns.resize(read);
    reader.Close();
    if (read - 1 <= 0)
        return 0;
    const bool byDateOnly = MetaStockFields::PeriodicityLetter(m_periodicity) == u"D";
    if (!SortColumns(columns, removeDuplicates, byDateOnly))
        return 0;
    // The sorted records replace the file's in one rewrite: a failure leaves the security's
    // history as it was.
    int32_t result = 0;
    const QByteArray original = ReadWholeFile(result);
    if (result != 0)
        return result;
    const int length = GetRecordLength();
    QByteArray content = original.left(length);
    // The reader left out records without a real date or time; they are kept as they stand,
    // ahead of the sorted ones (where no date search or last-date read meets them), and counted.
    if (reader.DamagedRecords() > 0) {
        const MetaStockFields::Layout layout = MetaStockFields::RecordLayout(m_fieldCount, m_periodicity == u"I");
        for (qsizetype offset = length; offset + length <= original.size(); offset += length) {
            const auto *stored = reinterpret_cast<const uint8_t *>(original.constData() + offset);
            if (CMetaStockRecordReader::IsDamagedRecord(stored, layout)) {
                content.append(reinterpret_cast<const char *>(stored), length);
                ++m_damagedRecords;
            }
        }
    }
    uint8_t record[32];
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.close[i] == -1.0f)
            continue;
        if (encodeRecord(columns.dates[i], columns.times[i], columns.open[i], columns.high[i], columns.low[i],
                         columns.close[i], columns.volume[i], columns.openInterest[i], record) == 0)
            content.append(reinterpret_cast<const char *>(record), length);
    }
    const int32_t written = RewriteThroughCopy(content, MsError::UnknownFileError);
    if (written < 0)
        return written;
    firstDate = QString::number(columns.dates.first());
    lastDate = QString::number(columns.dates.last());
    return 0;
}

int32_t CMetaStockDataFile::WriteArrays(const MetaStockColumns &c, bool updateHeaderPerRecord)
{
    Flush();
    HeldChange held(*this);
    if (held.Result() != 0)
        return held.Result();
    const qsizetype n = c.dates.size();
    if (c.times.size() != n || c.open.size() != n || c.high.size() != n || c.low.size() != n
        || c.close.size() != n || c.volume.size() != n || c.openInterest.size() != n)
        return MsError::ArraySizes;
    const int length = GetRecordLength();
    int written = 0;
    int32_t last = 0;
    if (updateHeaderPerRecord) {
        for (qsizetype i = 0; i < n; ++i) {
            if (c.close[i] == -1.0f)
                continue;
            last = AppendRecord(c.dates[i], c.times[i], c.open[i], c.high[i], c.low[i], c.close[i], c.volume[i],
                                c.openInterest[i], true);
            if (last == 0)
                ++written;
        }
    } else {
        // One write for the whole run of records.
        std::vector<uint8_t> buffer;
        buffer.reserve(size_t(n) * size_t(length));
        uint8_t record[32];
        for (qsizetype i = 0; i < n; ++i) {
            if (c.close[i] == -1.0f)
                continue;
            last = encodeRecord(c.dates[i], c.times[i], c.open[i], c.high[i], c.low[i], c.close[i], c.volume[i],
                                c.openInterest[i], record);
            if (last != 0)
                continue;
            buffer.insert(buffer.end(), record, record + length);
            ++written;
        }
        m_knownLength = -1;
        if (!buffer.empty() && !m_file.Write(buffer.data(), int64_t(buffer.size())))
            last = m_file.LastError();
    }
    m_recordCount = written + 1;
    writeHeader();
    return last == 0 ? 1 : 0;
}

int CMetaStockDataFile::FindFreeFileNumber(const QSet<int> &used, const QSet<int> &freed) const
{
    for (int n = 1; n <= 255; ++n) {
        if (!used.contains(n) && (freed.contains(n) || !MetaStockFile::Exists(m_folder, QStringLiteral("F%1.DAT").arg(n))))
            return n;
    }
    return 0;
}

namespace {

QString fileOfNumber(int number, const QString &extension)
{
    return QStringLiteral("F") + QString::number(number) + extension;
}

// The XMASTER record of the security that moves up into the first part, as EMASTER and MASTER
// records of its new file number.
std::pair<QByteArray, QByteArray> movedUpRecords(const uint8_t *x, int newNumber)
{
    const QString xSymbol = getText(x + 1, 15);
    const QString xName = getText(x + 16, 46);
    const int fields = MetaStockFields::FieldCountFromFieldSet(x[70]);
    const float first = float(CMetaStockDataFile::ToStoredDate(QString::number(int32_t(getU32(x + 108)))).toDouble());
    const float last = float(CMetaStockDataFile::ToStoredDate(QString::number(int32_t(getU32(x + 116)))).toDouble());
    uint8_t e[192] = {};
    e[0] = '6';
    e[1] = '6';
    e[2] = uint8_t(newNumber);
    e[6] = uint8_t(fields);
    e[7] = 0xFF;
    putText(e + 11, 14, xSymbol);
    putText(e + 32, 14, xName.left(14));
    e[60] = x[62];
    e[62] = x[63];
    putFloat(e + 64, getU32(x + 108) != 0 ? first : 0.0f);
    putFloat(e + 72, getU32(x + 116) != 0 ? last : 0.0f);
    putText(e + 139, 45, xName.left(45));

    uint8_t m[53] = {};
    m[0] = uint8_t(newNumber);
    m[1] = 0x65;
    m[3] = 28;
    m[4] = uint8_t(fields);
    putText(m + 7, 16, xName.left(16));
    if (getU32(x + 108) != 0)
        MetaStockFields::IeeeToMbf(first, m + 25);
    if (getU32(x + 116) != 0)
        MetaStockFields::IeeeToMbf(last, m + 29);
    m[33] = x[62];
    m[34] = x[63];
    putText(m + 36, 14, xSymbol);
    return {QByteArray(reinterpret_cast<const char *>(e), 192), QByteArray(reinterpret_cast<const char *>(m), 53)};
}

} // namespace

// The index files are read whole under exclusive locks and their new contents, with those of a
// moved data file, are written beside them before any is renamed into place (see
// MetaStockFolderUpdate); a failure on the way leaves every file as it was. The deleted
// security's own files go last, once no index lists them.
int32_t CMetaStockDataFile::DeleteSecurityEntries(const QString &symbolText, bool inXmaster, int fileNumber)
{
    const QString symbol = symbolText.toLower();
    if (symbol.isEmpty() || symbol.size() > 14)
        return MsError::DeleteSecurityFailed;
    const MetaStockFolderLock folderLock(m_folder);
    if (folderLock.Result() != 0)
        return folderLock.Result();
    MetaStockFolderUpdate update(m_folder);
    QList<int> deleted;   // the file numbers whose files go once the index no longer lists them

    if (inXmaster) {
        MetaStockFile xmaster;
        QByteArray bytes;
        if (!readIndexForRewrite(xmaster, m_folder, MetaStockNames::Xmaster, bytes))
            return MsError::DeleteSecurityFailed;
        QByteArray content = bytes.left(150);
        content.resize(150, '\0');
        int kept = 0;
        for (qsizetype offset = 150; offset + 150 <= bytes.size(); offset += 150) {
            const auto *r = reinterpret_cast<const uint8_t *>(bytes.constData() + offset);
            if (getText(r + 1, 15).toLower() == symbol && (fileNumber == 0 || int(getU32(r + 65)) == fileNumber)) {
                deleted.append(int(getU32(r + 65)));
                continue;
            }
            content.append(reinterpret_cast<const char *>(r), 150);
            ++kept;
        }
        auto *h = reinterpret_cast<uint8_t *>(content.data());
        putU32(h + 10, uint32_t(kept));
        putU32(h + 14, uint32_t(kept));
        update.Put(MetaStockNames::Xmaster, MetaStockNames::XmasterCopy,
                   kept == 0 ? std::nullopt : std::optional<QByteArray>(content), bytes);
        if (!update.Apply())
            return MsError::DeleteSecurityFailed;
        for (int number : deleted)
            deleteSecurityFiles(m_folder, number, true);
        return 0;
    }

    const bool hasEmaster = MetaStockFile::Exists(m_folder, MetaStockNames::Emaster);
    MetaStockFile emaster, xmaster;
    // The data file of the security that may move up is held from before it is read until its
    // old name is gone, so no writer adds a record to it that the copy would not carry. It is
    // taken before the index files, as a writer holding its data file takes them to write dates.
    // (XMASTER's last security changes only under the folder's lock, which is held.)
    MetaStockFile movedData;
    int heldNumber = 0;
    if (hasEmaster) {
        std::optional<QByteArray> peek;
        if (!MetaStockFolderUpdate::ReadExisting(m_folder, MetaStockNames::Xmaster, peek))
            return MsError::DeleteSecurityFailed;
        if (peek && peek->size() >= 300) {
            const qsizetype end = peek->size() - peek->size() % 150;
            heldNumber = int(getU32(reinterpret_cast<const uint8_t *>(peek->constData()) + end - 150 + 65));
            const QString path = MetaStockFile::Resolve(m_folder, fileOfNumber(heldNumber, QStringLiteral(".MWD")));
            if (MetaStockFile::FileExists(path)) {
                if (const int32_t held = movedData.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Exclusive);
                    held != 0)
                    return held == MsError::LockViolation ? held : MsError::DeleteSecurityFailed;
            }
        }
    }
    QByteArray movedMaster;   // the MASTER record of a security moved up from XMASTER
    int movedFrom = 0;        // its file number in XMASTER
    int movedTo = 0;          // and in the first part
    std::optional<QByteArray> xmasterBefore, xmasterAfter;
    if (hasEmaster) {
        QByteArray bytes;
        if (!readIndexForRewrite(emaster, m_folder, MetaStockNames::Emaster, bytes))
            return MsError::DeleteSecurityFailed;
        QByteArray content = bytes.left(192);
        content.resize(192, '\0');
        int kept = 0;
        QSet<int> used;
        QSet<int> freed;
        for (qsizetype offset = 192; offset + 192 <= bytes.size(); offset += 192) {
            const auto *r = reinterpret_cast<const uint8_t *>(bytes.constData() + offset);
            if (getText(r + 11, 181).toLower() == symbol && (fileNumber == 0 || r[2] == fileNumber)) {
                deleted.append(r[2]);
                freed.insert(r[2]);
                continue;
            }
            used.insert(r[2]);
            content.append(reinterpret_cast<const char *>(r), 192);
            ++kept;
        }
        // Keep the first 255 slots filled: the last XMASTER security moves up into the freed one.
        QByteArray xBytes;
        if (!deleted.isEmpty() && MetaStockFile::Exists(m_folder, MetaStockNames::Xmaster)) {
            if (!readIndexForRewrite(xmaster, m_folder, MetaStockNames::Xmaster, xBytes))
                return MsError::DeleteSecurityFailed;
        }
        if (xBytes.size() >= 300) {
            const qsizetype end = xBytes.size() - xBytes.size() % 150;
            uint8_t x[150] = {};
            std::memcpy(x, xBytes.constData() + end - 150, 150);
            std::memset(x + 132, 0, 18);
            movedFrom = int(getU32(x + 65));
            movedTo = FindFreeFileNumber(used, freed);
            if (movedTo == 0)
                return MsError::DeleteSecurityFailed;
            if (movedFrom != heldNumber)
                return MsError::DeleteSecurityFailed;
            // A writer that added records to it lets go of the file before it writes their dates
            // back, and then no longer finds the entry it left: the entry that moves up takes the
            // dates of the records it carries (held since before they were read).
            int first = -1, last = -1;
            if (StoredDateRange(MetaStockFile::Resolve(m_folder, fileOfNumber(movedFrom, QStringLiteral(".MWD"))),
                                MetaStockFields::FieldCountFromFieldSet(x[70]),
                                MetaStockFields::LetterFromTimeFrameByte(x[62]), MetaStockFile::Lock::None, first, last)
                    == 0
                && first > 0) {
                putU32(x + 108, uint32_t(first));
                putU32(x + 116, uint32_t(last));
            }
            const auto [e, m] = movedUpRecords(x, movedTo);
            content.append(e);
            ++kept;
            movedMaster = m;

            // Its data file (and companion) take their new names first: until the index files
            // follow, the new names belong to the security that goes.
            for (const auto &[from, to, copy] :
                 {std::tuple(fileOfNumber(movedFrom, QStringLiteral(".MWD")), fileOfNumber(movedTo, QStringLiteral(".DAT")),
                             fileOfNumber(movedTo, QStringLiteral(".DAT~"))),
                  std::tuple(fileOfNumber(movedFrom, QStringLiteral(".DOP")), fileOfNumber(movedTo, QStringLiteral(".DOP")),
                             fileOfNumber(movedTo, QStringLiteral(".DOP_")))}) {
                std::optional<QByteArray> moved, replaced;
                if (!MetaStockFolderUpdate::ReadExisting(m_folder, from, moved)
                    || !MetaStockFolderUpdate::ReadExisting(m_folder, to, replaced))
                    return MsError::DeleteSecurityFailed;
                update.Put(to, copy, moved, replaced);
            }

            QByteArray xContent = xBytes.left(end - 150);
            const int remaining = int((end - 300) / 150);
            auto *xh = reinterpret_cast<uint8_t *>(xContent.data());
            putU32(xh + 10, uint32_t(remaining));
            putU32(xh + 14, uint32_t(remaining));
            xmasterAfter = remaining > 0 ? std::optional<QByteArray>(xContent) : std::nullopt;
            xmasterBefore = xBytes;
        }
        auto *h = reinterpret_cast<uint8_t *>(content.data());
        putU16(h, uint32_t(kept));
        putU16(h + 2, uint32_t(kept));
        update.Put(MetaStockNames::Emaster, MetaStockNames::EmasterCopy, content, bytes);
    }

    MetaStockFile master;
    QByteArray bytes;
    if (!readIndexForRewrite(master, m_folder, MetaStockNames::Master, bytes))
        return MsError::DeleteSecurityFailed;
    QByteArray content = bytes.left(53);
    content.resize(53, '\0');
    int kept = 0;
    for (qsizetype offset = 53; offset + 53 <= bytes.size(); offset += 53) {
        const auto *r = reinterpret_cast<const uint8_t *>(bytes.constData() + offset);
        if (symbolOfMaster(r) == symbol && (fileNumber == 0 || r[0] == fileNumber)) {
            if (!hasEmaster)
                deleted.append(r[0]);
            continue;
        }
        content.append(reinterpret_cast<const char *>(r), 53);
        ++kept;
    }
    if (!movedMaster.isEmpty()) {
        content.append(movedMaster);
        ++kept;
    }
    auto *h = reinterpret_cast<uint8_t *>(content.data());
    putU16(h, uint32_t(kept));
    putU16(h + 2, uint32_t(kept));
    update.Put(MetaStockNames::Master, MetaStockNames::MasterCopy, content, bytes);
    // XMASTER gives the moved security up last: a reader in between sees it twice, never not at all.
    update.Put(MetaStockNames::Xmaster, MetaStockNames::XmasterCopy, xmasterAfter, xmasterBefore);
    if (!update.Apply())
        return MsError::DeleteSecurityFailed;

    for (int number : deleted) {
        if (number != movedTo)
            deleteSecurityFiles(m_folder, number, false);
        else   // the moved security's data file and companion took the number over
            removeFile(MetaStockFile::Resolve(m_folder, MetaStockNames::ChartFolder),
                       QStringLiteral("C") + QString::number(number) + QStringLiteral(".MWS"));
    }
    if (movedFrom != 0) {
        removeFile(m_folder, fileOfNumber(movedFrom, QStringLiteral(".MWD")));
        removeFile(m_folder, fileOfNumber(movedFrom, QStringLiteral(".DOP")));
    }
    return 0;
}
