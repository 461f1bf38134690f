/*
 * Edits one text-format file in a window: which columns the quote lines hold, how dates, numbers
 * and separators are written, and how the files are named. Widgets are kept in maps under the
 * names of the stored settings, and values travel between them and m_format and m_naming through
 * showValues and takeValues. The constructor fills the window from the stored settings and then
 * from the format file, if that loads. Editing sets m_bModified, which a load or a save clears.
 * takeValues must run before m_format is saved or stored, since typed column texts reach it no
 * other way.
 */
#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgASCIIFormatTemplates.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using TextHelpers::TextToInt;

namespace {

const QString section = QStringLiteral("Conversion");
const QString filter = QStringLiteral("ASCII file format files (*.cfg)");

// Column edits and their check boxes: setting of the column, setting of the flag, caption.
struct ColumnSetting { const char *column; const char *flag; const char *caption; };
// A column without a flag has no check box and cannot be switched off: date and close. The order
// is the order across the grid, and the constructor expects Custom text to be last. The same texts
// key m_edits and m_checks and name the stored settings, so renaming one means renaming it in each
// list below.
const ColumnSetting columnSettings[] = {
    {"m_strDate", nullptr, "Date"}, {"m_strTime", "m_bTime", "&Time"}, {"m_strOpen", "m_bOpen", "Open"},
    {"m_strHigh", "m_bHigh", "High"}, {"m_strLow", "m_bLow", "Low"}, {"m_strClose", nullptr, "Close"},
    {"m_strVolume", "m_bVolume", "Volume"}, {"m_strName", "m_bName", "&Name"}, {"m_strSymbol", "m_bSymbol", "&Symbol"},
    {"m_strUnAdClose", "m_bUnAdClose", "Unadjusted close"}, {"m_strSplit", "m_bSplit", "Split"},
    {"m_strDividend", "m_bDividend", "Dividend"}, {"m_strCustomTextCol", "m_bCustomText", "Custom text"},
};

QString q(const char *text) { return QString::fromLatin1(text); }

// The preset formats: start line, end line, columns (empty = off), custom text, formats, separator, extension.
struct Preset
{
    // The fields are filled by position, so a new one needs its place in each row of presets. An
    // empty text for an optional column switches that column off when the preset is applied.
    const char *name, *start, *end, *date, *time, *open, *high, *low, *close, *volume, *nameColumn, *symbol;
    bool custom;
    const char *customText, *customColumn, *dateFormat, *timeFormat, *separator, *extension;
};
const char *const wealthLabStart = "Date\tOpen\tHigh\tLow\tClose\tVolume\tUnadjClose\tDividend\tSplit";
// The name is the key ApplyPreset compares in full. In the MetaStock Downloader row the symbol is
// column 1, the date 3 and the time 4, as in its start line, and the fixed text D goes into column
// 2, the place of per.
const Preset presets[] = {
    {"Advanced Get 7.x", "", "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "", "MM/DD/YY", "HHMM", ",", "prn"},
    {"EWA 3", "", "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "", "YYMMDD", "HHMM", ",", "prn"},
    {"EWA II/Win Waves32", "", "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "", "YYMMDD", "HHMM", ",", "prn"},
    {"FCharts SE", "", "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "", "YYYYMMDD", "HHMM", ",", "prn"},
    {"MetaStock Downloader", "<ticker>,<per>,<date>,<time>,<open>,<high>,<low>,<close>,<vol>", "", "3", "4", "5", "6",
     "7", "8", "9", "", "1", true, "D", "2", "YYYYMMDD", "HH:MM", ",", "txt"},
    {"MS Excel", "Date,Time,Open,High,Low,Close,Volume", "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "",
     "MM/DD/YYYY", "HHMM", ",", "csv"},
    {"Neuroshell Day Trader", "Date,Time,Open,High,Low,Close,Volume", "", "1", "", "2", "3", "4", "5", "6", "", "", false,
     "", "", "MM/DD/YYYY", "HH:MM", ",", "csv"},
    {"Sierra Chart EOD", "DateOpenHighLowCloseVolumeOpenInterest", "", "1", "", "2", "3", "4", "5", "6", "", "", true,
     "0", "7", "MM/DD/YY", "HH:MM", ",", "dly"},
    {"Sierra Chart Intraday", "DateTimeOpenHighLowCloseVolume", "", "1", "2", "3", "4", "5", "6", "7", "", "", false, "",
     "", "MM/DD/YY", "HHMM", ",", "mnd"},
    {"Supercharts 4", "Date,Time,Open,High,Low,Close,Volume", "", "1", "2", "3", "4", "5", "6", "7", "", "", false, "", "",
     "YYYY/MM/DD", "HHMM", ",", "txt"},
    {"Tradestation 2000i", "Date,Time,Open,High,Low,Close,Volume", "", "1", "2", "3", "4", "5", "6", "7", "", "", false,
     "", "", "MM/DD/YYYY", "HHMM", ",", "txt"},
    {"Tradestation 4", "Date,Time,Open,High,Low,Close,Volume", "", "1", "2", "3", "4", "5", "6", "7", "", "", false, "",
     "", "YYYY/MM/DD", "HHMM", ",", "txt"},
    {"Wiso", "VERSION;1;2\\LKurse", "ENDE", "2", "", "5", "6", "7", "8", "4", "1", "", true, "", "3", "DD.MM.YY", "HHMM",
     ";", "txt"},
    {"Wealth-Lab", wealthLabStart, "", "1", "", "2", "3", "4", "5", "6", "", "", false, "", "3", "YYYYMMDD", "HHMM", ";",
     "csv"},
};

} // namespace

// Every widget is made and entered in its map before showValues runs, because showValues,
// takeValues and applyEnabling look widgets up by name and use the pointer unchecked: a name
// missing from the map would give a null one. The widgets belong to their Qt parents, which delete
// them.
CDlgASCIIFileFormat::CDlgASCIIFileFormat(const QString &formatPath, QWidget *parent)
    : QDialog(parent)
    , m_strPath(formatPath)
{
    setWindowTitle(QStringLiteral("ASCII File Format"));
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QGroupBox(QStringLiteral("Columns"), this);
    auto *grid = new QGridLayout(columns);
    // A check box or caption and its edit share one column of the grid; the counter moves on after
    // the edit is placed. After the loop column - 1 is therefore the last row of columnSettings,
    // Custom text, and the text itself goes below its column number.
    int column = 0;
    for (const ColumnSetting &s : columnSettings) {
        auto *edit = new QLineEdit(columns);
        m_edits.insert(q(s.column), edit);
        if (s.flag) {
            auto *box = new QCheckBox(q(s.caption), columns);
            m_checks.insert(q(s.flag), box);
            grid->addWidget(box, 0, column);
            // toggled also fires when showValues sets a box, so setModified has to ignore calls
            // made while m_showing is set.
            connect(box, &QCheckBox::toggled, this, [this] { applyEnabling(); setModified(); });
        } else {
            grid->addWidget(new QLabel(q(s.caption), columns), 0, column);
        }
        grid->addWidget(edit, 1, column++);
        // textEdited fires for typing but not for setText, so filling the window does not count as
        // a change.
        connect(edit, &QLineEdit::textEdited, this, &CDlgASCIIFileFormat::setModified);
    }
    auto *customText = new QLineEdit(columns);
    m_edits.insert(QStringLiteral("m_strCustomText"), customText);
    grid->addWidget(customText, 2, column - 1);
    connect(customText, &QLineEdit::textEdited, this, &CDlgASCIIFileFormat::setModified);
    layout->addWidget(columns);

    auto addCombo = [this](const QString &setting, const QStringList &items, bool editable) {
        auto *box = new QComboBox(this);
        box->setEditable(editable);
        box->addItems(items);
        m_combos.insert(setting, box);
        // Connected after addItems on purpose: filling an empty box selects its first item and
        // sends this signal, and setModified would then reach for m_save before that button is
        // made further down.
        connect(box, &QComboBox::currentTextChanged, this, &CDlgASCIIFileFormat::setModified);
        return box;
    };
    QStringList dateFormats = {u"YYMMDD"_qs, u"YYYYMMDD"_qs, u"MMDDYY"_qs, u"MMDDYYYY"_qs, u"DDMMYY"_qs, u"DDMMYYYY"_qs,
        u"YY/MM/DD"_qs, u"YYYY/MM/DD"_qs, u"MM/DD/YY"_qs, u"MM/DD/YYYY"_qs, u"DD/MM/YY"_qs, u"DD/MM/YYYY"_qs,
        u"DD-MMM-YY"_qs, u"DD-MMM-YYYY"_qs, u"DD.MM.YYYY"_qs, u"MM.DD.YYYY"_qs, u"DD.MM.YY"_qs, u"MM.DD.YY"_qs,
        u"MM-DD-YYYY"_qs, u"YYYY.MM.DD"_qs, u"YYYY.DD.MM"_qs, u"DD-MM-YYYY"_qs, u"YYYY-MM-DD"_qs, u"YYYY-DD-MM"_qs,
        u"MMM-DD-YYYY"_qs};
    dateFormats.sort();
    QStringList timeFormats = {u"HH:MM"_qs, u"HHMM"_qs, u"HHMMSS"_qs, u"HH:MM:SS"_qs};
    timeFormats.sort();
    auto *formats = new QHBoxLayout;
    formats->addWidget(new QLabel(QStringLiteral("Date format"), this));
    formats->addWidget(addCombo(QStringLiteral("m_strDateFormat"), dateFormats, true));
    formats->addWidget(new QLabel(QStringLiteral("Time format"), this));
    formats->addWidget(addCombo(QStringLiteral("m_strTimeFormat"), timeFormats, true));
    layout->addLayout(formats);

    auto *separators = new QHBoxLayout;
    // The position is the value kept in m_iDelimeter: 0 tab, 1 spaces, 2 the character in
    // m_strChars. takeValues and showValues index m_delimiters with it, so the order must stay.
    const char *delimiterCaptions[] = {"Ta&b", "S&pace(s)", "Ot&her character"};
    // Option buttons of one parent count the file-name options, a level down, as theirs too:
    // each set is a group of its own, so a click on the chosen one keeps it chosen.
    auto *delimiterGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_delimiters[i] = new QRadioButton(q(delimiterCaptions[i]), this);
        delimiterGroup->addButton(m_delimiters[i], i);
        separators->addWidget(m_delimiters[i]);
        connect(m_delimiters[i], &QRadioButton::toggled, this, [this] { applyEnabling(); setModified(); });
        if (i == 1) {
            auto *spaces = new QLineEdit(this);
            spaces->setValidator(new QIntValidator(0, CTextFormat::MaxSeparatorSpaces, spaces));
            m_edits.insert(QStringLiteral("m_strSpaces"), spaces);
            separators->addWidget(spaces);
            connect(spaces, &QLineEdit::textEdited, this, &CDlgASCIIFileFormat::setModified);
        }
    }
    separators->addWidget(addCombo(QStringLiteral("m_strChars"), {u";"_qs, u"|"_qs}, true));
    layout->addLayout(separators);

    auto *numbers = new QHBoxLayout;
    auto addCheck = [this](const QString &setting, const QString &caption, QBoxLayout *row) {
        auto *box = new QCheckBox(caption, this);
        m_checks.insert(setting, box);
        row->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { applyEnabling(); setModified(); });
        return box;
    };
    addCheck(QStringLiteral("m_bWriteDigits"), QStringLiteral("Store"), numbers);
    auto *digits = new QLineEdit(this);
    digits->setValidator(new QIntValidator(0, CTextFormat::MaxDecimals, digits));
    m_edits.insert(QStringLiteral("m_strNumberDigits"), digits);
    numbers->addWidget(digits);
    numbers->addWidget(new QLabel(QStringLiteral("decimal points"), this));
    connect(digits, &QLineEdit::textEdited, this, &CDlgASCIIFileFormat::setModified);
    addCheck(QStringLiteral("m_bCommaSign"), QStringLiteral("Use a custom &comma sign"), numbers);
    // The order matters here: showValues selects by index, 0 for the point and 1 for the comma.
    // The box is not editable, so no other sign can be entered.
    numbers->addWidget(addCombo(QStringLiteral("m_strComma"), {u"."_qs, u","_qs}, false));
    layout->addLayout(numbers);
    auto *flags = new QHBoxLayout;
    addCheck(QStringLiteral("m_bRemoveZeros"), QStringLiteral("Truncate zeros at the begin of the date"), flags);
    addCheck(QStringLiteral("m_bEnclose"), QStringLiteral("&Enclose labels in quotation marks"), flags);
    addCheck(QStringLiteral("m_bUseHyphens"), QStringLiteral("Use hyphens in symbol codes"), flags);
    layout->addLayout(flags);

    auto *lines = new QGridLayout;
    const char *lineCaptions[][2] = {{"m_strStartLine", "Start line"}, {"m_strEndLine", "End line"}};
    for (int i = 0; i < 2; ++i) {
        auto *edit = new QLineEdit(this);
        m_edits.insert(q(lineCaptions[i][0]), edit);
        lines->addWidget(new QLabel(q(lineCaptions[i][1]), this), i, 0);
        lines->addWidget(edit, i, 1);
        connect(edit, &QLineEdit::textEdited, this, &CDlgASCIIFileFormat::setModified);
    }
    lines->addWidget(new QLabel(QStringLiteral("Note: Add \\L to make a line break!"), this), 2, 1);
    layout->addLayout(lines);

    auto *names = new QGroupBox(QStringLiteral("Ascii file name"), this);
    auto *namesLayout = new QGridLayout(names);
    // The position is the layout number of TextFileNaming: PerSecurity 0, PerDay 1, Typed 2.
    const char *modeCaptions[] = {"Create a separate ASCII file for each security",
                                  "Create a separate ASCII file for each day (containing all securities)",
                                  "Create an ASCII file for all securities   Filename:"};
    auto *fileModeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_fileModes[i] = new QRadioButton(q(modeCaptions[i]), names);
        fileModeGroup->addButton(m_fileModes[i], i);
        namesLayout->addWidget(m_fileModes[i], i, 0);
        connect(m_fileModes[i], &QRadioButton::toggled, this, [this] {
            if (m_showing)
                return;
            // Switching modes fires this for the button going off and for the one going on. Asking
            // the buttons which is checked gives the layout in either call. The file-name template
            // is rebuilt at once, so m_format matches the choice before anything is saved.
            for (int m = 0; m < 3; ++m) {
                if (m_fileModes[m]->isChecked())
                    m_naming.layout = m;
            }
            BuildFileName();
            applyEnabling();
            setModified();
        });
    }
    auto addFileCheck = [this, names, namesLayout](const QString &setting, const QString &caption, int row, int col) {
        auto *box = new QCheckBox(caption, names);
        m_checks.insert(setting, box);
        namesLayout->addWidget(box, row, col);
        connect(box, &QCheckBox::toggled, this, [this] {
            // Each box's handler reads all five boxes. While showValues sets them one by one, the
            // later ones still show old values, which would overwrite the options just taken from
            // the file.
            if (m_showing)
                return;
            m_naming.symbol = m_checks.value(u"m_bFileSymbol"_qs)->isChecked();
            m_naming.name = m_checks.value(u"m_bFileName"_qs)->isChecked();
            m_naming.date = m_checks.value(u"m_bDate2"_qs)->isChecked();
            m_naming.listName = m_checks.value(u"m_bSymbolListName"_qs)->isChecked();
            m_naming.interval = m_checks.value(u"m_bAddInterval"_qs)->isChecked();
            BuildFileName();
            setModified();
        });
        return box;
    };
    addFileCheck(QStringLiteral("m_bFileSymbol"), QStringLiteral("Symbol"), 0, 1);
    addFileCheck(QStringLiteral("m_bFileName"), QStringLiteral("Name"), 0, 2);
    addFileCheck(QStringLiteral("m_bDate2"), QStringLiteral("Date"), 0, 3);
    addFileCheck(QStringLiteral("m_bSymbolListName"), QStringLiteral("Symbol list name"), 1, 1);
    // A name for each day contains the date in any case, so this box offers no choice. It is made
    // and hidden because showValues looks it up by name like the others.
    QCheckBox *listDate = addFileCheck(QStringLiteral("m_bListDate"), QStringLiteral("Date"), 1, 2);
    listDate->hide();
    listDate->setEnabled(false);
    addFileCheck(QStringLiteral("m_bAddInterval"), QStringLiteral("Add interval/periodicity to the file name"), 3, 0);
    for (const char *setting : {"m_strCustomFileName", "m_strFileExtension"}) {
        auto *edit = new QLineEdit(names);
        m_edits.insert(q(setting), edit);
        // Both fields are read whichever was typed in. A dot typed into the name makes it carry
        // its own extension, which is why applyEnabling runs as well: it then disables the
        // extension field. Typing quotes with the extension txt gives quotes.txt.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_naming.typedName = m_edits.value(u"m_strCustomFileName"_qs)->text();
            m_naming.extension = m_edits.value(u"m_strFileExtension"_qs)->text();
            BuildFileName();
            applyEnabling();
            setModified();
        });
    }
    namesLayout->addWidget(m_edits.value(u"m_strCustomFileName"_qs), 2, 1, 1, 2);
    namesLayout->addWidget(new QLabel(QStringLiteral("File extension"), names), 4, 0);
    namesLayout->addWidget(m_edits.value(u"m_strFileExtension"_qs), 4, 1);
    layout->addWidget(names);

    auto *buttons = new QHBoxLayout;
    auto addButton = [this, buttons](const QString &caption) {
        auto *button = new QPushButton(caption, this);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("&Load Configuration")), &QPushButton::clicked, this,
            &CDlgASCIIFileFormat::OnLoadConfiguration);
    // Kept in a member because setModified and applyEnabling switch it; both need it before the
    // first change signal can arrive.
    m_save = addButton(QStringLiteral("Sa&ve Configuration"));
    connect(m_save, &QPushButton::clicked, this, &CDlgASCIIFileFormat::OnSaveConfiguration);
    connect(addButton(QStringLiteral("Load &Template")), &QPushButton::clicked, this, &CDlgASCIIFileFormat::OnLoadTemplate);
    QPushButton *ok = addButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgASCIIFileFormat::accept);
    connect(addButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &CDlgASCIIFileFormat::reject);
    layout->addLayout(buttons);

    // The stored settings come first, so the window still shows values if the format file does not
    // load. A successful LoadFile replaces m_format and the naming options derived from its file
    // name.
    readRegistry();
    showValues();
    m_bModified = false;
    applyEnabling();
    // A fresh program folder has no default format file yet: the editor then opens on the
    // default format, which is no failure.
    const bool defaultNotMade = m_strPath == TextHelpers::GetProgramDirectory() + QStringLiteral("/aps.cfg")
                                && !QFileInfo::exists(m_strPath);
    // The load is tried in both cases; a missing default file only silences the message. After a
    // failed load the window keeps the stored settings shown above.
    if (!LoadFile(m_strPath) && !defaultNotMade)
        UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Failed to load the config file!"));
}

