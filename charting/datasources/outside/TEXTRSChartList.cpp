/*
 * Walks the files of the text-file source as chart records and pairs them with their rows in the
 * Charts table. Initialise fills m_folders, or m_currentFile for a single chart, and stands on the
 * first file; MoveNext then steps on until IsEOF, while GetData, SetValid and GetChartInfoObject
 * work on the file and row reached. Two cursors serve the one table: m_hard seeks by source and
 * path, m_ids by chart id. m_row points to whichever of them holds the current file's row, so its
 * meaning depends on that cursor staying where it is.
 */
#include "charting/datasources/outside/TEXTRSChartList.h"

#include "charting/core/Errors.h"
#include "charting/database/ChartCodes.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/TEXTChartInfo.h"
#include "charting/datasources/outside/TextFolders.h"
#include "charting/datasources/outside/clsDDSFile.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"
#include "platform/settings/ProgramFolder.h"

#include <QFileInfo>

namespace C = DBSchema::Charts;

namespace {
const QString location = QStringLiteral("TEXTRSChartList.");
}

TEXTRSChartList::TEXTRSChartList() = default;

TEXTRSChartList::~TEXTRSChartList()
{
    // Both pointers are null when Initialise got no database. The tables are built on *m_db, which
    // is declared before them in the class and so is released after them.
    if (m_hard)
        m_hard->Close();
    if (m_ids)
        m_ids->Close();
}

void TEXTRSChartList::Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName,
                                 const QString &rootFolder, const QString &formatName, const Variant &portfolioId,
                                 int32_t chartId)
{
    ErrorScope err(location + QStringLiteral("Initialise"));
    m_db = db;
    m_sourceName = sourceName;
    m_root = TextFolders::rootFolder(rootFolder);
    // Each early return below leaves this false, which makes IsEOF true and keeps MoveFirst and
    // MoveNext from touching any file.
    m_setUp = false;
    if (!m_db)
        return;
    const int32_t portfolio = portfolioId.isEmpty() ? DataSourceIds::AllChartsPortfolio : portfolioId.toInt32();
    m_hard = std::make_unique<JetTable>(*m_db);
    m_ids = std::make_unique<JetTable>(*m_db);
    if (!err.step(30, [&] { return m_hard->Open(C::Table); })
        || !err.step(31, [&] { return m_hard->SetIndex(C::TEXTLookup); })
        || !err.step(32, [&] { return m_ids->Open(C::Table); })
        || !err.step(33, [&] { return m_ids->SetIndex(DBSchema::PrimaryKey); }))
        return;
    m_codeIncludesExtension = clsDDSFile().CodeIncludesExtension(ProgramFolder::corvane(), formatName);

    if (chartId != 0) {
        m_oneChart = true;
        if (!err.step(50, [&] { return m_ids->Seek({chartId}); }))
            return;
        const QString relative = m_ids->NoMatch() ? QString() : m_ids->value(C::sTEXTPath).toString();
        if (!relative.isEmpty()) {
            // m_root ends in "/", so the two parts join directly: "/data/text/" and a stored
            // "US\IBM.csv" give "/data/text/US/IBM.csv".
            const QString path = m_root + TextFolders::fromStored(relative);
            // A hard record whose file has gone is reported; the list then stays empty.
            if (!err.step(51, [&]() -> RtStatus {
                    if (!QFileInfo(path).isFile())
                        return RtError::fromNumber(RtErrorNumber::FileNotFound);
                    return std::nullopt;
                }) || err.failed())
                return;
            m_currentFile = path;
            m_setUp = true;
        }
        m_recordCount = 1;
    } else {
        QString start = m_root;
        if (portfolio != DataSourceIds::AllChartsPortfolio) {
            JetDynaset rs(*m_db);
            if (!err.step(70, [&] {
                    return rs.Open(QStringLiteral("SELECT sTEXTPath FROM Portfolio WHERE nPortfolioID = ?"), {portfolio});
                }))
                return;
            // A portfolio without a row gives an empty list.
            if (rs.Eof() || rs.value(0).isNull())
                return;
            // A portfolio's path is stored whole, unlike a chart's, so m_root is not put before
            // it.
            start = TextFolders::fromStored(rs.value(0).toString());
        }
        if (!SetupFolders(start))
            return;
        m_setUp = true;
        m_recordCount = 0;
        // This count is taken once, while a folder's names are read again when the walk enters it.
        // RecordCount and GetStatus can therefore differ from the files really met if the folders
        // change meanwhile.
        for (const QString &folder : std::as_const(m_folders))
            m_recordCount += int32_t(TextFolders::fileNames(folder).size());
    }
    if (m_setUp)
        MoveFirst();
}

bool TEXTRSChartList::SetupFolders(const QString &start)
{
    ErrorScope err(location + QStringLiteral("SetupFolders"));
    RtStatus failure;
    m_folders = TextFolders::walk(start, &failure);
    // A folder that cannot be read is reported; after Abort the list stays empty.
    if (failure && !err.step(10, [&] { return failure; }))
        return false;
    // A start folder that is missing gives no folders at all, so even when the failure is passed
    // over there is nothing to walk.
    return !m_folders.isEmpty();
}

