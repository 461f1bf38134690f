#include "downloader/quotefiles/CMetaStockWriter.h"

#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockBytes.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/metastock/MetaStockFolderLock.h"
#include "platform/metastock/MetaStockNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <vector>

using namespace MetaStockBytes;

namespace {

constexpr int maxSecurities = 6000;
constexpr int firstPartCapacity = 255;
constexpr int maxSymbolLength = 14;
constexpr int maxNameLength = 45;

// The decimal text of a date, made without the locale machinery: every append sets one.
QString dateText(int date)
{
    if (date <= 0)
        return QString::number(date);
    char16_t digits[10];
    int n = 10;
    for (unsigned v = unsigned(date); v != 0; v /= 10)
        digits[--n] = char16_t(u'0' + v % 10);
    return QString(reinterpret_cast<const QChar *>(digits + n), 10 - n);
}

// A date's text in either form (YYYYMMDD, or the index's century digit and YYMMDD, perhaps with
// decimals) as YYYYMMDD; 0 for none.
int dateValue(const QString &text)
{
    const double value = text.toDouble();
    if (value <= 0.0)
        return 0;
    return value < 10000000.0 ? int(value) + 19000000 : int(value);
}

// What an index file held before records were added to it in place: its length and header,
// which Restore puts back (a file that was not there goes again).
class IndexBefore
{
public:
    IndexBefore(const QString &folder, const QString &name, int headerLength)
        : m_path(MetaStockFile::Resolve(folder, name))
    {
        MetaStockFile file;
        m_existed = MetaStockFile::FileExists(m_path);
        if (m_existed && file.Open(m_path, MetaStockFile::Mode::Read) == 0) {
            m_length = file.Length();
            m_header.resize(qMin<int64_t>(headerLength, qMax<int64_t>(m_length, 0)));
            file.ReadAt(0, m_header.data(), m_header.size());
        }
    }
    void Restore() const
    {
        if (!m_existed) {
            QFile::remove(m_path);
            return;
        }
        MetaStockFile file;
        if (m_length >= 0 && file.Open(m_path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive) == 0) {
            file.SetLength(m_length);
            file.WriteAt(0, m_header.constData(), m_header.size());
        }
    }

private:
    QString m_path;
    bool m_existed = false;
    int64_t m_length = -1;
    QByteArray m_header;
};

// A data file that no index entry lists and that holds no record, only its header at most: what
// a create stopped before its index entries leaves (its own undo would have removed it). Its
// number is free again, unless another program has the file open under a lock.
bool leftByStoppedCreate(const QString &path)
{
    constexpr qint64 longestHeader = 32;   // a record of eight fields
    const QFileInfo file(path);
    return file.isFile() && file.size() <= longestHeader && !MetaStockFile::IsFileLocked(path);
}

// A create stopped between its MASTER and its EMASTER entry leaves MASTER longer than EMASTER,
// which lists the folder: MASTER is cut back to EMASTER's records, as the create's own undo would
// have done, or every later security would sit at another position in each and its dates would
// go to no record or another's.
void cutMasterBackToEmaster(const QString &folder)
{
    const QString emasterPath = MetaStockFile::Resolve(folder, MetaStockNames::Emaster);
    const QString masterPath = MetaStockFile::Resolve(folder, MetaStockNames::Master);
    if (!MetaStockFile::FileExists(emasterPath) || !MetaStockFile::FileExists(masterPath))
        return;
    MetaStockFile emaster;
    if (emaster.Open(emasterPath, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared) != 0)
        return;
    const int64_t listed = emaster.Length() / 192 - 1;
    emaster.Close();
    MetaStockFile master;
    if (listed < 0 || master.Open(masterPath, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive) != 0)
        return;
    if (master.Length() / 53 - 1 <= listed)
        return;
    uint8_t counts[4] = {};
    putU16(counts, uint32_t(listed));
    putU16(counts + 2, uint32_t(listed));
    if (master.SetLength(53 * (listed + 1)))
        master.WriteAt(0, counts, sizeof counts);
}

// What a create stopped part-way (a kill, a full disk) left in an index file of records of the
// given length: a record or header cut short, or a count written ahead of its record. The
// create's own undo would have taken them back: the file keeps its whole records and counts
// them, and one without a whole header goes. Whether the file is settled so.
bool settleIndexFile(const QString &path, int length)
{
    if (!MetaStockFile::FileExists(path))
        return true;
    MetaStockFile file;
    if (file.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive) != 0)
        return false;
    const int64_t size = file.Length();
    if (size < length) {
        file.Close();
        return QFile::remove(path);
    }
    const int64_t records = size / length - 1;
    uint8_t counts[4] = {};
    if (file.ReadAt(0, counts, sizeof counts) != int64_t(sizeof counts))
        return false;
    if (size % length == 0 && getU16(counts) <= records && getU16(counts + 2) <= records)
        return true;
    putU16(counts, uint32_t(std::min<int64_t>(getU16(counts), records)));
    putU16(counts + 2, uint32_t(std::min<int64_t>(getU16(counts + 2), records)));
    return file.SetLength(length * (records + 1)) && file.WriteAt(0, counts, sizeof counts);
}

// Whether an index file shows what settleIndexFile takes back, read without a lock.
bool indexFileUnsettled(const QString &path, int length)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(4);
    const int64_t size = file.size();
    if (size < length || size % length != 0 || header.size() < 4)
        return true;
    const auto *counts = reinterpret_cast<const uint8_t *>(header.constData());
    const int64_t records = size / length - 1;
    return getU16(counts) > records || getU16(counts + 2) > records;
}

