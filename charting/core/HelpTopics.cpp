/*
 * Maps numeric help contexts and window names to the pages of the program's help. The two lookups
 * return a page name without its folder, with an anchor where the table has one; folder() gives
 * the place under the program folder. allPages and contextIds are derived from the same tables, so
 * a new table entry reaches them without further change.
 */
#include "charting/core/HelpTopics.h"

#include "platform/settings/ProgramFolder.h"

#include <QDir>

#include <map>

namespace HelpTopics {

namespace {

// Built once, on the first call, and kept for the program's life, so the returned reference stays
// valid. Page names must be Latin-1 text because the lookups decode them that way.
const std::map<int32_t, const char *> &contextPages()
{
    static const std::map<int32_t, const char *> pages{
        {3, "bullish-percent.html#report"},
        {43, "options.html"},
        {46, "pattern-recognition.html#status"},
        {51, "data-validator.html"},
        {55, "data-setup.html#metastock"},
        {56, "metastock.html#open-errors"},
        {59, "data-setup.html#amibroker"},
        {60, "data-setup.html#text-files"},
        {67, "chart-options.html#general"},
        {68, "chart-options.html#display"},
        {69, "chart-options.html#functions"},
        {70, "chart-options.html#colors"},
        {71, "chart-options.html#printing"},
        {83, "options.html#general"},
        {84, "options.html#bullish-percent"},
        {85, "options.html#pattern-recognition"},
        {89, "bullish-percent.html#summary"},
        {100, "data-setup.html"},
        {101, "chart-options.html"},
        {102, "data-setup.html#tc2000"},
    };
    return pages;
}

// Names are matched in exact case, as QString's ordering is case-sensitive: "frmmdi" finds
// nothing. Windows may share a page, as frmMDI and frmAbout do.
const std::map<QString, const char *> &windowPages()
{
    static const std::map<QString, const char *> pages{
        {QStringLiteral("frmMDI"), "index.html"},
        {QStringLiteral("frmMainMenu"), "getting-started.html"},
        {QStringLiteral("frmViewCharts"), "chart-window.html"},
        {QStringLiteral("frmChartToolbox"), "toolbox.html"},
        {QStringLiteral("frmTrendLineSettings"), "chart-window.html#trend-lines"},
        {QStringLiteral("frmNotes"), "chart-window.html#comments"},
        {QStringLiteral("frmMovingAverage"), "toolbox.html#moving-averages"},
        {QStringLiteral("frmPortfolios"), "portfolios.html"},
        {QStringLiteral("frmData"), "price-data.html"},
        {QStringLiteral("frmChartDetails"), "price-data.html#chart-details"},
        {QStringLiteral("frmImport"), "import.html"},
        {QStringLiteral("frmImportFiles"), "import.html"},
        {QStringLiteral("frmFileFormatSetup"), "file-formats.html"},
        {QStringLiteral("frmExport"), "export.html"},
        {QStringLiteral("frmDataValidator"), "data-validator.html"},
        {QStringLiteral("frmCleanupDatabase"), "maintenance.html"},
        {QStringLiteral("frmCalcBullishP"), "bullish-percent.html"},
        {QStringLiteral("frmStatusBullishP"), "bullish-percent.html#running"},
        {QStringLiteral("frmPatternRecog"), "pattern-recognition.html"},
        {QStringLiteral("frmSystemTester"), "system-tester.html"},
        {QStringLiteral("frmReport"), "reports.html"},
        {QStringLiteral("frmOptions"), "options.html"},
        {QStringLiteral("frmChartOptions"), "chart-options.html"},
        {QStringLiteral("frmGridPaper"), "box-settings.html#grid-paper"},
        {QStringLiteral("frmDDSSetup"), "data-setup.html"},
        {QStringLiteral("frmWizard"), "data-setup.html#wizard"},
        {QStringLiteral("frmPrintPreview"), "printing.html"},
        {QStringLiteral("frmAbout"), "index.html"},
    };
    return pages;
}

// "options.html#general" gives "options.html"; a page without an anchor comes back whole.
QString withoutAnchor(const QString &page)
{
    return page.section(u'#', 0, 0);
}

} // namespace

QString folder()
{
    return QDir(ProgramFolder::corvane()).filePath(QStringLiteral("Help"));
}

QString contentsPage()
{
    return QStringLiteral("index.html");
}

QString boxSettingsPage()
{
    return QStringLiteral("box-settings.html");
}

// Context 84 gives "options.html#bullish-percent" and 43 gives "options.html". An id that is not
// in the table gives an empty string, which no entry uses, so a caller can tell the two cases
// apart.
QString pageForContext(int32_t contextId)
{
    const auto it = contextPages().find(contextId);
    return it == contextPages().end() ? QString() : QString::fromLatin1(it->second);
}

QString pageForWindow(const QString &windowName)
{
    const auto it = windowPages().find(windowName);
    return it == windowPages().end() ? QString() : QString::fromLatin1(it->second);
}

// The contents page comes first, then the box settings page, then the pages of both tables in key
// order, each file once. Comparing without anchors is what merges entries: contexts 43, 83, 84 and
// 85 together add a single "options.html".
QStringList allPages()
{
    QStringList pages{contentsPage(), boxSettingsPage()};
    const auto add = [&pages](const char *page) {
        const QString name = withoutAnchor(QString::fromLatin1(page));
        if (!pages.contains(name))
            pages.append(name);
    };
    for (const auto &[id, page] : contextPages())
        add(page);
    for (const auto &[name, page] : windowPages())
        add(page);
    return pages;
}

// The ids come out in ascending order because std::map iterates by key.
QList<int32_t> contextIds()
{
    QList<int32_t> ids;
    for (const auto &[id, page] : contextPages())
        ids.append(id);
    return ids;
}

} // namespace HelpTopics
