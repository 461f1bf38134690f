/*
 * Shows the program's chart options in a five-tab dialog and writes them back when OK is pressed.
 * The constructor builds the controls, ties three box-setting combos to their settings, fills the
 * reversal list and only then copies the options into the controls, since each stage uses what the
 * one before it made. While the dialog is open, edits live in the widgets and in m_colours; an
 * event filter tidies numbers as a field loses focus, and small rule methods enable or grey
 * dependent controls. Save writes the box settings and reversal count to the database's options
 * row first, then fills the shared clsCVNOptions object and has it save itself. Dialog boxes and
 * the refresh of other windows go through hooks that a caller can replace.
 */
#include "charting/windows/frmChartOptions.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/chart/ui/BoxSettingRecentList.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/HelpTopics.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/DBSchema.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/ComboBoxList.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/drawing/DrawSurface.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Pairs a string number with its English wording. fromUtf16 is given no length here, so english
// must end in a zero character, as a u"" literal does.
QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

// The shortest text that reads back as the same single, in the user's number format.
QString shortestText(float value)
{
    // 32 characters are enough, because the longest shortest-form double, such as
    // -2.2250738585072014e-308, takes 24.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    QString number = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // to_chars writes a point whatever the locale, so the user's decimal sign is put in
    // afterwards: 2.5 becomes "2,5" where the comma is used.
    return number.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

QString shortestText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString number = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    return number.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// The one way typed numbers are read in this dialog, so the tidying on focus loss and Save
// understand the same text alike.
double numberOf(const QLineEdit *box)
{
    return CorvaneGen::SafeVal(box->text());
}

// Rounded as every conversion of the program rounds: halves to the even neighbour.
int32_t rounded(double value)
{
    // nearbyint follows the current rounding mode, which is half-to-even by default: 2.5 gives 2
    // and 3.5 gives 4. The result must fit an int32_t for the cast to be defined.
    return static_cast<int32_t>(std::nearbyint(value));
}

// The number of days typed, held to its range before it is made whole.
int32_t daysOf(const QLineEdit *box)
{
    // The clamp is done on the double because casting a double outside the int32_t range is
    // undefined; a typed 1e12 becomes kMaxNumberOfDays here, before rounded() sees it.
    const double days = std::clamp(numberOf(box), double(ChartModelOptions::kMinNumberOfDays),
                                   double(ChartModelOptions::kMaxNumberOfDays));
    return ChartModelOptions::boundedNumberOfDays(rounded(days));
}

QLabel *label(const QString &caption, QWidget *parent)
{
    return new QLabel(caption, parent);
}

} // namespace

// A null options pointer selects the program's current options, and an empty path selects the
// current database. The options object is kept by pointer and not copied, so it must outlive the
// dialog, and Save changes it in place.
frmChartOptions::frmChartOptions(clsCVNOptions *options, const QString &databasePath, Hooks hooks,
                                 QWidget *parent)
    : QDialog(parent)
    , m_options(options ? options : clsCVNOptions::current())
    , m_databasePath(databasePath.isEmpty() ? DatabaseWindows::databasePath() : databasePath)
    , m_hooks(std::move(hooks))
{
    if (!m_hooks.chooseColour) {
        // Both directions use one integer with red in the lowest byte, the form m_colours holds.
        // An empty result means the user cancelled, which chooseColour(int) takes as "keep the old
        // colour".
        m_hooks.chooseColour = [this](int32_t colour) -> std::optional<int32_t> {
            const QColor chosen = QColorDialog::getColor(DrawSurface::fromBgr(colour), this);
            if (!chosen.isValid())
                return std::nullopt;
            // Packs red lowest, then green, then blue: red 255, green 128, blue 0 gives 255 + 128
            // * 256 = 33023. DrawSurface::fromBgr does the reverse when the colour is shown.
            return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
        };
    }
    if (!m_hooks.askOkCancel) {
        m_hooks.askOkCancel = [this](const QString &question, const QString &title) {
            return QMessageBox::warning(this, title, question, QMessageBox::Ok | QMessageBox::Cancel)
                == QMessageBox::Ok;
        };
    }
    // Must come first: the binding below needs the three combos, and LoadOptions writes to nearly
    // every control made here.
    InitialiseControls();
    General::CenterForm(this, nullptr);

    // Makes one setting and its chooser and joins them to a combo. The setting is created first
    // because the chooser is initialised with it; events are switched on only after the list and
    // text are in place, and the changed mark is cleared last, so the filling does not count as a
    // user's edit.
    const auto bind = [](std::unique_ptr<clsBoxSetting> &setting, std::unique_ptr<BoxSettingCombo> &chooser,
                         SearchableCombo *combo, int32_t type) {
        setting = std::make_unique<clsBoxSetting>();
        chooser = std::make_unique<BoxSettingCombo>(combo);
        chooser->Initialise(*setting, type, true, false);
        BoxSettingCombo::LoadCombo(*setting, false);
        BoxSettingCombo::SetText(*setting);
        setting->setHandleEvents(true);
        chooser->setChanged(false);
    };
    bind(mobjBoxSettingPrimary, m_primaryCombo, scboBoxSetting, clsBoxSetting::Primary);
    bind(mobjBoxSettingRS, m_rsCombo, scboRSBoxSetting, clsBoxSetting::RelativeStrength);
    bind(mobjBoxSettingBP, m_bpCombo, scboBPBoxSetting, clsBoxSetting::BullishPercentDefault);

    // The list has to be filled before LoadOptions runs, because that selects the default by
    // looking for its value among the items' data.
    ComboBoxList reversals(cboReversalBoxes);
    Charts::LoadReversalBoxesCombo(reversals, false, false, m_databasePath);
    LoadOptions();
    // Tab 4 is Printing, so the dialog opens there unless the caller then uses SetTab. Its help
    // number is 67 + 4 = 71, the value set just below.
    tabOptions->setCurrentIndex(4);
    m_helpContextId = 71;
    setProperty(HelpTopics::ContextProperty, m_helpContextId);
}

