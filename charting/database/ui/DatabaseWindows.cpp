/*
 * Keeps the hooks through which the database windows reach the rest of the application, together
 * with the database path. The setters store callbacks and a path in file-level variables, and the
 * matching functions read them at each call, so a later set replaces the earlier one. The start-up
 * screen list is filled here too, so the windows that offer it share one set of codes.
 */
#include "charting/database/ui/DatabaseWindows.h"

#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/ProgramFolder.h"

#include <QDir>

namespace {

std::function<void(int32_t, QWidget *)> g_refresh;
std::function<std::optional<QString>(QWidget *)> g_unload;
QString g_databasePath;

} // namespace

namespace DatabaseWindows {

void setRefreshForms(std::function<void(int32_t, QWidget *)> refresh)
{
    g_refresh = std::move(refresh);
}

void RefreshForms(int32_t message, QWidget *source)
{
    // Without a hook the message is dropped, so a window can send it unconditionally.
    if (g_refresh)
        g_refresh(message, source);
}

void setUnloadAllFormsExcept(std::function<std::optional<QString>(QWidget *)> unload)
{
    g_unload = std::move(unload);
}

std::optional<QString> UnloadAllFormsExcept(QWidget *keep)
{
    // With no hook set the answer is the same as when no window refused to close.
    return g_unload ? g_unload(keep) : std::nullopt;
}

void setDatabasePath(const QString &path)
{
    g_databasePath = path;
}

QString databasePath()
{
    // Setting an empty path brings back the default in the program folder.
    return g_databasePath.isEmpty() ? QDir(ProgramFolder::corvane()).filePath(DBSchema::DatabaseFileName)
                                    : g_databasePath;
}

void LoadStartupScreenCombo(SearchableCombo *combo, bool thisMainMenu, int32_t selected)
{
    combo->setNoMatchMessage(
        Language::GetString(433, QStringLiteral("The Startup Screen you have specified does not exist. Please specify a different screen.")),
        Language::GetString(434, QStringLiteral("Invalid Startup Screen")));
    combo->addEntry(Language::GetString(435, QStringLiteral("(None)")), 0);
    combo->addEntry(thisMainMenu ? Language::GetString(436, QStringLiteral("This Main Menu"))
                                 : Language::GetString(437, QStringLiteral("Main Menu")),
                    1);
    combo->addEntry(Language::GetString(438, QStringLiteral("Import Screen")), 2);
    combo->addEntry(Language::GetString(439, QStringLiteral("View Charts Screen")), 3);
    combo->addEntry(Language::GetString(440, QStringLiteral("Data Entry Screen")), 4);
    combo->addEntry(Language::GetString(247, QStringLiteral("Calculate Bullish % Indices")), 5);
    combo->addEntry(Language::GetString(262, QStringLiteral("Pattern Recognizer")), 6);
    // The entry is looked up by its code, not its position, because a sorted combo may order the
    // entries differently.
    combo->setCurrentIndex(combo->findEntryData(selected));
    combo->refreshList();
}

} // namespace DatabaseWindows
