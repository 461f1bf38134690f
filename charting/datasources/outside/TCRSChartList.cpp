/*
 * Lists TC2000 securities as charts and ties them to rows of the Charts table. Initialise loads
 * symbols, numbers and names into parallel lists, and a 1-based position walks them. The table is
 * touched only when a hard record is asked for: findHardRecord seeks the row of the current
 * number, and GetData adds one for the fields that cannot do without it. Both leave the table on
 * that row, which later reads and SetValid depend on.
 */
#include "charting/datasources/outside/TCRSChartList.h"

#include "charting/core/Errors.h"
#include "charting/database/ChartCodes.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/TCRSPortfolioList.h"
#include "platform/automation/TC2000Server.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"

namespace C = DBSchema::Charts;

namespace {
const QString location = QStringLiteral("TCRSChartList.");

// Turns a returned status into an exception, the way Initialise reports its errors.
void check(const RtStatus &status)
{
    if (status)
        throw RtException(*status);
}
} // namespace

TCRSChartList::TCRSChartList() = default;

TCRSChartList::~TCRSChartList()
{
    // The table is null when Initialise was not run or threw before creating it.
    if (m_charts)
        m_charts->Close();
}

void TCRSChartList::Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<ITC2000Server> &server,
                               const QString &sourceName, const Variant &portfolioId, const Variant &chartId)
{
    m_db = db;
    m_server = server;
    m_sourceName = sourceName;
    if (!m_db || !m_server)
        throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
    m_charts = std::make_unique<JetTable>(*m_db);
    check(m_charts->Open(C::Table));
    // Seek needs this index selected first, and its two keys, source id and TC2000 number, follow
    // it.
    check(m_charts->SetIndex(C::TCLookup));

    ITC2000Server::TextArray symbols;
    ITC2000Server::TextArray names;
    ITC2000Server::Array<int32_t> numbers;
    if (!chartId.isMissing()) {
        const int32_t number = chartId.toInt32();
        // An empty symbol is taken as an unknown number: the arrays stay unset and the list ends
        // up empty.
        if (!m_server->Symbol(number).isEmpty()) {
            symbols = QStringList{m_server->Symbol(number)};
            names = QStringList{m_server->CompanyName(number)};
            numbers = QList<int32_t>{number};
        }
    } else if (portfolioId.isMissing() || portfolioId.toInt32() == DataSourceIds::AllChartsPortfolio) {
        m_server->GetSymbols(symbols, numbers);
        m_server->GetCompanyNames(names);
    } else {
        ITC2000Server::Array<int32_t> unused;
        QString unusedText;
        // Portfolio ids are the server's list numbers raised by kIdOffset, so the offset comes off
        // before the server is asked.
        m_server->GetSymbolsForChartListEx(portfolioId.toInt32() - TCRSPortfolioList::kIdOffset, symbols, numbers,
                                           names, unused, unusedText);
    }
    // Arrays left unset make the list empty; the parallel arrays are kept to one length.
    if (symbols && numbers) {
        const qsizetype size = std::min(symbols->size(), numbers->size());
        m_symbols = symbols->mid(0, size);
        m_numbers = numbers->mid(0, size);
        m_names = names ? names->mid(0, size) : QStringList();
        // Names may be fewer than symbols: with 5 symbols and 3 names, two empty names are added,
        // so that GetData can index the three lists alike.
        while (m_names.size() < size)
            m_names << QString();
    }
    m_recordCount = RecordCount();
    MoveFirst();
}

int32_t TCRSChartList::DirectDataSource()
{
    return DataSourceIds::TC2000;
}

bool TCRSChartList::IsEOF()
{
    // The position is 1-based, so an empty list is at its end from position 1 on.
    return m_position > m_symbols.size();
}

// Looks up the TC2000 number in key1 from the start of the list; the comparison and the other keys
// play no part. The position moves only on a match, so a failed search keeps the current entry.
bool TCRSChartList::Find(const QString &, const Variant &key1, const Variant &, const Variant &, const Variant &,
                         const Variant &)
{
    bool numeric = false;
    const double key = key1.toDouble(&numeric);
    if (!numeric)
        return false;
    for (qsizetype i = 0; i < m_numbers.size(); ++i) {
        // Compared as doubles, so a key of 12.5 matches nothing instead of being cut to 12.
        if (m_numbers.at(i) == key) {
            m_position = int32_t(i) + 1;
            return true;
        }
    }
    return false;
}

