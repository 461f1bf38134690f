/*
 * Presents the folders of the text-file source as portfolios and ties them to rows in the
 * Portfolio table. Initialise lists the folders and stands on the first; MoveFirst, MoveNext and
 * Find set m_position, which counts from 1, and bring m_table to the matching row, which the moves
 * add when it is missing. That single cursor serves lookup, reading and editing, so GetData and
 * SetData rely on it still standing on the current entry. A change runs as Edit, SetData, then
 * Update.
 */
#include "charting/datasources/outside/TEXTRSPortfolioList.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/OutsideTexts.h"
#include "charting/datasources/outside/TextFolders.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"

namespace P = DBSchema::Portfolio;

namespace {
const QString location = QStringLiteral("TEXTRSPortfolioList.");
}

TEXTRSPortfolioList::TEXTRSPortfolioList() = default;

TEXTRSPortfolioList::~TEXTRSPortfolioList()
{
    if (m_table)
        m_table->Close();
}

void TEXTRSPortfolioList::Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName,
                                     const QString &rootPath)
{
    ErrorScope err(location + QStringLiteral("Initialise"));
    m_db = db;
    m_sourceName = sourceName;
    m_root = TextFolders::rootFolder(rootPath);
    if (!m_db)
        return;
    m_table = std::make_unique<JetTable>(*m_db);
    if (!err.step(20, [&] { return m_table->Open(P::Table); })
        || !err.step(21, [&] { return m_table->SetIndex(P::TEXTLookup); }))
        return;
    // The root is entered by hand because m_root ends in "/" and walk returns it without. Its own
    // first entry is then dropped: "/data/text/" is followed by "/data/text/US", and the root is
    // not listed twice.
    m_folders = QStringList{m_root};
    RtStatus failure;
    const QStringList below = TextFolders::walk(m_root, &failure);
    m_folders << below.mid(1);
    // A missing root folder leaves the root entry alone.
    if (failure && !err.step(50, [&] { return failure; }))
        return;
    MoveFirst();
}

int32_t TEXTRSPortfolioList::DirectDataSource()
{
    return DataSourceIds::TextFiles;
}

bool TEXTRSPortfolioList::IsEOF()
{
    // The lower bound covers a list on which MoveFirst has not yet run.
    return m_position > m_folders.size() || m_position < 1;
}

void TEXTRSPortfolioList::standOnEntry()
{
    if (IsEOF() || !m_table)
        return;
    // At the end of the list this is not reached, so m_hardRecord keeps the value of the last
    // entry; methods that use it also ask IsEOF.
    m_hardRecord = findHardRecord();
    if (!m_hardRecord)
        CreateHardRecord();
}

void TEXTRSPortfolioList::MoveFirst()
{
    m_position = 1;
    standOnEntry();
}

void TEXTRSPortfolioList::MoveNext()
{
    ++m_position;
    standOnEntry();
}

int32_t TEXTRSPortfolioList::RecordCount()
{
    return int32_t(m_folders.size());
}

// Looks for the whole path first, then for a row holding only its first 200 characters. A true
// result means m_table stands on the folder's row; false covers both a missing row and a failed
// step.
bool TEXTRSPortfolioList::findHardRecord()
{
    ErrorScope err(location + QStringLiteral("IsHardRecord"));
    const QString path = m_folders.at(m_position - 1);
    if (!err.step(10, [&] { return m_table->Seek({DataSourceIds::TextFiles, path}); }) || err.failed())
        return false;
    if (!m_table->NoMatch())
        return true;
    // For a path of 230 characters the first 200 are tried, unless a listed folder has exactly
    // that path. A path of 200 or fewer was never cut, so the first seek has settled it.
    if (path.size() <= CutPathLength || !isCutRow(path.left(CutPathLength)))
        return false;
    // A row stored cut to its first characters gets the whole path back.
    if (!err.step(20, [&] { return m_table->Seek({DataSourceIds::TextFiles, path.left(CutPathLength)}); })
        || err.failed() || m_table->NoMatch())
        return false;
    // Once rewritten, the row no longer answers to the cut path. Of two long folders with the same
    // first 200 characters, the one looked up first takes the row and the other gets a new one.
    const bool ok = err.step(30, [&] { return m_table->Edit(); })
                    && err.step(40, [&] { return m_table->setValue(P::sTEXTPath, path); })
                    && err.step(50, [&] { return m_table->Update(); });
    if (!ok || err.failed()) {
        m_table->CancelUpdate();
        return false;
    }
    // The update changed a value this index is sought by, so the row is sought again under its
    // whole path to be sure the cursor stands on it.
    return err.step(60, [&] { return m_table->Seek({DataSourceIds::TextFiles, path}); }) && !err.failed()
           && !m_table->NoMatch();
}

