/*
 * Connects the program to AmiBroker as a data source. Initialise must come first: it creates the
 * automation object, loads the workspace named in the options if another one is open, and then
 * refreshes the stored groupings. The database and the application object it keeps are shared with
 * the chart lists and price cursors handed out later. GetCharts and GetChartsFromChartID both go
 * through newList and differ in whether they pass a portfolio or a ticker.
 */
#include "charting/datasources/outside/ABData.h"

#include "charting/core/Errors.h"
#include "charting/core/Events.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/AB.h"
#include "charting/datasources/outside/ABRSChartData.h"
#include "charting/datasources/outside/ABRSChartList.h"
#include "charting/datasources/outside/OutsidePrompts.h"
#include "platform/automation/AutomationFactory.h"
#include "platform/automation/BrokerServer.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"

namespace {

constexpr int LoadingText = 968;
constexpr int AccessErrorText = 969;
constexpr int AccessErrorTitle = 970;
constexpr int SourceNameText = 974;

// Progress runs from 0 to 1. Without a current Events object the call does nothing.
void setStatus(float value)
{
    if (Events *events = Events::current())
        events->SetStatus(value);
}

} // namespace

ABData::ABData() : m_sourceName(Language::GetString(SourceNameText, QStringLiteral("AMIBroker"))) {}

ABData::~ABData() = default;

QString ABData::WorkspaceFolder(const QString &workspacePath)
{
    // The search runs on a copy in one case and with one kind of separator, while the answer is
    // cut from the original and keeps its case: "C:\Data\Broker.Workspace" gives "C:/Data".
    QString upper = workspacePath.toUpper();
    upper.replace(u'/', u'\\');
    const qsizetype at = upper.indexOf(QStringLiteral("\\BROKER.WORKSPACE"));
    // A folder stored with "\" reads as the same folder written with "/".
    return at < 0 ? QString() : workspacePath.left(at).replace(u'\\', u'/');
}

bool ABData::Initialise(const std::shared_ptr<JetDatabase> &db)
{
    m_db = db;
    if (Events *events = Events::current())
        events->SetLabel(Language::GetString(LoadingText, QStringLiteral("Loading AMIBroker...")));
    setStatus(0.0f);
    // Handles its own errors: any failure ends in one message box and the answer False.
    RtStatus failure;
    try {
        // The factory reports through its last argument; throwing it on sends this failure down
        // the same path as the later ones, to the single message below.
        m_app = AutomationFactory::current().createBroker(ProgIds::Broker, failure);
        if (failure)
            throw RtException(*failure);
        if (!m_app || !m_db)
            throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        QString path;
        JetDynaset rs(*m_db);
        if (auto status = rs.Open(QStringLiteral("SELECT sAmiBrokerPath FROM Options")))
            throw RtException(*status);
        if (!rs.Eof())
            path = rs.value(0).toString();
        rs.Close();
        // With no stored path, or one that names no workspace file, AmiBroker keeps the database
        // it already has open, and that counts as success.
        if (!path.isEmpty()) {
            const QString open = m_app->DatabasePath();
            QString folder = WorkspaceFolder(path);
            // Comparing without regard to case avoids loading a database again that is already
            // open under another spelling.
            if (!folder.isEmpty() && folder.toUpper() != open.toUpper()) {
                setStatus(0.5f);
                if (!m_app->LoadDatabase(folder))
                    throw RtException(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
            }
        }
    } catch (const RtException &e) {
        failure = e.error();
    }
    if (failure) {
        OutsidePrompts::current().notify(
            Language::GetString(AccessErrorTitle, QStringLiteral("Error Loading AMIBroker")),
            Language::GetString(AccessErrorText,
                                QStringLiteral("An error has occurred while trying to access AMIBroker. Please ensure "
                                               "that AMIBroker is installed on your system and that it is working "
                                               "correctly.")),
            OutsidePrompts::Icon::Critical);
        // The progress is also brought to its end on failure, so that it does not stay at 0 or one
        // half.
        setStatus(1.0f);
        return false;
    }
    // This has to wait until the right database is loaded, because the markets are read from the
    // application. Its own errors do not change the answer True.
    AB::UpdatePortfolioList(m_db, *m_app);
    setStatus(1.0f);
    return true;
}

// The chart id is not used; the ticker alone picks the stock. An unknown ticker still gives an
// object, one that is at its end from the start.
std::unique_ptr<IRSChartData> ABData::GetChartData(int32_t, const QString &chartCode, const Variant &start,
                                                   const Variant &end)
{
    auto data = std::make_unique<ABRSChartData>();
    data->Initialise(m_db, m_app, chartCode, start, end);
    return data;
}

// Answers null when the list cannot be set up, so callers must test the result. The last argument
// only names the calling method in the error's location.
std::unique_ptr<IRSChart> ABData::newList(const Variant &portfolioId, const QString &chartCode, const QString &where)
{
    ErrorScope err(QStringLiteral("ABData.") + where);
    auto list = std::make_unique<ABRSChartList>();
    if (!err.step(10, [&] { return list->Initialise(m_db, m_app, m_sourceName, portfolioId, chartCode); }))
        return nullptr;
    return list;
}

std::unique_ptr<IRSChart> ABData::GetCharts(const Variant &portfolioId, const Variant &)
{
    // The second argument has no effect here. An empty ticker asks for AmiBroker's whole stock
    // collection, filtered by the portfolio.
    return newList(portfolioId, QString(), QStringLiteral("IDirectDataSource_GetCharts"));
}

std::unique_ptr<IRSChart> ABData::GetChartsFromChartID(int32_t, const QString &chartCode)
{
    // Portfolio 0 means no filter, so the one stock is listed whatever groupings it belongs to.
    return newList(Variant(int32_t(0)), chartCode, QStringLiteral("IDirectDataSource_GetChartsFromChartID"));
}

std::unique_ptr<IRSPortfolio> ABData::GetPortfolios()
{
    auto list = std::make_unique<CVNRSPortfolioList>();
    list->Initialise(m_db, m_sourceName, DataSourceIds::AmiBroker, false);
    return list;
}

QString ABData::ChartCodeFieldName()
{
    return DBSchema::Charts::sABCode;
}

int32_t ABData::SourceID()
{
    return DataSourceIds::AmiBroker;
}