// MASTER and EMASTER as a create stopped part-way left them are put as its undo would have, under
// the folder's lock, so that the folder opens and its next create finds its place; a folder they
// cannot be settled in opens as it would have.
void settleStoppedCreate(const QString &folder)
{
    const QString master = MetaStockFile::Resolve(folder, MetaStockNames::Master);
    const QString emaster = MetaStockFile::Resolve(folder, MetaStockNames::Emaster);
    if (!indexFileUnsettled(master, 53) && !indexFileUnsettled(emaster, 192))
        return;
    const MetaStockFolderLock folderLock(folder);
    if (folderLock.Result() != 0)
        return;
    if (settleIndexFile(master, 53) && settleIndexFile(emaster, 192))
        cutMasterBackToEmaster(folder);
}

} // namespace

CMetaStockWriter::~CMetaStockWriter()
{
    if (m_open)
        CloseDirectory();
}

QString CMetaStockWriter::LetterOfCode(int code)
{
    switch (code) {
    case 0: return QStringLiteral("I");
    case 1: return QStringLiteral("D");
    case 2: return QStringLiteral("W");
    case 3: return QStringLiteral("M");
    default: return {};
    }
}

void CMetaStockWriter::settleLastDate() const
{
    if (m_pendingLastRow < 0)
        return;
    auto *self = const_cast<CMetaStockWriter *>(this);
    self->m_strLastDate = dateText(m_pendingLastDate);
    if (m_pendingLastRow < RowCount())
        self->m_lastDates[m_pendingLastRow] = m_strLastDate;
    m_pendingLastRow = -1;
}

void CMetaStockWriter::writeBackDates()
{
    settleLastDate();
    if (m_strSymbol.isEmpty() || m_currentRow == -1)
        return;
    // Dates of this writer's own changes that the index does not hold yet.
    const bool ownDates =
        m_writtenRow != m_currentRow || m_writtenFirstDate != m_strFirstDate || m_writtenLastDate != m_strLastDate;
    // Another writer may have changed the file since this one did (records added before or
    // after, a sort, a range cut out): with the data file held, the index takes the dates of the
    // records the file begins and ends with, so whoever writes last writes the file's dates.
    // A writer without dates of its own only mends an index left behind, when the file is free.
    // One with dates of its own shares the file with its readers, and waits for a change of
    // another writer of this system (a short one) but not for a program of another maker,
    // which writes the index itself: its own dates are written then.
    // Appends gathered here are written first, before any lock of the write-back's own.
    m_dataFile.Flush();
    const QString path =
        MetaStockFile::Resolve(m_dataFile.m_folder, MetaStockFields::DataFileName(m_dataFile.m_fileNumber));
    MetaStockFile handle;   // the write-back's own when the writer's is closed or cannot hold
    const auto lockHandle = [&](MetaStockFile::Lock lock, bool wait) {
        if (!handle.IsOpen() && handle.Open(path, MetaStockFile::Mode::ReadWrite) != 0)
            return false;
        return handle.LockOpenFile(lock, wait) == 0;
    };
    bool ownHold = false;
    bool held = m_dataFile.IsOpen() ? (ownHold = m_dataFile.Hold(false) == 0)
                                    : m_dataFile.m_fileNumber > 0 && MetaStockFile::FileExists(path)
                                          && lockHandle(MetaStockFile::Lock::Exclusive, false);
    if (!held && ownDates && m_dataFile.m_fileNumber > 0 && MetaStockFile::FileExists(path)) {
        held = lockHandle(MetaStockFile::Lock::Shared, false);
        if (!held && !MetaStockFile::HeldByProcessLock(path)) {
            if (m_dataFile.IsOpen())
                held = ownHold = m_dataFile.Hold(true) == 0;
            else
                held = lockHandle(MetaStockFile::Lock::Exclusive, true);
        }
    }
    const auto letGo = qScopeGuard([&] {
        if (ownHold)
            m_dataFile.Release();
    });
    if (!held && !ownDates)
        return;
    int first = -1, last = -1;
    const bool read = held
        && CMetaStockDataFile::StoredDateRange(path, m_dataFile.m_fieldCount, m_dataFile.m_periodicity,
                                               MetaStockFile::Lock::None, first, last)
            == 0;
    if (read && first <= 0)
        return;   // a file without records gives the index no dates: it keeps what it says
    if (!read && !ownDates)
        return;
    if (read) {
        m_strFirstDate = QString::number(MetaStockFields::ToStoredDateValue(first));
        m_strLastDate = QString::number(last);
        if (m_currentRow < RowCount()) {
            m_firstDates[m_currentRow] = m_strFirstDate;
            m_lastDates[m_currentRow] = m_strLastDate;
        }
        if (m_writtenRow == m_currentRow && dateValue(m_writtenFirstDate) == first
            && dateValue(m_writtenLastDate) == last) {
            m_writtenFirstDate = m_strFirstDate;
            m_writtenLastDate = m_strLastDate;
            return;
        }
    }
    const int32_t updated = m_dataFile.UpdateIndexDates(m_currentRow, m_strFirstDate, m_strLastDate);
    if (updated < 0)
        m_datesFailure = updated;
    if (updated == 0) {
        m_datesUnwritten = false;
        m_writtenRow = m_currentRow;
        m_writtenFirstDate = m_strFirstDate;
        m_writtenLastDate = m_strLastDate;
    }
}

int32_t CMetaStockWriter::OpenDirectory(const QString &folderText)
{
    const QString folder = StripSeparator(folderText);
    if (m_open && folder == m_folderPath)
        return 0;
    if (m_open)
        CloseDirectory();
    m_writtenRow = -1;
    ResetIndex();
    m_dataFile.Close();
    m_dataFile.Reset();
    m_open = false;
    m_folderPath.clear();
    m_currentRow = -1;
    clearCurrentFields();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return MsError::DirectoryMissing;
    m_dataFile.m_folder = folder;
    RepairIndexNames(folder);
    settleStoppedCreate(folder);
    // A folder without index files opens as an empty folder; any other failure leaves it closed.
    const int32_t loaded = LoadIndex(folder);
    if (loaded < 0 && loaded != MsError::NoMetaStockFiles)
        return loaded;
    m_folder = folder;
    m_dataFile.m_fileNumber = RowCount();
    m_open = true;
    m_folderPath = folder;
    m_indexChanged = false;
    return 0;
}

