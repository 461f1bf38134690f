/*
 * Turns the binary index files of one folder into text fields, one security at a time. OpenIndex
 * takes the counts from the headers and leaves EMASTER, or else MASTER, buffered at its first
 * record; NextIndexRecord then decodes one record per call into the current fields and moves on to
 * XMASTER when the first part is used up. LoadIndex drives both and copies the fields into the
 * parallel columns. The walk works on m_indexBytes, so OpenIndex has to succeed before the first
 * NextIndexRecord, and CloseIndexFile ends the walk.
 */
#include "platform/metastock/CMetaStockFolder.h"

#include "platform/metastock/MetaStockBytes.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/metastock/MetaStockNames.h"

#include <QDir>

using namespace MetaStockBytes;

CMetaStockFolder::~CMetaStockFolder()
{
    CloseIndexFile();
}

QString CMetaStockFolder::StripSeparator(const QString &path)
{
    // At most one separator goes. A lone "/" becomes the empty string, and DataPathFor puts the
    // slash back when it joins the file name.
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path.left(path.size() - 1);
    return path;
}

QString CMetaStockFolder::DataPathFor(const QString &folder, int fileNumber)
{
    return folder + u'/' + MetaStockFields::DataFileName(fileNumber).toLower();
}

void CMetaStockFolder::ResetIndex()
{
    // The folder, the current fields and the buffered index bytes stay as they are; only counts
    // and rows are forgotten.
    m_total = 0;
    m_current = 0;
    m_firstPartCount = 0;
    m_xmasterCount = 0;
    ClearColumns();
}

void CMetaStockFolder::ClearColumns()
{
    // One row is the same position in all these lists, so a new column has to be added here, in
    // removeRow and among the appends of LoadIndex. m_inXmaster is handled apart because it holds
    // int, not text.
    for (QStringList *column : {&m_symbolsLower, &m_symbols, &m_namesLower, &m_names, &m_fieldCounts,
                                   &m_dataPaths, &m_fileNumbers, &m_periodicities, &m_firstDates,
                                   &m_lastDates, &m_startTimes, &m_endTimes, &m_intervals})
        column->clear();
    m_inXmaster.clear();
}

// Takes one security out of every column at once, so the later rows move up together and stay
// aligned. The row must exist, as removeAt requires a valid position. The counts of the two index
// parts are not changed here.
void CMetaStockFolder::removeRow(int row)
{
    for (QStringList *column : {&m_symbolsLower, &m_symbols, &m_namesLower, &m_names, &m_fieldCounts,
                                   &m_dataPaths, &m_fileNumbers, &m_periodicities, &m_firstDates,
                                   &m_lastDates, &m_startTimes, &m_endTimes, &m_intervals})
        column->removeAt(row);
    m_inXmaster.removeAt(row);
}

void CMetaStockFolder::clearCurrentFields()
{
    for (QString *field : {&m_strName, &m_strSymbol, &m_strDataPath, &m_strFileNumber, &m_strPeriodicity,
                           &m_strFirstDate, &m_strLastDate, &m_strStartTime, &m_strEndTime, &m_strInterval,
                           &m_strFieldCount})
        field->clear();
}

void CMetaStockFolder::CloseIndexFile()
{
    m_indexFile.Close();
    // openIndexFile has already closed the file after reading it, so during a walk this is what
    // drops the data. A record read after it would come out as zero bytes.
    m_indexBytes.clear();
    m_indexPos = 0;
}

// Picks the name to open: the plain one wins when both exist, and it is also the answer when
// neither does, so the open then fails under the plain name.
QString CMetaStockFolder::indexFileName(const QString &folder, const QString &name)
{
    // Folders of some programs name their index files with an extension; the reader reads them
    // under that name and only the writer renames them.
    if (!MetaStockFile::Exists(folder, name) && MetaStockFile::Exists(folder, name + QStringLiteral(".DAT")))
        return name + QStringLiteral(".DAT");
    return name;
}

void CMetaStockFolder::RepairIndexNames(const QString &folder)
{
    for (const QString &name : {MetaStockNames::Master, MetaStockNames::Emaster}) {
        const QString old = MetaStockFile::Resolve(folder, name + QStringLiteral(".DAT"));
        // The rename happens only while the plain name is free, so an index already under that
        // name is not replaced.
        if (!MetaStockFile::Exists(folder, name) && MetaStockFile::FileExists(old))
            QDir().rename(old, MetaStockFile::Resolve(folder, name));
    }
}