void CDlgASCIIFileFormat::setModified()
{
    // Set while showValues fills the widgets, whose signals are not changes by the user.
    if (m_showing)
        return;
    m_bModified = true;
    m_save->setEnabled(true);
}

void CDlgASCIIFileFormat::readRegistry()
{
    using namespace TickhaulProfile;
    auto text = [](const char *name, const QString &fallback) { return GetProfileString(section, q(name), fallback); };
    auto number = [](const char *name, int fallback) { return GetProfileInt(section, q(name), fallback); };
    const CTextFormat d = CTextFormat::EditorDefaults();
    CTextFormat &f = m_format;
    f.m_strDate = text("m_strDate", d.m_strDate);
    f.m_strTime = text("m_strTime", d.m_strTime);
    f.m_strOpen = text("m_strOpen", d.m_strOpen);
    f.m_strHigh = text("m_strHigh", d.m_strHigh);
    f.m_strLow = text("m_strLow", d.m_strLow);
    f.m_strClose = text("m_strClose", d.m_strClose);
    f.m_strVolume = text("m_strVolume", d.m_strVolume);
    f.m_strName = text("m_strName", d.m_strName);
    f.m_strSymbol = text("m_strSymbol", d.m_strSymbol);
    f.m_bTime = number("m_bTime", d.m_bTime);
    f.m_bOpen = number("m_bOpen", d.m_bOpen);
    f.m_bHigh = number("m_bHigh", d.m_bHigh);
    f.m_bLow = number("m_bLow", d.m_bLow);
    f.m_bVolume = number("m_bVolume", d.m_bVolume);
    f.m_bName = number("m_bName", d.m_bName);
    f.m_bSymbol = number("m_bSymbol", d.m_bSymbol);
    f.m_strTimeFormat = text("m_strTimeFormat", d.m_strTimeFormat);
    f.m_strDateFormat = text("m_strDateFormat", d.m_strDateFormat);
    f.m_strChars = text("m_strChars", d.m_strChars);
    f.m_iDelimeter = number("m_iDelimeter", d.m_iDelimeter);
    f.m_strSpaces = text("m_strSpaces", d.m_strSpaces);
    f.m_strFileName = text("m_strFileName", d.m_strFileName);
    f.m_bWriteDigits = number("m_bWriteDigits", d.m_bWriteDigits);
    f.m_strNumberDigits = text("m_strNumberDigits", d.m_strNumberDigits);
    f.m_bRemoveZeros = number("m_bRemoveZeros", d.m_bRemoveZeros);
    f.m_bEnclose = number("m_bEnclose", d.m_bEnclose);
    f.m_strStartLine = text("m_strStartLine", d.m_strStartLine);
    f.m_strEndLine = text("m_strEndLine", d.m_strEndLine);
    // For the bool fields just the number 1 counts as on, here and in the two below; the int flags
    // above keep the number as stored.
    f.m_bCommaSign = number("m_bCommaSign", d.m_bCommaSign) == 1;
    f.m_strComma = text("m_strComma", d.m_strComma);
    f.m_strCustomText = text("m_strCustomText", d.m_strCustomText);
    f.m_strCustomTextCol = text("m_strCustomTextCol", d.m_strCustomTextCol);
    f.m_bCustomText = number("m_bCustomText", d.m_bCustomText) == 1;
    f.m_bUseHyphens = number("m_bUseHyphens", d.m_bUseHyphens) == 1;
    f.m_bUnAdClose = number("m_bUnAdClose", d.m_bUnAdClose);
    f.m_bSplit = number("m_bSplit", d.m_bSplit);
    f.m_bDividend = number("m_bDividend", d.m_bDividend);
    f.m_strUnAdClose = text("m_strUnAdClose", d.m_strUnAdClose);
    f.m_strSplit = text("m_strSplit", d.m_strSplit);
    f.m_strDividend = text("m_strDividend", d.m_strDividend);
    // Runs once the delimiter mode, the character and the spaces are in place, as in takeValues.
    f.DeriveSeparator();
    // Fallbacks for the naming options are the struct's own initial values. The layout and the
    // typed name are not read here; they come from the file name when LoadFile calls
    // deriveFileState.
    const TextFileNaming n;
    m_naming.date = number("m_bDate2", n.date) != 0;
    m_naming.symbol = number("m_bFileSymbol", n.symbol) != 0;
    m_naming.name = number("m_bFileName", n.name) != 0;
    m_bListDate = number("m_bListDate", 1) != 0;
    m_naming.listName = number("m_bSymbolListName", n.listName) != 0;
    m_naming.interval = number("m_bAddInterval", n.interval) != 0;
    m_naming.extension = GetProfileString(section, u"m_strFileExtension"_qs, n.extension);
}