int32_t CMetaStockWriter::CreateDirectory(const QString &folderText, bool /*prepare*/)
{
    const QString folder = StripSeparator(folderText);
    if (m_open)
        CloseDirectory();
    m_writtenRow = -1;
    ResetIndex();
    m_dataFile.Close();
    m_dataFile.Reset();
    m_open = false;
    m_folderPath.clear();
    // An existing folder is never emptied: it is opened as it is, and a folder that cannot be
    // opened keeps its files and reports why.
    if (QFileInfo(folder).isDir())
        return OpenDirectory(folder);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return MsError::CreateDirectoryFailed;
    m_open = true;
    m_folderPath = folder;
    m_folder = folder;
    m_dataFile.m_folder = folder;
    m_currentRow = -1;
    clearCurrentFields();
    return 0;
}

int32_t CMetaStockWriter::CloseDirectory()
{
    writeBackDates();
    m_dataFile.Close();
    CloseIndexFile();
    ClearColumns();
    m_open = false;
    m_folderPath.clear();
    return 0;
}

bool CMetaStockWriter::rowMatches(int row, const QString &letter, const QString &intervalText) const
{
    const QString stored = m_periodicities.at(row);
    if (letter != u"I")
        return MetaStockFields::PeriodicityCode(letter) == MetaStockFields::PeriodicityCode(stored);
    return MetaStockFields::PeriodicityLetter(stored) == u"I" && m_intervals.at(row) == intervalText;
}

int32_t CMetaStockWriter::find(const QString &symbol, bool withPeriodicity, int code, int interval)
{
    writeBackDates();
    if (!m_open)
        return MsError::NoDirectory;
    const QString key = symbol.toLower();
    const QString letter = LetterOfCode(code);
    const QString intervalText = QString::number(interval);
    for (int row = int(m_symbolsLower.indexOf(key)); row >= 0; row = int(m_symbolsLower.indexOf(key, row + 1))) {
        if (!withPeriodicity || rowMatches(row, letter, intervalText))
            return selectRow(row);
    }
    return MsError::SymbolMissing;
}

int32_t CMetaStockWriter::FindSecurity(const QString &symbol)
{
    return find(symbol, false, 0, 0);
}

int32_t CMetaStockWriter::FindSecurityWithInterval(const QString &symbol, int periodicityCode, int interval)
{
    return find(symbol, true, periodicityCode, interval);
}

int32_t CMetaStockWriter::selectRow(int row)
{
    m_writtenRow = -1;
    m_datesUnwritten = false;
    m_currentRow = row;
    m_dataFile.Close();
    m_dataFile.m_fileNumber = m_fileNumbers.at(row).toInt() - 1;
    m_dataFile.m_fieldCount = m_fieldCounts.at(row).toInt();
    m_dataFile.m_periodicity = MetaStockFields::PeriodicityLetter(m_periodicities.at(row));
    m_dataFile.m_interval = m_intervals.at(row).toInt();
    // A missing data file is made again with the field count its index entry states.
    const bool fixed = m_dataFile.m_fieldsFixed;
    m_dataFile.m_fieldsFixed = true;
    const int32_t opened = m_dataFile.Open();
    m_dataFile.m_fieldsFixed = fixed;
    if (opened < 0)
        return opened;
    CloseIndexFile();
    m_strFileNumber = m_fileNumbers.at(row);
    // The index holds the row's dates: a writer that changes nothing writes none back.
    m_writtenRow = row;
    m_writtenFirstDate = m_firstDates.at(row);
    m_writtenLastDate = m_lastDates.at(row);
    m_strName = m_namesLower.at(row);
    m_strSymbol = m_symbolsLower.at(row);
    m_strFirstDate = m_firstDates.at(row);
    // An index without a first date may list a file that holds records already (its writer was
    // stopped before the dates were written back): the file's first record is the first.
    if (m_strFirstDate.toDouble() == 0.0) {
        if (const int first = firstRecordDate(); first > 0) {
            m_strFirstDate = QString::number(MetaStockFields::ToStoredDateValue(first));
            m_firstDates[row] = m_strFirstDate;
        }
    }
    m_strLastDate = m_lastDates.at(row);
    m_strDataPath = m_dataPaths.at(row);
    m_strPeriodicity = m_periodicities.at(row);
    m_strInterval = m_intervals.at(row);
    return 0;
}

int32_t CMetaStockWriter::FindSecurityByPath(const QString &dataPath)
{
    writeBackDates();
    if (!m_open)
        return MsError::NoDirectory;
    const QString name = QFileInfo(dataPath).fileName().toLower();
    for (int row = 0; row < RowCount(); ++row) {
        if (QFileInfo(m_dataPaths.at(row)).fileName().toLower() == name)
            return selectRow(row);
    }
    return MsError::FileNameMissing;
}

bool CMetaStockWriter::HasSymbol(const QString &symbol) const
{
    return int(m_symbolsLower.indexOf(symbol.toLower())) >= 0;
}

int32_t CMetaStockWriter::CreateSecurity(const QString &symbol, const QString &name, int periodicityCode)
{
    return create(symbol, name, periodicityCode, 0, 0, 0);
}

int32_t CMetaStockWriter::CreateIntradaySecurity(const QString &symbol, const QString &name, int interval,
                                                 int startTime, int endTime)
{
    return create(symbol, name, 0, interval, startTime, endTime);
}

