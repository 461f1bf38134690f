/*
 * Walks the TC2000 chart lists as portfolios and ties them to rows of the Portfolio table.
 * Initialise copies names and types from the server once; after that m_position, counted from 1,
 * is the cursor into both lists. A move skips excluded types and, unless it runs off the end,
 * looks up the row by source and display name. That lookup leaves m_portfolios standing on the row
 * that GetData, Edit and SetValid use, so m_hardRecord and the table's current row must change
 * together. Changes go through Edit, SetData and Update, in that order.
 */
#include "charting/datasources/outside/TCRSPortfolioList.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/TC2000.h"
#include "platform/automation/TC2000Server.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"

namespace P = DBSchema::Portfolio;
namespace T = DBSchema::TC2000PortfolioTypes;

namespace {
const QString location = QStringLiteral("TCRSPortfolioList.");

void check(const RtStatus &status)
{
    if (status)
        throw RtException(*status);
}
} // namespace

TCRSPortfolioList::TCRSPortfolioList() = default;

// Either table can still be null here, because Initialise throws before making them when the
// database or the server is absent.
TCRSPortfolioList::~TCRSPortfolioList()
{
    if (m_portfolios)
        m_portfolios->Close();
    if (m_types)
        m_types->Close();
}

void TCRSPortfolioList::Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName,
                                   const std::shared_ptr<ITC2000Server> &server)
{
    m_db = db;
    m_sourceName = sourceName;
    if (!m_db || !server)
        throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
    m_portfolios = std::make_unique<JetTable>(*m_db);
    check(m_portfolios->Open(P::Table));
    // findHardRecord seeks on this index with the source id first and the name second, so its keys
    // must keep that order.
    check(m_portfolios->SetIndex(P::SourceAndName));
    m_types = std::make_unique<JetTable>(*m_db);
    check(m_types->Open(T::Table));
    check(m_types->SetIndex(DBSchema::PrimaryKey));
    m_server = server;
    ITC2000Server::TextArray names;
    ITC2000Server::Array<int32_t> types;
    m_server->GetAllChartLists(names, types);
    // Names left unset give an empty list.
    if (names) {
        m_names = *names;
        // Pads missing types with -1 so that both lists can be indexed alike: three names with one
        // type give that type, -1, -1.
        m_listTypes = types ? *types : QList<int32_t>();
        while (m_listTypes.size() < m_names.size())
            m_listTypes << -1;
    }
    // Has to come last, since it reads both lists and may already seek in both tables.
    MoveFirst();
}

// A list "Growth" whose type text is "Custom" becomes "Growth (Custom)". This text is also the key
// of the Portfolio row, so a change of its form would detach the stored rows.
QString TCRSPortfolioList::PortfolioName(const QString &listName, int32_t listType)
{
    const QString type = TC2000::GetTC2000TypeString(listType);
    return type.isEmpty() ? listName : listName + QStringLiteral(" (") + type + u')';
}

QString TCRSPortfolioList::currentName() const
{
    return PortfolioName(m_names.value(m_position - 1), m_listTypes.value(m_position - 1));
}

int32_t TCRSPortfolioList::DirectDataSource()
{
    return DataSourceIds::TC2000;
}

// A list is left out only when its type has a row whose bInclude is false. A type without a row,
// or with Null in that field, stays in.
bool TCRSPortfolioList::IsValid(int32_t position)
{
    ErrorScope err(location + QStringLiteral("IsValid"));
    bool valid = true;
    err.step(10, [&]() -> RtStatus {
        if (auto status = m_types->Seek({m_listTypes.value(position - 1)}))
            return status;
        if (!m_types->NoMatch()) {
            const QVariant include = m_types->value(T::bInclude);
            if (!include.isNull() && !include.toBool())
                valid = false;
        }
        return std::nullopt;
    });
    return valid;
}

void TCRSPortfolioList::MoveNextValid()
{
    while (m_position <= m_names.size() && !IsValid(m_position))
        ++m_position;
}

// Looks back for a list of the same type whose name differs at most in letter case. Equal names of
// different types are both kept, as their display names can differ.
bool TCRSPortfolioList::IsDuplicate()
{
    const QString name = m_names.value(m_position - 1).toUpper();
    const int32_t type = m_listTypes.value(m_position - 1);
    for (int32_t earlier = m_position - 1; earlier >= 1; --earlier) {
        if (m_names.at(earlier - 1).toUpper() == name && m_listTypes.at(earlier - 1) == type)
            return true;
    }
    return false;
}

bool TCRSPortfolioList::findHardRecord()
{
    ErrorScope err(location + QStringLiteral("IsHardRecord"));
    bool found = false;
    err.step(10, [&]() -> RtStatus {
        if (auto status = m_portfolios->Seek({DataSourceIds::TC2000, currentName()}))
            return status;
        found = !m_portfolios->NoMatch();
        return std::nullopt;
    });
    return found;
}

// No duplicate test is needed here: an equal earlier list would have the same type, so it would
// have passed the filter and been reached first.
void TCRSPortfolioList::MoveFirst()
{
    m_position = 1;
    MoveNextValid();
    if (!IsEOF())
        m_hardRecord = findHardRecord();
}

