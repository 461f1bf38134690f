/*
 * Loads a folder's index into memory, finds securities in it by symbol or data path, and opens the
 * chosen one's data file for record reading. OpenDirectory fills the index and the two lookup
 * tables; FindSecurity needs that done first, while FindSecurityByPath opens the folder itself.
 * Both end in selectRow, which copies the index row into the selection fields and opens the file
 * through m_records. ReadNextSecurity fills the same fields from the index's next record instead.
 * Negative results are failures throughout.
 */
#include "downloader/quotefiles/CMetaStockReader.h"

#include "platform/metastock/MetaStockFields.h"

#include <QFileInfo>

CMetaStockReader::~CMetaStockReader()
{
    CloseDirectory();
}

// Opening the same folder again keeps the loaded rows and only opens the index file anew. m_loaded
// becomes true only after a successful load, so a failed one is tried again at the next call.
int32_t CMetaStockReader::OpenDirectory(const QString &folderText)
{
    const QString folder = CMetaStockFolder::StripSeparator(folderText);
    if (folder != m_loadedFolder)
        m_loaded = false;
    if (!m_loaded) {
        m_index.ResetIndex();
        const int32_t loaded = m_index.LoadIndex(folder);
        if (loaded < 0)
            return loaded;
        m_loaded = true;
        m_loadedFolder = folder;
        indexRows();
    }
    const int32_t opened = m_index.OpenIndex(folder, false);
    return opened < 0 ? opened : 0;
}

void CMetaStockReader::indexRows()
{
    m_rowOfPath.clear();
    m_rowOfSymbol.clear();
    // Runs from the last row to the first because insert replaces an earlier value: with one
    // symbol in rows 5 and 2, row 5 goes in first and row 2 overwrites it, so lookups give the
    // first row.
    for (int row = m_index.RowCount() - 1; row >= 0; --row) {
        m_rowOfPath.insert(m_index.DataPaths().at(row), row);
        m_rowOfSymbol.insert(m_index.SymbolsLower().at(row), row);
    }
}

int32_t CMetaStockReader::CloseDirectory()
{
    m_index.CloseIndexFile();
    m_records.Close();   // and lets go of the selected security's file
    // Makes the next OpenDirectory read the index again even for the same folder; until then
    // FindSecurity answers NoDirectory.
    m_loaded = false;
    return 0;
}

// A failure returns before anything is copied, so the previous selection stays. The data file
// isn't opened here: to read this security's records, pass its path to FindSecurityByPath.
int32_t CMetaStockReader::ReadNextSecurity()
{
    const int32_t result = m_index.NextIndexRecord();
    if (result < 0)
        return result;
    m_symbol = m_index.GetSymbol();
    m_name = m_index.GetName();
    m_dataPath = m_index.GetDataPath();
    m_periodicity = m_index.GetPeriodicity();
    m_firstDate = m_index.GetFirstDate();
    m_lastDate = m_index.GetLastDate();
    m_startTime = m_index.GetStartTime();
    m_endTime = m_index.GetEndTime();
    m_interval = m_index.GetInterval();
    m_fieldCount = m_index.GetFieldCountText();
    return 0;
}

int32_t CMetaStockReader::FindSecurity(const QString &symbol)
{
    return findSecurity(symbol, false);
}

int32_t CMetaStockReader::FindSecurityByPath(const QString &dataPath)
{
    return findSecurity(dataPath, true);
}

int32_t CMetaStockReader::findSecurity(const QString &keyText, bool byPath)
{
    if (byPath) {
        const QFileInfo info(keyText);
        const QString folder = CMetaStockFolder::StripSeparator(info.path());
        // A path in another folder drops the loaded index, so this lookup can switch the reader to
        // that folder.
        if (folder != m_loadedFolder)
            m_loaded = false;
        if (!m_loaded) {
            const int32_t opened = OpenDirectory(folder);
            if (opened < 0)
                return opened;
        }
        // Folders compare exactly, file names without case.
        const QString key = folder + u'/' + info.fileName().toLower();
        // For a path ending in F12.DAT the key ends in f12.dat. indexRows stores the index's paths
        // as they stand, so a match needs them to carry the file name in lower case. Rows start at
        // 0, which leaves -1 free for "not found".
        const int row = m_rowOfPath.value(key, -1);
        return row < 0 ? MsError::FileNameMissing : selectRow(row);
    }
    if (!m_loaded)
        return MsError::NoDirectory;
    const int row = m_rowOfSymbol.value(keyText.toLower(), -1);
    return row < 0 ? MsError::SymbolMissing : selectRow(row);
}