void CDlgASCIIFileFormat::writeRegistry()
{
    using namespace TickhaulProfile;
    // Callers run takeValues first, so m_format holds what the window shows; the naming options
    // are kept current by the handlers.
    const CTextFormat &f = m_format;
    const QList<std::pair<const char *, QString>> texts = {
        {"m_strDate", f.m_strDate}, {"m_strTime", f.m_strTime}, {"m_strOpen", f.m_strOpen}, {"m_strHigh", f.m_strHigh},
        {"m_strLow", f.m_strLow}, {"m_strClose", f.m_strClose}, {"m_strVolume", f.m_strVolume},
        {"m_strName", f.m_strName}, {"m_strSymbol", f.m_strSymbol}, {"m_strTimeFormat", f.m_strTimeFormat},
        {"m_strDateFormat", f.m_strDateFormat}, {"m_strChars", f.m_strChars}, {"m_strSpaces", f.m_strSpaces},
        {"m_strFileName", f.m_strFileName}, {"m_strNumberDigits", f.m_strNumberDigits},
        {"m_strStartLine", f.m_strStartLine}, {"m_strEndLine", f.m_strEndLine},
        {"m_strComma", m_combos.value(u"m_strComma"_qs)->currentText()}, {"m_strCustomText", f.m_strCustomText},
        {"m_strCustomTextCol", f.m_strCustomTextCol}, {"m_strUnAdClose", f.m_strUnAdClose},
        {"m_strSplit", f.m_strSplit}, {"m_strDividend", f.m_strDividend}, {"m_strFileExtension", u"txt"_qs},
    };
    QList<std::pair<QString, QString>> values;
    for (const auto &[name, value] : texts)
        values.append({q(name), value});
    const QList<std::pair<const char *, int>> numbers = {
        {"m_bTime", f.m_bTime}, {"m_bOpen", f.m_bOpen}, {"m_bHigh", f.m_bHigh}, {"m_bLow", f.m_bLow},
        {"m_bVolume", f.m_bVolume}, {"m_bName", f.m_bName}, {"m_bSymbol", f.m_bSymbol},
        {"m_iDelimeter", f.m_iDelimeter}, {"m_bWriteDigits", f.m_bWriteDigits}, {"m_bRemoveZeros", f.m_bRemoveZeros},
        {"m_bEnclose", f.m_bEnclose}, {"m_bCommaSign", f.m_bCommaSign ? 1 : 0}, {"m_bCustomText", f.m_bCustomText ? 1 : 0},
        {"m_bUseHyphens", f.m_bUseHyphens ? 1 : 0}, {"m_bUnAdClose", f.m_bUnAdClose}, {"m_bSplit", f.m_bSplit},
        {"m_bDividend", f.m_bDividend}, {"m_bFileSymbol", m_naming.symbol}, {"m_bFileName", m_naming.name},
        {"m_bListDate", m_bListDate}, {"m_bSymbolListName", m_naming.listName}, {"m_bAddInterval", m_naming.interval},
    };
    for (const auto &[name, value] : numbers)
        values.append({q(name), QString::number(value)});
    WriteProfileStrings(section, values);
}

