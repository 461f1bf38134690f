/*
 * Connects the charting side to TC2000's automation server. Initialise must run first: it works
 * out which server class to create, keeps the server and the database, and shows a message box
 * itself when that fails. The Get methods then build a fresh list or cursor per call, hand it the
 * same database and server, and return nullptr when its set-up step fails.
 */
#include "charting/datasources/outside/TCData.h"

#include "charting/core/Errors.h"
#include "charting/core/Events.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/OutsidePrompts.h"
#include "charting/datasources/outside/TCRSChartData.h"
#include "charting/datasources/outside/TCRSChartList.h"
#include "charting/datasources/outside/TCRSPortfolioList.h"
#include "platform/automation/AutomationFactory.h"
#include "platform/automation/TC2000Server.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/settings/ProgramFolder.h"

namespace {

constexpr int SourceNameText = 973;
constexpr int LoadingText = 989;
constexpr int NotEnabledText = 990;
constexpr int ErrorTitle = 991;
constexpr int AccessErrorText = 992;
const QString ConfigFile = QStringLiteral("CorvaneApp.cfg");

// Without a current Events object the progress value is simply dropped.
void setStatus(float value)
{
    if (Events *events = Events::current())
        events->SetStatus(value);
}

} // namespace

TCData::TCData() : m_sourceName(Language::GetString(SourceNameText, QStringLiteral("TC2000"))) {}

TCData::~TCData() = default;

// The stored option wins over the configuration file, and the file wins over the built-in default.
// An option of 1 or 2 replaces whatever the file names; another number, such as 3, leaves the
// file's choice standing, as does a null option.
QString TCData::ChooseProgId(const QString &iniObjectString, const QVariant &tc2000Type)
{
    QString progId = iniObjectString.isEmpty() ? ProgIds::TC2000Dev : iniObjectString;
    if (!tc2000Type.isNull()) {
        if (tc2000Type.toInt() == 1)
            progId = ProgIds::TC2000Dev;
        else if (tc2000Type.toInt() == 2)
            progId = ProgIds::TC2000DevFunds;
    }
    return progId;
}

bool TCData::Initialise(const std::shared_ptr<JetDatabase> &db)
{
    bool result = true;
    m_db = db;
    if (Events *events = Events::current())
        events->SetLabel(Language::GetString(LoadingText, QStringLiteral("Loading TC2000...")));
    setStatus(0.0f);
    const QString title = Language::GetString(ErrorTitle, QStringLiteral("Error Loading TC2000"));
    // Handles its own errors: one message box, no report and no log line.
    try {
        // Thrown here so that a null database ends in the same message box as a failing server.
        if (!m_db)
            throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        const QString objectString = General::ReadIniFile(ProgramFolder::corvane() + u'/' + ConfigFile,
                                                          QStringLiteral("TC2000"), QStringLiteral("ObjectString"),
                                                          QString());
        QVariant type;
        JetDynaset rs(*m_db);
        // Null options are filtered out in the query and only the first row is read. With no row
        // left, type stays a null QVariant, which ChooseProgId takes as no option set.
        if (auto status = rs.Open(QStringLiteral("SELECT nTC2000Type FROM Options WHERE NOT nTC2000Type IS NULL")))
            throw RtException(*status);
        if (!rs.Eof())
            type = rs.value(0);
        rs.Close();
        RtStatus failure;
        m_server = AutomationFactory::current().createTC2000(ChooseProgId(objectString, type), failure);
        // Creation can fail in two ways, with an error in failure or with a null server; both
        // become an exception, so the TCEnabled call below has an object to work on.
        if (failure)
            throw RtException(*failure);
        if (!m_server)
            throw RtException(AutomationFactory::cannotCreateObject());
        if (!m_server->TCEnabled()) {
            OutsidePrompts::current().notify(
                title,
                Language::GetString(NotEnabledText,
                                    QStringLiteral("An error has occurred while trying to open TC2000. Please ensure "
                                                   "that TC2000 is installed on your system and that it is working "
                                                   "correctly.")),
                OutsidePrompts::Icon::Critical);
            // The server was created and stays in m_server; only the result tells the caller that
            // it is not usable.
            result = false;
        }
    } catch (const RtException &) {
        OutsidePrompts::current().notify(
            title,
            Language::GetString(AccessErrorText,
                                QStringLiteral("An error has occurred while trying to access TC2000. Please ensure that "
                                               "TC2000 is installed on your system and that it is working correctly.")),
            OutsidePrompts::Icon::Critical);
        result = false;
    }
    // Reached after success and after a handled failure alike, so the progress begun at 0 ends at
    // 1 either way.
    setStatus(1.0f);
    return result;
}

std::unique_ptr<IRSChartData> TCData::GetChartData(int32_t chartId, const QString &, const Variant &start,
                                                   const Variant &end)
{
    // The chart code is unused, since a TC2000 security is found by its number alone.
    ErrorScope err(QStringLiteral("TCData.IDirectDataSource_GetChartData"));
    auto data = std::make_unique<TCRSChartData>();
    if (!err.step(10, [&] { data->Initialise(m_db, m_server, chartId, start, end); }))
        return nullptr;
    return data;
}

// Serves both list methods, and where only completes the name given to the error scope. A chart id
// that is not missing decides the contents; otherwise the portfolio id does. The list copies the
// shared pointers, so it can outlive this object.
std::unique_ptr<IRSChart> TCData::newList(const Variant &portfolioId, const Variant &chartId, const QString &where)
{
    ErrorScope err(QStringLiteral("TCData.") + where);
    auto list = std::make_unique<TCRSChartList>();
    if (!err.step(10, [&] { list->Initialise(m_db, m_server, m_sourceName, portfolioId, chartId); }))
        return nullptr;
    return list;
}

std::unique_ptr<IRSChart> TCData::GetCharts(const Variant &portfolioId, const Variant &)
{
    // The missing chart id is what makes the list go by portfolio.
    return newList(portfolioId, Variant(), QStringLiteral("IDirectDataSource_GetCharts"));
}

std::unique_ptr<IRSChart> TCData::GetChartsFromChartID(int32_t chartId, const QString &)
{
    // The 0 is never looked at, because the chart id given beside it takes precedence.
    return newList(Variant(int32_t(0)), Variant(chartId), QStringLiteral("IDirectDataSource_GetChartsFromChartID"));
}

std::unique_ptr<IRSPortfolio> TCData::GetPortfolios()
{
    ErrorScope err(QStringLiteral("TCData.IDirectDataSource_GetPortfolios"));
    auto list = std::make_unique<TCRSPortfolioList>();
    if (!err.step(10, [&] { list->Initialise(m_db, m_sourceName, m_server); }))
        return nullptr;
    return list;
}

QString TCData::ChartIDFieldName()
{
    // This is the Charts column that holds TC2000's own number, the one GetChartData passes to the
    // server, as opposed to the row's nChartID.
    return DBSchema::Charts::nTCNo;
}

int32_t TCData::SourceID()
{
    return DataSourceIds::TC2000;
}
