/*
 * Opens the program's database, points m_source at the own source or at a composite that joins it
 * with an outside one, and passes requests for charts, portfolios and bars on to it. Until a
 * source is open those requests answer nullptr. The source id lives in m_directDataSource with a
 * program-wide copy in DBGeneral, and it has to be set before openDataSources, which chooses by
 * it. Changing the source means closing, setting the id and opening again. openReader builds a
 * separate object that leaves the shared state alone.
 */
#include "charting/datasources/CVNDatabase.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Events.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/COMPData.h"
#include "charting/datasources/CVNData.h"
#include "platform/settings/ProgramFolder.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DataSourceNames.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/MEMRSChartData.h"
#include "charting/datasources/RelStrength.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QRegularExpression>

using DataSourceIds::CompositeOffset;

namespace {

// One value for the whole process: setAppPath on one object changes what the static appPath
// answers everywhere.
QString programFolder;

QString settingsSection()
{
    return QString::fromUtf16(DataSourceNames::kSettingsSection);
}

QString guardKey()
{
    return QString::fromUtf16(DataSourceNames::kInitialisingKey);
}

std::unique_ptr<IRSChartData> compressed(std::unique_ptr<IRSChartData> series, bool weekly, bool monthly)
{
    // A missing series, or a request for neither period, goes straight through, so the caller may
    // get nullptr or the source's own object. Otherwise MEMRSChartData takes the series over.
    if (!series || (!weekly && !monthly))
        return series;
    auto mem = std::make_unique<MEMRSChartData>();
    mem->Initialise(std::move(series), weekly, monthly);
    return mem;
}

bool isPlainColumn(const QString &name)
{
    // nChartID passes, while "1st" and "my col" fail. The pattern is static so that it is built
    // once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

// Installs this object's Events as the current one for the program; the destructor withdraws it.
CVNDatabase::CVNDatabase() : m_events(std::make_unique<Events>())
{
    Events::setCurrent(m_events.get());
}

// Leaves m_events null, so a reader never replaces the program's current Events.
CVNDatabase::CVNDatabase(ReaderTag) {}

std::unique_ptr<CVNDatabase> CVNDatabase::openReader(const QString &dbPath, int32_t sourceId)
{
    std::unique_ptr<CVNDatabase> reader(new CVNDatabase(ReaderTag{}));
    auto db = std::make_shared<JetDatabase>();
    // A true answer is the error, as with open in Initialise.
    if (db->openReadOnly(dbPath))
        return nullptr;
    reader->m_dbPath = dbPath;
    reader->m_db = std::move(db);
    reader->m_own = std::make_shared<CVNData>();
    reader->m_own->Initialise(reader->m_db);
    reader->m_source = reader->m_own;
    if (sourceId != DataSourceIds::OwnDatabase) {
        std::shared_ptr<IDirectDataSource> outside =
            DataSourceServices::current().createWorkerSource(sourceId, reader->m_db);
        if (!outside)
            return nullptr;
        auto composite = std::make_shared<COMPData>();
        composite->Join(reader->m_own, std::move(outside), sourceId, reader->m_db);
        reader->m_source = std::move(composite);
        // Written directly and not through setInUse, which would also change the program-wide id
        // in DBGeneral.
        reader->m_directDataSource = sourceId;
    }
    return reader;
}

CVNDatabase::~CVNDatabase()
{
    // The order matters: the sources, and the MetaStock services below, were given this
    // connection, so they are let go before it is closed.
    closeDataSources();
    // Readers never set this flag, so ending a worker's reader does not shut down the services the
    // program is using.
    if (m_metaStockStarted)
        DataSourceServices::current().metaStockShutDown();
    if (m_db)
        m_db->close();
    m_db.reset();
    // A CVNDatabase made later may have installed its own Events; that one stays in place.
    if (m_events && Events::current() == m_events.get())
        Events::setCurrent(nullptr);
}

bool CVNDatabase::Initialise(const QString &dbPath, const QString &, const QString &, const QString &appPath,
                             const QString &languageId)
{
    QString language = languageId;
    // The language comes before the sources, because CVNData takes its name from it on
    // construction and openDataSources may have to show a question.
    Language::InitialiseLanguage(appPath, language);

    m_dbPath = dbPath;
    auto db = std::make_shared<JetDatabase>();
    // This failure leaves before m_db is assigned.
    if (RtStatus failure = db->open(dbPath)) {
        LogFile::WriteLogLine(QStringLiteral("An attempt to open the database has failed because: %1 - %2")
                                  .arg(failure->number)
                                  .arg(failure->description));
        return false;
    }
    m_db = std::move(db);

    ErrorScope err(QStringLiteral("CVNDatabase.Initialise"));
    // The shared way out once a step has answered false. For an action other than Abort the error
    // is logged and the sources are dropped, while m_db stays set until the destructor.
    auto leave = [&]() -> bool {
        const ErrorAction action = err.lastAction();
        if (action == ErrorAction::Abort) {
            // Left through Abort: True only with a usable source, else the own database alone.
            if (m_source)
                return true;
            setInUse(DataSourceIds::OwnDatabase);
            openDataSources();
            return m_source != nullptr;
        }
        LogFile::WriteLogLine(QStringLiteral("An attempt to open the database has failed because: %1 - %2")
                                  .arg(err.lastError().number)
                                  .arg(err.lastError().description));
        closeDataSources();
        return false;
    };

    if (!err.step(40, [&] {
            DataSourceServices::current().metaStockInitialize(m_db);
            // Set after the call, so that the destructor shuts the services down only if the start
            // returned.
            m_metaStockStarted = true;
        }))
        return leave();
    // The default until Options says otherwise.
    setInUse(DataSourceIds::OwnDatabase);
    JetStatement options;
    if (!err.step(60, [&] { return options.prepare(*m_db, u"Select [nDirectDataSourceID] From [Options] LIMIT 1"); }))
        return leave();
    if (options.next())
        setInUse(static_cast<int32_t>(CorvaneGen::SafeVal(options.column(0))));
    else if (!err.step(61, [&] { return options.status(); }))
        return leave();
    // Lets go of the Options query before the sources start work on the same connection.
    options = JetStatement();
    // No test is needed afterwards: with m_db set, this ends with m_source on the composite or,
    // failing that, on the own source.
    openDataSources();
    return true;
}

// Keeps the member and the DBGeneral copy equal. Nothing is stored in Options here;
// setDirectDataSource does that.
void CVNDatabase::setInUse(int32_t sourceId)
{
    m_directDataSource = sourceId;
    DBGeneral::setDirectDataSourceInUse(sourceId);
}

void CVNDatabase::openDataSources()
{
    if (!m_db)
        return;
    m_own = std::make_shared<CVNData>();
    m_own->Initialise(m_db);
    // Turns false on one path alone, a composite that opened. A refused retry or a failed opening
    // sets the id back to the own database, so that it matches m_source. The choice stored in
    // Options is not touched.
    bool useOwn = true;
    if (m_directDataSource != DataSourceIds::OwnDatabase) {
        // Read before the guard is written again below. A mark left from an earlier run makes the
        // user decide before the same source is opened once more.
        const bool crashedBefore = Variant(General::ReadIni(settingsSection(), guardKey())).toBool();
        bool load = true;
        if (crashedBefore)
            load = DataSourceServices::current().askRetryLoadingSource(
                Language::GetString(975, QString()),
                Language::GetString(976, QStringLiteral("Load Direct Data Source")));
        if (load) {
            auto composite = std::make_shared<COMPData>();
            // Left at "1" only when opening the source ends the program.
            General::WriteIni(settingsSection(), guardKey(), QStringLiteral("1"));
            const bool opened = composite->Initialise(m_own, m_directDataSource, m_db);
            General::WriteIni(settingsSection(), guardKey(), QStringLiteral("0"));
            if (opened) {
                m_source = composite;
                useOwn = false;
            } else {
                setInUse(DataSourceIds::OwnDatabase);
            }
        } else {
            // Clearing the mark after a refusal means that the next opening does not ask again.
            General::WriteIni(settingsSection(), guardKey(), QStringLiteral("0"));
            setInUse(DataSourceIds::OwnDatabase);
        }
    }
    if (useOwn)
        m_source = m_own;
}

void CVNDatabase::closeDataSources()
{
    // Only this object's references go. The connection stays open, and a caller that copied
    // DirectDataSourceObject keeps the old source alive.
    m_own.reset();
    m_source.reset();
}

RtStatus CVNDatabase::setDirectDataSource(int32_t sourceId)
{
    // Choosing the source already in use neither writes nor reopens; RefreshDirectDataSoure is
    // there for reopening.
    if (sourceId == m_directDataSource)
        return std::nullopt;
    // The choice is stored first: a source that could not be recorded is not switched to, so the
    // program and the database never disagree on it.
    if (m_db) {
        if (RtStatus status = m_db->execute(u"Update [Options] Set [nDirectDataSourceID] = ?", {sourceId}))
            return status;
    }
    switchDataSource(sourceId);
    return std::nullopt;
}

void CVNDatabase::switchDataSource(int32_t sourceId)
{
    closeDataSources();
    // Has to stand between the two calls, as openDataSources reads the id to decide what to open.
    setInUse(sourceId);
    openDataSources();
}

void CVNDatabase::RefreshDirectDataSoure()
{
    // Reopens the source in use through the own database, writing nothing: the stored choice
    // stays as it is whatever happens on the way.
    const int32_t kept = m_directDataSource;
    if (kept == DataSourceIds::OwnDatabase)
        return;
    // This switch overwrites m_directDataSource, which is why the id was copied first. It also
    // drops the old outside source before a new one is opened.
    switchDataSource(DataSourceIds::OwnDatabase);
    switchDataSource(kept);
}

void CVNDatabase::RefreshMetastockCharts(bool quiet)
{
    if (!DataSourceIds::isMetaStockFormat(m_directDataSource))
        return;
    // The cast gives null for a plain own source or for none, and then nothing is refreshed.
    auto *composite = dynamic_cast<COMPData *>(m_source.get());
    if (composite && composite->DataSourceObject())
        DataSourceServices::current().refreshMetaStockCharts(*composite->DataSourceObject(), quiet);
}

std::unique_ptr<IRSChartData> CVNDatabase::GetChartData(int32_t chartId, const QString &chartCode,
                                                        const Variant &start, const Variant &end)
{
    if (!m_source)
        return nullptr;
    return m_source->GetChartData(chartId, chartCode, start, end);
}

std::unique_ptr<IRSChartData> CVNDatabase::GetChartDataNew(int32_t chartId, const QString &chartCode,
                                                           const Variant &start, const Variant &end,
                                                           bool weekly, bool monthly)
{
    return compressed(GetChartData(chartId, chartCode, start, end), weekly, monthly);
}

std::unique_ptr<IRSChart> CVNDatabase::GetChartList(const Variant &portfolioId, const Variant &topLevelOnly)
{
    return m_source ? m_source->GetCharts(portfolioId, topLevelOnly) : nullptr;
}

std::unique_ptr<IRSChart> CVNDatabase::GetChartListFromChartID(int32_t chartId, const QString &chartCode)
{
    return m_source ? m_source->GetChartsFromChartID(chartId, chartCode) : nullptr;
}

// Turns a Charts row into the key that the source in use understands. An own row is asked for by
// its hard id, and a row of the source in use by the values in that source's id and code columns.
// A missing row, or one of another source, is asked for as id 0 with no code.
std::unique_ptr<IRSChart> CVNDatabase::GetChartListFromHardChartID(int32_t hardChartId)
{
    if (!m_source || !m_db)
        return nullptr;
    ErrorScope err(QStringLiteral("CVNDatabase.GetChartListFromHardChartID"));
    JetStatement row;
    if (!err.step(10, [&] { return row.prepare(*m_db, u"SELECT * FROM Charts WHERE nChartID = ?"); }))
        return nullptr;
    row.bindInt64(1, hardChartId);
    if (!row.next()) {
        // A missing row and a failed read both end up here; the step reports the failure, and the
        // request with id 0 follows in either case.
        err.step(20, [&] { return row.status(); });
        return m_source->GetChartsFromChartID(0, QString());
    }
    // Looks columns up by name, ignoring case, because the source supplies the field names at run
    // time and SELECT * promises no fixed place. An unknown name gives an invalid QVariant.
    auto column = [&](const QString &name) -> QVariant {
        for (int i = 0; i < row.columnCount(); ++i)
            if (row.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                return row.column(i);
        return {};
    };
    const int32_t rowSource = static_cast<int32_t>(CorvaneGen::SafeVal(column(DBSchema::Charts::nDirectDataSourceID)));
    if (rowSource == DataSourceIds::OwnDatabase)
        return m_source->GetChartsFromChartID(hardChartId, QString());
    if (rowSource != m_source->SourceID())
        return m_source->GetChartsFromChartID(0, QString());
    int32_t id = 0;
    QString code;
    const QString idField = m_source->ChartIDFieldName();
    const QString codeField = m_source->ChartCodeFieldName();
    if (!idField.isEmpty() && isPlainColumn(idField)) {
        id = static_cast<int32_t>(CorvaneGen::SafeVal(column(idField)));
        // Raising the number marks it as an outside id: 25 becomes 10,000,025, which IsLinkedData
        // accepts. Zero and negative values stay as they are, so a row without an id does not turn
        // into an outside chart.
        if (id > 0)
            id += CompositeOffset;
    }
    if (!codeField.isEmpty() && isPlainColumn(codeField))
        code = column(codeField).toString();
    return m_source->GetChartsFromChartID(id, code);
}

QString CVNDatabase::GetDataSourceName(int32_t sourceId) const
{
    // Names are looked up on each call, so they follow the language loaded at that time. An id
    // without a case gets an empty name.
    switch (sourceId) {
    case DataSourceIds::OwnDatabase:
        return Language::GetString(435, QStringLiteral("(None)"));
    case DataSourceIds::MetaStock:
        return Language::GetString(972, QStringLiteral("Metastock"));
    case DataSourceIds::TC2000:
        return Language::GetString(973, QStringLiteral("TC2000"));
    case DataSourceIds::AmiBroker:
        return Language::GetString(974, QStringLiteral("AMIBroker"));
    case DataSourceIds::TextFiles:
        return Language::GetString(1083, QStringLiteral("Text Files"));
    case DataSourceIds::Online:
        return Language::GetString(1115, QStringLiteral("Online"));
    default:
        return QString();
    }
}

std::unique_ptr<IRSChartDataEditable> CVNDatabase::GetEditableChartData()
{
    if (!m_db)
        return nullptr;
    // A local source is enough, since the cursor is initialised with the connection and not with
    // this object.
    CVNData own;
    own.Initialise(m_db);
    return own.GetEditableChartData();
}

std::unique_ptr<IRSPortfolio> CVNDatabase::GetPortfolioList(bool)
{
    return m_source ? m_source->GetPortfolios() : nullptr;
}

std::unique_ptr<IRSChartData> CVNDatabase::GetRSChartData(int32_t chartId, const QString &chartCode,
                                                          int32_t marketAverageChartId,
                                                          const QString &marketAverageChartCode,
                                                          int32_t ratioMultiplier, const Variant &start,
                                                          const Variant &end, MarketAverageCache *cache)
{
    if (!m_source)
        return nullptr;
    auto rs = std::make_unique<RelStrength>();
    rs->Initialise(*m_source, chartId, chartCode, marketAverageChartId, marketAverageChartCode, ratioMultiplier,
                   start, end, cache);
    return rs;
}

std::unique_ptr<IRSChartData> CVNDatabase::GetRSChartDataNew(int32_t chartId, const QString &chartCode,
                                                             int32_t marketAverageChartId,
                                                             const QString &marketAverageChartCode,
                                                             int32_t ratioMultiplier, const Variant &start,
                                                             const Variant &end, bool weekly, bool monthly,
                                                             MarketAverageCache *cache)
{
    // Weekly or monthly bars are made from the relative-strength series itself, not from the two
    // price series behind it.
    return compressed(GetRSChartData(chartId, chartCode, marketAverageChartId, marketAverageChartCode,
                                     ratioMultiplier, start, end, cache),
                      weekly, monthly);
}

QString CVNDatabase::GetTC2000TypeString(int32_t typeId) const
{
    return DataSourceServices::current().tc2000TypeString(typeId);
}

void CVNDatabase::setAppPath(const QString &path)
{
    programFolder = path;
}

QString CVNDatabase::appPath()
{
    return programFolder;
}

RtStatus CVNDatabase::MSRootDir(int32_t sourceId, QString &folder)
{
    // Cleared first, so that a caller who meets an error does not go on with an old folder.
    folder.clear();
    if (!m_db)
        return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
    const QString field = DataSourceServices::current().rootDirField(sourceId);
    // A column name cannot be bound as a parameter and goes into the SQL text below, so just these
    // two Options columns are let through.
    if (field != DBSchema::Options::sMSRootDir && field != DBSchema::Options::sTKHRootDir)
        return RtError::fromNumber(RtErrorNumber::InvalidProcedureCall);
    JetStatement s;
    if (RtStatus status = s.prepare(*m_db, QStringLiteral("Select [%1] From [Options] LIMIT 1").arg(field)))
        return status;
    if (s.next())
        folder = s.isNull(0) ? QString() : ProgramFolder::expandHome(s.columnText(0));
    // A missing row leaves the folder empty without being an error; a failed read is told from it
    // by this status.
    return s.status();
}

RtStatus CVNDatabase::setMSRootDir(int32_t sourceId, const QString &folder)
{
    DataSourceServices::current().updateRootDir(sourceId, folder);
    // Comes after the update so that the refresh follows the new folder. It does nothing unless a
    // source of the MetaStock format is in use.
    RefreshMetastockCharts(true);
    return std::nullopt;
}

int32_t CVNDatabase::TotalDataSources()
{
    return DataSourceIds::TotalDataSources;
}

bool CVNDatabase::IsLinkedData(int32_t id)
{
    // Both signs count: 10,000,001 and -10,000,001 are linked, 5 and -10,000,000 are not.
    return id > CompositeOffset || id < -CompositeOffset;
}