// Reads a whole index file into m_indexBytes and sets the position to 0. When a file that exists
// cannot be opened, failureWhenPresent replaces the open's own code; 0 lets that code through.
int32_t CMetaStockFolder::openIndexFile(const QString &name, int32_t failureWhenPresent)
{
    const QString path = MetaStockFile::Resolve(m_folder, indexFileName(m_folder, name));
    const int32_t result = m_indexFile.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared);
    if (result != 0) {
        if (!MetaStockFile::FileExists(path))
            return MsError::NoMetaStockFiles;
        // A writer that kept the file past the wait is told as such, with who held it.
        return failureWhenPresent != 0 && result != MsError::LockViolation ? failureWhenPresent : result;
    }
    const int64_t length = m_indexFile.Length();
    // A negative length or read result counts as 0, and a short read trims the buffer, so its size
    // is the number of bytes really read. The record counts rely on that.
    m_indexBytes.resize(qsizetype(qMax<int64_t>(length, 0)));
    const int64_t got = m_indexFile.ReadAt(0, m_indexBytes.data(), m_indexBytes.size());
    m_indexBytes.resize(qsizetype(qMax<int64_t>(got, 0)));
    m_indexPos = 0;
    // The whole index was read under the shared lock; releasing it at once never keeps a
    // writer waiting while a reader walks the securities.
    m_indexFile.Close();
    return 0;
}

int CMetaStockFolder::recordsInIndex(int headerLength, int recordLength) const
{
    // Counts whole records behind the header; a partial one at the end is left out. With 53 for
    // both lengths, a file of 200 bytes gives (200 - 53) / 53 = 2, and a file shorter than its
    // header gives 0.
    return int(qMax<qsizetype>(m_indexBytes.size() - headerLength, 0) / recordLength);
}

// The XMASTER header is read first, for its count only, since its records come last in the walk.
// masterOnly passes over EMASTER but still counts XMASTER.
int32_t CMetaStockFolder::OpenIndex(const QString &folder, bool masterOnly)
{
    m_folder = StripSeparator(folder);
    CloseIndexFile();
    m_total = 0;
    m_current = 0;
    m_firstPartCount = 0;
    m_xmasterCount = 0;
    m_indexTruncated = false;

    if (MetaStockFile::Exists(m_folder, MetaStockNames::Xmaster)) {
        const int32_t result = openIndexFile(MetaStockNames::Xmaster, 0);
        if (result != 0)
            return result;
        QByteArray header = m_indexBytes.left(150);
        // Padding with zeros lets the fixed offsets below be read even when the file is shorter
        // than its header.
        header.resize(150, '\0');
        const auto *h = reinterpret_cast<const uint8_t *>(header.constData());
        m_headerText = getText(h + 22, 128);
        // A count the file cannot hold is a damaged index, never a reason to invent securities.
        const int64_t count = int32_t(getU32(h + 10));
        if (count < 0 || count > recordsInIndex(150, 150)) {
            CloseIndexFile();
            return MsError::InvalidFile;
        }
        m_xmasterCount = int(count);
        m_total += m_xmasterCount;
        // Frees the buffer for the first part; NextIndexRecord opens XMASTER again when the walk
        // gets there.
        CloseIndexFile();
    }

    // EMASTER takes precedence: when it is present, MASTER is not opened at all.
    if (!masterOnly && MetaStockFile::Exists(m_folder, indexFileName(m_folder, MetaStockNames::Emaster))) {
        const int32_t result = openIndexFile(MetaStockNames::Emaster, MsError::FileInUse);
        if (result != 0)
            return result;
        QByteArray header = m_indexBytes.left(192);
        header.resize(192, '\0');
        const auto *h = reinterpret_cast<const uint8_t *>(header.constData());
        m_headerText = getText(h + 53, 139);
        m_firstPartCount = clampToIndex(getU16(h), 192, 192);
        m_total += m_firstPartCount;
        m_mode = ModeEmaster;
        // The header is as long as one record, so the first security starts at 192.
        m_indexPos = 192;
        return 0;
    }

    const int32_t result = openIndexFile(MetaStockNames::Master, MsError::FileInUse);
    if (result != 0)
        return result;
    QByteArray header = m_indexBytes.left(53);
    header.resize(53, '\0');
    const auto *h = reinterpret_cast<const uint8_t *>(header.constData());
    // The word at offset 2 is the preferred count and the word at offset 0 the fallback. Without
    // XMASTER rows, a = 0 and c = 40 gives 40, and a = 300 and c = 12 gives 12, because 300 is
    // above 255.
    const int a = getU16(h + 2);
    const int c = getU16(h);
    int first = a;
    m_total += a;
    if (m_total == 0)
        m_total = c;
    if (a == 0)
        first = c;
    if (m_total > 255) {
        m_total = c;
        first = c;
    }
    const int clamped = clampToIndex(first, 53, 53);
    // Takes the records the file lacks off the total too: with a count of 40 and room for 30, the
    // total drops by 10.
    m_total -= first - clamped;
    m_firstPartCount = clamped;
    m_mode = ModeMaster;
    m_indexPos = 53;
    return 0;
}

