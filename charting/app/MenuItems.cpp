/*
 * Holds the fixed list of the main window's menu controls and works out which of them a kind of
 * window shows, enables or renames. The list is built once, then searched by number or walked in
 * order; the main window turns its rows into menus and actions. The defaults touch no menu: they
 * alter a state array that the caller has filled and applies later. Item numbers tie the two
 * halves together, so renumbering a row means changing the defaults as well.
 */
#include "charting/app/MenuItems.h"

#include "charting/core/Language.h"

namespace MenuItems {

namespace {

// Row order matters: the main window looks up each row's parent menu while it walks the list, so a
// header must stand before its items, and 57 before 58 and 59, which open from it. Position alone
// sets the display order; under Edit the numbers run 23, 22, 21, 19, 20. Number 0 may repeat, but
// any other number must be unique because the actions are stored by it.
std::vector<Definition> makeTable()
{
    // Top-level menus: File 1, Edit 14, View 24, Data 44, Analysis 50, Tools 56, Help 79,
    // and the chart pop-up 66, which is never shown in the bar.
    return {
        {1, "mnuFile", "&File", 4, "", 0},
        {2, "mnuFileImport", "&Import...", 5, "F6", 1},
        {3, "mnuFileExport", "&Export...", 6, "F7", 1},
        {4, "mnuFileExportChart", "Export C&hart...", 7, "", 1},
        {5, "mnuFileSepImportExport", "-", 0, "", 1},
        {6, "mnuFileDataValidator", "Data &Validator...", 9, "", 1},
        {7, "mnuFileSepDataValidator", "-", 0, "", 1},
        {8, "mnuFileCleanupDatabase", "&Cleanup Database...", 10, "", 1},
        {0, "mnuFileSepPrint", "-", 0, "", 1},
        {9, "mnuFilePrintSetup", "Print &Setup...", 11, "", 1},
        {10, "mnuFilePrint", "&Print...", 12, "", 1},
        {12, "mnuFilePrintPreview", "Print Pre&view...", 13, "", 1},
        {0, "mnuFileSep2", "-", 0, "", 1},
        {13, "mnuFileExit", "E&xit", 14, "", 1},

        {14, "mnuEdit", "&Edit", 15, "", 0},
        {15, "mnuEditCut", "Cu&t", 16, "Ctrl+X", 14},
        {16, "mnuEditCopy", "&Copy", 17, "Ctrl+C", 14},
        {17, "mnuEditPaste", "&Paste", 18, "Ctrl+V", 14},
        {18, "mnuEditDelete", "&Delete", 19, "Del", 14},
        {23, "mnuEditSepLines", "-", 0, "", 14},
        {22, "mnuEditDeleteAllLines", "Delete &All Lines", 21, "", 14},
        {21, "mnuEditSepInsDelCharts", "-", 0, "", 14},
        {19, "mnuEditInsertEntity", "&Insert Chart(s)", 22, "", 14},
        {20, "mnuEditDeleteEntity", "D&elete Chart(s)", 23, "", 14},

        {24, "mnuView", "&View", 24, "", 0},
        {0, "mnuViewMainMenu", "&Main Menu", 25, "", 24},
        {0, "mnuViewSep2", "-", 0, "", 24},
        {25, "mnuViewCharts", "&Charts...", 26, "F3", 24},
        {26, "mnuViewData", "&Data...", 27, "F4", 24},
        {27, "mnuViewChartDetails", "Chart D&etails...", 28, "F8", 24},
        {28, "mnuViewPortfolios", "&Portfolios...", 29, "F9", 24},
        {31, "mnuViewSepRefresh", "-", 0, "", 24},
        {29, "mnuViewRefreshWindows", "Refresh &Windows", 30, "", 24},
        {30, "mnuViewRefresh", "Refres&h Chart", 31, "F5", 24},
        {35, "mnuViewSepRS", "-", 0, "", 24},
        {32, "mnuViewRS", "&Relative Strength Chart", 32, "", 24},
        {33, "mnuViewRS2", "&Additional Relative Strength Chart", 1193, "", 24},
        {34, "mnuViewVolumeHistogram", "Volume Histogram", 1215, "", 24},
        {40, "mnuViewSepChartNav", "-", 0, "", 24},
        {36, "mnuViewFirstChart", "&First Chart", 33, "Ctrl+F", 24},
        {37, "mnuViewPreviousChart", "&Previous Chart", 34, "Ctrl+P", 24},
        {38, "mnuViewNextChart", "&Next Chart", 35, "Ctrl+N", 24},
        {39, "mnuViewLastChart", "&Last Chart", 36, "Ctrl+L", 24},
        {0, "mnuViewSep1", "-", 0, "", 24},
        {41, "mnuViewToolbar", "&Toolbar", 37, "", 24, true},
        {42, "mnuViewChartToolbox", "Chart Tool&box", 38, "F2", 24, true},
        {43, "mnuViewBoxDetails", "Bo&x Details", 1189, "", 24},

        {44, "mnuData", "&Data", 39, "", 0},
        {45, "mnuDataOnlineUpdate", "Down&load...", 1114, "", 44},
        {46, "mnuDataSepOnline", "-", 0, "", 44},
        {47, "mnuDataWizard", "Data &Wizard...", 40, "", 44},
        {48, "mnuDataDirectSetup", "&Direct Data Source Setup...", 41, "", 44},
        {49, "mnuDataFileFormatSetup", "&File Format Setup...", 1244, "", 44},

        {50, "mnuAnalysis", "&Analysis", 42, "", 0},
        {51, "mnuAnalysisPatternRecog", "&Pattern Recognizer...", 43, "", 50},
        {52, "mnuAnalysisSystemTester", "&System Tester...", 44, "", 50},
        {0, "mnuAnalysisSep", "-", 0, "", 50},
        {53, "mnuAnalysisCalcBullishP", "&Calculate Bullish % Indices...", 45, "", 50},
        {54, "mnuAnalysisBullishPReportSummary", "&View Last Bullish % Summary...", 0, "", 50},
        {55, "mnuAnalysisBullishPReport", "&View Last Bullish % Report...", 46, "", 50},

        {56, "mnuTools", "&Tools", 47, "", 0},
        {57, "mnuToolsEmail", "&Email Chart to a Friend", 48, "", 56},
        {58, "mnuToolsEmailJPG", "As JPG (best for displaying)", 49, "", 57},
        {59, "mnuToolsEmailPDF", "As PDF (best for printing)", 50, "", 57},
        {60, "mnuToolsSepEmail", "-", 0, "", 56},
        {61, "mnuToolsOptions", "&Options...", 51, "", 56},
        {62, "mnuToolsChartOptions", "C&hart Options...", 52, "", 56},
        {0, "mnuToolsSep1", "-", 0, "", 56},
        {63, "mnuToolsGridPaper", "&Setup Grid Paper...", 53, "", 56},

        {79, "mnuHelp", "&Help", 55, "", 0},
        {80, "mnuHelpContents", "&Contents...", 56, "", 79},
        {0, "mnuSept2", "-", 0, "", 79},
        {81, "mnuHelpAbout", "&About...", 57, "", 79},

        {66, "mnuChartPopup", "Chart Popup", 0, "", 0, false, true, false},
        {68, "mnuPopupEditLineSettings", "Line &Properties...", 1144, "", 66},
        {67, "mnuPopupDeleteLine", "&Delete Line", 20, "", 66},
        {69, "mnuPopupDeleteAllChartLines", "Delete &All Lines", 21, "", 66},
        {70, "mnuPopupSep1", "-", 0, "", 66},
        {71, "mnuPopupAddComment", "Add &Comment...", 1130, "", 66},
        {72, "mnuPopupEditComment", "&Edit Comment...", 1131, "", 66},
        {73, "mnuPopupResizeComment", "&Resize Comment", 1160, "", 66, false, false},
        {74, "mnuPopupDeleteComment", "De&lete Comment", 1132, "", 66},
        {75, "mnuPopupDeleteAllComments", "Delete All Comments", 0, "", 66},
        {76, "mnuPopupSep2", "-", 0, "", 66},
        {77, "mnuPopupShowDetails", "&Show Box Details", 1188, "", 66},
        {78, "mnuPopupAlwaysShowDetails", "Always Show Box Details", 1133, "", 66},
    };
}

} // namespace

const std::vector<Definition> &table()
{
    // Built on the first call and never changed afterwards, so the pointers that find() returns
    // into it stay valid.
    static const std::vector<Definition> definitions = makeTable();
    return definitions;
}

const Definition *find(int32_t number)
{
    // Without the lower bound, 0 would match the first unnumbered row, the separator before Print
    // Setup. The gaps 11, 64 and 65 pass this test and run through the loop to nullptr.
    if (number < 1 || number > kCount)
        return nullptr;
    for (const Definition &definition : table())
        if (definition.number == number)
            return &definition;
    return nullptr;
}

bool isSeparator(const Definition &definition)
{
    return QString::fromUtf8(definition.caption) == QStringLiteral("-");
}

QString localisedCaption(const Definition &definition)
{
    // Separators have id 0 and must keep their "-"; a few worded items, such as 54, have no id
    // either.
    if (definition.textId == 0)
        return QString::fromUtf8(definition.caption);
    // The table's text replaces the designed caption; the designed one stands when it lacks it.
    const QString text = Language::LookupString(definition.textId);
    return text.isEmpty() ? QString::fromUtf8(definition.caption) : text;
}

// Writes only the fields that depend on the kind of window; the rest keeps what the caller put
// there, so the array must be filled first. frmMDI::FormLoad fills it with every existing item
// shown and enabled.
void SetFormMenuDefaults(Kind kind, StateArray &state, bool debug)
{
    const bool chart = kind == Kind::Chart;
    const bool mainClass = kind == Kind::Main;
    const auto text = [](int32_t id, const char16_t *english) {
        return Language::GetString(id, QString::fromUtf16(english));
    };
    state[4].Visible = chart;
    state[9].Visible = chart;
    state[8].Enabled = mainClass;
    // Set for both cases because the array may carry the caption of the window active before: a
    // grid opened over a chart would otherwise offer Print Chart.
    state[10].Caption = chart ? text(775, u"&Print Chart...") : text(12, u"&Print...");
    // Once the state is applied, the toolbar's Print button copies item 10 and its Print Preview
    // button item 12.
    state[10].Enabled = !mainClass;
    state[12].Enabled = !mainClass && kind != Kind::Portfolios;
    for (int32_t number : {15, 16, 17, 18})
        state[number].Enabled = !mainClass && !chart;
    // PriceData is left out, so it has the four clipboard and delete items above but not these; 21
    // is the separator over them and is hidden with them.
    const bool insertDelete = kind == Kind::ChartDetails || kind == Kind::GridPaper || kind == Kind::Portfolios;
    for (int32_t number : {19, 20, 21})
        state[number].Visible = insertDelete;
    // ChartDetails sets its captions too, since the array may still hold the row or portfolio
    // wording of another window. For kinds without these items the old wording stays, unseen.
    if (kind == Kind::ChartDetails) {
        state[19].Caption = text(22, u"&Insert Chart(s)");
        state[20].Caption = text(23, u"D&elete Chart(s)");
    } else if (kind == Kind::GridPaper) {
        state[19].Caption = text(776, u"&Insert Row(s)");
        state[20].Caption = text(777, u"D&elete Row(s)");
    } else if (kind == Kind::Portfolios) {
        state[19].Caption = text(778, u"&Insert Portfolio(s)");
        state[20].Caption = text(779, u"D&elete Portfolio(s)");
    }
    // 23, 35, 40 and 60 are separators, hidden with their groups so that no stray lines remain.
    for (int32_t number : {22, 23, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43, 57, 58, 59, 60})
        state[number].Visible = chart;
    state[52].Visible = debug;
    state[kChartPopup].Visible = false;
}

} // namespace MenuItems