int32_t CMetaStockWriter::create(const QString &symbol, const QString &nameText, int code, int interval,
                                 int startTime, int endTime)
{
    writeBackDates();
    const QString letter = LetterOfCode(code);
    m_dataFile.m_periodicity = letter;
    m_dataFile.m_interval = interval;
    if (!m_open)
        return MsError::NoDirectory;
    if (symbol.isEmpty() || symbol.size() > maxSymbolLength)
        return MsError::InvalidSymbol;
    const QString name = nameText.left(maxNameLength);
    if (name.isEmpty())
        return MsError::InvalidName;
    if (letter.isEmpty())
        return MsError::InvalidTimeFrame;
    const QString key = symbol.toLower();
    const QString intervalText = QString::number(interval);
    for (int row = int(m_symbolsLower.indexOf(key)); row >= 0; row = int(m_symbolsLower.indexOf(key, row + 1))) {
        if (rowMatches(row, letter, intervalText))
            return MsError::RecordExists;
    }
    // Another writer may add securities to the folder meanwhile: from here to the last index
    // record the folder is this writer's, and the index is read again, so the symbol is not
    // added twice and no file number is taken twice.
    const MetaStockFolderLock folderLock(m_folderPath);
    if (folderLock.Result() != 0)
        return folderLock.Result();
    cutMasterBackToEmaster(m_folderPath);
    if (const int32_t reloaded = followIndexOnDisk(); reloaded != 0)
        return reloaded;
    for (int row = int(m_symbolsLower.indexOf(key)); row >= 0; row = int(m_symbolsLower.indexOf(key, row + 1))) {
        if (rowMatches(row, letter, intervalText)) {
            m_createdNew = false;
            return selectRow(row);
        }
    }

    // The lowest free number: within 1..255 while MASTER has room (stray data files and numbers
    // of listed securities are passed over), else from 256 on as an XMASTER security. The empty
    // data file of a create stopped before its index entries is no stray: were its number passed
    // over, MASTER would run out of numbers before it is full.
    if (RowCount() >= maxSecurities)
        return MsError::FolderFull;
    std::vector<bool> used(size_t(maxSecurities) + 1, false);
    int firstPartRows = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const int number = m_fileNumbers.at(row).toInt();
        if (number > 0 && number <= maxSecurities)
            used[size_t(number)] = true;
        if (!m_inXmaster.at(row))
            ++firstPartRows;
    }
    int fileNumber = 0;
    const int from = firstPartRows < firstPartCapacity ? 1 : firstPartCapacity + 1;
    const int to = firstPartRows < firstPartCapacity ? firstPartCapacity : maxSecurities;
    for (int n = from; n <= to && fileNumber == 0; ++n) {
        if (used[size_t(n)])
            continue;
        const QString name = MetaStockFields::DataFileName(n);
        if (!MetaStockFile::Exists(m_folderPath, name) || leftByStoppedCreate(MetaStockFile::Resolve(m_folderPath, name)))
            fileNumber = n;
    }
    if (fileNumber == 0)
        return MsError::FolderFull;

    if (!m_dataFile.m_fieldsFixed)
        m_dataFile.m_fieldCount = letter != u"I" ? 7 : (interval == 0 ? 4 : 8);
    m_dataFile.m_recordCount = 1;
    // The index records and the data file are added together or not at all: MASTER and EMASTER
    // positions must stay the same, or later date write-backs land on another security.
    const std::vector<IndexBefore> before = fileNumber > firstPartCapacity
        ? std::vector<IndexBefore>{IndexBefore(m_folderPath, MetaStockNames::Xmaster, 150)}
        : std::vector<IndexBefore>{IndexBefore(m_folderPath, MetaStockNames::Master, 53),
                                   IndexBefore(m_folderPath, MetaStockNames::Emaster, 192)};
    // The data file comes first: a reader never meets an index record whose file is missing.
    // A failure selects the security that was selected before again.
    const int selectedBefore = m_currentRow;
    const auto undoCreate = [&](int32_t failure) {
        m_dataFile.Close();
        QFile::remove(MetaStockFile::Resolve(m_folderPath, MetaStockFields::DataFileName(fileNumber)));
        if (selectedBefore >= 0 && selectedBefore < RowCount())
            selectRow(selectedBefore);
        return failure;
    };
    QString dataPath;
    int32_t result = m_dataFile.Create(fileNumber, &dataPath);
    if (result < 0)
        return undoCreate(result);
    result = 0;
    if (fileNumber > firstPartCapacity) {
        result = m_dataFile.AddXmasterEntry(symbol, name, letter, MetaStockFields::CheckInterval(interval),
                                            float(startTime), float(endTime), fileNumber);
    } else {
        result = m_dataFile.AddMasterEntry(symbol, name, letter, MetaStockFields::CheckInterval(interval), fileNumber);
        if (result == 0)
            result = m_dataFile.AddEmasterEntry(symbol, name, letter, MetaStockFields::CheckInterval(interval),
                                                float(startTime), float(endTime), fileNumber);
    }
    if (result < 0) {
        for (const IndexBefore &index : before)
            index.Restore();
        return undoCreate(result);
    }

    m_symbols.append(symbol);
    m_symbolsLower.append(key);
    m_names.append(name);
    m_namesLower.append(name.toLower());
    m_fieldCounts.append(QString::number(m_dataFile.m_fieldCount));
    m_dataPaths.append(dataPath);
    m_fileNumbers.append(QString::number(fileNumber));
    m_periodicities.append(letter);
    m_firstDates.append(QStringLiteral("0"));
    m_lastDates.append(QStringLiteral("0"));
    m_startTimes.append(QString::number(startTime));
    m_endTimes.append(QString::number(endTime));
    m_intervals.append(intervalText);
    m_inXmaster.append(fileNumber > firstPartCapacity ? 1 : 0);
    m_writtenRow = -1;
    m_datesUnwritten = true;
    m_currentRow = RowCount() - 1;
    m_strFileNumber = QString::number(fileNumber);
    m_strName = name.toLower();
    m_strSymbol = key;
    m_strFirstDate.clear();
    m_strLastDate.clear();
    m_strDataPath = dataPath;
    m_strPeriodicity = letter;
    m_strInterval = intervalText;
    m_indexChanged = true;
    m_createdNew = true;
    return 0;
}