// Puts m_format and m_naming into the widgets. Callers follow it with applyEnabling, since a box
// already in the wanted state sends no signal and so would not update what depends on it.
void CDlgASCIIFileFormat::showValues()
{
    m_showing = true;
    const CTextFormat &f = m_format;
    const QList<std::pair<const char *, QString>> texts = {
        {"m_strDate", f.m_strDate}, {"m_strTime", f.m_strTime}, {"m_strOpen", f.m_strOpen}, {"m_strHigh", f.m_strHigh},
        {"m_strLow", f.m_strLow}, {"m_strClose", f.m_strClose}, {"m_strVolume", f.m_strVolume},
        {"m_strName", f.m_strName}, {"m_strSymbol", f.m_strSymbol}, {"m_strSpaces", f.m_strSpaces},
        {"m_strNumberDigits", f.m_strNumberDigits}, {"m_strStartLine", f.m_strStartLine},
        {"m_strEndLine", f.m_strEndLine}, {"m_strCustomText", f.m_strCustomText},
        {"m_strCustomTextCol", f.m_strCustomTextCol}, {"m_strUnAdClose", f.m_strUnAdClose},
        {"m_strSplit", f.m_strSplit}, {"m_strDividend", f.m_strDividend},
        {"m_strCustomFileName", m_naming.typedName}, {"m_strFileExtension", m_naming.extension},
    };
    for (const auto &[name, value] : texts)
        m_edits.value(q(name))->setText(value);
    const QList<std::pair<const char *, bool>> flags = {
        {"m_bTime", f.m_bTime}, {"m_bOpen", f.m_bOpen}, {"m_bHigh", f.m_bHigh}, {"m_bLow", f.m_bLow},
        {"m_bVolume", f.m_bVolume}, {"m_bName", f.m_bName}, {"m_bSymbol", f.m_bSymbol},
        {"m_bWriteDigits", f.m_bWriteDigits}, {"m_bRemoveZeros", f.m_bRemoveZeros}, {"m_bEnclose", f.m_bEnclose},
        {"m_bCommaSign", f.m_bCommaSign}, {"m_bCustomText", f.m_bCustomText}, {"m_bUseHyphens", f.m_bUseHyphens},
        {"m_bUnAdClose", f.m_bUnAdClose}, {"m_bSplit", f.m_bSplit}, {"m_bDividend", f.m_bDividend},
        {"m_bFileSymbol", m_naming.symbol}, {"m_bFileName", m_naming.name}, {"m_bDate2", m_naming.date},
        {"m_bSymbolListName", m_naming.listName}, {"m_bListDate", m_bListDate}, {"m_bAddInterval", m_naming.interval},
    };
    for (const auto &[name, value] : flags)
        m_checks.value(q(name))->setChecked(value);
    // An editable box takes a text that is not in its list, so a format from the file is shown
    // even where the list lacks it.
    m_combos.value(u"m_strDateFormat"_qs)->setCurrentText(f.m_strDateFormat);
    m_combos.value(u"m_strTimeFormat"_qs)->setCurrentText(f.m_strTimeFormat);
    m_combos.value(u"m_strChars"_qs)->setCurrentText(f.m_strChars);
    m_combos.value(u"m_strComma"_qs)->setCurrentIndex(f.m_strComma == u"," ? 1 : 0);
    if (f.m_iDelimeter >= 0 && f.m_iDelimeter <= 2) {
        m_delimiters[f.m_iDelimeter]->setChecked(true);
    } else {
        // A mode the window does not offer gives no separator: no button shows it.
        QButtonGroup *group = m_delimiters[0]->group();
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for the loop and set again after it.
        group->setExclusive(false);
        for (QRadioButton *button : m_delimiters)
            button->setChecked(false);
        group->setExclusive(true);
    }
    m_fileModes[qBound(0, m_naming.layout, 2)]->setChecked(true);
    // Cleared at the single end of the method: an early return above would leave the window deaf
    // to changes.
    m_showing = false;
}

