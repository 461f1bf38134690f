#include "downloader/quotefiles/SecuritySorter.h"

#include "downloader/quotefiles/CMetaStockDataFile.h"
#include "downloader/quotefiles/CMetaStockRecordReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/MetaStockColumns.h"
#include "downloader/quotefiles/MetaStockErrors.h"
#include "downloader/quotefiles/MetaStockFields.h"
#include "downloader/quotefiles/MetaStockMaintenance.h"

int32_t SecuritySorter::SortSecurity(CMetaStockWriter &writer, const QString &symbol, bool removeDuplicates)
{
    const int32_t found = writer.FindSecurity(symbol);
    if (found < 0)
        return found;
    const QString letter = MetaStockFields::PeriodicityLetter(writer.GetPeriodicity());

    // The writer's own sort always drops repeated records; the file is rewritten here instead,
    // so that keeping them is possible too. The writer lets go of the file meanwhile.
    writer.CloseDataFile();
    CMetaStockDataFile file;
    file.m_folder = writer.FolderPath();
    file.m_fileNumber = writer.GetFileNumber().toInt() - 1;
    file.m_fieldCount = writer.SelectedFieldCount();
    file.m_periodicity = letter;
    file.m_fieldsFixed = true;
    int32_t result = file.Open();
    if (result < 0)
        return result;

    CMetaStockRecordReader reader;
    reader.SetFieldCount(file.m_fieldCount);
    reader.SetPeriodicity(letter);
    result = reader.Open(file.DataFilePath());
    if (result != 0)
        return result;
    MetaStockColumns columns;
    columns.resize(reader.GetRecordCount());
    columns.resize(reader.ReadRecords(reader.GetRecordCount(), columns, 0, 1.0f));
    reader.Close();
    if (columns.size() < 2)
        return 0;

    SortColumns(columns, removeDuplicates, letter == u"D");
    result = file.TruncateToHeader();
    if (result < 0)
        return result;
    file.m_recordCount = 1;
    result = file.WriteArrays(columns, false);
    file.Close();
    if (result < 0)
        return result;
    writer.SetFirstDate(QString::number(columns.dates.first()));
    writer.SetLastDate(QString::number(columns.dates.last()));
    return 0;
}