// The index as another writer may have left it: read again when its rows differ from this
// writer's, the selected security (and its dates not yet written back) kept. 0 or the failure.
int32_t CMetaStockWriter::followIndexOnDisk()
{
    CMetaStockFolder onDisk;
    const int32_t loaded = onDisk.LoadIndex(m_folderPath);
    if (loaded < 0 && loaded != MsError::NoMetaStockFiles)
        return loaded;
    if (onDisk.FileNumbers() == m_fileNumbers && onDisk.SymbolsLower() == m_symbolsLower)
        return 0;
    settleLastDate();
    const QString selected = m_currentRow >= 0 && m_currentRow < RowCount() ? m_fileNumbers.at(m_currentRow) : QString();
    QString *const fields[] = {&m_strName, &m_strSymbol, &m_strDataPath, &m_strFileNumber, &m_strPeriodicity,
                               &m_strFirstDate, &m_strLastDate, &m_strStartTime, &m_strEndTime, &m_strInterval,
                               &m_strFieldCount};
    QStringList kept;
    for (const QString *field : fields)
        kept << *field;
    const int32_t reloaded = LoadIndex(m_folderPath);
    if (reloaded < 0 && reloaded != MsError::NoMetaStockFiles)
        return reloaded;
    m_indexChanged = false;
    m_writtenRow = -1;
    m_currentRow = selected.isEmpty() ? -1 : int(m_fileNumbers.indexOf(selected));
    if (m_currentRow >= 0) {
        for (qsizetype i = 0; i < kept.size(); ++i)
            *fields[i] = kept.at(i);
        m_firstDates[m_currentRow] = m_strFirstDate;
        m_lastDates[m_currentRow] = m_strLastDate;
    }
    return 0;
}

int32_t CMetaStockWriter::SetFieldCount(int n)
{
    m_dataFile.m_fieldCount = n;
    m_dataFile.m_fieldsFixed = true;
    return 0;
}

int32_t CMetaStockWriter::ChangeSecurity(const QString &symbolText, const QString &newName, const QString &newSymbol)
{
    settleLastDate();
    const QString symbol = symbolText.toLower();
    const bool keepSymbol = newSymbol == u"-1";
    const bool keepName = newName == u"-1";
    if (!keepSymbol && (newSymbol.isEmpty() || newSymbol.size() > maxSymbolLength))
        return MsError::InvalidSymbol;
    if (!keepName && (newName.isEmpty() || newName.size() > maxNameLength))
        return MsError::InvalidName;
    if (m_indexChanged) {
        LoadIndex(m_folderPath);
        m_indexChanged = false;
    }
    const int row = int(m_symbolsLower.indexOf(symbol));
    if (row < 0)
        return MsError::SymbolMissing;
    const int32_t written = writeSecurityTexts(row, keepName ? QString() : newName, keepSymbol ? QString() : newSymbol);
    if (written != 0)
        return written;
    // The writer's own columns follow the index, so a later lookup finds the security by its new texts.
    if (!keepSymbol) {
        m_symbols[row] = newSymbol;
        m_symbolsLower[row] = newSymbol.toLower();
        if (row == m_currentRow)
            m_strSymbol = m_symbolsLower.at(row);
    }
    if (!keepName) {
        m_names[row] = newName;
        m_namesLower[row] = newName.toLower();
        if (row == m_currentRow)
            m_strName = m_namesLower.at(row);
    }
    return 0;
}

// The symbol and name fields of the row's index records; an empty text is left as it is. 0 or
// the code of the first write that failed.
int32_t CMetaStockWriter::writeSecurityTexts(int row, const QString &name, const QString &symbol)
{
    struct Field { MetaStockFile *file; int64_t offset; int width; QString text; };
    QList<Field> fields;
    MetaStockFile master, emaster, xmaster;
    auto open = [this](MetaStockFile &file, const QString &index) {
        return file.Open(MetaStockFile::Resolve(m_folderPath, index), MetaStockFile::Mode::ReadWrite,
                         MetaStockFile::Lock::Exclusive);
    };
    if (row >= firstPartCapacity) {
        if (const int32_t opened = open(xmaster, MetaStockNames::Xmaster); opened != 0)
            return opened;
        const int64_t record = 150LL * (row - firstPartCapacity + 1);
        fields = {{&xmaster, record + 1, 15, symbol}, {&xmaster, record + 16, 46, name}};
    } else {
        if (const int32_t opened = open(master, MetaStockNames::Master); opened != 0)
            return opened;
        const int64_t masterRecord = 53LL * (row + 1);
        fields = {{&master, masterRecord + 7, 16, name.left(16)}, {&master, masterRecord + 36, 15, symbol}};
        if (MetaStockFile::Exists(m_folderPath, MetaStockNames::Emaster)) {
            if (const int32_t opened = open(emaster, MetaStockNames::Emaster); opened != 0)
                return opened;
            const int64_t emasterRecord = 192LL * (row + 1);
            fields << Field{&emaster, emasterRecord + 11, 15, symbol}
                   << Field{&emaster, emasterRecord + 32, 16, name.left(14)}
                   << Field{&emaster, emasterRecord + 139, 53, name};
        }
    }
    uint8_t bytes[53];
    for (const Field &field : std::as_const(fields)) {
        if (field.text.isEmpty())
            continue;
        putPaddedText(bytes, field.width, field.text);
        if (!field.file->WriteAt(field.offset, bytes, field.width))
            return field.file->LastError();
    }
    return 0;
}

int32_t CMetaStockWriter::DeleteSecurity(const QString &symbolText)
{
    settleLastDate();
    const QString symbol = symbolText.toLower();
    const int row = int(m_symbolsLower.indexOf(symbol));
    if (row < 0)
        return MsError::SymbolMissing;
    return deleteRow(row, false);
}