// Copies the window into m_format first and judges the columns afterwards, so m_format is changed
// even when the result is false. The window then stays open or the save is given up, and the next
// call copies again. OnLoadTemplate uses the copying and ignores the result.
bool CDlgASCIIFileFormat::takeValues()
{
    CTextFormat &f = m_format;
    auto text = [this](const char *name) { return m_edits.value(q(name))->text(); };
    auto flag = [this](const char *name) { return m_checks.value(q(name))->isChecked(); };
    f.m_strDate = text("m_strDate");
    f.m_strTime = text("m_strTime");
    f.m_strOpen = text("m_strOpen");
    f.m_strHigh = text("m_strHigh");
    f.m_strLow = text("m_strLow");
    f.m_strClose = text("m_strClose");
    f.m_strVolume = text("m_strVolume");
    f.m_strName = text("m_strName");
    f.m_strSymbol = text("m_strSymbol");
    f.m_strSpaces = text("m_strSpaces");
    f.m_strNumberDigits = text("m_strNumberDigits");
    f.m_strStartLine = text("m_strStartLine");
    f.m_strEndLine = text("m_strEndLine");
    f.m_strCustomText = text("m_strCustomText");
    f.m_strCustomTextCol = text("m_strCustomTextCol");
    f.m_strUnAdClose = text("m_strUnAdClose");
    f.m_strSplit = text("m_strSplit");
    f.m_strDividend = text("m_strDividend");
    f.m_bTime = flag("m_bTime");
    f.m_bOpen = flag("m_bOpen");
    f.m_bHigh = flag("m_bHigh");
    f.m_bLow = flag("m_bLow");
    f.m_bVolume = flag("m_bVolume");
    f.m_bName = flag("m_bName");
    f.m_bSymbol = flag("m_bSymbol");
    f.m_bWriteDigits = flag("m_bWriteDigits");
    f.m_bRemoveZeros = flag("m_bRemoveZeros");
    f.m_bEnclose = flag("m_bEnclose");
    f.m_bCommaSign = flag("m_bCommaSign");
    f.m_bCustomText = flag("m_bCustomText");
    f.m_bUseHyphens = flag("m_bUseHyphens");
    f.m_bUnAdClose = flag("m_bUnAdClose");
    f.m_bSplit = flag("m_bSplit");
    f.m_bDividend = flag("m_bDividend");
    f.m_strDateFormat = m_combos.value(u"m_strDateFormat"_qs)->currentText();
    f.m_strTimeFormat = m_combos.value(u"m_strTimeFormat"_qs)->currentText();
    f.m_strChars = m_combos.value(u"m_strChars"_qs)->currentText();
    f.m_strComma = m_combos.value(u"m_strComma"_qs)->currentText();
    // With no button checked m_iDelimeter keeps its number, so a mode the window does not offer
    // survives opening and saving.
    for (int i = 0; i < 3; ++i) {
        if (m_delimiters[i]->isChecked())
            f.m_iDelimeter = i;
    }
    // The separator as the file will give it, for what is judged before the file is saved.
    f.DeriveSeparator();
    m_naming.typedName = text("m_strCustomFileName");
    m_naming.extension = text("m_strFileExtension");
    // TextToInt gives 0 for an empty or non-numeric text, which fails the range: 3 passes, while
    // 0, 11 and an empty field do not.
    auto inRange = [](const QString &column) { const int n = TextToInt(column); return n >= 1 && n <= 10; };
    // Date and close are needed in each format; open, high, low, volume, name and symbol are
    // judged just where their box is checked.
    const bool ok = inRange(f.m_strDate) && inRange(f.m_strClose) && (!f.m_bOpen || inRange(f.m_strOpen))
        && (!f.m_bHigh || inRange(f.m_strHigh)) && (!f.m_bLow || inRange(f.m_strLow))
        && (!f.m_bVolume || inRange(f.m_strVolume)) && (!f.m_bName || inRange(f.m_strName))
        && (!f.m_bSymbol || inRange(f.m_strSymbol));
    if (!ok)
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("The column number must be between 1 and 10!"));
    return ok;
}

