/*
 * Lists AmiBroker's stocks as charts, either the whole collection filtered by a portfolio or a
 * single stock picked by ticker. Initialise chooses the collection and the filter and then calls
 * MoveFirst; from there MoveFirst and MoveNext set m_position, and MoveNextValid steps on until
 * IsStockValid accepts the stock held in m_current. Values come live from that stock, while ids
 * and ratings come from its row in the Charts table. That row is found by ticker and added when
 * one of these is first asked for, so GetData can write to the database.
 */
#include "charting/datasources/outside/ABRSChartList.h"

#include "charting/core/Errors.h"
#include "charting/database/ChartCodes.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/AB.h"
#include "platform/automation/BrokerServer.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"

namespace C = DBSchema::Charts;

namespace {
const QString location = QStringLiteral("ABRSChartList.");
constexpr int32_t IndicesPortfolio = 2;   // the own database's fixed portfolio of indices
}

ABRSChartList::ABRSChartList() = default;

ABRSChartList::~ABRSChartList()
{
    if (m_charts)
        m_charts->Close();
}

RtStatus ABRSChartList::Initialise(const std::shared_ptr<JetDatabase> &db,
                                   const std::shared_ptr<IBrokerApplication> &app, const QString &sourceName,
                                   const Variant &portfolioId, const QString &chartCode)
{
    m_db = db;
    m_app = app;
    m_sourceName = sourceName;
    m_portfolioId = 0;
    if (!m_db || !m_app)
        return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
    m_charts = std::make_unique<JetTable>(*m_db);
    if (auto status = m_charts->Open(C::Table))
        return status;
    // findHardRecord seeks by source and ticker, which needs this index.
    if (auto status = m_charts->SetIndex(C::ABLookup))
        return status;
    try {
        // A missing portfolio or the one for all charts leaves m_portfolioId at 0, the value that
        // turns the filter off.
        if (!portfolioId.isMissing() && portfolioId.toInt32() != DataSourceIds::AllChartsPortfolio) {
            if (auto status = SetupPortfolioInfo(portfolioId.toInt32()))
                return status;
        }
        m_stocks = m_app->Stocks();
        if (!m_stocks)
            return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
        if (!chartCode.isEmpty()) {
            // The flag is set before the ticker is looked up, so an unknown ticker leaves an empty
            // collection of its own and does not fall back to all stocks.
            m_ownCollection = true;
            // A ticker AmiBroker does not know gives an empty list, unreported.
            std::shared_ptr<IBrokerStock> stock;
            try {
                stock = m_stocks->Item(chartCode);
            } catch (const RtException &) {
                stock.reset();
            }
            if (stock) {
                m_ownStocks.push_back(stock);
                // The own collection is counted from 1, as itemAt expects.
                m_base = 1;
            }
        }
        // This count is kept as the divisor for GetStatus; IsEOF and RecordCount ask for the
        // current size each time.
        m_count = collectionCount();
    } catch (const RtException &e) {
        return e.error();
    }
    MoveFirst();
    return std::nullopt;
}

RtStatus ABRSChartList::SetupPortfolioInfo(int32_t id)
{
    m_portfolioId = id;
    JetDynaset rs(*m_db);
    if (auto status = rs.Open(QStringLiteral("SELECT nABTypeID, nABPortfolioID FROM Portfolio WHERE nPortfolioID = ? "
                                             "AND nDirectDataSourceID = ?"),
                              {id, DataSourceIds::AmiBroker}))
        return status;
    if (!rs.Eof()) {
        m_kind = rs.value(0).toInt();
        // Index stocks and favourites store no number. Reading the null as 0 would make it look
        // like a real grouping number.
        if (!rs.value(1).isNull())
            m_number = rs.value(1).toInt();
    }
    rs.Close();
    if (m_kind == AB::GroupingKind::Sector) {
        JetDynaset links(*m_db);
        if (auto status = links.Open(
                QStringLiteral("SELECT LinkedPortfolios.nPortfolioID, Portfolio.nABPortfolioID FROM Portfolio INNER "
                               "JOIN LinkedPortfolios ON Portfolio.nPortfolioID = LinkedPortfolios.nLinkedPortfolioID "
                               "WHERE LinkedPortfolios.nPortfolioID = ?"),
                {id}))
            return status;
        // A sector is tested through its linked industries. Industries 4 and 7 give "|4|7|"; the
        // bars on both sides keep 4 from matching inside 14.
        m_industries = QStringLiteral("|");
        for (; !links.Eof(); links.MoveNext())
            m_industries += links.value(1).toString() + u'|';
    }
    return std::nullopt;
}

int32_t ABRSChartList::collectionCount()
{
    if (m_ownCollection)
        return int32_t(m_ownStocks.size());
    return m_stocks ? m_stocks->Count() : 0;
}

