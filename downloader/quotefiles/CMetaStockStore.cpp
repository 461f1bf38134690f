#include "downloader/quotefiles/CMetaStockStore.h"

#include "downloader/base/TickhaulProfile.h"

namespace {

const QString optionsSection = QStringLiteral("DownloadOptions");
const QString missingSymbol = QStringLiteral("Missing Symbol");

} // namespace

CMetaStockStore::CMetaStockStore()
{
    using namespace TickhaulProfile;
    m_allowDifferentInterval = GetProfileInt(optionsSection, QStringLiteral("m_bAllowDifferentInterval"), 1) != 0;
    m_fiveFields = GetProfileInt(optionsSection, QStringLiteral("m_b5DataFields"), 0) != 0;
    const int format = GetProfileInt(optionsSection, QStringLiteral("m_iMSFormat"), 2);
    m_capacity = format == 0 ? 255 : format == 1 ? 2000 : format == 2 ? 6000 : format;
    const bool priceCheck = GetProfileInt(optionsSection, QStringLiteral("m_bDisplayWarningPrice"), 0) != 0;
    const int percent = GetProfileString(optionsSection, QStringLiteral("m_strPricePercent"), QStringLiteral("30")).toInt();
    m_writer.SetPriceCheck(priceCheck, percent);
}

int32_t CMetaStockStore::openOrCreate(const QString &folder)
{
    int32_t result = m_writer.OpenDirectory(folder);
    if (result < 0)
        result = m_writer.CreateDirectory(folder, false);
    return result;
}

bool CMetaStockStore::OpenEntryFolder(const QString &metaStockFolder, bool perLetter)
{
    m_rootFolder = CMetaStockFolder::StripSeparator(metaStockFolder);
    m_perLetter = perLetter;
    return openOrCreate(m_rootFolder) >= 0;
}

int32_t CMetaStockStore::OpenFolderFor(const QString &symbol, const QString &name)
{
    m_valid = false;
    m_passed = false;
    m_needsSort = false;
    m_highDate = m_highTime = -1;
    m_createdSymbol.clear();
    if (symbol.left(14) == missingSymbol)
        return MsError::InvalidSymbol;
    const QString letter = symbol.left(1);
    bool found = false;
    if (m_perLetter) {
        const int32_t result = openOrCreate(m_rootFolder + u'/' + letter);
        if (result < 0)
            return result;
    } else {
        int32_t result = openOrCreate(m_rootFolder);
        if (result < 0)
            return result;
        if (isFull()) {
            for (int k = 1;; ++k) {
                if (m_writer.HasSymbol(symbol)) {
                    found = true;
                    break;
                }
                if (!isFull())
                    break;
                if (m_writer.OpenDirectory(m_rootFolder + QString::number(k)) < 0)
                    break;
            }
            if (!found)
                m_writer.OpenDirectory(m_rootFolder);
        }
    }
    if (!found && isFull()) {
        for (int k = 1;; ++k) {
            const QString next = m_perLetter ? m_rootFolder + u'/' + letter + QString::number(k)
                                             : m_rootFolder + QString::number(k);
            const int32_t result = openOrCreate(next);
            if (result < 0)
                return result;
            if (!isFull())
                break;
        }
    }
    if (m_fiveFields)
        m_writer.SetFieldCount(5);
    int32_t result = m_allowDifferentInterval
        ? m_writer.FindSecurityWithInterval(symbol, m_periodicityCode, m_interval)
        : m_writer.FindSecurity(symbol);
    bool created = result == MsError::SymbolMissing;
    if (created) {
        const QString securityName = name.isEmpty() ? symbol : name;
        result = m_periodicityCode == Intraday
            ? m_writer.CreateIntradaySecurity(symbol, securityName, m_interval, 0, 0)
            : m_writer.CreateSecurity(symbol, securityName, m_periodicityCode);
        if (result < 0)
            return result;
        created = m_writer.CreatedNew();   // or another writer had just added it
        if (created)
            m_createdSymbol = symbol;
    }
    if (result < 0)
        return result;
    // The security's data file stays locked until FinishSecurity: the records stored (a range cut
    // out and stored again included) reach readers in one change. A writer that keeps it past
    // the wait is an error, never a security passed over.
    if (const int32_t held = m_writer.HoldSelected(); held != 0) {
        m_writer.CloseDataFile();
        return held;
    }
    // A file put out of date order (by hand or another program) is sorted first: new records go
    // after its last record, which must be its latest, or every date would be appended again.
    // A data file just made may have taken another writer's records before it was held: its
    // last record is read back as well.
    if (!created)
        m_writer.SortRecordsIfOutOfOrder();
    m_writer.GetLastRecordDateTime(m_lastDate, m_lastTime);
    if (const int32_t mended = created ? 0 : m_writer.MendIndexDates(m_lastDate); mended < 0) {
        m_writer.CloseDataFile();
        return mended;
    }
    m_appendOnly = m_periodicityCode == Intraday;
    m_valid = true;
    return result;
}

