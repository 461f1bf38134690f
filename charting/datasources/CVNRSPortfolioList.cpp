/*
 * Lists the visible portfolios of one source from rows read at opening, and edits the Portfolio
 * table through a separate cursor. The two have their own positions: m_index in the rows, and the
 * cursor's place in the table. AddNew, Edit and Find switch to the table, and MoveFirst switches
 * back to the rows. Reads of column values go through currentValue, which picks the side in use,
 * while SetData and Update report an error unless the list is on the table. The rows keep the
 * values read by Initialise, so an edit does not show in them.
 */
#include "charting/datasources/CVNRSPortfolioList.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DBGeneral.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"

namespace {

namespace P = DBSchema::Portfolio;
const QString &kPortfolioId = P::nPortfolioID;
const QString &kName = P::sName;
const QString &kBullishPChartId = P::nBullishPChartID;
const QString &kRSBullishPChartId = P::nRSBullishPChartID;
const QString &kDirectDataSourceId = P::nDirectDataSourceID;

QString location(const char *member)
{
    return QStringLiteral("CVNRSPortfolioList.") + QLatin1String(member);
}

// The settable fields and their columns.
QString settableColumn(int32_t field)
{
    // An empty name marks a field SetData does not write. GetData uses the same map for these
    // three fields, so reading and writing agree on the column.
    switch (field) {
    case PortfolioField::Name:
        return kName;
    case PortfolioField::BullishPChartId:
        return kBullishPChartId;
    case PortfolioField::RSBullishPChartId:
        return kRSBullishPChartId;
    default:
        return QString();
    }
}

} // namespace

CVNRSPortfolioList::CVNRSPortfolioList() = default;
CVNRSPortfolioList::~CVNRSPortfolioList() = default;

void CVNRSPortfolioList::Initialise(std::shared_ptr<JetDatabase> db, const QString &sourceName,
                                    int32_t sourceId, bool canBeComposite)
{
    ErrorScope err(location("Initialise"));
    m_db = std::move(db);
    m_sourceName = sourceName;
    m_sourceId = sourceId;
    m_canBeComposite = canBeComposite;

    // Rows with Null in the source column count as the own database's, just like those with 0.
    // Other sources are matched by a bound id.
    const QString filter = sourceId == DataSourceIds::OwnDatabase
                               ? QStringLiteral("(nDirectDataSourceID = 0 Or nDirectDataSourceID Is Null)")
                               : QStringLiteral("nDirectDataSourceID = ?");
    // A Yes/No column holds no Null in the database's terms: a flag never written counts as
    // False.
    JetStatement s;
    if (!err.step(10, [&] {
            return s.prepare(*m_db, QStringLiteral("Select nPortfolioID, nDirectDataSourceID, sName, nBullishPChartID,"
                                                   " nRSBullishPChartID From Portfolio Where ")
                                        + filter
                                        + QStringLiteral(" And IfNull(bInvisible, 0) = 0 Order By Portfolio.sName COLLATE JETTEXT"));
        }))
        return;
    // The filter for the own database has no placeholder, so there is nothing to bind in that
    // case.
    if (sourceId != DataSourceIds::OwnDatabase)
        s.bindInt64(1, sourceId);
    while (s.next()) {
        Row row;
        row.portfolioId = static_cast<int32_t>(s.columnInt64(0));
        row.directDataSource = s.isNull(1) ? 0 : static_cast<int32_t>(s.columnInt64(1));
        row.name = Variant::fromQVariant(s.column(2));
        row.bullishPChartId = Variant::fromQVariant(s.column(3));
        row.rsBullishPChartId = Variant::fromQVariant(s.column(4));
        m_rows.push_back(std::move(row));
    }
    // A failure here or in the steps below returns early. If it happens before the table is
    // created, m_table stays null on a new list, which is why the other members test it.
    if (!err.step(20, [&] { return s.status(); }))
        return;
    m_table = std::make_unique<JetTable>(*m_db);
    if (!err.step(30, [&] { return m_table->Open(P::Table); }))
        return;
    // Find takes no index name and seeks on the primary key chosen here.
    if (!err.step(40, [&] { return m_table->SetIndex(DBSchema::PrimaryKey); }))
        return;
    m_onTable = false;
    m_index = 0;
    // Kept so that IsPortfolio can compare against the real id without another lookup.
    m_bullishPPortfolioId = DBGeneral::GetBullishPPortfolioID(*m_db);
}

// Fills value and returns true when there is a current row on the side in use. Otherwise it
// reports NoCurrentRecord under the caller's member name, leaves value untouched and returns
// false.
bool CVNRSPortfolioList::currentValue(const QString &column, Variant &value, const char *member)
{
    if (onTable()) {
        // Eof alone does not rule a row out: if the column still yields a valid value, that value
        // is used.
        if (m_table && (!m_table->Eof() || m_table->value(column).isValid())) {
            value = Variant::fromQVariant(m_table->value(column));
            return true;
        }
    } else if (m_index < m_rows.size()) {
        // The last branch takes in whatever column is not named before it, which for the callers
        // here is kDirectDataSourceId. A further column needs its own branch, or it would return
        // the source id.
        const Row &row = m_rows[m_index];
        if (column == kPortfolioId)
            value = Variant(row.portfolioId);
        else if (column == kName)
            value = row.name;
        else if (column == kBullishPChartId)
            value = row.bullishPChartId;
        else if (column == kRSBullishPChartId)
            value = row.rsBullishPChartId;
        else
            value = Variant(row.directDataSource);
        return true;
    }
    ErrorScope err(location(member));
    err.report(10, JetError::make(JetError::NoCurrentRecord));
    return false;
}