std::shared_ptr<IBrokerStock> ABRSChartList::itemAt(int32_t position)
{
    // Positions run from 1 to the size; any other gives null instead of reading outside the
    // vector.
    if (m_ownCollection)
        return position >= 1 && position <= int32_t(m_ownStocks.size()) ? m_ownStocks[position - 1] : nullptr;
    return m_stocks->Item(position);
}

int32_t ABRSChartList::DirectDataSource()
{
    return DataSourceIds::AmiBroker;
}

bool ABRSChartList::IsEOF()
{
    ErrorScope err(location + QStringLiteral("IRSChart_EOF"));
    bool eof = true;
    // The last position is base + count - 1: three stocks from base 1 end at 3, and 4 is past the
    // end. An empty collection is at its end at once. If the count fails, the answer stays True,
    // so loops over the list stop.
    err.step(10, [&] { eof = m_position > collectionCount() - 1 + m_base; });
    return eof;
}

// Tells whether the current stock belongs to the chosen portfolio. An error while asking AmiBroker
// leaves the answer False, so the stock is skipped.
bool ABRSChartList::IsStockValid()
{
    if (m_portfolioId == 0)
        return true;
    ErrorScope err(location + QStringLiteral("IsStockValid"));
    bool valid = false;
    err.step(10, [&] {
        if (!m_current)
            return;
        // The two fixed portfolios are recognised by id before the kind is looked at: the first
        // takes the stocks marked as indices, the second takes none.
        if (m_portfolioId == IndicesPortfolio) {
            valid = m_current->Index();
            return;
        }
        if (m_portfolioId == DataSourceIds::BullishPPortfolio)
            return;
        switch (m_kind) {
        case AB::GroupingKind::Sector:
            valid = m_industries.contains(u'|' + QString::number(m_current->IndustryID()) + u'|');
            break;
        case AB::GroupingKind::Industry:
            valid = m_current->IndustryID() == m_number;
            break;
        case AB::GroupingKind::Market:
            valid = m_current->MarketID() == m_number;
            break;
        case AB::GroupingKind::WatchList:
            // Each watch list is one bit: list 5 tests the mask 32. The range test comes first
            // because shifting a 32-bit value by 32 or more, or by a negative number, is
            // undefined, and the unsigned type lets list 31 use the top bit.
            valid = m_number >= 0 && m_number < 32
                 && (uint32_t(m_current->WatchListBits()) & (uint32_t(1) << m_number)) != 0;
            break;
        case AB::GroupingKind::IndexStocks:
            valid = m_current->Index();
            break;
        case AB::GroupingKind::Favourites:
            valid = m_current->Favourite();
            break;
        default:
            break;
        }
    });
    return valid;
}

// Expects m_position to be inside the collection; MoveFirst and MoveNext check that before
// calling. It stays on the position if that stock is accepted and otherwise goes forward.
void ABRSChartList::MoveNextValid()
{
    ErrorScope err(location + QStringLiteral("MoveNextValid"));
    if (!err.step(10, [&] { m_current = itemAt(m_position); }))
        return;
    if (m_portfolioId == 0)
        return;
    while (!IsStockValid()) {
        ++m_position;
        // The end is tested after each step and before the next fetch. Dropping the stock here
        // makes GetData answer empty when no further stock fits the portfolio.
        if (IsEOF()) {
            m_current.reset();
            return;
        }
        if (!err.step(20, [&] { m_current = itemAt(m_position); }))
            return;
    }
}

void ABRSChartList::MoveFirst()
{
    // Starting from m_base lets the same code walk both collections, whichever number their first
    // stock has.
    m_position = m_base;
    if (!IsEOF())
        MoveNextValid();
}

void ABRSChartList::MoveNext()
{
    ++m_position;
    if (!IsEOF())
        MoveNextValid();
}

bool ABRSChartList::Find(const QString &, const Variant &, const Variant &key2, const Variant &, const Variant &,
                         const Variant &)
{
    // The one-stock collection has no keys.
    if (m_ownCollection || !m_stocks)
        return false;
    try {
        // The second key is the ticker; the other arguments are ignored. The portfolio filter is
        // not applied.
        auto stock = m_stocks->Item(key2.toString());
        if (!stock)
            return false;
        // Only the current stock changes. m_position stays where it was, so MoveNext goes on from
        // the old place, and a failed search leaves the current stock alone.
        m_current = stock;
        return true;
    } catch (const RtException &) {
        return false;
    }
}

// Besides its answer, this leaves m_charts standing on the row it found. GetData reads its columns
// from there, so nothing may move the table in between.
bool ABRSChartList::findHardRecord(const QString &where)
{
    if (!m_current || !m_charts)
        return false;
    ErrorScope err(location + where);
    bool found = false;
    err.step(10, [&] {
        if (auto status = m_charts->Seek({DataSourceIds::AmiBroker, m_current->Ticker()}))
            return status;
        found = !m_charts->NoMatch();
        return RtStatus();
    });
    return found;
}

