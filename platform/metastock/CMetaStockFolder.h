#pragma once

#include <QStringList>
#include "platform/metastock/MetaStockFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The index of one MetaStock folder (MASTER, EMASTER, XMASTER): walked one security at a time
// into the current fields, or loaded whole into parallel columns that reader and writer search.
class CMetaStockFolder
{
public:
    enum Mode { ModeMaster = 0, ModeEmaster = 1, ModeXmaster = 2 };

    CMetaStockFolder() = default;
    virtual ~CMetaStockFolder();

    void ResetIndex();
    void ClearColumns();
    int32_t OpenIndex(const QString &folder, bool masterOnly);
    int32_t NextIndexRecord();
    // The rows the index files hold. A header count beyond the file's records loads the records
    // that exist and answers MsError::InvalidFile; an XMASTER count beyond them refuses the folder.
    int32_t LoadIndex(const QString &folder);
    // Index files named with a ".DAT" extension get their plain names; only writers call this.
    static void RepairIndexNames(const QString &folder);
    void CloseIndexFile();

    int GetTotalCount() const { return m_total; }
    int GetRemainingCount() const { return m_total - m_current; }
    int RowCount() const { return int(m_symbols.size()); }
    int FirstPartCount() const { return m_firstPartCount; }
    int XmasterCount() const { return m_xmasterCount; }
    QString HeaderText() const { return m_headerText; }

    QString GetName() const { return m_strName; }
    QString GetSymbol() const { return m_strSymbol; }
    QString GetDataPath() const { return m_strDataPath; }
    QString GetPeriodicity() const { return m_strPeriodicity; }
    QString GetFirstDate() const { return m_strFirstDate; }
    QString GetLastDate() const { return m_strLastDate; }
    QString GetFolder() const { return m_folder; }
    QString GetFileNumber() const { return m_strFileNumber; }
    QString GetStartTime() const { return m_strStartTime; }
    QString GetEndTime() const { return m_strEndTime; }
    QString GetInterval() const { return m_strInterval; }
    QString GetFieldCountText() const { return m_strFieldCount; }
    void SetName(const QString &text) { m_strName = text; }
    void SetSymbol(const QString &text) { m_strSymbol = text; }
    void SetDataPath(const QString &text) { m_strDataPath = text; }
    void SetPeriodicity(const QString &text) { m_strPeriodicity = text; }
    void SetFirstDate(const QString &text) { m_strFirstDate = text; }
    void SetLastDate(const QString &text) { m_strLastDate = text; }

    // The loaded columns, one entry per security in index order.
    const QStringList &SymbolsLower() const { return m_symbolsLower; }
    const QStringList &Symbols() const { return m_symbols; }
    const QStringList &NamesLower() const { return m_namesLower; }
    const QStringList &Names() const { return m_names; }
    const QStringList &FieldCounts() const { return m_fieldCounts; }
    const QStringList &DataPaths() const { return m_dataPaths; }
    const QStringList &FileNumbers() const { return m_fileNumbers; }
    const QStringList &Periodicities() const { return m_periodicities; }
    const QStringList &FirstDates() const { return m_firstDates; }
    const QStringList &LastDates() const { return m_lastDates; }
    const QStringList &StartTimes() const { return m_startTimes; }
    const QStringList &EndTimes() const { return m_endTimes; }
    const QStringList &Intervals() const { return m_intervals; }
    const QList<int> &InXmaster() const { return m_inXmaster; }

    // Folder path without one trailing separator ("/" or "\").
    static QString StripSeparator(const QString &path);
    // The data path as the columns hold it: the folder as given, the file name in lower case.
    static QString DataPathFor(const QString &folder, int fileNumber);

protected:
    void clearCurrentFields();
    void removeRow(int row);

    QStringList m_symbolsLower, m_symbols, m_namesLower, m_names, m_fieldCounts, m_dataPaths,
        m_fileNumbers, m_periodicities, m_firstDates, m_lastDates, m_startTimes, m_endTimes, m_intervals;
    QList<int> m_inXmaster;

    int m_total = 0;
    int m_current = 0;
    int m_mode = ModeMaster;
    QString m_headerText;
    QString m_folder;
    QString m_strName, m_strSymbol, m_strDataPath, m_strFileNumber, m_strPeriodicity, m_strFirstDate,
        m_strLastDate, m_strStartTime, m_strEndTime, m_strInterval, m_strFieldCount;
    int m_firstPartCount = 0;
    int m_xmasterCount = 0;

private:
    int32_t openIndexFile(const QString &name, int32_t failureWhenPresent);
    static QString indexFileName(const QString &folder, const QString &name);
    int recordsInIndex(int headerLength, int recordLength) const;
    int clampToIndex(int count, int headerLength, int recordLength);
    static int timeOfDay(float stored);
    bool m_indexTruncated = false;
    void readMasterRecord(const uint8_t *record);
    void readEmasterRecord(const uint8_t *record);
    void readXmasterRecord(const uint8_t *record);

    MetaStockFile m_indexFile;
    QByteArray m_indexBytes;    // the open index file, read once: walking needs no further calls
    qsizetype m_indexPos = 0;
};