bool TEXTRSPortfolioList::isCutRow(const QString &stored) const
{
    // A folder whose whole path has that length owns the row.
    return stored.size() == CutPathLength && !m_folders.contains(stored);
}

bool TEXTRSPortfolioList::CreateHardRecord()
{
    ErrorScope err(location + QStringLiteral("CreateHardRecord"));
    const QString path = m_folders.at(m_position - 1);
    bool ok = err.step(10, [&] { return m_table->AddNew(); });
    ok = ok && err.step(20, [&] { return m_table->setValue(P::nDirectDataSourceID, DataSourceIds::TextFiles); });
    ok = ok && err.step(30, [&] { return m_table->setValue(P::sTEXTPath, path); });
    // The stored name is the new row's own id as text, so id 57 is stored as "57". GetData does
    // not read it: the name shown is worked out from the path.
    ok = ok && err.step(40, [&] { return m_table->setValue(P::sName, m_table->value(P::nPortfolioID).toString()); });
    ok = ok && err.step(50, [&] { return m_table->Update(); });
    ok = ok && err.step(60, [&] { return m_table->MoveToLastModified(); });
    if (!ok || err.failed()) {
        m_table->CancelUpdate();
        return false;
    }
    m_hardRecord = true;
    return true;
}

void TEXTRSPortfolioList::Edit()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_Edit"));
    if (IsEOF() || !m_table)
        return;
    // An entry whose row could not be added earlier gets another try here, as there must be a row
    // to edit.
    if (!m_hardRecord && !CreateHardRecord())
        return;
    err.step(10, [&] { return m_table->Edit(); });
}

bool TEXTRSPortfolioList::Find(const QString &, const Variant &key1, const Variant &, const Variant &,
                               const Variant &, const Variant &)
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_Find"));
    if (!m_db || !m_table)
        return false;
    bool numeric = false;
    const int32_t id = key1.toInt32(&numeric);
    if (!numeric)
        return false;
    // The id is looked up through a separate dynaset, so m_table stays on the current entry until
    // a folder matches.
    JetDynaset rs(*m_db);
    if (!err.step(10, [&] {
            return rs.Open(QStringLiteral("SELECT sTEXTPath FROM Portfolio WHERE nPortfolioID = ? AND "
                                          "nDirectDataSourceID = ?"),
                           {id, DataSourceIds::TextFiles});
        })
        || err.failed() || rs.Eof())
        return false;
    const QString stored = rs.value(0).toString();
    for (qsizetype i = 0; i < m_folders.size(); ++i) {
        const QString &folder = m_folders.at(i);
        // A stored path of 200 characters that no listed folder owns is compared with the first
        // 200 characters of longer folders; otherwise the whole paths are compared. The first
        // match in list order is taken.
        const bool cut = folder.size() > CutPathLength && isCutRow(stored);
        if ((cut ? folder.left(CutPathLength) : folder).compare(stored, Qt::CaseInsensitive) != 0)
            continue;
        const int32_t previous = m_position;
        // findHardRecord takes its path from m_position, so the position has to move before the
        // call. It also rewrites a cut row whole.
        m_position = int32_t(i) + 1;
        if (findHardRecord()) {
            m_hardRecord = true;
            return true;
        }
        // The failed lookup moved m_table, so going back to the old position also means seeking
        // that entry's row again.
        m_position = previous;
        standOnEntry();
        return false;
    }
    return false;
}