int CMetaStockFolder::clampToIndex(int count, int headerLength, int recordLength)
{
    // Records past the end of the file do not exist: the count stops there and the index is
    // reported as damaged once it has been read.
    const int available = recordsInIndex(headerLength, recordLength);
    if (count <= available)
        return count;
    // Kept as a flag, not returned as an error, so that the existing records can still be loaded;
    // LoadIndex turns it into InvalidFile at its end.
    m_indexTruncated = true;
    return available;
}

int32_t CMetaStockFolder::NextIndexRecord()
{
    ++m_current;
    // With three first-part and two XMASTER records, calls 1 to 3 read the first part, call 4
    // switches files and call 5 reads on. The change of m_mode keeps the switch from happening
    // twice.
    if (m_current > m_firstPartCount && m_mode != ModeXmaster && m_xmasterCount > 0) {
        CloseIndexFile();
        const int32_t result = openIndexFile(MetaStockNames::Xmaster, MsError::FileInUse);
        if (result != 0)
            return result;
        // Set after the open, which puts the position back to 0; this skips the XMASTER header.
        m_indexPos = 150;
        m_mode = ModeXmaster;
    }
    const int length = m_mode == ModeMaster ? 53 : m_mode == ModeEmaster ? 192 : 150;
    // A record cut short by the end of the file is read as zero bytes past the end.
    uint8_t record[192] = {};
    // The buffer above has the size of the longest record, 192, so a copy of at most length bytes
    // fits. A position past the end gives a negative difference, which becomes 0.
    const qsizetype available = qBound(qsizetype(0), m_indexBytes.size() - m_indexPos, qsizetype(length));
    if (available > 0)
        std::memcpy(record, m_indexBytes.constData() + m_indexPos, size_t(available));
    m_indexPos += length;
    switch (m_mode) {
    case ModeMaster: readMasterRecord(record); break;
    case ModeEmaster: readEmasterRecord(record); break;
    default: readXmasterRecord(record); break;
    }
    return 0;
}

void CMetaStockFolder::readMasterRecord(const uint8_t *r)
{
    const int fileNumber = r[0];
    m_strFileNumber = QString::number(fileNumber);
    m_strFieldCount = QString::number(r[4]);
    m_strName = getText(r + 7, 16);
    while (m_strName.endsWith(u' '))
        m_strName.chop(1);
    // The dates are converted in memory; nothing of them needs a scratch file.
    m_strFirstDate = QString::asprintf("%.2f", double(MetaStockFields::MbfToIeee(r + 25)));
    // Dates from MASTER and EMASTER become text with two decimals, so 950103 reads "950103.00",
    // while XMASTER dates are whole numbers. Code that compares the date columns meets both forms.
    m_strLastDate = QString::asprintf("%.2f", double(MetaStockFields::MbfToIeee(r + 29)));
    m_strPeriodicity = MetaStockFields::LetterFromTimeFrameByte(r[33]);
    m_strInterval = QString::number(r[34]);
    m_strSymbol = getText(r + 36, 15);
    while (m_strSymbol.endsWith(u' '))
        m_strSymbol.chop(1);
    // This reader takes no times from the record, so the fields are emptied lest they keep those
    // of an earlier one.
    m_strStartTime.clear();
    m_strEndTime.clear();
    m_strDataPath = DataPathFor(m_folder, fileNumber);
}