// Defaulted here and not inline because the unique_ptr members can only delete clsBoxSetting and
// BoxSettingCombo where those types are complete.
frmChartOptions::~frmChartOptions() = default;

// Builds the widgets, layouts and connections and loads no option values; LoadOptions does that
// later. Widgets get a parent directly or through their layout or tab, so Qt deletes them with the
// dialog.
void frmChartOptions::InitialiseControls()
{
    setWindowTitle(text(341, u"Chart Options"));
    auto *top = new QVBoxLayout(this);
    tabOptions = new QTabWidget(this);
    top->addWidget(tabOptions);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(text(157, u"&OK"), this);
    cmdCancel = new QPushButton(text(158, u"Cancel"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then press one. It is switched off for the buttons here because eventFilter uses Enter to
    // step to the next field.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    top->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmChartOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // General.
    auto *general = new QWidget;
    auto *generalLayout = new QVBoxLayout(general);
    auto *fraChartSelectField = new QGroupBox(text(369, u"Default Box Settings:"), general);
    auto *boxGrid = new QGridLayout(fraChartSelectField);
    scboBoxSetting = new SearchableCombo(fraChartSelectField);
    scboRSBoxSetting = new SearchableCombo(fraChartSelectField);
    scboBPBoxSetting = new SearchableCombo(fraChartSelectField);
    const QString boxTip = QStringLiteral("Select this item and press F1 for box setting help.");
    int row = 0;
    // Lays out one caption and combo per row. row is raised only by the second addWidget, so both
    // share a row, and it ends at 3, where the Clear History button goes.
    for (auto [caption, combo] : {std::pair{text(372, u"Primary Chart:"), scboBoxSetting},
                                  std::pair{text(371, u"Relative Strength Chart:"), scboRSBoxSetting},
                                  std::pair{text(370, u"Bullish % Charts:"), scboBPBoxSetting}}) {
        combo->setSorted(false);
        combo->setLimitToList(true);
        combo->setToolTip(boxTip);
        combo->setProperty(HelpTopics::PageProperty, HelpTopics::boxSettingsPage());
        boxGrid->addWidget(label(caption, fraChartSelectField), row, 0);
        boxGrid->addWidget(combo, row++, 1);
    }
    cmdClearHistory = new QPushButton(text(1229, u"Clear History"), fraChartSelectField);
    cmdClearHistory->setAutoDefault(false);
    boxGrid->addWidget(cmdClearHistory, row, 1, Qt::AlignLeft);
    connect(cmdClearHistory, &QPushButton::clicked, this, &frmChartOptions::cmdClearHistory_Click);
    generalLayout->addWidget(fraChartSelectField);
    auto *fraDataImport = new QGroupBox(text(373, u"Default Reversal Boxes"), general);
    auto *reversalRow = new QHBoxLayout(fraDataImport);
    cboReversalBoxes = new QComboBox(fraDataImport);
    // Lets eventFilter see the Enter key in this list and move the focus on, as it does for the
    // text boxes.
    cboReversalBoxes->installEventFilter(this);
    reversalRow->addWidget(label(text(251, u"Reversal Boxes:"), fraDataImport));
    reversalRow->addWidget(cboReversalBoxes);
    reversalRow->addStretch();
    generalLayout->addWidget(fraDataImport);
    generalLayout->addStretch();
    // Tabs are numbered in the order they are added: General 0, Display 1, Functions 2, Colors 3,
    // Printing 4. SetTab, the constructor's start tab and the help numbers (67 + index) all rest
    // on this order, so a tab put in between shifts them.
    tabOptions->addTab(general, text(124, u"&General"));

    // Display.
    auto *display = new QWidget;
    auto *displayLayout = new QVBoxLayout(display);
    auto *fraDisplaySize = new QGroupBox(text(1149, u"Box Display"), display);
    auto *sizeGrid = new QGridLayout(fraDisplaySize);
    txtDisplaySize = new QLineEdit(fraDisplaySize);
    txtBoxSpacing = new QLineEdit(fraDisplaySize);
    sizeGrid->addWidget(label(text(1150, u"Default Display Size:"), fraDisplaySize), 0, 0);
    sizeGrid->addWidget(txtDisplaySize, 0, 1);
    sizeGrid->addWidget(label(text(358, u"mm"), fraDisplaySize), 0, 2);
    sizeGrid->addWidget(label(text(1151, u"Box Spacing (RHS):"), fraDisplaySize), 1, 0);
    sizeGrid->addWidget(txtBoxSpacing, 1, 1);
    displayLayout->addWidget(fraDisplaySize);
    auto *fraDisplay = new QGroupBox(text(1155, u"Style"), display);
    auto *styleRow = new QHBoxLayout(fraDisplay);
    optionDisplayStyleStandard = new QRadioButton(text(1157, u"Standard"), fraDisplay);
    optionDisplayStyleChartcraft = new QRadioButton(text(1158, u"Chartcraft"), fraDisplay);
    styleRow->addWidget(label(text(1156, u"Display Style:"), fraDisplay));
    styleRow->addWidget(optionDisplayStyleStandard);
    styleRow->addWidget(optionDisplayStyleChartcraft);
    displayLayout->addWidget(fraDisplay);
    auto *fraSelection = new QGroupBox(text(1233, u"Selection"), display);
    auto *selectionColumn = new QVBoxLayout(fraSelection);
    chkHighlightSelectedBox = new QCheckBox(text(1234, u"Highlight selected box"), fraSelection);
    chkShowCrosshair = new QCheckBox(text(1235, u"Show crosshair"), fraSelection);
    selectionColumn->addWidget(chkHighlightSelectedBox);
    selectionColumn->addWidget(chkShowCrosshair);
    displayLayout->addWidget(fraSelection);
    auto *fraComments = new QGroupBox(text(1219, u"Comments"), display);
    auto *commentsColumn = new QVBoxLayout(fraComments);
    chkAttachCommentsToBoxes =
        new QCheckBox(text(1220, u"Attach comments to boxes (otherwise floating)"), fraComments);
    chkDisplayComments = new QCheckBox(text(1159, u"Always display chart comments"), fraComments);
    commentsColumn->addWidget(chkAttachCommentsToBoxes);
    commentsColumn->addWidget(chkDisplayComments);
    displayLayout->addWidget(fraComments);
    displayLayout->addStretch();
    tabOptions->addTab(display, text(1232, u"&Display"));

    // Functions.
    auto *functions = new QWidget;
    auto *functionsLayout = new QVBoxLayout(functions);
    auto *fraSaving = new QGroupBox(text(366, u"Chart Toolbox Settings"), functions);
    auto *savingGrid = new QGridLayout(fraSaving);
    // Radio buttons exclude one another within the same parent. The save pair sits in fraSaving
    // and the refresh pair in fraRefreshing, so each pair keeps its own choice without a
    // QButtonGroup.
    optAutoSave = new QRadioButton(text(368, u"Automatically save chart toolbox settings."), fraSaving);
    optManualSave = new QRadioButton(text(367, u"Manually save chart toolbox settings."), fraSaving);
    chkIncludeRSMA = new QCheckBox(text(1302, u"RS Market Average"), fraSaving);
    chkIncludeRS2MA = new QCheckBox(text(1303, u"RS Additional Market Average"), fraSaving);
    chkSaveRSRatioMultiplier = new QCheckBox(text(1152, u"RS Ratio Multiplier"), fraSaving);
    chkSaveRS2RatioMultiplier = new QCheckBox(text(1304, u"RS Additional Ratio Multiplier"), fraSaving);
    savingGrid->addWidget(optAutoSave, 0, 0, 1, 2);
    savingGrid->addWidget(optManualSave, 1, 0, 1, 2);
    savingGrid->addWidget(label(text(1301, u"Include the following when saving:"), fraSaving), 2, 0, 1, 2);
    savingGrid->addWidget(chkIncludeRSMA, 3, 0);
    savingGrid->addWidget(chkIncludeRS2MA, 3, 1);
    savingGrid->addWidget(chkSaveRSRatioMultiplier, 4, 0);
    savingGrid->addWidget(chkSaveRS2RatioMultiplier, 4, 1);
    functionsLayout->addWidget(fraSaving);
    auto *fraRefreshing = new QGroupBox(text(363, u"Chart Refreshing"), functions);
    auto *refreshColumn = new QVBoxLayout(fraRefreshing);
    optManualRefresh = new QRadioButton(text(364, u"Changing a chart setting requires a refresh."), fraRefreshing);
    optAutoRefresh = new QRadioButton(text(365, u"Automatically refresh after changing a chart setting."),
                                      fraRefreshing);
    refreshColumn->addWidget(optManualRefresh);
    refreshColumn->addWidget(optAutoRefresh);
    functionsLayout->addWidget(fraRefreshing);
    auto *fraTrendlines = new QGroupBox(text(1109, u"Trend Lines"), functions);
    auto *trendGrid = new QGridLayout(fraTrendlines);
    chk45DegreeTrendLines = new QCheckBox(text(141, u"&Restrict trend lines to 45 degrees."), fraTrendlines);
    chkAutoPlotTrendLines = new QCheckBox(text(1110, u"Automatically plot trend lines."), fraTrendlines);
    lblTrendLineMinSize = label(text(1111, u"Minimum size for automatic trend lines:"), fraTrendlines);
    txtTrendLineMinSize = new QLineEdit(fraTrendlines);
    lblTrendLineBoxes = label(text(1112, u"boxes"), fraTrendlines);
    chkOverrideSavedTrendLines = new QCheckBox(text(1113, u"Override saved trend lines."), fraTrendlines);
    trendGrid->addWidget(chk45DegreeTrendLines, 0, 0, 1, 3);
    trendGrid->addWidget(chkAutoPlotTrendLines, 1, 0, 1, 3);
    trendGrid->addWidget(lblTrendLineMinSize, 2, 0);
    trendGrid->addWidget(txtTrendLineMinSize, 2, 1);
    trendGrid->addWidget(lblTrendLineBoxes, 2, 2);
    trendGrid->addWidget(chkOverrideSavedTrendLines, 3, 0, 1, 3);
    // Greys the minimum size and override controls when automatic plotting is off. The signal
    // comes only on a change of state, so LoadOptions also calls the method itself.
    connect(chkAutoPlotTrendLines, &QCheckBox::toggled, this, &frmChartOptions::SetTrendlineControlsStatus);
    functionsLayout->addWidget(fraTrendlines);
    auto *fraVolumeHistogram = new QGroupBox(text(1207, u"Volume Histogram"), functions);
    auto *volumeGrid = new QGridLayout(fraVolumeHistogram);
    chkVolumePrimaryChart = new QCheckBox(text(372, u"Primary Chart"), fraVolumeHistogram);
    chkVolumeRS = new QCheckBox(text(1209, u"RS"), fraVolumeHistogram);
    chkVolumeRS2 = new QCheckBox(text(1210, u"RS Additional"), fraVolumeHistogram);
    txtVolumeScaling = new QLineEdit(fraVolumeHistogram);
    auto *scalingNote = label(
        text(1212, u"This will truncate the biggest bars in the histogram, so the scaling is improved."),
        fraVolumeHistogram);
    scalingNote->setWordWrap(true);
    volumeGrid->addWidget(label(text(1208, u"Show Volume Histograms for:"), fraVolumeHistogram), 0, 0, 1, 4);
    volumeGrid->addWidget(chkVolumePrimaryChart, 1, 0);
    volumeGrid->addWidget(chkVolumeRS, 1, 1);
    volumeGrid->addWidget(chkVolumeRS2, 1, 2);
    volumeGrid->addWidget(label(text(1211, u"Scaling:"), fraVolumeHistogram), 2, 0);
    volumeGrid->addWidget(txtVolumeScaling, 2, 1);
    volumeGrid->addWidget(label(QStringLiteral("%"), fraVolumeHistogram), 2, 2);
    volumeGrid->addWidget(scalingNote, 2, 3);
    functionsLayout->addWidget(fraVolumeHistogram);
    functionsLayout->addStretch();
    tabOptions->addTab(functions, text(343, u"&Functions"));

    // Colors.
    auto *colours = new QWidget;
    auto *coloursLayout = new QVBoxLayout(colours);
    chkUseColor = new QCheckBox(text(345, u"Use Color"), colours);
    coloursLayout->addWidget(chkUseColor);
    fraColor = new QGroupBox(colours);
    auto *colourGrid = new QGridLayout(fraColor);
    // The index into this array is also the colour's index in picColor, cmdChange and m_colours: 0
    // for X's, 1 for O's, 2 for the month character and 3 for the last few days.
    const QString captions[4] = {text(347, u"Color of X's:"), text(348, u"Color of O's:"),
                                 text(349, u"Month Character:"), text(1101, u"Color:")};
    chkColourLastXDays = new QCheckBox(text(1100, u"Color last few days differently"), fraColor);
    for (int i = 0; i < 4; ++i) {
        lblColor[i] = label(captions[i], fraColor);
        picColor[i] = new QLabel(fraColor);
        picColor[i]->setFixedSize(48, 20);
        picColor[i]->setFrameShape(QFrame::Box);
        // Without this the label would not paint its own background, and the palette colour set by
        // setColour would not show.
        picColor[i]->setAutoFillBackground(true);
        // A QLabel has no click signal, so a double-click on the swatch is caught in eventFilter.
        picColor[i]->installEventFilter(this);
        cmdChange[i] = new QPushButton(text(346, u"Change"), fraColor);
        cmdChange[i]->setAutoDefault(false);
        // i is captured by value because the click comes long after the loop variable is gone.
        connect(cmdChange[i], &QPushButton::clicked, this, [this, i] { chooseColour(i); });
        // Colours 0 to 2 take rows 0 to 2, and colour 3 skips to row 4, because row 3 holds the
        // check box that governs it.
        const int gridRow = i < 3 ? i : 4;
        colourGrid->addWidget(lblColor[i], gridRow, 0);
        colourGrid->addWidget(picColor[i], gridRow, 1);
        colourGrid->addWidget(cmdChange[i], gridRow, 2);
    }
    colourGrid->addWidget(chkColourLastXDays, 3, 0, 1, 3);
    lblNoOfDays = label(text(1102, u"Number of Days:"), fraColor);
    txtNoOfDays = new QLineEdit(fraColor);
    colourGrid->addWidget(lblNoOfDays, 5, 0);
    colourGrid->addWidget(txtNoOfDays, 5, 1);
    coloursLayout->addWidget(fraColor);
    coloursLayout->addStretch();
    connect(chkUseColor, &QCheckBox::toggled, this, &frmChartOptions::useColorRule);
    connect(chkColourLastXDays, &QCheckBox::toggled, this, &frmChartOptions::lastDaysRule);
    tabOptions->addTab(colours, text(342, u"&Colors"));

    // Printing.
    auto *printing = new QWidget;
    auto *printingLayout = new QVBoxLayout(printing);
    auto *fraGridLineStyle = new QGroupBox(text(350, u"Grid Line Format:"), printing);
    auto *styleColumn = new QVBoxLayout(fraGridLineStyle);
    // The position in this list is the number stored in nPrintGridLineStyle: 0 dark, 1 light, 2
    // major lines only, 3 none. Reordering it would change what existing stored values mean.
    const QString styles[4] = {text(352, u"&Dark"), text(351, u"&Light"), text(353, u"&Major grid lines only"),
                               text(354, u"&No grid lines")};
    for (int i = 0; i < 4; ++i) {
        optGridLineStyle[i] = new QRadioButton(styles[i], fraGridLineStyle);
        styleColumn->addWidget(optGridLineStyle[i]);
    }
    printingLayout->addWidget(fraGridLineStyle);
    auto *Frame1 = new QGroupBox(text(355, u"Draw Thickness"), printing);
    auto *thicknessGrid = new QGridLayout(Frame1);
    txtXThickness = new QLineEdit(Frame1);
    txtOThickness = new QLineEdit(Frame1);
    txtTrendLineThickness = new QLineEdit(Frame1);
    row = 0;
    for (auto [caption, box] : {std::pair{text(1319, u"&X's:"), txtXThickness},
                                std::pair{text(1320, u"&O's:"), txtOThickness},
                                std::pair{text(357, u"&Trend Lines:"), txtTrendLineThickness}}) {
        thicknessGrid->addWidget(label(caption, Frame1), row, 0);
        thicknessGrid->addWidget(box, row, 1);
        thicknessGrid->addWidget(label(text(358, u"mm"), Frame1), row++, 2);
    }
    printingLayout->addWidget(Frame1);
    auto *fraPrintingGeneral = new QGroupBox(text(1311, u"General"), printing);
    auto *printingColumn = new QVBoxLayout(fraPrintingGeneral);
    chkPrintInColor = new QCheckBox(text(1312, u"Print in color"), fraPrintingGeneral);
    printingColumn->addWidget(chkPrintInColor);
    printingLayout->addWidget(fraPrintingGeneral);
    printingLayout->addStretch();
    tabOptions->addTab(printing, text(344, u"&Printing"));

    // These eight boxes need the filter for selecting their text on entry, tidying it on exit and
    // handling Enter. A new numeric box needs an entry here and a branch in leaveTextBox.
    for (QLineEdit *box : {txtDisplaySize, txtBoxSpacing, txtTrendLineMinSize, txtVolumeScaling, txtXThickness,
                           txtOThickness, txtTrendLineThickness, txtNoOfDays})
        box->installEventFilter(this);
    // Connected after the tabs are in, because adding the first tab makes it current and would
    // otherwise fire this early.
    connect(tabOptions, &QTabWidget::currentChanged, this,
            [this](int tab) {
                // Tabs 0 to 4 give help numbers 67 to 71; any other index, such as the -1 Qt sends
                // when there is no current tab, gives 101.
                m_helpContextId = tab >= 0 && tab <= 4 ? 67 + tab : 101;
                setProperty(HelpTopics::ContextProperty, m_helpContextId);
            });
}

// Copies the options object into the controls, and the default reversal count from the database.
// Units are turned into what the user sees: hundredths of a millimetre into millimetres and a
// fraction into a percentage. Save holds the opposite conversions, so the two must change
// together.
void frmChartOptions::LoadOptions()
{
    const clsCVNOptions &o = *m_options;
    // A stored value other than 1 or 2 leaves both buttons clear, and Save then keeps the old
    // number, since it writes only when one of the pair is checked.
    optAutoSave->setChecked(o.nChartSaving == 1);
    optManualSave->setChecked(o.nChartSaving == 2);
    optManualRefresh->setChecked(o.nChartRefreshing == 1);
    optAutoRefresh->setChecked(o.nChartRefreshing == 2);
    chkIncludeRSMA->setChecked(o.bSaveRSMarketAverage);
    chkSaveRSRatioMultiplier->setChecked(o.bSaveRSRatioMultiplier);
    chkIncludeRS2MA->setChecked(o.bSaveRS2MarketAverage);
    chkSaveRS2RatioMultiplier->setChecked(o.bSaveRS2RatioMultiplier);

    const int32_t reversal = Charts::GetDefaultReversalBoxes(m_databasePath);
    // findData gives -1 for a count that is not in the list, which leaves the combo without a
    // selection; Save then falls back to 3.
    cboReversalBoxes->setCurrentIndex(cboReversalBoxes->findData(reversal));

    // The range test guards the array index. A number outside 0 to 3 is reported and no button is
    // chosen, so Save finds none checked and leaves the stored style alone.
    if (o.nPrintGridLineStyle >= 0 && o.nPrintGridLineStyle <= 3) {
        optGridLineStyle[static_cast<size_t>(o.nPrintGridLineStyle)]->setChecked(true);
    } else {
        ErrorScope err(QStringLiteral("frmChartOptions.LoadOptions"));
        err.report(0, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
    }
    // Thickness is stored in whole hundredths of a millimetre, so 25 is shown as 0.25. The
    // arguments 0 and 1 match those in leaveTextBox and should stay in step with them.
    CorvaneGen::DisplayMillimeterValue(txtXThickness, static_cast<float>(o.nPrintXThickness / 100.0), 0, 1);
    CorvaneGen::DisplayMillimeterValue(txtOThickness, static_cast<float>(o.nPrintOThickness / 100.0), 0, 1);
    CorvaneGen::DisplayMillimeterValue(txtTrendLineThickness, static_cast<float>(o.nPrintTrendLineThickness / 100.0),
                                       0, 1);
    CorvaneGen::DisplayMillimeterValue(txtDisplaySize, o.fChartBoxDisplaySize, 1, 10);
    txtBoxSpacing->setText(shortestText(o.nBoxSpacingRHS));

    chkUseColor->setChecked(o.bColorOn);
    // Called directly because toggled is not sent when setChecked leaves the box as it was; with
    // colour off from the start, the controls would otherwise stay enabled.
    useColorRule();
    setColour(0, o.nColorX);
    setColour(1, o.nColorO);
    setColour(2, o.nColorMonth);
    chkColourLastXDays->setChecked(o.bColorLastXDaysOn);
    lastDaysRule();
    setColour(3, o.nColorLastXDays);
    txtNoOfDays->setText(QString::number(o.nNumberOfDays));

    chk45DegreeTrendLines->setChecked(o.b45DegreeTrendLinesOnly);
    chkAutoPlotTrendLines->setChecked(o.bAutoPlotTrendLines);
    txtTrendLineMinSize->setText(QString::number(o.nTrendLineMinSize));
    chkOverrideSavedTrendLines->setChecked(o.bOverrideSavedTrendLines);
    SetTrendlineControlsStatus();

    optionDisplayStyleStandard->setChecked(!o.bUseChartcraftDisplay);
    optionDisplayStyleChartcraft->setChecked(o.bUseChartcraftDisplay);
    chkAttachCommentsToBoxes->setChecked(o.bAttachCommentsToBoxes);
    chkDisplayComments->setChecked(o.bDisplayComments);
    chkVolumePrimaryChart->setChecked(o.bShowVolumeForPrimaryChart);
    chkVolumeRS->setChecked(o.bShowVolumeForRSChart);
    chkVolumeRS2->setChecked(o.bShowVolumeForRS2Chart);
    // Stored as a fraction and shown as a percentage: 0.25 appears as 25. The cast to float picks
    // the shortestText version that hides digits beyond single precision.
    txtVolumeScaling->setText(shortestText(static_cast<float>(o.fVolumeScaling * 100)));
    chkHighlightSelectedBox->setChecked(o.bHighlightSelectedBox);
    chkShowCrosshair->setChecked(o.bShowCrosshair);
    chkPrintInColor->setChecked(o.bPrintInColor);
}

// Enables the first three colour rows and the last-days check box by Use Color, then lets
// lastDaysRule settle the fourth row.
void frmChartOptions::useColorRule()
{
    const bool e = chkUseColor->isChecked();
    // A disabled group box would grey all its children whatever their own state, so the group
    // stays enabled and the children are set one by one.
    fraColor->setEnabled(true);
    for (int i = 0; i < 3; ++i) {
        lblColor[i]->setEnabled(e);
        picColor[i]->setEnabled(e);
        cmdChange[i]->setEnabled(e);
    }
    chkColourLastXDays->setEnabled(e);
    // The last-days controls depend on this check box too, so they have to be worked out again
    // whenever it changes.
    lastDaysRule();
}

// The fourth colour and the number of days are usable only when both check boxes are on. Turning
// Use Color off greys them but leaves the last-days tick in place, so it takes effect again when
// colour returns.
void frmChartOptions::lastDaysRule()
{
    const bool f = chkUseColor->isChecked() && chkColourLastXDays->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblColor[3]), static_cast<QWidget *>(picColor[3]),
                       static_cast<QWidget *>(cmdChange[3]), static_cast<QWidget *>(lblNoOfDays),
                       static_cast<QWidget *>(txtNoOfDays)})
        w->setEnabled(f);
}