// With the root "/data/text/", "/data/text/US/Tech" gives "US, Tech". The root itself leaves
// nothing and gets a text from the language table, while an empty root or a path that does not
// contain it gives "Error".
QString TEXTRSPortfolioList::GetPortfolioName(const QString &rootPath, const QString &path)
{
    const qsizetype p = path.toUpper().indexOf(rootPath.toUpper());
    if (rootPath.isEmpty() || p < 0)
        return QStringLiteral("Error");
    QString rest = path.mid(p + rootPath.size()).trimmed();
    if (rest.isEmpty())
        return Language::GetString(OutsideTexts::TextRootFolder, QString());
    if (rest.endsWith(u'/'))
        rest.chop(1);
    rest.replace(u'/', QStringLiteral(", "));
    return rest;
}

Variant TEXTRSPortfolioList::GetData(int32_t field)
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_GetData"));
    if (IsEOF() || !m_table)
        return {};
    switch (field) {
    case PortfolioField::Name:
        return Variant(GetPortfolioName(m_root, m_folders.at(m_position - 1)));
    case PortfolioField::HardId:
        // Asking for this id may add the row, whereas SoftId below only reads one that exists.
        if (!m_hardRecord && !CreateHardRecord())
            return {};
        return Variant::fromQVariant(m_table->value(P::nPortfolioID));
    case PortfolioField::SoftId:
        // Without its row (its creation failed) the entry has no id to show.
        return m_hardRecord ? Variant::fromQVariant(m_table->value(P::nPortfolioID)) : Variant();
    case PortfolioField::BullishPChartId:
        return m_hardRecord ? Variant::fromQVariant(m_table->value(P::nBullishPChartID)) : Variant::null();
    case PortfolioField::RSBullishPChartId:
        return m_hardRecord ? Variant::fromQVariant(m_table->value(P::nRSBullishPChartID)) : Variant::null();
    case PortfolioField::SourceName:
        return Variant(m_sourceName);
    default:
        return {};
    }
}

void TEXTRSPortfolioList::SetData(int32_t field, const Variant &value)
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_SetData"));
    if (!m_table)
        return;
    // Only these two fields can be changed; a value for another field is ignored. The row must
    // already be open through Edit, and nothing is stored before Update.
    if (field == PortfolioField::BullishPChartId)
        err.step(10, [&] { return m_table->setValue(P::nBullishPChartID, value.toQVariant()); });
    else if (field == PortfolioField::RSBullishPChartId)
        err.step(20, [&] { return m_table->setValue(P::nRSBullishPChartID, value.toQVariant()); });
}

void TEXTRSPortfolioList::SetValid()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_SetValid"));
    // m_hardRecord can still be true from the last folder once the walk has ended, so the end is
    // tested as well.
    if (!m_hardRecord || IsEOF() || !m_table)
        return;
    if (!err.step(10, [&] { return m_db->beginTrans(); }))
        return;
    const bool ok = err.step(20, [&] { return m_table->Edit(); })
                 && err.step(30, [&] { return m_table->setValue(P::bValid, true); })
                 && err.step(40, [&] { return m_table->Update(); });
    // The flag is committed only when all three steps succeeded; otherwise the transaction is
    // rolled back.
    if (ok && !err.failed())
        err.step(50, [&] { return m_db->commitTrans(true); });
    else
        m_db->rollback();
}

void TEXTRSPortfolioList::Update()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_Update"));
    if (m_table)
        err.step(10, [&] { return m_table->Update(); });
}