int32_t CMetaStockWriter::deleteRow(int row, bool onlyThisEntry)
{
    const QString symbol = m_symbolsLower.at(row);
    const QString dataPath = m_dataPaths.at(row);
    const QFileInfo data(dataPath);
    const QString chartFolder = MetaStockFile::Resolve(data.path(), MetaStockNames::ChartFolder);
    const QString chart = MetaStockFile::Resolve(chartFolder, QStringLiteral("C") + data.completeBaseName().mid(1)
                                                     + QStringLiteral(".MWS"));
    const QString dataFile = MetaStockFile::Resolve(data.path(), data.fileName());
    // A data file this writer holds is locked by nobody else.
    const bool ownHeld = m_dataFile.IsHeld() && MetaStockFile::FileExists(dataFile)
        && QFileInfo(m_dataFile.DataFilePath()).canonicalFilePath() == QFileInfo(dataFile).canonicalFilePath();
    // A file another program reads or writes is waited for as any writer waits; one held past
    // the wait keeps its security, and the refusal names the file and who held it.
    for (const QString &path : {chart, dataFile}) {
        if ((path == dataFile && ownHeld) || !MetaStockFile::FileExists(path))
            continue;
        MetaStockFile probe;
        if (const int32_t held = probe.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Exclusive); held != 0)
            return held == MsError::LockViolation ? held : MsError::FileInUse;
    }
    if (!ownHeld)
        m_dataFile.Close();
    const int32_t result = m_dataFile.DeleteSecurityEntries(symbol, m_inXmaster.at(row) != 0,
                                                            onlyThisEntry ? m_fileNumbers.at(row).toInt() : 0);
    // A held file is let go only once it is gone: a writer that waited for it finds it moved or
    // deleted, and adds nothing to a file that goes.
    m_dataFile.Close();
    if (result != 0)
        return result;
    // The deletion may have moved a security up from XMASTER: the index is read again and the
    // selection dropped, so no later write lands on a row that now names another security.
    LoadIndex(m_folderPath);
    m_dataFile.m_fileNumber = RowCount();
    m_currentRow = -1;
    m_writtenRow = -1;
    clearCurrentFields();
    m_indexChanged = false;
    return 0;
}

int32_t CMetaStockWriter::MoveSecurity(const QString &destinationFolder)
{
    const int row = selectedRow();
    if (!m_open || row < 0)
        return MsError::NoDirectory;
    const QString symbol = m_symbols.at(row);
    const QString name = m_names.at(row);
    const QString letter = MetaStockFields::PeriodicityLetter(m_periodicities.at(row));
    const int fields = m_fieldCounts.at(row).toInt();
    const int interval = m_intervals.at(row).toInt();
    // The data file is held from here until it is gone from this folder: its records are copied
    // whole, and a reader or writer that waits for it meets it before the move or not at all.
    if (const int32_t held = m_dataFile.Hold(); held != 0)
        return held;
    const auto letGo = qScopeGuard([this] { m_dataFile.Release(); });
    int32_t result = 0;
    const QByteArray content = m_dataFile.ReadWholeFile(result);
    if (result != 0)
        return result;
    int firstDate = 0, lastDate = -1, lastTime = -1;
    {
        CMetaStockRecordReader reader;
        reader.SetFieldCount(fields);
        reader.SetPeriodicity(letter);
        if (reader.Open(m_dataFile.DataFilePath(), MetaStockFile::Lock::None) == 0 && reader.GetRecordCount() > 0) {
            reader.ReadNext();
            firstDate = MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
        }
    }
    lastRecord(lastDate, lastTime);

    auto destination = std::make_unique<CMetaStockWriter>();
    result = destination->OpenDirectory(destinationFolder);
    if (result < 0)
        result = destination->CreateDirectory(destinationFolder, false);
    if (result < 0)
        return result;
    destination->SetFieldCount(fields);
    // The new security's data file stays held until it holds the records and the index their
    // dates: a reader of the destination never meets it empty.
    destination->m_dataFile.KeepCreatedHeld(true);
    if (letter == u"I")
        result = destination->CreateIntradaySecurity(symbol, name, interval, 0, 0);
    else
        result = destination->CreateSecurity(symbol, name, letter == u"W" ? 2 : letter == u"M" ? 3 : 1);
    destination->m_dataFile.KeepCreatedHeld(false);
    // Another writer that added the symbol there first keeps its security.
    if (result == 0 && !destination->CreatedNew())
        result = MsError::RecordExists;
    if (result < 0)
        return result;
    const int copyRow = destination->CurrentRow();
    result = destination->m_dataFile.RewriteThroughCopy(content, FileCauseToError(MsError::FileCause::Generic));
    if (result == 0) {
        // The destination's index takes the dates of the records that came.
        if (firstDate > 0) {
            destination->m_strFirstDate = MetaStockFields::ToStoredDate(QString::number(firstDate));
            destination->m_strLastDate = QString::number(lastDate);
            destination->m_firstDates[copyRow] = destination->m_strFirstDate;
            destination->m_lastDates[copyRow] = destination->m_strLastDate;
        }
        destination->writeBackDates();
        // Only the moved entry leaves: the symbol's securities of other periodicities stay.
        settleLastDate();
        result = deleteRow(row, true);
        if (result != 0)
            reopenSelected(row);
    }
    if (result != 0) {
        // The source still lists the security, whole: the destination's entry goes again.
        destination->deleteRow(copyRow, true);
    }
    destination->CloseDirectory();
    return result;
}

// A move that failed leaves the security selected: its own data file is opened again (the
// data-file object adds one to the number it holds).
void CMetaStockWriter::reopenSelected(int row)
{
    m_dataFile.m_fileNumber = m_fileNumbers.at(row).toInt() - 1;
    m_dataFile.Open();
}

int CMetaStockWriter::selectedRow() const
{
    // The current row holds the selected security unless the index was read again since; a
    // selection shares its symbol text with the row, which settles most calls without comparing.
    if (m_currentRow >= 0 && m_currentRow < RowCount()
        && (m_symbolsLower.at(m_currentRow).isSharedWith(m_strSymbol) || m_symbolsLower.at(m_currentRow) == m_strSymbol))
        return m_currentRow;
    return m_strSymbol.isEmpty() ? -1 : int(m_symbolsLower.indexOf(m_strSymbol));
}