// The type filter runs again after each step past a duplicate, because that step can land on an
// excluded list. With included lists A, A, B of one type, the cursor goes from position 1 to 3.
void TCRSPortfolioList::MoveNext()
{
    do {
        ++m_position;
        MoveNextValid();
    } while (!IsEOF() && IsDuplicate());
    if (!IsEOF())
        m_hardRecord = findHardRecord();
}

// Adds the Portfolio row of the current list. The steps stop at the first failure, and the final
// move is needed because Jet does not make an added row current by itself, while callers read or
// edit that row straight afterwards.
bool TCRSPortfolioList::CreateHardRecord()
{
    ErrorScope err(location + QStringLiteral("CreateHardRecord"));
    const bool ok = err.step(10, [&] { return m_portfolios->AddNew(); })
                 && err.step(20, [&] { return m_portfolios->setValue(P::nDirectDataSourceID, DataSourceIds::TC2000); })
                 && err.step(30, [&] { return m_portfolios->setValue(P::sName, currentName()); })
                 && err.step(40, [&] { return m_portfolios->Update(); })
                 && err.step(50, [&] { return m_portfolios->MoveToLastModified(); });
    if (!ok || err.failed()) {
        // Drops the half-filled row, so that no pending addition stays on the table.
        m_portfolios->CancelUpdate();
        return false;
    }
    m_hardRecord = true;
    return true;
}

void TCRSPortfolioList::Edit()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_Edit"));
    if (IsEOF() || !m_portfolios)
        return;
    // There must be a stored row before it can be edited, so a list without one gets it here.
    if (!m_hardRecord && !CreateHardRecord())
        return;
    err.step(10, [&] { return m_portfolios->Edit(); });
}

bool TCRSPortfolioList::Find(const QString &, const Variant &key1, const Variant &, const Variant &,
                             const Variant &, const Variant &)
{
    bool numeric = false;
    const double key = key1.toDouble(&numeric);
    // With three lists the accepted ids are 2 to 4, and id 4 gives position 3. The type filter and
    // the duplicate test are not applied, so a list that the moves skip can still be found by its
    // id.
    if (!numeric || key < 1 + kIdOffset || key > m_names.size() + kIdOffset)
        return false;
    m_position = key1.toInt32() - kIdOffset;
    m_hardRecord = findHardRecord();
    return true;
}

Variant TCRSPortfolioList::GetData(int32_t field)
{
    if (IsEOF() || m_position < 1)
        return {};
    switch (field) {
    case PortfolioField::Name:
        return Variant(currentName());
    case PortfolioField::HardId:
        // Asking for this id writes to the database when the list has no row yet; the two bullish
        // ids below only read, and give Null in that case.
        if (!m_hardRecord && !CreateHardRecord())
            return {};
        return Variant::fromQVariant(m_portfolios->value(P::nPortfolioID));
    case PortfolioField::SoftId:
        return Variant(m_position + kIdOffset);
    case PortfolioField::BullishPChartId:
        return m_hardRecord ? Variant::fromQVariant(m_portfolios->value(P::nBullishPChartID)) : Variant::null();
    case PortfolioField::RSBullishPChartId:
        return m_hardRecord ? Variant::fromQVariant(m_portfolios->value(P::nRSBullishPChartID)) : Variant::null();
    case PortfolioField::SourceName:
        return Variant(m_sourceName);
    default:
        return {};
    }
}

// Only the two bullish ids can be set; other fields are ignored. The value goes into the edit
// opened by Edit and is stored by Update.
void TCRSPortfolioList::SetData(int32_t field, const Variant &value)
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_SetData"));
    if (!m_portfolios)
        return;
    if (field == PortfolioField::BullishPChartId)
        err.step(10, [&] { return m_portfolios->setValue(P::nBullishPChartID, value.toQVariant()); });
    else if (field == PortfolioField::RSBullishPChartId)
        err.step(20, [&] { return m_portfolios->setValue(P::nRSBullishPChartID, value.toQVariant()); });
}

// Marks the stored row valid inside its own transaction, which is rolled back if a step fails. A
// list without a row is left alone and gets none here.
void TCRSPortfolioList::SetValid()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_SetValid"));
    if (!m_hardRecord || !m_portfolios)
        return;
    if (!err.step(10, [&] { return m_db->beginTrans(); }))
        return;
    const bool ok = err.step(20, [&] { return m_portfolios->Edit(); })
                 && err.step(30, [&] { return m_portfolios->setValue(P::bValid, true); })
                 && err.step(40, [&] { return m_portfolios->Update(); });
    if (ok && !err.failed())
        err.step(50, [&] { return m_db->commitTrans(true); });
    else
        m_db->rollback();
}

void TCRSPortfolioList::Update()
{
    ErrorScope err(location + QStringLiteral("IRSPortfolio_Update"));
    if (m_portfolios)
        err.step(10, [&] { return m_portfolios->Update(); });
}
