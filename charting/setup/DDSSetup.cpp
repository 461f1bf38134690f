/*
 * Holds the decisions of the data source set-up and carries out its save. The small functions map
 * source ids to list entries, notes, pages and help topics. Save writes the changed settings
 * through the page callbacks first, noting whether the source must be reopened, and only then sets
 * or refreshes the source through the facade. Window refreshes come last, so they follow the new
 * data. A step that fails ends the save, and what earlier steps wrote stays written.
 */
#include "charting/setup/DDSSetup.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/metastock/Metastock.h"

DDSSetup::Facade DDSSetup::facadeOf(std::function<CVNDatabase *()> current)
{
    Facade facade;
    facade.directDataSource = [current] {
        CVNDatabase *database = current();
        return database ? database->DirectDataSource() : 0;
    };
    facade.setDirectDataSource = [current](int32_t id) {
        if (CVNDatabase *database = current())
            database->setDirectDataSource(id);
    };
    facade.refreshDirectDataSource = [current] {
        if (CVNDatabase *database = current())
            database->RefreshDirectDataSoure();
    };
    facade.refreshMetastockCharts = [current] {
        if (CVNDatabase *database = current())
            database->RefreshMetastockCharts(true);
    };
    // Asks a new Metastock object rather than the current database, so this answer does not depend
    // on a database being open.
    facade.metastockRefreshRequired = [] { return Metastock().RefreshRequired(); };
    return facade;
}

std::vector<std::pair<QString, int32_t>> DDSSetup::sourceList(const std::function<QString(int32_t)> &nameOf,
                                                              int32_t totalSources)
{
    std::vector<std::pair<QString, int32_t>> list;
    // The upper bound is included: a total of 5 asks for the ids 0 to 5, six names in all.
    for (int32_t id = 0; id <= totalSources; ++id) {
        const QString name = nameOf(id);
        // Trimming serves the test only; the name goes into the list with its own spaces, and the
        // id keeps its value when names before it were left out.
        if (!name.trimmed().isEmpty())
            list.emplace_back(name, id);
    }
    return list;
}

QString DDSSetup::unavailableMark(int32_t sourceId)
{
    return unavailable(sourceId) ? Language::GetString(9780, QStringLiteral("(not available on this system)")) : QString();
}

// The ids here must match those in unavailable(): an id added only there would get the short mark
// but an empty note.
QString DDSSetup::unavailableNote(int32_t sourceId)
{
    if (sourceId == 2)
        return Language::GetString(9781, QStringLiteral("TC2000 cannot be opened on this system, so its charts cannot be read "
                                                         "here: choose another data source."));
    if (sourceId == 3)
        return Language::GetString(9782, QStringLiteral("AmiBroker cannot be opened on this system, so its charts cannot be "
                                                         "read here: choose another data source."));
    return {};
}

int32_t DDSSetup::setupPage(int32_t selectedId)
{
    // Page numbers are not source ids: source 3 leads to page 4 and source 4 to page 3. Sources 1
    // and 5 share one page.
    switch (selectedId) {
    case 1:
    case 5: return kMetastockPage;
    case 2: return kTC2000Page;
    case 3: return kAmiBrokerPage;
    case 4: return kTextFilesPage;
    default: return -1;
    }
}

int32_t DDSSetup::helpContextId(int32_t page)
{
    switch (page) {
    case kMetastockPage: return 55;
    case kTC2000Page: return 102;
    case kAmiBrokerPage: return 59;
    case kTextFilesPage: return 60;
    // Takes in the set-up page itself and the -1 that setupPage gives for a source without a page.
    default: return 100;
    }
}

bool DDSSetup::Save(const Facade &facade, const Pages &pages, int32_t selectedId, int32_t chosenTC2000Type)
{
    ErrorScope err(QStringLiteral("frmDDSSetup.Save"));
    bool reopen = false;
    bool refreshWindows = false;

    // Stays true when the folder is unchanged or has no writer, so only a refusal by the page
    // stops the save, before anything else is written.
    bool answer = true;
    if (!err.step(10, [&] {
            if (msRootDirChanged && pages.validateAndSaveMSRootDir)
                answer = pages.validateAndSaveMSRootDir();
        }))
        return false;
    if (!answer)
        return false;

    if (!err.step(20, [&] {
            if (textFileChanged && pages.saveTextFileSettings) {
                pages.saveTextFileSettings();
                reopen = true;
                textFileChanged = false;
            }
        }))
        return false;
    if (!err.step(30, [&] {
            // A changed page alone does not reopen the source; the write must also report true.
            if (amiBrokerChanged && pages.saveAmiBroker && pages.saveAmiBroker())
                reopen = true;
        }))
        return false;
    // Compares with the type as loaded, and only while TC2000 is the selected source, since
    // another source would gain nothing from reopening.
    if (selectedId == 2 && chosenTC2000Type != tc2000Type)
        reopen = true;
    if (!err.step(50, [&] {
            if (tc2000Changed && pages.saveTC2000)
                pages.saveTC2000();
        }))
        return false;
    if (!err.step(60, [&] {
            // Leaves this step only: the portfolio refresh and the MetaStock check below still run
            // without a selection.
            if (selectedId == kNoSelection)
                return;
            // Setting a different source takes the place of a reopen, so the two never both run.
            // With source 4 in use and still selected, changed text file settings lead to the
            // refresh branch; selecting 1 instead leads to the set branch.
            if (facade.directDataSource() != selectedId) {
                facade.setDirectDataSource(selectedId);
                pages.refreshForms(kRefreshDataSource);
                refreshWindows = true;
            } else if (reopen) {
                facade.refreshDirectDataSource();
                pages.refreshForms(kRefreshDataSource);
                refreshWindows = true;
            }
        }))
        return false;
    if (!err.step(70, [&] {
            if (tc2000Changed)
                pages.refreshForms(kRefreshPortfolios);
        }))
        return false;
    if (!err.step(80, [&] {
            // Reads the source again because step 60 may have changed it, and because selectedId
            // may be kNoSelection while a MetaStock source is in use.
            const int32_t inUse = facade.directDataSource();
            if ((inUse == 1 || inUse == 5) && facade.metastockRefreshRequired())
                facade.refreshMetastockCharts();
        }))
        return false;
    if (!err.step(90, [&] {
            if (refreshWindows)
                pages.refreshWindows();
        }))
        return false;
    return true;
}