// The row must lie within the loaded index, as at() doesn't accept any other. The fields are set
// before the file is opened, so after a failed open the getters already describe the new security.
int32_t CMetaStockReader::selectRow(int row)
{
    m_symbol = m_index.Symbols().at(row);
    m_name = m_index.Names().at(row);
    m_dataPath = m_index.DataPaths().at(row);
    m_periodicity = m_index.Periodicities().at(row);
    m_firstDate = m_index.FirstDates().at(row);
    m_lastDate = m_index.LastDates().at(row);
    m_startTime = m_index.StartTimes().at(row);
    m_endTime = m_index.EndTimes().at(row);
    m_interval = m_index.Intervals().at(row);
    m_fieldCount = m_index.FieldCounts().at(row);
    // The former file is let go first, and the field count and periodicity are set before Open so
    // that they are in place for the new one.
    m_records.Close();
    m_records.SetFieldCount(m_fieldCount.toInt());
    m_records.SetPeriodicity(MetaStockFields::PeriodicityLetter(m_periodicity));
    const int32_t opened = m_records.Open(m_dataPath);
    return opened < 0 ? opened : 0;
}

bool CMetaStockReader::HasSymbol(const QString &symbol) const
{
    return m_rowOfSymbol.contains(symbol.toLower());
}

int32_t CMetaStockReader::CloseSecurity()
{
    m_records.Close();
    return 0;
}

int32_t CMetaStockReader::GotoFirstRecord()
{
    return m_records.GotoFirst();
}

int32_t CMetaStockReader::GotoEnd()
{
    return m_records.GotoEnd();
}

int32_t CMetaStockReader::SkipRecords(int n)
{
    return m_records.Move(n, true);
}

int32_t CMetaStockReader::ReadNextRecord()
{
    m_records.SetPeriodicity(MetaStockFields::PeriodicityLetter(m_periodicity));
    return m_records.ReadNext();
}

QString CMetaStockReader::GetDateText() const
{
    return MetaStockFields::StoredDateValueToText(m_records.m_date);
}

int CMetaStockReader::GetFieldCount() const
{
    const int count = m_records.GetFieldCount();
    // The record reader's own count goes first; the index's text serves only while that count
    // isn't positive.
    return count > 0 ? count : m_fieldCount.toInt();
}

int CMetaStockReader::GetPeriodicity() const
{
    const QString letter = MetaStockFields::PeriodicityLetter(m_periodicity);
    if (letter == u"I")
        return 0;
    if (letter == u"W")
        return 2;
    if (letter == u"M")
        return 3;
    // D and any letter not tested above both give 1, so a caller can't tell them apart by this
    // value.
    return 1;
}

// Starts at the current position, not at the first record; call GotoFirstRecord before it to get
// the whole file. The result is 0 even when records are missing, which show as rows dated -1.
int32_t CMetaStockReader::ReadAllRecords(float factor)
{
    const int n = m_records.GetRemaining();
    m_records.SetPeriodicity(MetaStockFields::PeriodicityLetter(m_periodicity));
    m_columns.clear();
    m_columns.resize(n);
    // The reader's damage count runs on across calls, so only the difference belongs to this one.
    const int damagedBefore = m_records.DamagedRecords();
    const int read = m_records.ReadRecords(n, m_columns, 0, factor);
    // Damaged records are left out; records missing from a file cut short read as the values of
    // a record past the end.
    const int kept = n - (m_records.DamagedRecords() - damagedBefore);
    m_columns.resize(kept);
    // With n = 10, one damaged record and 7 read, kept is 9: rows 0 to 6 hold data and rows 7 and
    // 8 are filled here. Prices and volume take the factor too (-100 for a factor of 100), so test
    // the date rather than a price.
    for (int i = read; i < kept; ++i) {
        m_columns.dates[i] = -1;
        m_columns.times[i] = -1;
        m_columns.open[i] = m_columns.high[i] = m_columns.low[i] = m_columns.close[i] = -1.0f * factor;
        m_columns.volume[i] = m_columns.openInterest[i] = -1.0f * factor;
    }
    return 0;
}

int32_t CMetaStockReader::FreeArrays()
{
    m_columns.clear();
    return 0;
}