void TEXTRSChartList::SetupFileList()
{
    m_names = TextFolders::fileNames(m_folders.value(m_folderIndex - 1));
}

// Turns the folder index and position already set by MoveFirst or MoveNext into m_currentFile.
// With two names in folder 1, position 3 becomes position 1 of folder 2; a folder without charts
// meets the loop test again and is passed over.
void TEXTRSChartList::MoveNextFile()
{
    m_chartInfo.reset();
    // The names taken when the folder was entered decide its end, so files added or removed
    // meanwhile cannot make the walk step onto a missing name.
    while (m_position > m_names.size()) {
        ++m_folderIndex;
        m_position = 1;
        // This has to come before the names are read. Past the last folder the list would be
        // empty, position 1 would still exceed it, and the loop would not end.
        if (IsEOF()) {
            m_currentFile.clear();
            return;
        }
        SetupFileList();
    }
    // Catches a MoveNext made after the end. m_names then still holds the last folder's names, so
    // with three of them position 2 skips the loop, and m_folders.at would be called out of range.
    if (IsEOF()) {
        m_currentFile.clear();
        return;
    }
    m_currentFile = m_folders.at(m_folderIndex - 1) + u'/' + m_names.at(m_position - 1);
}

void TEXTRSChartList::standOnHardRecord()
{
    if (IsEOF() || m_currentFile.isEmpty())
        return;
    ensureHardRecord();
}

// Puts m_hard on the current file's row, adding the row when the lookup gives none, and points
// m_row at it. GetData calls this too, because after Find m_row refers to m_ids while m_hard may
// stand on another file's row.
bool TEXTRSChartList::ensureHardRecord()
{
    // A file whose row cannot be stored must not answer with the row of the file before it.
    m_row = nullptr;
    if (findHardRecord()) {
        m_row = m_hard.get();
        return true;
    }
    return CreateHardRecord();
}

void TEXTRSChartList::MoveFirst()
{
    m_folderIndex = 1;
    m_position = 1;
    m_progress = 1;
    if (!m_setUp)
        return;
    // For one chart the file was fixed by Initialise, and moving changes only m_position.
    if (!m_oneChart) {
        SetupFileList();
        MoveNextFile();
    }
    standOnHardRecord();
}

void TEXTRSChartList::MoveNext()
{
    ++m_position;
    ++m_progress;
    if (!m_setUp)
        return;
    if (!m_oneChart)
        MoveNextFile();
    standOnHardRecord();
}

