/*
 * Builds the tables a database starts from, one helper per table, and fills the grid table with
 * its first rows. Each helper creates its table before what depends on it and returns the first
 * error at once: an RtStatus that holds a value is a failure, an empty one is success.
 * CreateBaseSchema chains the helpers in the same way and opens no transaction of its own.
 */
#include "charting/database/DBSchema.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"

namespace DBSchema {

namespace {

// The "Standard" ladder: the common point-and-figure scale.
struct Rung { double from, box; };
// Each from must be distinct, because it becomes the primary key of its row. All these numbers are
// exact in single precision, so the Single columns store them without rounding.
constexpr Rung StandardLadder[] = {{0, 0.25}, {5, 0.5}, {20, 1}, {100, 2}, {200, 4}};

RtStatus createCharts(JetDatabase &db)
{
    using namespace Charts;
    if (RtStatus s = JetDdl::createTable(db, Table,
                                         {{nChartID, JetType::Counter},
                                          {bDeleted, JetType::YesNo},
                                          {bIndex, JetType::YesNo},
                                          {bPortfolio, JetType::YesNo},
                                          {bPortfolio2, JetType::YesNo},
                                          {bPortfolio3, JetType::YesNo},
                                          {bDataEntry, JetType::YesNo},
                                          {sCode, JetType::Text, 10, false, true},
                                          {sChartName, JetType::Text, 50, false, true}},
                                         {nChartID}))
        return s;
    // Unique over both columns: a live and a deleted chart may share the code ABC, but a second
    // live ABC is refused, and so is a second deleted one.
    if (RtStatus s = JetDdl::createIndex(db, Table, CodeAndDeleted, {bDeleted, sCode}, true))
        return s;
    if (RtStatus s = JetDdl::createIndex(db, Table, NameAndDeleted, {bDeleted, sChartName}, false))
        return s;
    // The index above leads with bDeleted, so it does not serve a search by name alone; this one
    // does.
    if (RtStatus s = JetDdl::createIndex(db, Table, sChartName, {sChartName}, false))
        return s;
    return JetDdl::createIndex(db, Table, sCode, {sCode}, false);
}

// The trigger fills a missing id after the row is in, finding the row again by chart and date,
// which the primary key makes unique. It first adds a sequence row at 0 if there is none, then
// takes the larger of the sequence and the greatest stored id, plus one: sequence 7 with a stored
// id 40 gives 41, an empty table gives 1.
RtStatus createDataDaily(JetDatabase &db)
{
    using namespace DataDaily;
    // Clustered by chart and date, so one chart's bars are one range read; the bar id is a
    // counter of its own, kept unique by its index.
    if (RtStatus s = JetDdl::createTable(db, Table,
                                         {{nDataDailyID, JetType::Counter},
                                          {nChartID, JetType::Long, 0, true},
                                          {dteData, JetType::Date, 0, true},
                                          {sngHigh, JetType::Single},
                                          {sngLow, JetType::Single},
                                          {sngClose, JetType::Single}},
                                         {nChartID, dteData}, true))
        return s;
    // SQLite lets a unique index hold several nulls, so a bar can go in without an id before the
    // trigger numbers it.
    if (RtStatus s = JetDdl::createIndex(db, Table, nDataDailyID, {nDataDailyID}, true))
        return s;
    // Bars added by SQL without an id get the next counter value, as a counter column gives one.
    return db.executeScript(QStringLiteral(
        "CREATE TRIGGER \"%1\" AFTER INSERT ON DataDaily WHEN NEW.nDataDailyID IS NULL BEGIN "
        "INSERT INTO sqlite_sequence (name, seq) SELECT 'DataDaily', 0 "
        "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'DataDaily'); "
        "UPDATE sqlite_sequence SET seq = max(seq, (SELECT coalesce(max(nDataDailyID), 0) FROM DataDaily)) + 1 "
        "WHERE name = 'DataDaily'; "
        "UPDATE DataDaily SET nDataDailyID = (SELECT seq FROM sqlite_sequence WHERE name = 'DataDaily') "
        "WHERE nChartID = NEW.nChartID AND dteData = NEW.dteData; "
        "END").arg(CounterTrigger));
}

RtStatus createChartLines(JetDatabase &db)
{
    using namespace ChartLines;
    if (RtStatus s = JetDdl::createTable(db, Table,
                                         {{nChartLineID, JetType::Counter},
                                          {nChartID, JetType::Integer},
                                          {nStartColumn, JetType::Integer},
                                          {sngStartPrice, JetType::Single},
                                          {nPerpLen, JetType::Long}},
                                         {nChartLineID}))
        return s;
    // Not unique, since one chart may have many lines.
    return JetDdl::createIndex(db, Table, nChartID, {nChartID}, false);
}

RtStatus createGridIncrements(JetDatabase &db)
{
    using namespace GridIncrements;
    if (RtStatus s = JetDdl::createTable(db, Table,
                                         {{sngLookupPoint, JetType::Single, 0, true},
                                          {sngGridIncrement, JetType::Single}},
                                         {sngLookupPoint}))
        return s;
    // The rows are plain inserts, so a rung already in the table fails on the primary key instead
    // of being replaced.
    for (const Rung &rung : StandardLadder)
        if (RtStatus s = db.execute(u"INSERT INTO GridIncrements (sngLookupPoint, sngGridIncrement) VALUES (?, ?)",
                                    {rung.from, rung.box}))
            return s;
    return std::nullopt;
}

} // namespace

// Can succeed only once per database: a second run fails at the latest on CREATE TRIGGER, which
// has no IF NOT EXISTS.
RtStatus CreateBaseSchema(JetDatabase &db)
{
    if (RtStatus s = createCharts(db))
        return s;
    if (RtStatus s = createDataDaily(db))
        return s;
    if (RtStatus s = createChartLines(db))
        return s;
    return createGridIncrements(db);
}

} // namespace DBSchema