// Works out each enabled state afresh from the check boxes, the buttons and m_naming, so it may be
// called at any time once the widgets exist, and more often than needed. Disabled fields keep
// their text, and takeValues still reads it.
void CDlgASCIIFileFormat::applyEnabling()
{
    for (const ColumnSetting &s : columnSettings) {
        if (s.flag)
            m_edits.value(q(s.column))->setEnabled(m_checks.value(q(s.flag))->isChecked());
    }
    m_combos.value(u"m_strTimeFormat"_qs)->setEnabled(m_checks.value(u"m_bTime"_qs)->isChecked());
    m_edits.value(u"m_strCustomText"_qs)->setEnabled(m_checks.value(u"m_bCustomText"_qs)->isChecked());
    m_edits.value(u"m_strSpaces"_qs)->setEnabled(m_delimiters[1]->isChecked());
    m_combos.value(u"m_strChars"_qs)->setEnabled(m_delimiters[2]->isChecked());
    m_edits.value(u"m_strNumberDigits"_qs)->setEnabled(m_checks.value(u"m_bWriteDigits"_qs)->isChecked());
    m_combos.value(u"m_strComma"_qs)->setEnabled(m_checks.value(u"m_bCommaSign"_qs)->isChecked());
    // The layout comes from m_naming, not from the mode buttons, so handlers set it before they
    // call this.
    const int layout = m_naming.layout;
    for (const char *name : {"m_bFileSymbol", "m_bFileName", "m_bDate2"})
        m_checks.value(q(name))->setEnabled(layout == TextFileNaming::PerSecurity);
    m_checks.value(u"m_bSymbolListName"_qs)->setEnabled(layout == TextFileNaming::PerDay);
    m_edits.value(u"m_strCustomFileName"_qs)->setEnabled(layout == TextFileNaming::Typed);
    // A typed name is kept as it is typed: the interval is added only to the names of the options.
    m_checks.value(u"m_bAddInterval"_qs)->setEnabled(layout != TextFileNaming::Typed);
    // A typed name ending in an extension of its own keeps it; the field adds one to a name without.
    m_edits.value(u"m_strFileExtension"_qs)->setEnabled(layout != TextFileNaming::Typed || !m_naming.TypedNameHasExtension());
    m_save->setEnabled(m_bModified);
}