// Besides answering, it moves the table to the row found, and GetData reads its columns from
// there. A failed seek counts as not found.
bool TCRSChartList::findHardRecord(const QString &where)
{
    if (!onEntry() || !m_charts)
        return false;
    ErrorScope err(location + where);
    bool found = false;
    err.step(10, [&]() -> RtStatus {
        if (auto status = m_charts->Seek({DataSourceIds::TC2000, m_numbers.at(m_position - 1)}))
            return status;
        found = !m_charts->NoMatch();
        return std::nullopt;
    });
    return found;
}

bool TCRSChartList::IsHardRecord()
{
    return findHardRecord(QStringLiteral("IsHardRecord"));
}

// Adds the Charts row of the current entry and returns true with the table standing on it. The
// steps are chained, so the first failure skips the rest.
bool TCRSChartList::CreateHardRecord()
{
    ErrorScope err(location + QStringLiteral("CreateHardRecord"));
    const bool ok = err.step(10, [&] { return m_charts->AddNew(); })
                 && err.step(20, [&] { return m_charts->setValue(C::nDirectDataSourceID, DataSourceIds::TC2000); })
                 && err.step(30, [&] { return m_charts->setValue(C::nTCNo, m_numbers.at(m_position - 1)); })
                 && err.step(40, [&] { return ChartCodes::SetCodeFromId(*m_db, *m_charts); })
                 && err.step(50, [&] { return m_charts->Update(); })
                 && err.step(60, [&] { return m_charts->MoveToLastModified(); });
    if (!ok || err.failed()) {
        // Drops the half-filled row, so that the table is not left in the middle of an addition.
        m_charts->CancelUpdate();
        return false;
    }
    return true;
}

Variant TCRSChartList::GetData(int32_t field)
{
    if (!onEntry())
        return {};
    const int32_t i = m_position - 1;
    switch (field) {
    case ChartField::HardId:
    case ChartField::BullishValue:
    case ChartField::RSBullishValue: {
        // Reading one of these fields can therefore write to the database: a security without a
        // row gets one here.
        if (!findHardRecord(QStringLiteral("IsHardRecord")) && !CreateHardRecord())
            return {};
        const QString column = field == ChartField::HardId        ? C::nChartID
                             : field == ChartField::BullishValue ? C::nBullishValue
                                                                 : C::nRSBullishValue;
        return Variant::fromQVariant(m_charts->value(column));
    }
    case ChartField::SoftId:
        return Variant(m_numbers.at(i));
    case ChartField::Name:
        return Variant(m_names.at(i));
    case ChartField::Code:
        return Variant(m_symbols.at(i));
    case ChartField::SourceName:
        return Variant(m_sourceName);
    case ChartField::DataOffset:
        // A missing row gives null and is not created, unlike for the hard id and the two bullish
        // values.
        return findHardRecord(QStringLiteral("IsHardRecord")) ? Variant::fromQVariant(m_charts->value(C::dblDataOffset))
                                                               : Variant::null();
    default:
        return {};
    }
}

float TCRSChartList::GetStatus()
{
    if (m_recordCount == 0)
        return 0.0f;
    // Entry 50 of 200 gives 0.25. After the last entry 201 / 200 would exceed 1, hence the cap
    // below.
    const float status = float(m_position) / float(m_recordCount);
    return status > 1.0f ? 1.0f : status;
}

// Marks the table's current row and does no seek of its own, so IsHardRecord or a hard field of
// GetData must have found the row for the current entry first.
void TCRSChartList::SetValid()
{
    ErrorScope err(location + QStringLiteral("IRSChart_SetValid"));
    if (!m_charts)
        return;
    if (!err.step(10, [&] { return m_db->beginTrans(); }))
        return;
    const bool ok = err.step(20, [&] { return m_charts->Edit(); })
                 && err.step(30, [&] { return m_charts->setValue(C::bValid, true); })
                 && err.step(40, [&] { return m_charts->Update(); });
    // The change is kept only when each step went through; otherwise the transaction is undone as
    // a whole.
    if (ok && !err.failed())
        err.step(50, [&] { return m_db->commitTrans(true); });
    else
        m_db->rollback();
}
