/*
 * Rebuilds the Portfolio rows that mirror AmiBroker's groupings. UpdatePortfolioList first clears
 * bValid, then writes a row for each grouping it reads from two text files, the automation object
 * and fixed lists; UpdatePortfolio sets the flag again, so rows of this source still unmarked at
 * the end are hidden. Sectors must be stored before industries, because LinkPortfolio finds a
 * sector's row by its number. Both helpers share the two open tables and rely on the indexes
 * chosen at the start. A step that answers false ends the run before anything is hidden.
 */
#include "charting/datasources/outside/AB.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Registry.h"
#include "charting/core/Utilities.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "platform/automation/BrokerServer.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"
#include "platform/runtime/AnsiText.h"

#include <QFile>
#include <QFileInfo>

namespace P = DBSchema::Portfolio;
namespace L = DBSchema::LinkedPortfolios;

namespace AB {

namespace {

constexpr int32_t Source = DataSourceIds::AmiBroker;
constexpr int WatchListName = 1060;
constexpr int IndicesName = 1058;
constexpr int FavouritesName = 1059;

// Turns a returned status into an exception, so that one err.step can hold several Jet calls and
// stop at the first that fails. An empty status means success.
void check(const RtStatus &status)
{
    if (status)
        throw RtException(*status);
}

// The non-empty lines of a grouping file, trimmed, in the platform's 8-bit code page.
QStringList groupingLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RtException(RtError::fromNumber(RtErrorNumber::FileNotFound));
    // Blank lines are dropped before the callers number the list, so a line's index counts the
    // non-empty lines before it. Trimming also takes off the carriage return that splitting at the
    // line feed leaves behind.
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = AnsiText::decode(raw).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

// With "C:\AmiBroker\Data\" the search starts at the last "a", stops at the separator before
// "Data" and answers "C:\AmiBroker\". A text of fewer than two characters never enters the loop
// and gives the empty answer.
QString GroupingFolder(const QString &dataDir)
{
    // The last character is passed over, so a closing separator does not count.
    for (qsizetype i = dataDir.size() - 2; i >= 0; --i) {
        if (dataDir.at(i) == u'\\' || dataDir.at(i) == u'/')
            return dataDir.left(i + 1);
    }
    return {};
}

// The key is source and name, without the kind: a second grouping of the same name takes over the
// row and overwrites its kind and number. The table must be open on the SourceAndName index.
int32_t UpdatePortfolio(JetTable &portfolios, const QString &name, int32_t typeId, const QVariant &abId)
{
    check(portfolios.Seek({Source, name}));
    if (portfolios.NoMatch()) {
        check(portfolios.AddNew());
        check(portfolios.setValue(P::nDirectDataSourceID, Source));
        check(portfolios.setValue(P::sName, name));
    } else {
        // An existing row is edited in place, so it keeps its nPortfolioID and the links that
        // point to it still hold.
        check(portfolios.Edit());
    }
    check(portfolios.setValue(P::nABTypeID, typeId));
    check(portfolios.setValue(P::nABPortfolioID, abId));
    // These two flags bring a grouping back into view if an earlier run had hidden it, and keep
    // this run from hiding it.
    check(portfolios.setValue(P::bValid, true));
    check(portfolios.setValue(P::bInvisible, false));
    // The id is read while the add or edit is still open, so the answer does not depend on where
    // the table stands after Update.
    const int32_t id = portfolios.value(P::nPortfolioID).toInt();
    check(portfolios.Update());
    return id;
}

void LinkPortfolio(JetDatabase &db, JetTable &links, int32_t industryRow, int32_t sectorNumber)
{
    JetDynaset rs(db);
    check(rs.Open(QStringLiteral("SELECT nPortfolioID FROM Portfolio WHERE nDirectDataSourceID = ? AND nABTypeID = ? "
                                 "AND nABPortfolioID = ?"),
                  {Source, GroupingKind::Sector, sectorNumber}));
    // A sector number without a row leaves the industry stored but unlinked; this is not an error.
    if (rs.Eof())
        return;
    const int32_t sectorRow = rs.value(0).toInt();
    rs.Close();
    // The key order is sector row, then industry row. A link that is already there is left alone,
    // so repeated runs add no duplicates.
    check(links.Seek({sectorRow, industryRow}));
    if (!links.NoMatch())
        return;
    check(links.AddNew());
    check(links.setValue(L::nPortfolioID, sectorRow));
    check(links.setValue(L::nLinkedPortfolioID, industryRow));
    check(links.Update());
}

void UpdatePortfolioList(const std::shared_ptr<JetDatabase> &db, IBrokerApplication &app)
{
    ErrorScope err(QStringLiteral("AB.UpdatePortfolioList"));
    if (!db)
        return;
    if (!err.step(10, [&] { return db->execute(u"UPDATE Portfolio SET bValid = 0"); }))
        return;
    JetTable portfolios(*db);
    JetTable links(*db);
    if (!err.step(20, [&] {
            // The indexes fix what the Seek calls mean: source and name for UpdatePortfolio,
            // sector row and industry row for LinkPortfolio.
            check(portfolios.Open(P::Table));
            check(portfolios.SetIndex(P::SourceAndName));
            check(links.Open(L::Table));
            check(links.SetIndex(DBSchema::PrimaryKey));
        }))
        return;

    QString sectorFile;
    QString industryFile;
    const QString dataDir =
        Utilities::GetSettingGlobal(Registry::HKEY_CURRENT_USER, DefaultsKey, DataDirValue, QString());
    // A missing path or file is logged and not treated as a failure: the file name stays empty,
    // its step is skipped and the other groupings are still updated. The rows of the skipped kind
    // are not marked again, so the last statement hides them.
    if (dataDir.isEmpty()) {
        Utilities::PrintLogFileMessage(QStringLiteral("Warning: Couldn't get AB Data Path"));
    } else {
        const QString folder = GroupingFolder(dataDir);
        if (folder.isEmpty()) {
            Utilities::PrintLogFileMessage(QStringLiteral("Warning: Couldn't find a backslash in AB Data Path: '")
                                           + dataDir + u'\'');
        } else {
            sectorFile = folder + SectorFile;
            industryFile = folder + IndustryFile;
            if (!QFileInfo(sectorFile).isFile()) {
                Utilities::PrintLogFileMessage(QStringLiteral("Warning: Couldn't find AB Sector file: '") + sectorFile
                                               + u'\'');
                sectorFile.clear();
            }
            if (!QFileInfo(industryFile).isFile()) {
                Utilities::PrintLogFileMessage(QStringLiteral("Warning: Couldn't find AB Industries file: '")
                                               + industryFile + u'\'');
                industryFile.clear();
            }
        }
    }

    if (!sectorFile.isEmpty()) {
        QStringList lines;
        if (!err.step(40, [&] { lines = groupingLines(sectorFile); }))
            return;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The position in the list, counted from 0, becomes the sector's number, which the
            // industry lines refer to.
            if (!err.step(41, [&] { UpdatePortfolio(portfolios, lines.at(i), GroupingKind::Sector, int32_t(i)); }))
                return;
        }
    }
    if (!industryFile.isEmpty()) {
        QStringList lines;
        if (!err.step(50, [&] { lines = groupingLines(industryFile); }))
            return;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            // A comma is preferred and a blank is the fallback, so a name may hold blanks after a
            // comma: "3,Oil and Gas" gives sector 3 and the name "Oil and Gas", and so does "3 Oil
            // and Gas".
            qsizetype separator = line.indexOf(u',');
            if (separator < 0)
                separator = line.indexOf(u' ');
            if (separator < 0)
                continue;   // no row, but its number is used up
            const bool ok = err.step(51, [&] {
                bool numeric = false;
                // Text before the separator that is not a whole number fails the step and with it
                // the update, unlike a line without a separator, which is passed over.
                const int32_t sector = line.left(separator).trimmed().toInt(&numeric);
                if (!numeric)
                    throw RtException(RtError::fromNumber(RtErrorNumber::TypeMismatch));
                const int32_t id =
                    UpdatePortfolio(portfolios, line.mid(separator + 1).trimmed(), GroupingKind::Industry, int32_t(i));
                LinkPortfolio(*db, links, id, sector);
            });
            if (!ok)
                return;
        }
    }