void CDlgASCIIFileFormat::deriveFileState()
{
    // Turns the stored template back into options: the symbol and date placeholders joined by _
    // and ending in .txt select a file for each security with those two boxes on, while quotes.txt
    // fits no set of options and becomes a typed name.
    m_naming.TakeTemplate(m_format.m_strFileName);
    m_bListDate = true;
}

bool CDlgASCIIFileFormat::LoadFile(const QString &path)
{
    // Loaded into a local first, so a failed load leaves the window, m_format and m_strPath as
    // they were.
    CTextFormat loaded;
    if (path.isEmpty() || !loaded.Load(path))
        return false;
    m_format = loaded;
    deriveFileState();
    showValues();
    applyEnabling();
    m_strPath = path;
    m_bModified = false;
    m_save->setEnabled(false);
    return true;
}

// m_strFileName is derived from m_naming: each handler that changes an option calls this, and
// saveFile once more before it writes.
QString CDlgASCIIFileFormat::BuildFileName()
{
    m_format.m_strFileName = m_naming.Template();
    return m_format.m_strFileName;
}

bool CDlgASCIIFileFormat::SaveFile(const QString &path)
{
    return saveFile(path, true);
}

// Checks the window's state and writes it to path. A refused check or a failed write returns false
// and leaves m_bModified as it was, so the changes still count as unsaved. m_strPath is not
// touched here. With announce false the success message is left out, which accept uses when it
// writes a missing file by itself.
bool CDlgASCIIFileFormat::saveFile(const QString &path, bool announce)
{
    if (!takeValues())
        return false;
    // Neither box on would leave a name that says nothing of the security: with the date on, just
    // _ and the date placeholder before the extension.
    if (m_naming.layout == TextFileNaming::PerSecurity && !m_naming.symbol && !m_naming.name) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Please select if you want to use the symbol and/or the name as ASCII file name!"));
        return false;
    }
    m_bListDate = true;
    // Runs after takeValues has read the typed name and the extension, and before
    // warnOfUntoldLines, which judges the template.
    BuildFileName();
    // The name is trimmed for the test, so one made of blanks is refused too.
    if (m_naming.layout == TextFileNaming::Typed && m_naming.typedName.trimmed().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Enter a file name!"));
        m_edits.value(u"m_strCustomFileName"_qs)->setFocus();
        return false;
    }
    // A typed name may go without an extension: the field then adds none.
    if (m_naming.layout != TextFileNaming::Typed && m_naming.extension.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Enter a file extension!"));
        return false;
    }
    // The warning does not stop the save; the format is written after it.
    warnOfUntoldLines();
    if (!m_format.Save(path)) {
        UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Failed to create config file!"));
        return false;
    }
    if (announce)
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("File format saved successfully!"));
    m_bModified = false;
    m_save->setEnabled(false);
    return true;
}

// A file name that several securities share, with lines that hold neither a symbol nor a name,
// gives files whose lines do not say whose they are.
void CDlgASCIIFileFormat::warnOfUntoldLines()
{
    const QString &t = m_format.m_strFileName;
    // Judged by the template alone. A list name with the date, or a typed quotes.txt, holds
    // neither placeholder and so counts as shared; a name for each security holds one of them and
    // returns below.
    const bool shared = !t.contains(QLatin1String("<SYMBOL>"), Qt::CaseInsensitive)
        && !t.contains(QLatin1String("<NAME>"), Qt::CaseInsensitive);
    const SecurityLines lines(m_format);
    if (!shared || lines.TellsApart())
        return;
    // A symbol or a name run together with its neighbours says no more than none.
    const QString why = lines.IdentityColumn() > 0
        ? QStringLiteral("their columns follow each other without a separator: the lines do not say where the symbol or "
                         "the name begins, so they will not say whose they are.")
        : QStringLiteral("their lines hold neither the symbol nor the name: they will not say whose they are.");
    // The same test as above picks the matching advice: where a column is chosen but runs into its
    // neighbours a separator helps, and where none is chosen one has to be.
    const QString cure = lines.IdentityColumn() > 0
        ? QStringLiteral("Choose a separator to tell the securities apart.")
        : QStringLiteral("Select the symbol or the name column to tell the securities apart.");
    UiPrompts::Message(this, QMessageBox::Warning,
                       QStringLiteral("Several securities share the files of this name, but ") + why
                           + QStringLiteral(" A history stored again then adds its records once more, and removing a "
                                            "security keeps its lines. ")
                           + cure);
}