void frmChartOptions::SetTrendlineControlsStatus()
{
    const bool g = chkAutoPlotTrendLines->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(txtTrendLineMinSize), static_cast<QWidget *>(lblTrendLineMinSize),
                       static_cast<QWidget *>(lblTrendLineBoxes), static_cast<QWidget *>(chkOverrideSavedTrendLines)})
        w->setEnabled(g);
}

// Records the colour and paints the swatch with it. Save reads m_colours and not the palette, so a
// colour must be changed through this method for the picture and the saved value to agree.
void frmChartOptions::setColour(int index, int32_t colour)
{
    m_colours[static_cast<size_t>(index)] = colour;
    QPalette palette = picColor[static_cast<size_t>(index)]->palette();
    palette.setColor(QPalette::Window, DrawSurface::fromBgr(colour));
    picColor[static_cast<size_t>(index)]->setPalette(palette);
}

void frmChartOptions::chooseColour(int index)
{
    // A cancelled choice returns an empty optional and the colour stays. A chosen one changes only
    // the dialog until Save runs.
    if (const std::optional<int32_t> chosen = m_hooks.chooseColour(colour(index)))
        setColour(index, *chosen);
}

// Opens the dialog on a given tab, counted from 0. An index outside the existing tabs is reported
// as an error, and the current tab and help number stay as they were.
void frmChartOptions::SetTab(int32_t tab)
{
    if (tab < 0 || tab >= tabOptions->count()) {
        ErrorScope err(QStringLiteral("frmChartOptions.SetTab"));
        err.report(0, RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
        return;
    }
    tabOptions->setCurrentIndex(tab);
    // Set here as well as in the currentChanged handler, because Qt sends no signal when the
    // requested tab is already the current one.
    m_helpContextId = 67 + tab;
    setProperty(HelpTopics::ContextProperty, m_helpContextId);
}

// Rewrites a box's text in its normal form when the focus leaves it, choosing the rule by which
// box it is. It changes the text only; the options are not touched until Save.
void frmChartOptions::leaveTextBox(QLineEdit *box)
{
    if (box == txtDisplaySize) {
        CorvaneGen::DisplayMillimeterValue(box, static_cast<float>(numberOf(box)), 1, 10);
    } else if (box == txtBoxSpacing) {
        // No range is applied to the spacing; the number is only written again in its shortest
        // form, so 2.50 becomes 2.5.
        box->setText(shortestText(numberOf(box)));
    } else if (box == txtTrendLineMinSize) {
        // Rounded first and then held to 1 to 50: 12.5 becomes 12, 0.4 becomes 0 and then 1, and
        // 80 becomes 50.
        box->setText(QString::number(std::clamp(rounded(numberOf(box)), 1, 50)));
    } else if (box == txtVolumeScaling) {
        // The percentage is whole and lies between 0 and 50, so 30.6 becomes 31 and 75 becomes 50.
        box->setText(QString::number(std::clamp(rounded(numberOf(box)), 0, 50)));
    } else if (box == txtNoOfDays) {
        box->setText(QString::number(daysOf(box)));
    } else if (box == txtXThickness || box == txtOThickness || box == txtTrendLineThickness) {
        CorvaneGen::DisplayMillimeterValue(box, static_cast<float>(numberOf(box)), 0, 1);
    }
}

// Handles events of the widgets it was installed on before they see them. Returning true swallows
// the event, which happens for a swatch double-click and for Enter; focus events are acted on and
// still passed along.
bool frmChartOptions::eventFilter(QObject *watched, QEvent *event)
{
    for (size_t i = 0; i < picColor.size(); ++i) {
        // A filter runs ahead of the widget's own handling, so the enabled state is tested here to
        // keep a greyed swatch from opening the colour choice.
        if (watched == picColor[i] && event->type() == QEvent::MouseButtonDblClick && picColor[i]->isEnabled()) {
            chooseColour(static_cast<int>(i));
            return true;
        }
    }
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box) {
        // At this point the box has not yet handled the focus event, so the highlighting is queued
        // to run after it. With box as the context object, the call is dropped if the box is
        // destroyed first.
        if (event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(box, [box] { General::HighlightText(box); }, Qt::QueuedConnection);
        else if (event->type() == QEvent::FocusOut)
            leaveTextBox(box);
    }
    // Applies to the watched text boxes except txtNoOfDays, and to the reversal list. For other
    // watched objects box is null and the second test is false.
    if (event->type() == QEvent::KeyPress && (box ? box != txtNoOfDays : watched == cboReversalBoxes)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moving the focus also sends FocusOut to a text box, so its text is tidied through
            // leaveTextBox before the next field is used.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false at the first database step that fails, before the options object has been touched,
// so the object changes only when the database part went through. If the open step passes without
// leaving an open database, the table part is skipped and the options are still saved.
bool frmChartOptions::Save()
{
    ErrorScope err(QStringLiteral("frmChartOptions.Save"));
    const int index = cboReversalBoxes->currentIndex();
    // With nothing selected currentIndex is -1 and there is no item data to read, so 3 is written.
    const int32_t reversal = index >= 0 ? cboReversalBoxes->itemData(index).toInt() : 3;

    JetDatabase db;
    if (!err.step(10, [&] { return db.open(m_databasePath); }))
        return false;
    if (db.isOpen()) {
        JetTable table(db);
        if (!err.step(20, [&] { return table.Open(DBSchema::Options::Table); }))
            return false;
        if (table.isOpen()) {
            // The settings go into the table's first row. It must be made current and put into
            // edit mode before a field is set, and nothing is kept until Update at step 70.
            if (!err.step(30, [&] { return table.MoveFirst(); }))
                return false;
            if (!err.step(40, [&] { return table.Edit(); }))
                return false;
            // The three settings write through one row object, whose status is asked for once
            // afterwards at step 50. A failed field write therefore ends the method before Update.
            JetBoxSettingRow row(table);
            mobjBoxSettingPrimary->Save(row);
            mobjBoxSettingRS->Save(row);
            mobjBoxSettingBP->Save(row);
            if (!err.step(50, [&] { return row.status(); }))
                return false;
            if (!err.step(60, [&] { return table.setValue(DBSchema::Options::nReversalBoxes, reversal); }))
                return false;
            if (!err.step(70, [&] { return table.Update(); }))
                return false;
            table.Close();
        }
        db.close();
    }

    clsCVNOptions &o = *m_options;
    // The else-if leaves the stored number as it was when neither button is checked, the case
    // LoadOptions produces for an unknown value.
    if (optAutoSave->isChecked())
        o.nChartSaving = 1;
    else if (optManualSave->isChecked())
        o.nChartSaving = 2;
    if (optManualRefresh->isChecked())
        o.nChartRefreshing = 1;
    else if (optAutoRefresh->isChecked())
        o.nChartRefreshing = 2;
    o.bSaveRSMarketAverage = chkIncludeRSMA->isChecked();
    o.bSaveRSRatioMultiplier = chkSaveRSRatioMultiplier->isChecked();
    o.bSaveRS2MarketAverage = chkIncludeRS2MA->isChecked();
    o.bSaveRS2RatioMultiplier = chkSaveRS2RatioMultiplier->isChecked();
    for (size_t i = 0; i < optGridLineStyle.size(); ++i) {
        if (optGridLineStyle[i]->isChecked()) {
            o.nPrintGridLineStyle = static_cast<int32_t>(i);
            break;
        }
    }
    // Back to whole hundredths of a millimetre: 0.25 is stored as 25. Rounding matters because a
    // product such as 0.29 * 100 comes out just under 29 and a plain cast would give 28.
    o.nPrintXThickness = rounded(numberOf(txtXThickness) * 100);
    o.nPrintOThickness = rounded(numberOf(txtOThickness) * 100);
    o.nPrintTrendLineThickness = rounded(numberOf(txtTrendLineThickness) * 100);
    // Whole numbers, as the stored options hold them, though the size shows two decimals.
    o.fChartBoxDisplaySize = static_cast<float>(rounded(numberOf(txtDisplaySize)));
    o.nBoxSpacingRHS = static_cast<float>(rounded(numberOf(txtBoxSpacing)));
    o.bColorOn = chkUseColor->isChecked();
    // Taken from m_colours by the index order of the Colors tab, whether or not the matching
    // controls are greyed, so colours survive while Use Color is off.
    o.nColorX = m_colours[0];
    o.nColorO = m_colours[1];
    o.nColorMonth = m_colours[2];
    o.bColorLastXDaysOn = chkColourLastXDays->isChecked();
    o.nColorLastXDays = m_colours[3];
    // Bounded again here by the same daysOf that leaveTextBox uses, so the stored number of days
    // is in range even if the text was never tidied.
    o.nNumberOfDays = daysOf(txtNoOfDays);
    o.b45DegreeTrendLinesOnly = chk45DegreeTrendLines->isChecked();
    o.bAutoPlotTrendLines = chkAutoPlotTrendLines->isChecked();
    o.nTrendLineMinSize = rounded(numberOf(txtTrendLineMinSize));
    o.bOverrideSavedTrendLines = chkOverrideSavedTrendLines->isChecked();
    o.bUseChartcraftDisplay = optionDisplayStyleChartcraft->isChecked();
    o.bDisplayComments = chkDisplayComments->isChecked();
    o.bAttachCommentsToBoxes = chkAttachCommentsToBoxes->isChecked();
    o.bShowVolumeForPrimaryChart = chkVolumePrimaryChart->isChecked();
    o.bShowVolumeForRSChart = chkVolumeRS->isChecked();
    o.bShowVolumeForRS2Chart = chkVolumeRS2->isChecked();
    // The percentage goes back to a fraction: 25 is stored as 0.25, the reverse of the conversion
    // in LoadOptions.
    o.fVolumeScaling = static_cast<float>(numberOf(txtVolumeScaling) / 100);
    o.bHighlightSelectedBox = chkHighlightSelectedBox->isChecked();
    o.bShowCrosshair = chkShowCrosshair->isChecked();
    o.bPrintInColor = chkPrintInColor->isChecked();
    // Comes last because it is the object's own save and has to find the fields above already
    // filled in.
    o.SaveOptions();
    return true;
}

void frmChartOptions::cmdOK_Click()
{
    Save();
    // The refresh comes after Save so that windows which read the options again meet the new
    // values. This hook has no default, unlike chooseColour and askOkCancel, so it is tested
    // before the call.
    if (m_hooks.refreshForms)
        m_hooks.refreshForms(RefreshChartOptions, this);
    accept();
}

// Clears the recent box settings after an OK/Cancel question. It takes effect at once and does not
// wait for the dialog's OK, so closing with Cancel does not bring the entries back.
void frmChartOptions::cmdClearHistory_Click()
{
    if (!m_hooks.askOkCancel(Language::GetString(1230), Language::GetString(1231)))
        return;
    // Removed before the three refreshes, so the stored entries are already gone when the combos
    // are brought up to date.
    SettingsStore::corvane().removeSection(QString::fromUtf16(BoxSettingRecentList::kSection));
    BoxSettingCombo::Refresh(*mobjBoxSettingPrimary);
    BoxSettingCombo::Refresh(*mobjBoxSettingBP);
    BoxSettingCombo::Refresh(*mobjBoxSettingRS);
    if (m_hooks.refreshForms)
        m_hooks.refreshForms(RefreshChartOptions, this);
}