int32_t CMetaStockWriter::AppendRecord(int date, int time, float open, float high, float low, float close,
                                       float volume, float openInterest)
{
    if (!m_open)
        return MsError::NoDirectory;
    // Eight digits with a year from 1910 to 2199.
    const int year = date / 10000;
    if (date < 10000000 || date > 99999999 || year > 2199 || year < 1910)
        return MsError::InvalidDate;
    bool jump = false;
    if (m_priceCheck) {
        m_dataFile.Flush();
        CMetaStockRecordReader reader;
        reader.SetFieldCount(m_dataFile.m_fieldCount);
        reader.SetPeriodicity(m_dataFile.m_periodicity);
        if (reader.Open(m_dataFile.DataFilePath(), ownFileLock()) == 0) {
            reader.GotoEnd();
            reader.Move(-1, false);
            reader.ReadNext();
            const float last = reader.m_close;
            if (last != -1.0f) {
                const double percent = m_pricePercent / 100.0;
                jump = close > last * (1.0 + percent) || close < last * (1.0 - percent);
            }
        }
    }
    if (m_dataFile.m_fieldCount == 4) {
        const int hhmm = time / 100;
        if (hhmm == m_tickMinute) {
            ++m_tickCounter;
            time = hhmm * 100 + m_tickCounter;
        } else {
            m_tickMinute = hhmm;
            m_tickCounter = 0;
            time = hhmm * 100;
        }
    }
    const int32_t appended = m_dataFile.AppendRecord(date, time, open, high, low, close, volume, openInterest, true);
    if (appended < 0)
        return appended;
    const int row = selectedRow();
    if (row >= 0) {
        // The first date's number is read again only when its text changed since the last append.
        if (m_strFirstDate != m_firstDateText) {
            m_firstDateText = m_strFirstDate;
            m_firstDateValue = m_strFirstDate.toDouble();
        }
        const double first = m_firstDateValue;
        if (m_strFirstDate.isEmpty() || first == 0.0 || (first > date && row >= firstPartCapacity)) {
            m_strFirstDate = QString::number(MetaStockFields::ToStoredDateValue(date));
            m_firstDates[row] = m_strFirstDate;
        }
        m_pendingLastDate = date;
        m_pendingLastRow = row;
    }
    if (m_datesUnwritten && !m_gathering)
        writeBackDates();
    return jump ? MsError::LargeGap : 0;
}

void CMetaStockWriter::keepDatesBefore()
{
    settleLastDate();
    m_firstDateBefore = m_strFirstDate;
    m_lastDateBefore = m_strLastDate;
    const int row = selectedRow();
    m_rowFirstDateBefore = row >= 0 ? m_firstDates.at(row) : QString();
    m_rowLastDateBefore = row >= 0 ? m_lastDates.at(row) : QString();
}

void CMetaStockWriter::restoreDatesBefore()
{
    m_pendingLastRow = -1;
    m_strFirstDate = m_firstDateBefore;
    m_strLastDate = m_lastDateBefore;
    const int row = selectedRow();
    if (row >= 0) {
        m_firstDates[row] = m_rowFirstDateBefore;
        m_lastDates[row] = m_rowLastDateBefore;
    }
}

void CMetaStockWriter::BeginAppends()
{
    keepDatesBefore();
    m_gathering = true;
    m_dataFile.BeginAppends();
}

int32_t CMetaStockWriter::EndAppends()
{
    m_gathering = false;
    const int32_t written = m_dataFile.EndAppends();
    if (written < 0) {
        // The batch's records are not in the file: neither are their dates.
        restoreDatesBefore();
        return written;
    }
    if (m_datesUnwritten)
        writeBackDates();
    if (written < 0)
        return written;
    const int32_t dates = TakeDatesFailure();
    return dates < 0 ? dates : written;
}

int32_t CMetaStockWriter::MendIndexDates(int lastRecordDate)
{
    if (lastRecordDate <= 0 || dateValue(GetLastDate()) == lastRecordDate)
        return 0;
    writeBackDates();
    return TakeDatesFailure();
}

void CMetaStockWriter::BeginReplace()
{
    keepDatesBefore();
    // The dates start again from the first and last of the records that replace the old ones.
    m_strFirstDate = m_strLastDate = QStringLiteral("0");
    if (const int row = selectedRow(); row >= 0)
        m_firstDates[row] = m_lastDates[row] = m_strFirstDate;
    m_gathering = true;
    m_dataFile.BeginReplace();
}

int32_t CMetaStockWriter::EndReplace()
{
    m_gathering = false;
    settleLastDate();
    const int32_t written = m_dataFile.EndReplace();
    if (written < 0)
        restoreDatesBefore();
    return written;
}

void CMetaStockWriter::CancelReplace()
{
    m_gathering = false;
    m_dataFile.CancelReplace();
    restoreDatesBefore();
}

int32_t CMetaStockWriter::AppendArrays(const MetaStockColumns &c)
{
    // The records reach the file in one write, not one each.
    BeginAppends();
    int32_t result = 0;
    for (qsizetype i = 0; i < c.dates.size(); ++i) {
        if (i >= c.open.size() || i >= c.high.size() || i >= c.low.size() || i >= c.close.size()
            || i >= c.volume.size())
            break;
        if (c.dates[i] <= 0)
            continue;
        result = AppendRecord(c.dates[i], i < c.times.size() ? c.times[i] : 0, c.open[i], c.high[i], c.low[i],
                              c.close[i], c.volume[i], i < c.openInterest.size() ? c.openInterest[i] : 0.0f);
    }
    const int32_t written = EndAppends();
    return written < 0 ? written : result;
}