void CMetaStockFolder::readEmasterRecord(const uint8_t *r)
{
    const int fileNumber = r[2];
    m_strFileNumber = QString::number(fileNumber);
    m_strFieldCount = QString::number(r[6]);
    m_strSymbol = getText(r + 11, 192 - 11);
    // The name at offset 139 is preferred; when its first byte is zero, the one at offset 32 is
    // used.
    m_strName = r[139] != 0 ? getText(r + 139, 192 - 139) : getText(r + 32, 192 - 32);
    // Here the periodicity is the byte's value as digits; the other two readers pass theirs
    // through LetterFromTimeFrameByte.
    m_strPeriodicity = QString::number(r[60]);
    m_strInterval = QString::number(r[62]);
    m_strFirstDate = QString::asprintf("%.2f", double(getFloat(r + 64)));
    m_strLastDate = QString::asprintf("%.2f", double(getFloat(r + 72)));
    m_strStartTime = QString::number(timeOfDay(getFloat(r + 80)));
    m_strEndTime = QString::number(timeOfDay(getFloat(r + 84)));
    m_strDataPath = DataPathFor(m_folder, fileNumber);
}

void CMetaStockFolder::readXmasterRecord(const uint8_t *r)
{
    // The file number has 32 bits here, against one byte in the other two records, and the data
    // file has another name pattern: number 256 gives "f256.mwd".
    const int fileNumber = int(getU32(r + 65));
    m_strFileNumber = QString::number(fileNumber);
    m_strSymbol = getText(r + 1, 150 - 1);
    m_strName = getText(r + 16, 150 - 16);
    m_strPeriodicity = MetaStockFields::LetterFromTimeFrameByte(r[62]);
    m_strInterval = QString::number(r[63]);
    if (const int fields = MetaStockFields::FieldCountFromFieldSet(r[70]))
        m_strFieldCount = QString::number(fields);
    m_strFirstDate = QString::number(int32_t(getU32(r + 108)));
    m_strLastDate = QString::number(int32_t(getU32(r + 116)));
    m_strStartTime = QString::number(int32_t(getU32(r + 124)));
    m_strEndTime = QString::number(int32_t(getU32(r + 128)));
    m_strDataPath = m_folder + u'/' + QStringLiteral("f") + QString::number(fileNumber) + QStringLiteral(".mwd");
}

int CMetaStockFolder::timeOfDay(float stored)
{
    // Only a time of day (hhmmss) converts; anything else reads as no time.
    return stored >= 0.0f && stored <= 235959.0f ? int(stored) : 0;
}

int32_t CMetaStockFolder::LoadIndex(const QString &folder)
{
    // Cleared before the open, so a folder that cannot be opened leaves no rows of the previous
    // one.
    ClearColumns();
    const int32_t result = OpenIndex(StripSeparator(folder), false);
    if (result != 0)
        return result;
    const int count = m_firstPartCount + m_xmasterCount;
    for (int i = 0; i < count; ++i) {
        const int32_t next = NextIndexRecord();
        if (next != 0) {
            CloseIndexFile();
            return next;
        }
        m_symbolsLower.append(m_strSymbol.toLower());
        m_symbols.append(m_strSymbol);
        m_namesLower.append(m_strName.toLower());
        m_names.append(m_strName);
        m_fieldCounts.append(m_strFieldCount);
        m_dataPaths.append(m_strDataPath);
        m_fileNumbers.append(m_strFileNumber);
        m_periodicities.append(m_strPeriodicity);
        m_firstDates.append(m_strFirstDate);
        m_lastDates.append(m_strLastDate);
        m_startTimes.append(m_strStartTime);
        m_endTimes.append(m_strEndTime);
        m_intervals.append(m_strInterval);
        // First-part rows come first, so three of them and two from XMASTER give 0, 0, 0, 1, 1.
        m_inXmaster.append(i >= m_firstPartCount ? 1 : 0);
    }
    CloseIndexFile();
    clearCurrentFields();
    // The rows stay loaded even with InvalidFile, so this code alone does not mean that the
    // columns are empty.
    return m_indexTruncated ? MsError::InvalidFile : 0;
}
