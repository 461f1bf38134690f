/*
 * Reads and writes the TC2000, AmiBroker and text-file settings with plain queries on the Options
 * and TC2000PortfolioTypes tables. Each load falls back to defaults or empty text when its query
 * fails or finds no row, so callers get a usable value either way. Each database write runs as a
 * numbered step of an ErrorScope, and the save functions turn its outcome into their bool. Nothing
 * is cached between calls; SaveAmiBroker reads the stored path again to decide whether a write is
 * needed.
 */
#include "charting/setup/OutsideSourceSettings.h"

#include "charting/core/Errors.h"
#include "charting/datasources/outside/TextFolders.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"

#include <QFileInfo>

namespace OutsideSourceSettings {

namespace {
// Must stay in upper case, as it is compared with an upper-cased file name.
const QString kWorkspaceFile = QStringLiteral("BROKER.WORKSPACE");
}

TC2000Settings LoadTC2000List(JetDatabase &db, const std::function<QString(int32_t)> &typeString)
{
    TC2000Settings settings;
    ErrorScope err(QStringLiteral("frmDDSSetup.LoadTC2000List"));
    JetDynaset rows(db);
    // Without the type list the function returns at once, with no entries and the type left at
    // stocks.
    if (!err.step(10, [&] {
            return rows.Open(QStringLiteral("SELECT nTC2000TypeID, sName, bInclude FROM TC2000PortfolioTypes "
                                            "ORDER BY nTC2000TypeID"));
        }))
        return settings;
    for (auto status = rows.MoveFirst(); !rows.Eof(); status = rows.MoveNext()) {
        const int32_t id = rows.value(QStringLiteral("nTC2000TypeID")).toInt();
        const QString name = rows.value(QStringLiteral("sName")).toString();
        const QString type = typeString ? typeString(id) : QString();
        // A name "Growth" with the type text "Funds" is listed as "Growth (Funds)", and without a
        // type text as "Growth". A row is left out only when both are empty.
        const QString text = type.isEmpty() ? name : name + QStringLiteral(" (") + type + u')';
        if (!text.isEmpty())
            settings.entries.push_back({text, id, rows.value(QStringLiteral("bInclude")).toBool()});
    }
    JetDynaset options(db);
    err.step(20, [&] {
        return options.Open(QStringLiteral("SELECT nTC2000Type FROM Options WHERE nTC2000Type = 2"));
    });
    // The query selects only rows holding 2, so finding a row is itself the answer. The isOpen
    // test covers a failed query, which then counts as stocks.
    settings.type = options.isOpen() && options.RecordCount() > 0 ? kTC2000MutualFunds : kTC2000Stocks;
    return settings;
}

bool SaveTC2000(JetDatabase &db, const std::vector<TC2000Entry> &entries, std::optional<int32_t> type)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.SaveTC2000"));
    for (const TC2000Entry &entry : entries) {
        // The first failed update ends the save: later entries and the type are not written, and
        // marks already written are not taken back here.
        if (!err.step(10, [&] {
                return db.execute(QStringLiteral("UPDATE TC2000PortfolioTypes SET bInclude = ? WHERE nTC2000TypeID = ?"),
                                  {entry.include, entry.id});
            }))
            return false;
    }
    if (!type)
        return true;
    return err.step(20, [&] {
        // Any given type other than kTC2000Stocks is written as 2, so the column receives only 1
        // or 2 from here. The update has no WHERE and reaches every row of Options.
        return db.execute(QStringLiteral("UPDATE Options SET nTC2000Type = ?"),
                          {*type == kTC2000Stocks ? kTC2000Stocks : kTC2000MutualFunds});
    });
}

QString LoadAmiBroker(JetDatabase &db)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.LoadAmiBroker"));
    JetDynaset options(db);
    if (!err.step(10, [&] { return options.Open(QStringLiteral("SELECT sAmiBrokerPath FROM Options")); }) ||
        options.RecordCount() == 0)
        return {};
    options.MoveFirst();
    return options.value(QStringLiteral("sAmiBrokerPath")).toString();
}

bool SaveAmiBroker(JetDatabase &db, const QString &boxText)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.SaveAmiBroker"));
    const QString stored = LoadAmiBroker(db);
    const QString value = boxText.trimmed();
    // False means either that nothing changed or that the write failed. A path altered only in
    // letter case counts as unchanged and keeps its stored spelling.
    if (value.toUpper() == stored.toUpper())
        return false;
    bool written = false;
    err.step(10, [&] {
        const RtStatus status = db.execute(QStringLiteral("UPDATE Options SET sAmiBrokerPath = ?"),
                                           {value.isEmpty() ? QVariant() : QVariant(value)});
        // The status is true on failure, hence the negation; it is also returned so that the error
        // scope sees the failure.
        written = !status;
        return status;
    });
    return written;
}

bool isAmiBrokerWorkspace(const QString &path)
{
    const QFileInfo info(path);
    // The file must exist, so a folder of that name or a path typed ahead of its file is refused.
    return info.isFile() && info.fileName().toUpper() == kWorkspaceFile;
}

TextFileSettings LoadTextFileSettings(JetDatabase &db)
{
    TextFileSettings settings;
    ErrorScope err(QStringLiteral("frmDDSSetup.LoadTextFileSettings"));
    JetDynaset options(db);
    if (!err.step(10, [&] { return options.Open(QStringLiteral("SELECT sTEXTPath, sTEXTDataFormat FROM Options")); }) ||
        options.RecordCount() == 0)
        return settings;
    options.MoveFirst();
    settings.folder = options.value(QStringLiteral("sTEXTPath")).toString();
    settings.formatName = options.value(QStringLiteral("sTEXTDataFormat")).toString();
    return settings;
}

QString formatFolder(const QString &folderText)
{
    return TextFolders::rootFolder(folderText);
}

bool SaveTextFileSettings(JetDatabase &db, const QString &folderText, const QString &formatName)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.SaveTextFileSettings"));
    // Empty settings are stored as empty text, never as Null.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    return err.step(10, [&] {
        return db.execute(QStringLiteral("UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = ?"),
                          {text(formatFolder(folderText)), text(formatName)});
    });
}

} // namespace OutsideSourceSettings
