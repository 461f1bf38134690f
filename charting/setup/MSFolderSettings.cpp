/*
 * Checks a MetaStock root folder, stores it and runs the folder search, reaching settings, forms
 * and message boxes through the callbacks in Services. A typed folder passes through normalise,
 * then CheckMSRootDir, and only then reaches setMSRootDir. Find takes its result from the stored
 * root after the search instead of from the search itself. msRootDirChanged links these paths:
 * Find raises it when the root differs from the box, and a rejected or stored folder clears it.
 */
#include "charting/setup/MSFolderSettings.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "platform/settings/ProgramFolder.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"

namespace {
const QString kSeparator = QStringLiteral("/");

// The online folders' shipped default is taken as it stands, without a scan: the downloader
// may not have filled it yet.
bool isOnlineDefault(const QString &folder)
{
    // The default is matched both as stored and with its home part expanded. Because contains is
    // used, the trailing separator added by normalise does not matter, and a folder below the
    // default passes too.
    const QString stored = QString::fromUtf16(DBUpdates::kOnlineDefaultRoot);
    return folder.contains(stored) || folder.contains(ProgramFolder::expandHome(stored));
}
} // namespace

QString MSFolderSettings::normalise(const QString &text)
{
    QString folder = text.trimmed();
    // The separator is added only when missing, so " /data/ms " becomes "/data/ms/" while
    // "/data/ms/" and "/" stay as they are. Blank text stays empty instead of turning into the
    // file system root.
    if (!folder.isEmpty() && !folder.endsWith(kSeparator))
        folder += kSeparator;
    return folder;
}

bool MSFolderSettings::CheckMSRootDir(const QString &folder, int32_t source)
{
    if (source == kOnlineSource && isOnlineDefault(folder))
        return true;
    // The busy state is lifted before the outcome is looked at, so the message box below does not
    // appear under it. Like most of the services, formBusy is called without a test and must be
    // set; calling an empty std::function throws.
    m_services.formBusy(true);
    const bool hasData = m_services.checkRootDirs(folder);
    m_services.formBusy(false);
    if (hasData)
        return true;
    m_services.showFolderPage();
    m_services.notify(Language::GetString(711, QStringLiteral("No Metastock Data")),
                      Language::GetString(710, QStringLiteral("The Metastock folder you have specified does not contain "
                                                              "any Metastock data.")),
                      false);
    msRootDirChanged = false;
    return false;
}

bool MSFolderSettings::ValidateAndSaveMSRootDir(const QString &boxText, int32_t source, StoreRule rule)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.ValidateAndSaveMSRootDir"));
    bool valid = false;
    m_services.formBusy(true);
    err.step(10, [&] {
        const QString folder = normalise(boxText);
        // An empty folder is valid without a scan, so clearing the box can clear the stored root.
        // A rejected folder has already been reported by CheckMSRootDir and leaves the stored root
        // untouched.
        valid = folder.isEmpty() || CheckMSRootDir(folder, source);
        if (!valid)
            return;
        if (rule == StoreRule::Always) {
            m_services.setMSRootDir(source, folder);
            // The flag is cleared only where a folder is stored. Under ChangedWithRefresh, a
            // folder equal to the stored one but for letter case, such as "/Data/MS/" against
            // "/data/ms/", writes nothing and leaves the flag alone.
            msRootDirChanged = false;
        } else if (folder.compare(m_services.msRootDir(source), Qt::CaseInsensitive) != 0) {
            m_services.setMSRootDir(source, folder);
            msRootDirChanged = false;
            m_services.refreshForms(1);
            // The charts of the old folder are gone and the new folder's registered under new ids:
            // the open windows take up their lists again at once, as after a change of the source,
            // rather than show charts they can no longer read.
            if (m_services.refreshWindows)
                m_services.refreshWindows();
        }
    });
    m_services.formBusy(false);
    return valid;
}

bool MSFolderSettings::folderRowsExist(JetDatabase &db, int32_t source)
{
    JetDynaset rows(db);
    // Open answers a status that is true on failure, so a query that cannot run counts as no rows.
    if (rows.Open(QStringLiteral("SELECT * FROM MetastockDirectory WHERE nDirectDataSourceID = ?"), {source}))
        return false;
    return rows.RecordCount() > 0;
}

QString MSFolderSettings::Find(bool rowsExist, int32_t source, const QString &boxText,
                               const std::shared_ptr<FolderFinder> &finder,
                               const std::function<int32_t()> &foldersFound, int questionTitleId)
{
    if (rowsExist &&
        !m_services.askOkCancel(Language::GetString(questionTitleId, QStringLiteral("Metastock Find")),
                                Language::GetString(713, QStringLiteral("This Find operation will overwrite your existing "
                                                                        "Metastock folder information. Please click OK "
                                                                        "to proceed."))))
        return boxText;
    m_services.runFinder(finder);
    // The root is read again because the search may have stored a new one. The comparison is
    // exact: a box holding "/data/ms" against a stored "/data/ms/" counts as changed, even after
    // an aborted search.
    const QString reloaded = m_services.msRootDir(source);
    if (reloaded != boxText)
        msRootDirChanged = true;
    // An aborted search ends without a closing notice, and foldersFound is asked only once the
    // search has returned.
    if (!CorvaneGen::gbAbort) {
        if (foldersFound() > 0)
            m_services.notify(Language::GetString(714, QStringLiteral("Metastock Find")),
                              Language::GetString(715, QStringLiteral("The find operation is complete and your "
                                                                      "Metastock data has been successfully "
                                                                      "initialised. Please click the Advanced button "
                                                                      "for more information.")),
                              false);
        else
            m_services.notify(Language::GetString(717, QStringLiteral("No Metastock Data Found")),
                              Language::GetString(716, QStringLiteral("No Metastock data could be found on your hard "
                                                                      "drive(s).")),
                              true);
    }
    return reloaded;
}