void CDlgASCIIFileFormat::OnLoadConfiguration()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Load Configuration"), m_strPath, filter, false);
    if (!path.isEmpty() && !LoadFile(path))
        UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Failed to load the config file!"));
}

void CDlgASCIIFileFormat::OnSaveConfiguration()
{
    if (!takeValues())
        return;
    // The settings are stored before a path is asked for, so they are kept even if no file is
    // chosen.
    writeRegistry();
    QString path = UiPrompts::FileName(this, QStringLiteral("Save Configuration"), m_strPath, filter, true);
    if (path.isEmpty())
        return;
    // Only the file's own name goes to lower case: folders keep the case they have on disk.
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a / the position is -1, and mid(0) and left(0) still give the whole name and an
    // empty folder. /home/Me/Daily.CFG becomes /home/Me/daily.cfg, the ending being cut and added
    // again so that it is there exactly once.
    QString name = path.mid(slash + 1).toLower();
    if (name.endsWith(QLatin1String(".cfg")))
        name.chop(4);
    path = path.left(slash + 1) + name + QStringLiteral(".cfg");
    m_strPath = path;
    SaveFile(path);
}

void CDlgASCIIFileFormat::OnLoadTemplate()
{
    // Called for the copy it makes: typed values not covered by the preset then survive showValues
    // below. A column out of range brings its message but does not stop the preset.
    takeValues();
    // ApplyPreset sets these three for Wealth-Lab and leaves them alone for the rest, so they are
    // cleared beforehand.
    m_format.m_bUnAdClose = m_format.m_bSplit = m_format.m_bDividend = 0;
    CDlgASCIIFormatTemplates templates(this);
    if (templates.exec() == QDialog::Accepted)
        ApplyPreset(templates.m_strSelected);
    showValues();
    applyEnabling();
    setModified();
}

// Overwrites the format fields that the preset row holds and keeps others, such as the enclosing
// quotation marks. A name that matches no row changes nothing.
void CDlgASCIIFileFormat::ApplyPreset(const QString &name)
{
    for (const Preset &p : presets) {
        if (q(p.name) != name)
            continue;
        CTextFormat &f = m_format;
        f.m_strStartLine = q(p.start);
        f.m_strEndLine = q(p.end);
        f.m_strDate = q(p.date);
        f.m_strClose = q(p.close);
        // The flag follows from the text: an empty one switches the column off and empties its
        // field, while 2 for open gives a flag of 1 and the column text 2.
        auto column = [](const char *value, int &flag, QString &columnText) {
            flag = *value ? 1 : 0;
            columnText = q(value);
        };
        column(p.time, f.m_bTime, f.m_strTime);
        column(p.open, f.m_bOpen, f.m_strOpen);
        column(p.high, f.m_bHigh, f.m_strHigh);
        column(p.low, f.m_bLow, f.m_strLow);
        column(p.volume, f.m_bVolume, f.m_strVolume);
        column(p.nameColumn, f.m_bName, f.m_strName);
        column(p.symbol, f.m_bSymbol, f.m_strSymbol);
        f.m_bCustomText = p.custom;
        f.m_strCustomText = q(p.customText);
        f.m_strCustomTextCol = q(p.customColumn);
        f.m_strDateFormat = q(p.dateFormat);
        f.m_strTimeFormat = q(p.timeFormat);
        f.m_strChars = q(p.separator);
        // Mode 2 is the other character, so the row's separator, just put into m_strChars, is the
        // one selected.
        f.m_iDelimeter = 2;
        f.m_bUseHyphens = false;
        if (name == u"Wealth-Lab") {
            // These columns continue the start line of this preset: its seventh to ninth headings
            // are the unadjusted close, the dividend and the split. Mode 0 is the tab, which that
            // line uses between its headings, and numbers are stored with 5 decimals.
            f.m_bUnAdClose = f.m_bDividend = f.m_bSplit = 1;
            f.m_strUnAdClose = QStringLiteral("7");
            f.m_strDividend = QStringLiteral("8");
            f.m_strSplit = QStringLiteral("9");
            f.m_iDelimeter = 0;
            f.m_bWriteDigits = 1;
            f.m_strNumberDigits = QStringLiteral("5");
        }
        const QString extension = q(p.extension);
        // The text up to the first dot is kept and the extension replaced: quotes.txt with MS
        // Excel becomes quotes.csv.
        const qsizetype dot = f.m_strFileName.indexOf(u'.');
        f.m_strFileName = (dot >= 0 ? f.m_strFileName.left(dot) : QString()) + u'.' + extension;
        // The options show the new name: the extension field, or a typed name as it now reads.
        m_naming.TakeTemplate(f.m_strFileName);
        return;
    }
}

// Cancel and a refused or failed save keep the window open. No closes it without writing the
// format file and ends as rejected, so the caller can tell it from OK. With nothing modified no
// question is asked.
void CDlgASCIIFileFormat::accept()
{
    bool cancelled = false;
    if (m_bModified) {
        const auto answer = UiPrompts::Message(this, QMessageBox::Question,
                                               QStringLiteral("Do you want to save your changes?"),
                                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes && !SaveFile(m_strPath)) {
            UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Failed to store the file!"));
            return;
        }
        cancelled = answer == QMessageBox::No;
    }
    // Needed where nothing was saved above, so that writeRegistry stores what the window shows; a
    // column out of range keeps the window open even after No.
    if (!takeValues())
        return;
    // A format file that is not there yet is written as the window shows it: a download would
    // otherwise write its own defaults, which the window need not show.
    if (!cancelled && !m_bModified && !m_strPath.isEmpty() && !QFileInfo(m_strPath).isFile() && !saveFile(m_strPath, false))
        return;
    // Reached after No as well: the settings are stored though the file is not.
    writeRegistry();
    if (cancelled)
        QDialog::reject();
    else
        QDialog::accept();
}