    int32_t markets = 0;
    if (!err.step(60, [&] { markets = app.MarketsCount(); }))
        return;
    for (int32_t i = 0; i < markets; ++i) {
        QString name;
        if (!err.step(61, [&] { name = app.MarketName(i); }))
            return;
        // A name holding a blank and the market's own number marks the end of the real markets.
        if (name.contains(u' ' + QString::number(i)))
            break;
        if (!err.step(62, [&] { UpdatePortfolio(portfolios, name, GroupingKind::Market, i); }))
            return;
    }
    for (int32_t n = 0; n < WatchListCount; ++n) {
        // The text is also the row's key. If the message text changes, for example with the
        // language, new rows are added and those under the old names are hidden.
        QString name = Language::GetMessage(WatchListName, {QString::number(n)});
        if (name.isEmpty())
            name = QStringLiteral("Watch List %1").arg(n);
        if (!err.step(70, [&] { UpdatePortfolio(portfolios, name, GroupingKind::WatchList, n); }))
            return;
    }
    if (!err.step(80, [&] {
            // Index stocks and favourites are single groupings without a number, so a null is
            // stored for it.
            UpdatePortfolio(portfolios, Language::GetString(IndicesName, QStringLiteral("Indices (AmiBroker)")),
                            GroupingKind::IndexStocks, QVariant());
        }))
        return;
    if (!err.step(90, [&] {
            UpdatePortfolio(portfolios, Language::GetString(FavouritesName, QStringLiteral("Favourites")),
                            GroupingKind::Favourites, QVariant());
        }))
        return;
    portfolios.Close();
    links.Close();
    // Rows that a failed step did not reach would look like groupings that are gone, so nothing is
    // hidden after a failure.
    if (err.failed())
        return;
    err.step(120, [&] {
        return db->execute(u"UPDATE Portfolio SET bInvisible = 1 WHERE nDirectDataSourceID = ? AND bValid = 0",
                           {Source});
    });
}

} // namespace AB