int32_t CMetaStockWriter::ChangeRecord(int date, int newDate, int time, float open, float high, float low,
                                       float close, float volume, float openInterest)
{
    if (!m_dataFile.IsOpen())
        return MsError::NoDirectory;
    m_dataFile.Flush();
    // The record is read and written back as one change.
    if (const int32_t held = m_dataFile.Hold(); held != 0)
        return held;
    const auto letGo = qScopeGuard([this] { m_dataFile.Release(); });
    CMetaStockRecordReader reader;
    reader.SetFieldCount(m_dataFile.m_fieldCount);
    reader.SetPeriodicity(m_dataFile.m_periodicity);
    if (reader.Open(m_dataFile.DataFilePath(), MetaStockFile::Lock::None) != 0)
        return MsError::DateMissing;
    const int64_t position = reader.SeekDate(QString::number(date), 0, false);
    if (position == 0)
        return MsError::DateMissing;
    reader.ReadNext();
    const int storedDate = MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
    auto keep = [](float value, float stored) { return value == -1.0f ? stored : value; };
    const int recordDate = newDate == -1 ? storedDate : newDate;
    const int recordTime = time == -1 ? int(reader.m_time) : time;
    open = keep(open, reader.m_open);
    high = keep(high, reader.m_high);
    low = keep(low, reader.m_low);
    close = keep(close, reader.m_close);
    volume = keep(volume, reader.m_volume);
    openInterest = keep(openInterest, reader.m_openInterest);
    reader.Close();
    MetaStockFile::PassStep(MetaStockFile::Step::InPlaceChange, m_dataFile.DataFilePath());
    m_dataFile.SeekPosition(position);
    // Overwriting in place adds no record: the count the next append writes stays right.
    m_dataFile.m_recordCount -= 1;
    const int32_t written =
        m_dataFile.AppendRecord(recordDate, recordTime, open, high, low, close, volume, openInterest, false);
    if (written != 0)
        m_dataFile.m_recordCount += 1;
    else if (recordDate != storedDate)
        m_writtenRow = -1;   // a record's new date may be the file's first or last
    return written;
}

int32_t CMetaStockWriter::DeleteRecords(int firstDate, int lastDate)
{
    settleLastDate();
    const int32_t result = m_dataFile.DeleteRecords(firstDate, lastDate, -1, -1);
    if (result < 0)
        return result;
    // The records the file begins or ends with may be gone: the index takes the file's dates again.
    m_writtenRow = -1;
    if (m_dataFile.m_lastRecordDeleted) {
        // The index keeps the date of the last record that remains, not of one just deleted.
        const int last = GetLastRecordDate();
        if (last > 0) {
            m_strLastDate = QString::number(last);
            const int row = selectedRow();
            if (row >= 0)
                m_lastDates[row] = m_strLastDate;
        }
    }
    return 0;
}

int32_t CMetaStockWriter::SplitRecords(float a, float b, bool adjustVolume)
{
    return m_dataFile.SplitRecords(a, b, -1, -1, adjustVolume);
}

int32_t CMetaStockWriter::SplitRecordsInRange(float a, float b, int firstDate, int lastDate, bool adjustVolume)
{
    return m_dataFile.SplitRecords(a, b, firstDate, lastDate, adjustVolume);
}

int32_t CMetaStockWriter::SortRecords(bool removeDuplicates)
{
    settleLastDate();
    QString first, last;
    const int32_t result = m_dataFile.SortRecords(first, last, removeDuplicates);
    if (result < 0)
        return result;
    if (!first.isEmpty() && !last.isEmpty()) {
        m_strFirstDate = first;
        m_strLastDate = last;
        const int row = selectedRow();
        if (row >= 0) {
            m_firstDates[row] = first;
            m_lastDates[row] = last;
        }
    }
    return 0;
}

int32_t CMetaStockWriter::openSelected(CMetaStockRecordReader &reader)
{
    m_dataFile.Flush();
    reader.SetFieldCount(m_dataFile.m_fieldCount);
    reader.SetPeriodicity(m_dataFile.m_periodicity);
    const QString name = MetaStockFields::DataFileName(m_dataFile.m_fileNumber);
    return reader.Open(MetaStockFile::Resolve(m_dataFile.m_folder, name), ownFileLock());
}

MetaStockFile::Lock CMetaStockWriter::ownFileLock() const
{
    // A file this writer holds is read through a handle of no lock of its own, which would wait
    // for the writer itself.
    return m_dataFile.IsHeld() ? MetaStockFile::Lock::None : MetaStockFile::Lock::Shared;
}

int32_t CMetaStockWriter::SortRecordsIfOutOfOrder()
{
    CMetaStockRecordReader reader;
    if (openSelected(reader) != 0)
        return 0;
    MetaStockColumns columns;
    const int count = reader.GetRecordCount();
    columns.resize(count);
    const int read = reader.ReadRecords(count, columns, 0, 1.0f);
    reader.Close();
    const bool byDateOnly = MetaStockFields::PeriodicityLetter(m_dataFile.m_periodicity) == u"D";
    for (int i = 1; i < read; ++i) {
        const int before = columns.dates[i - 1], date = columns.dates[i];
        if (date < before || (date == before && (byDateOnly || columns.times[i] <= columns.times[i - 1])))
            return SortRecords(true);
    }
    return 0;
}

int32_t CMetaStockWriter::lastRecord(int &date, int &time)
{
    date = time = -1;
    CMetaStockRecordReader reader;
    if (openSelected(reader) != 0)
        return -1;
    reader.GotoEnd();
    reader.Move(-1, false);
    reader.ReadNext();
    if (reader.m_date == -1.0f)
        return -1;
    date = MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
    time = int(reader.m_time);
    return 0;
}

int CMetaStockWriter::firstRecordDate()
{
    CMetaStockRecordReader reader;
    if (openSelected(reader) != 0)
        return -1;
    reader.ReadNext();
    return reader.m_date == -1.0f ? -1 : MetaStockFields::StoredDateValueToText(reader.m_date).toInt();
}

int CMetaStockWriter::GetLastRecordDate()
{
    int date, time;
    lastRecord(date, time);
    return date;
}

int CMetaStockWriter::GetLastRecordTime()
{
    int date, time;
    lastRecord(date, time);
    return time;
}