// For example "IBM.daily.csv" gives "IBM", a name without a dot is kept whole, and a name that
// starts with a dot gives an empty code.
QString TEXTRSChartList::GetCode(const QString &fileName, bool includesExtension)
{
    if (includesExtension)
        return fileName;
    const qsizetype dot = fileName.indexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

// With the root "/data/text/", "/data/text/US/IBM.csv" becomes "US/IBM.csv". A path outside the
// root, or no longer than it, comes back whole. The lookup and the new row both use this form, so
// a stored row can be found again.
QString TEXTRSChartList::GetShortenedFilePath(const QString &rootFolder, const QString &filePath)
{
    if (filePath.size() > rootFolder.size()
        && filePath.left(rootFolder.size()).toUpper() == rootFolder.toUpper())
        return filePath.mid(rootFolder.size());
    return filePath;
}

// Seeks by source id and shortened path. It moves m_hard, so GetData can read the row straight
// after a true result. A failed seek gives false, just as a missing row does.
bool TEXTRSChartList::findHardRecord()
{
    if (m_currentFile.isEmpty() || !m_hard)
        return false;
    ErrorScope err(location + QStringLiteral("IsHardRecord"));
    if (!err.step(10, [&] {
            return m_hard->Seek({DataSourceIds::TextFiles, GetShortenedFilePath(m_root, m_currentFile)});
        }))
        return false;
    return !err.failed() && !m_hard->NoMatch();
}

bool TEXTRSChartList::IsHardRecord()
{
    return findHardRecord();
}

bool TEXTRSChartList::CreateHardRecord()
{
    ErrorScope err(location + QStringLiteral("CreateHardRecord"));
    // Each step runs only when those before it succeeded, and nothing is stored until Update, so
    // the source, path and code reach the table together.
    bool ok = err.step(10, [&] { return m_hard->AddNew(); });
    ok = ok && err.step(20, [&] { return m_hard->setValue(C::nDirectDataSourceID, DataSourceIds::TextFiles); });
    ok = ok && err.step(30, [&] {
        return m_hard->setValue(C::sTEXTPath, GetShortenedFilePath(m_root, m_currentFile));
    });
    ok = ok && err.step(40, [&] { return ChartCodes::SetCodeFromId(*m_db, *m_hard); });
    ok = ok && err.step(50, [&] { return m_hard->Update(); });
    // m_row is about to be read as the current file's row, so the cursor has to be put on the
    // record just added.
    ok = ok && err.step(60, [&] { return m_hard->MoveToLastModified(); });
    if (!ok || err.failed()) {
        m_hard->CancelUpdate();
        return false;
    }
    m_row = m_hard.get();
    return true;
}

int32_t TEXTRSChartList::DirectDataSource()
{
    return DataSourceIds::TextFiles;
}

// m_folderIndex counts from 1: with three folders, the end is reached at 4. A single chart ends at
// position 2.
bool TEXTRSChartList::IsEOF()
{
    if (!m_setUp)
        return true;
    if (m_oneChart)
        return m_position > 1;
    return m_folderIndex > m_folders.size();
}

bool TEXTRSChartList::Find(const QString &, const Variant &key1, const Variant &, const Variant &, const Variant &,
                           const Variant &)
{
    ErrorScope err(location + QStringLiteral("IRSChart_Find"));
    if (!m_ids || !m_setUp)
        return false;
    bool numeric = false;
    const int32_t id = key1.toInt32(&numeric);
    if (!numeric)
        return false;
    // The seek goes through m_ids, which leaves m_hard where it was.
    if (!err.step(10, [&] { return m_ids->Seek({id}); }) || err.failed() || m_ids->NoMatch())
        return false;
    const QVariant relative = m_ids->value(C::sTEXTPath);
    if (relative.isNull())
        return false;
    const QString path = m_root + TextFolders::fromStored(relative.toString());
    if (m_oneChart)
        return m_currentFile.compare(path, Qt::CaseInsensitive) == 0;
    const QFileInfo file(path);
    if (!file.isFile() || !TextFolders::isChartName(file.fileName()))
        return false;
    // absolutePath has no trailing "/", the same form as the entries walk returns. A file outside
    // the walked folders is refused, even if it has a row.
    const qsizetype folder = m_folders.indexOf(file.absolutePath());
    if (folder < 0)
        return false;
    m_folderIndex = int32_t(folder) + 1;
    m_currentFile = path;
    m_chartInfo.reset();
    // m_ids already stands on the row sought by id, so no second lookup by path is needed.
    m_row = m_ids.get();
    return true;
}

Variant TEXTRSChartList::GetData(int32_t field)
{
    ErrorScope err(location + QStringLiteral("IRSChart_GetData"));
    if (m_currentFile.isEmpty() || !m_hard)
        return {};
    switch (field) {
    case ChartField::HardId:
    case ChartField::BullishValue:
    case ChartField::RSBullishValue: {
        // Reading one of these fields can write to the database, since a file without a row gets
        // one here.
        if (!ensureHardRecord() || !m_row)
            return {};
        const QString column = field == ChartField::HardId        ? C::nChartID
                             : field == ChartField::BullishValue ? C::nBullishValue
                                                                 : C::nRSBullishValue;
        return Variant::fromQVariant(m_row->value(column));
    }
    case ChartField::SoftId:
        // Unlike HardId, this reads the row already held and creates none.
        return m_row ? Variant::fromQVariant(m_row->value(C::nChartID)) : Variant();
    case ChartField::Name:
        return findHardRecord() ? Variant::fromQVariant(m_hard->value(C::sChartName)) : Variant::null();
    case ChartField::Code:
        return Variant(GetCode(QFileInfo(m_currentFile).fileName(), m_codeIncludesExtension));
    case ChartField::SourceName:
        return Variant(m_sourceName);
    case ChartField::DataOffset:
        return findHardRecord() ? Variant::fromQVariant(m_hard->value(C::dblDataOffset)) : Variant::null();
    default:
        return {};
    }
}

// The third of four files gives 0.75. After the last one m_progress is 5, and the cap keeps the
// result at 1; an empty list gives 0 instead of dividing by zero.
float TEXTRSChartList::GetStatus()
{
    if (m_recordCount == 0)
        return 0.0f;
    const float status = float(m_progress) / float(m_recordCount);
    return status > 1.0f ? 1.0f : status;
}

int32_t TEXTRSChartList::RecordCount()
{
    return m_recordCount;
}

void TEXTRSChartList::SetValid()
{
    ErrorScope err(location + QStringLiteral("IRSChart_SetValid"));
    if (!m_row || m_currentFile.isEmpty())
        return;
    JetTable *row = m_row;
    // The edit runs inside a transaction, so when one of its steps fails the rollback undoes what
    // was done to the row.
    if (!err.step(10, [&] { return m_db->beginTrans(); }))
        return;
    const bool ok = err.step(20, [&] { return row->Edit(); })
                 && err.step(30, [&] { return row->setValue(C::bValid, true); })
                 && err.step(40, [&] { return row->Update(); });
    if (ok && !err.failed())
        err.step(50, [&] { return m_db->commitTrans(true); });
    else
        m_db->rollback();
}

std::shared_ptr<IChartInfo> TEXTRSChartList::GetChartInfoObject()
{
    if (m_currentFile.isEmpty())
        return nullptr;
    // Built on first request and kept until MoveNextFile or Find changes the file. Callers share
    // ownership, so an object handed out earlier outlives that reset.
    if (!m_chartInfo) {
        m_chartInfo = std::make_shared<TEXTChartInfo>();
        m_chartInfo->Initialise(m_currentFile);
    }
    return m_chartInfo;
}