bool CMetaStockStore::IsNewRecord(int date, int time)
{
    if (!m_valid)
        return false;
    if (m_appendOnly && !m_passed)
        return date > m_lastDate || (date == m_lastDate && time > m_lastTime);
    if (date <= m_lastDate)
        m_passed = true;
    return true;
}

// Any append that does not come after everything already in the file leaves it out of order;
// the security is then sorted when it is finished, whatever happened in between.
void CMetaStockStore::noteAppend(int date, int time)
{
    const bool inOrder = (date > m_highDate || (date == m_highDate && time > m_highTime))
        && (date > m_lastDate || (m_appendOnly && date == m_lastDate && time > m_lastTime));
    if (!inOrder)
        m_needsSort = true;
    if (date > m_highDate || (date == m_highDate && time > m_highTime)) {
        m_highDate = date;
        m_highTime = time;
    }
}

int32_t CMetaStockStore::StoreRecord(int date, int time, float open, float high, float low, float close,
                                     float volume, float openInterest)
{
    if (!IsNewRecord(date, time))
        return 0;
    if (m_appendOnly || date > m_lastDate) {
        noteAppend(date, time);
        return m_writer.AppendRecord(date, time, open, high, low, close, volume, openInterest);
    }
    const int32_t changed = m_writer.ChangeRecord(date, -1, time, open, high, low, close, volume, openInterest);
    if (changed >= 0) {
        m_passed = false;
        return changed;
    }
    if (changed == MsError::DateMissing) {
        noteAppend(date, time);
        return m_writer.AppendRecord(date, time, open, high, low, close, volume, openInterest);
    }
    return changed;
}

int32_t CMetaStockStore::StoreArrays(const MetaStockColumns &columns)
{
    // Like single records, arrays never reach a security opened before a failed opening.
    if (!m_valid)
        return 0;
    for (qsizetype i = 0; i < columns.dates.size(); ++i) {
        if (columns.dates[i] > 0)
            noteAppend(columns.dates[i], i < columns.times.size() ? columns.times[i] : 0);
    }
    return m_writer.AppendArrays(columns);
}

int32_t CMetaStockStore::SortRecords()
{
    return m_writer.SortRecords();
}

int32_t CMetaStockStore::FinishSecurity()
{
    int32_t result = 0;
    if (m_valid) {
        // A sort that fails leaves the records out of order: the caller reports it.
        if (m_passed || m_needsSort)
            result = m_writer.SortRecords();
        m_needsSort = false;
        // Dates that could not be written back leave the index short of the records stored.
        if (const int32_t dates = m_writer.TakeDatesFailure(); result >= 0 && dates < 0)
            result = dates;
        m_writer.CloseDataFile();
        // A security made for an answer that brought no record (a symbol the server does not
        // know) would show as an empty chart: it goes again, unless its symbol has other rows.
        if (!m_createdSymbol.isEmpty() && m_highDate < 0
            && m_writer.SymbolsLower().count(m_createdSymbol.toLower()) == 1)
            m_writer.DeleteSecurity(m_createdSymbol);
        m_createdSymbol.clear();
    }
    return result;
}