void CVNRSPortfolioList::AddNew()
{
    ErrorScope err(location("IRSPortfolio_AddNew"));
    // Set before the table is checked, so without a table later reads report no current record
    // instead of answering from a list row.
    m_onTable = true;
    if (!m_table)
        return;
    if (!err.step(10, [&] { return m_table->AddNew(); }))
        return;
    // A new portfolio belongs to the own database, whatever source the list shows.
    err.step(20, [&] { return m_table->setValue(kDirectDataSourceId, 0); });
}

int32_t CVNRSPortfolioList::DirectDataSource()
{
    Variant value;
    // No current row and a missing value both give 0, the number that also stands for the own
    // database.
    if (!currentValue(kDirectDataSourceId, value, "IRSPortfolio_DirectDataSource") || value.isMissing())
        return 0;
    return value.toInt32();
}

void CVNRSPortfolioList::Edit()
{
    ErrorScope err(location("IRSPortfolio_Edit"));
    // Works on the row under the table cursor, which moving through the list does not change; Find
    // is what places it by key.
    m_onTable = true;
    if (m_table)
        err.step(10, [&] { return m_table->Edit(); });
}

bool CVNRSPortfolioList::IsEOF()
{
    // Without a table the list counts as being at its end.
    if (onTable())
        return !m_table || m_table->Eof();
    return m_index >= m_rows.size();
}

// The comparison text is ignored. The list stays on the table after a miss too, until MoveFirst is
// called.
bool CVNRSPortfolioList::Find(const QString &, const Variant &key1, const Variant &key2,
                              const Variant &key3, const Variant &key4, const Variant &key5)
{
    m_onTable = true;
    if (!m_table)
        return false;
    return DBGeneral::SeekKeys(*m_table, location("IRSPortfolio_Find"), key1, key2, key3, key4, key5);
}

Variant CVNRSPortfolioList::GetData(int32_t field)
{
    Variant value;
    // The result of currentValue is not needed, because value stays empty when there is no row.
    // SourceName comes from the list itself and works without a current row.
    switch (field) {
    case PortfolioField::Name:
    case PortfolioField::BullishPChartId:
    case PortfolioField::RSBullishPChartId:
        currentValue(settableColumn(field), value, "IRSPortfolio_GetData");
        return value;
    case PortfolioField::HardId:
    case PortfolioField::SoftId:
        currentValue(kPortfolioId, value, "IRSPortfolio_GetData");
        return value;
    case PortfolioField::SourceName:
        return Variant(m_sourceName);
    default:
        return {};
    }
}

bool CVNRSPortfolioList::IsPortfolio(int32_t portfolioId)
{
    Variant id;
    if (!currentValue(kPortfolioId, id, "IRSPortfolio_IsPortfolio") || id.isMissing())
        return false;
    if (portfolioId == DataSourceIds::BullishPPortfolio)
        return id.toInt32() == m_bullishPPortfolioId;
    return id.toInt32() == portfolioId;
}

void CVNRSPortfolioList::MoveFirst()
{
    // Returns to the rows read at opening; the table cursor keeps its place.
    m_onTable = false;
    m_index = 0;
}

void CVNRSPortfolioList::MoveNext()
{
    if (onTable()) {
        ErrorScope err(location("IRSPortfolio_MoveNext"));
        if (m_table)
            err.step(10, [&] { return m_table->MoveNext(); });
        return;
    }
    // Stepping off the last row is allowed, and only a further move is an error. With 3 rows the
    // moves from index 0, 1 and 2 succeed, and the one from index 3 is reported.
    if (m_index >= m_rows.size()) {
        ErrorScope err(location("IRSPortfolio_MoveNext"));
        err.report(10, JetError::make(JetError::NoCurrentRecord));
        return;
    }
    ++m_index;
}

// The two counts differ in meaning: the rows are filtered by source and visibility, while the
// table is opened without that filter.
int32_t CVNRSPortfolioList::RecordCount()
{
    if (onTable())
        return m_table ? static_cast<int32_t>(m_table->RecordCount()) : 0;
    return static_cast<int32_t>(m_rows.size());
}

void CVNRSPortfolioList::SetData(int32_t field, const Variant &value)
{
    const QString column = settableColumn(field);
    // A field that cannot be set is ignored before the mode is looked at, so it gives no error
    // even while the list is on its rows.
    if (column.isEmpty())
        return;
    ErrorScope err(location("IRSPortfolio_SetData"));
    err.step(10, [&]() -> RtStatus {
        // List rows are copies that cannot be written, so a call without a preceding switch to the
        // table gets the error for a missing AddNew or Edit.
        if (!onTable() || !m_table)
            return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
        return m_table->setValue(column, value.toQVariant());
    });
}

// Takes the id from whichever side is in use, so it works both while listing and after a Find.
void CVNRSPortfolioList::SetValid()
{
    Variant id;
    if (!currentValue(kPortfolioId, id, "IRSPortfolio_SetValid"))
        return;
    DBGeneral::SetValid(*m_db, P::Table, P::nPortfolioID, P::bValid, id.toQVariant(),
                        location("IRSPortfolio_SetValid"));
}

void CVNRSPortfolioList::Update()
{
    ErrorScope err(location("IRSPortfolio_Update"));
    err.step(10, [&]() -> RtStatus {
        // The list stays on the table after saving, so reads go on from the table cursor until
        // MoveFirst.
        if (!onTable() || !m_table)
            return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
        return m_table->Update();
    });
}