bool ABRSChartList::IsHardRecord()
{
    return findHardRecord(QStringLiteral("IsHardRecord"));
}

bool ABRSChartList::CreateHardRecord()
{
    if (!m_current || !m_charts)
        return false;
    ErrorScope err(location + QStringLiteral("CreateHardRecord"));
    // The order matters: source and ticker make up the key that findHardRecord seeks, the code is
    // set while the new row is still open, and the last move puts the table on the stored row so
    // that GetData can read it. The chain stops at the first failure.
    const bool ok = err.step(10, [&] { return m_charts->AddNew(); })
                 && err.step(20, [&] { return m_charts->setValue(C::nDirectDataSourceID, DataSourceIds::AmiBroker); })
                 && err.step(30, [&] { return m_charts->setValue(C::sABCode, m_current->Ticker()); })
                 && err.step(40, [&] { return ChartCodes::SetCodeFromId(*m_db, *m_charts); })
                 && err.step(50, [&] { return m_charts->Update(); })
                 && err.step(60, [&] { return m_charts->MoveToLastModified(); });
    if (!ok || err.failed()) {
        // Drops the half-filled row, so that the table is not left in the middle of an add.
        m_charts->CancelUpdate();
        return false;
    }
    return true;
}

Variant ABRSChartList::GetData(int32_t field)
{
    if (!m_current)
        return {};
    ErrorScope err(location + QStringLiteral("IRSChart_GetData"));
    Variant answer;
    err.step(10, [&] {
        switch (field) {
        case ChartField::HardId:
        case ChartField::BullishValue:
        case ChartField::RSBullishValue: {
            // The id and the two ratings need a stored row, so one is added on first use. If that
            // fails too, the answer stays empty.
            if (!findHardRecord(QStringLiteral("IRSChart_GetData")) && !CreateHardRecord())
                return;
            const QString column = field == ChartField::HardId        ? C::nChartID
                                 : field == ChartField::BullishValue ? C::nBullishValue
                                                                     : C::nRSBullishValue;
            answer = Variant::fromQVariant(m_charts->value(column));
            break;
        }
        case ChartField::SoftId:
            // The soft id is the position in the collection, which tells the stocks of this list
            // apart but is not the stored chart id.
            answer = Variant(m_position);
            break;
        case ChartField::Name:
            answer = Variant(m_current->FullName());
            break;
        case ChartField::Code:
            answer = Variant(m_current->Ticker());
            break;
        case ChartField::SourceName:
            answer = Variant(m_sourceName);
            break;
        case ChartField::DataOffset:
            // Unlike the id, an offset does not cause a row to be added: a stock without a row
            // answers null.
            answer = findHardRecord(QStringLiteral("IRSChart_GetData"))
                       ? Variant::fromQVariant(m_charts->value(C::dblDataOffset))
                       : Variant::null();
            break;
        default:
            break;
        }
    });
    return answer;
}

float ABRSChartList::GetStatus()
{
    if (m_count == 0)
        return 0.0f;
    // With base 1 and ten stocks, position 5 gives 0.5. After the last stock, position 11 would
    // give 1.1, which the next line cuts to 1. Stocks that the filter skips count as progress too.
    const float status = float(m_position - m_base + 1) / float(m_count);
    return status > 1.0f ? 1.0f : status;
}

int32_t ABRSChartList::RecordCount()
{
    ErrorScope err(location + QStringLiteral("IRSChart_RecordCount"));
    int32_t count = 0;
    // Counts the collection before the portfolio filter, so it can exceed the number of stocks the
    // walk stops on.
    err.step(10, [&] { count = collectionCount(); });
    return count;
}

// Marks the row on which m_charts stands, without seeking it. The caller must therefore have
// brought the table to the current stock's row first, for example by asking GetData for the hard
// id.
void ABRSChartList::SetValid()
{
    ErrorScope err(location + QStringLiteral("IRSChart_SetValid"));
    if (!m_charts)
        return;
    // When the transaction cannot be opened there is nothing to roll back, so the method simply
    // ends.
    if (!err.step(10, [&] { return m_db->beginTrans(); }))
        return;
    const bool ok = err.step(20, [&] { return m_charts->Edit(); })
                 && err.step(30, [&] { return m_charts->setValue(C::bValid, true); })
                 && err.step(40, [&] { return m_charts->Update(); });
    // The transaction never stays open, whatever the answer.
    if (ok && !err.failed())
        err.step(50, [&] { return m_db->commitTrans(true); });
    else
        m_db->rollback();
}
