/*
 * Shows the stored price file formats in a sorted list and lets the user create, change or delete
 * them. The window is either browsing or editing: m_editing holds the mode, EnableControls turns
 * it into enabled controls, and a non-null m_newFormat marks the edit as a creation. LoadList
 * copies the import control's formats into m_formats and gives each list row an id into it;
 * selecting a row makes LoadFormat fill the fields. Saving runs through ValidateAndSave, which
 * checks the required fields, has SaveFormat write the definition, rebuilds the list and tells the
 * rest of the program through m_refresh. Captions and data are loaded by Form_Load, which needs
 * the controls from buildControls to exist.
 */
#include "charting/dataio/ui/frmFileFormatSetup.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Dialog.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/frmDontShowAgainDialog.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/clsFileFormat.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/ProgramFolder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// 10830 by 6675 twips at 15 twips a pixel, the frame and caption included.
constexpr int kWindowWidth = 722;
constexpr int kWindowHeight = 445;
constexpr int kMaxTextLength = 100;
constexpr int kListWidth = 200;
constexpr int kFieldWidth = 130;

// Ids of the window's texts.
constexpr int kCaption = 1247;
constexpr int kNoName = 1282;
constexpr int kNoNameTitle = 1283;
constexpr int kNoColumns = 1284;
constexpr int kNoColumnsTitle = 1285;
constexpr int kNoSeparator = 1286;
constexpr int kNoSeparatorTitle = 1287;
constexpr int kCannotEdit = 1288;
constexpr int kCannotEditTitle = 1289;
constexpr int kCannotDelete = 1290;
constexpr int kCannotDeleteTitle = 1291;
constexpr int kDeleteQuestion = 1294;
constexpr int kDeleteTitle = 1295;
constexpr int kSaveChanges = 1296;
constexpr int kSaveChangesTitle = 1297;
constexpr int kNewFormatName = 1298;
constexpr int kCancelChanges = 731;
constexpr int kCancelChangesTitle = 732;

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

// A sorted list box orders names without regard to letter case.
class FormatItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        // Inside this class text() is the item's own label, which hides the text(id, english)
        // helper above.
        const int order = QString::compare(text(), other.text(), Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, so two different names
        // never count as equal and their order is fixed: "CSV" comes before "csv", because
        // capitals have the lower character codes.
        return order != 0 ? order < 0 : text() < other.text();
    }
};

// The notes beside the fields are set smaller so that most of them keep to one line.
QLabel *infoLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QFont font = label->font();
    // Scaled from the label's inherited font instead of set to a fixed size, so the notes follow
    // the system font: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The words the columns field takes, for its F1 help: the column tokens of a definition.
const char16_t *const kColumnTokens[] = {u"Code", u"Name", u"Date", u"Time", u"DateAndTime",
                                         u"DateCode", u"Open", u"High", u"Low", u"Close",
                                         u"Volume", u"StexTypeId"};

// The length limit holds for text set by the program as well as for typed text, since QLineEdit
// cuts both at its maximum length.
QLineEdit *textBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setMaxLength(kMaxTextLength);
    return box;
}

// Answers 0 when the row does not exist, such as row -1 of a list without a selection. Ids given
// out by LoadList start at 1, so callers can treat 0 as no format.
int32_t itemData(const QListWidget *list, int row)
{
    const QListWidgetItem *item = list->item(row);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

} // namespace

// The import control is made in the initialiser list because Form_Load already reads formats
// through it. The refresh callback may be empty; it is tested before each call.
frmFileFormatSetup::frmFileFormatSetup(RefreshForms refresh, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_dataImport(std::make_unique<ctlDataImport>())
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("frmFileFormatSetup"));
    buildControls();
    Form_Load();
}

// Defined here, where ctlDataImport is a complete type, which deleting the object behind
// m_dataImport requires.
frmFileFormatSetup::~frmFileFormatSetup() = default;

// Controls are made in the order of the fields, which is also the order Enter and Tab follow.
void frmFileFormatSetup::buildControls()
{
    lblSelectFileFormat = new QLabel(this);
    lstFileFormats = new QListWidget(this);
    // Sorting goes through FormatItem::operator<, so a row number says nothing about a format's
    // position in m_formats. Code that needs the format must go through the id stored in the item.
    lstFileFormats->setSortingEnabled(true);
    lblSelectFileFormat->setBuddy(lstFileFormats);
    cmdEdit = new QPushButton(this);
    cmdDelete = new QPushButton(this);
    cmdAdd = new QPushButton(this);

    fraOptions = new QGroupBox(this);
    lblName = new QLabel(fraOptions);
    txtName = textBox(fraOptions);
    lblColumns = new QLabel(fraOptions);
    txtColumns = textBox(fraOptions);
    lblFilenameContains = new QLabel(fraOptions);
    cboFilenameContains = new QComboBox(fraOptions);
    cboFilenameContains->setEditable(true);
    // Text typed into the box must not become a new entry of the drop-down list.
    cboFilenameContains->setInsertPolicy(QComboBox::NoInsert);
    // Typed text stays as typed: no completion that would turn "CODE" into the item "Code".
    cboFilenameContains->setCompleter(nullptr);
    lblColumnSeparator = new QLabel(fraOptions);
    txtColumnSeparator = textBox(fraOptions);
    lblColumnSeparatorInfo = infoLabel(fraOptions);
    lblDateFormat = new QLabel(fraOptions);
    txtDateFormat = textBox(fraOptions);
    lblDateFormatInfo = infoLabel(fraOptions);
    lblTimeFormat = new QLabel(fraOptions);
    txtTimeFormat = textBox(fraOptions);
    lblTimeFormatInfo = infoLabel(fraOptions);
    lblHeaderLines = new QLabel(fraOptions);
    txtHeaderLines = textBox(fraOptions);
    lblHeaderLinesInfo = infoLabel(fraOptions);
    lblAmountInCents = new QLabel(fraOptions);
    chkAmountInCents = new QCheckBox(fraOptions);
    lblAmountInCentsInfo = infoLabel(fraOptions);
    lblVolumeUnits = new QLabel(fraOptions);
    txtVolumeUnits = textBox(fraOptions);
    lblVolumeUnitsInfo = infoLabel(fraOptions);
    lblDecimalChar = new QLabel(fraOptions);
    txtDecimalChar = textBox(fraOptions);
    lblDecimalCharInfo = infoLabel(fraOptions);
    lblCustomSettingName = new QLabel(fraOptions);
    txtCustomSettingName = textBox(fraOptions);
    lblCustomSettingValue = new QLabel(fraOptions);
    txtCustomSettingValue = textBox(fraOptions);
    lblCustomSettingInfo = infoLabel(fraOptions);
    lblFileExtension = new QLabel(fraOptions);
    txtFileExtension = textBox(fraOptions);
    lblFileExtensionInfo = infoLabel(fraOptions);
    cmdSave = new QPushButton(fraOptions);
    cmdCancel = new QPushButton(fraOptions);
    cmdClose = new QPushButton(this);

    auto *fields = new QGridLayout(fraOptions);
    fields->setVerticalSpacing(1);
    fields->setHorizontalSpacing(6);
    fields->setColumnStretch(2, 1);
    // The name, the columns list and the custom setting's name have no note beside them: they take
    // its room as well, so that a list of every column and a long setting name read whole.
    const struct { QLabel *label; QWidget *field; QLabel *info; bool wide; } rows[] = {
        {lblName, txtName, nullptr, true},
        {lblColumns, txtColumns, nullptr, true},
        {lblFilenameContains, cboFilenameContains, nullptr, false},
        {lblColumnSeparator, txtColumnSeparator, lblColumnSeparatorInfo, false},
        {lblDateFormat, txtDateFormat, lblDateFormatInfo, false},
        {lblTimeFormat, txtTimeFormat, lblTimeFormatInfo, false},
        {lblHeaderLines, txtHeaderLines, lblHeaderLinesInfo, false},
        {lblAmountInCents, chkAmountInCents, lblAmountInCentsInfo, false},
        {lblVolumeUnits, txtVolumeUnits, lblVolumeUnitsInfo, false},
        {lblDecimalChar, txtDecimalChar, lblDecimalCharInfo, false},
        {lblCustomSettingName, txtCustomSettingName, nullptr, true},
        {lblCustomSettingValue, txtCustomSettingValue, lblCustomSettingInfo, false},
        {lblFileExtension, txtFileExtension, lblFileExtensionInfo, false},
    };
    // Grid rows follow the table above: the 13 entries take rows 0 to 12, and row ends at 13, the
    // line the Save and Cancel buttons then take across all three columns.
    int row = 0;
    for (const auto &r : rows) {
        fields->addWidget(r.label, row, 0);
        if (r.wide) {
            r.field->setMinimumWidth(kFieldWidth);
            // A wide field spans the field and note columns, with its usual width only as a
            // minimum; an entry marked wide must therefore have no note, or the two would overlap.
            fields->addWidget(r.field, row, 1, 1, 2);
        } else {
            r.field->setFixedWidth(kFieldWidth);
            fields->addWidget(r.field, row, 1);
        }
        if (r.info)
            fields->addWidget(r.info, row, 2);
        ++row;
    }
    auto *saveButtons = new QHBoxLayout;
    saveButtons->addStretch();
    saveButtons->addWidget(cmdSave);
    saveButtons->addWidget(cmdCancel);
    fields->addLayout(saveButtons, row, 0, 1, 3);

    lstFileFormats->setFixedWidth(kListWidth);
    auto *left = new QVBoxLayout;
    left->addWidget(lblSelectFileFormat);
    left->addWidget(lstFileFormats, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(4);
    // The three share the list's width, by the length of their captions, instead of taking
    // the style's wider least size.
    const std::pair<QPushButton *, int> shares[] = {{cmdEdit, 2}, {cmdDelete, 3}, {cmdAdd, 4}};
    for (const auto &[button, share] : shares) {
        button->setMinimumWidth(0);
        // The Ignored policy makes the layout disregard the caption's preferred width, leaving
        // only the stretch factors. With a list of 200 pixels and two gaps of 4, 192 remain for 2
        // + 3 + 4 = 9 shares, so the buttons get about 43, 64 and 85 pixels.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        listButtons->addWidget(button, share);
    }
    left->addLayout(listButtons);

    auto *root = new QGridLayout(this);
    root->addLayout(left, 0, 0);
    root->addWidget(fraOptions, 0, 1);
    root->addWidget(cmdClose, 1, 1, Qt::AlignRight);
    root->setColumnStretch(1, 1);
    root->setContentsMargins(8, 8, 8, 8);

    // The row-changed signal, unlike a click signal, also fires for keyboard moves and for
    // setCurrentRow. LoadList and ValidateAndSave rely on this to fill the fields by merely
    // selecting a row.
    connect(lstFileFormats, &QListWidget::currentRowChanged, this,
            [this] { lstFileFormats_Click(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    // Only while this window is the active one: as a child of the main window its top-level
    // window is the main window, shared with every other child.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { showColumnsHelp(); });

    // Any change of a field's text counts, also the window's own filling of the fields.
    for (QWidget *field : editFields()) {
        if (auto *box = qobject_cast<QLineEdit *>(field)) {
            connect(box, &QLineEdit::textChanged, this, [this] { setChanged(); });
            box->installEventFilter(this);
        }
    }
    connect(cboFilenameContains, &QComboBox::editTextChanged, this, [this] { setChanged(); });
    // Picking the entry that is already shown leaves the text as it is and sends no
    // editTextChanged, so the choice itself is connected as well.
    connect(cboFilenameContains, &QComboBox::activated, this, [this] { setChanged(); });
    connect(chkAmountInCents, &QCheckBox::stateChanged, this, [this] { setChanged(); });
    // Keys reach the combo box's own text box first, which would take Enter as a choice.
    cboFilenameContains->installEventFilter(this);
    cboFilenameContains->lineEdit()->installEventFilter(this);
    chkAmountInCents->installEventFilter(this);
}

// The one list of fields that can be edited. It drives the change tracking and event filters in
// buildControls, the clearing in ClearFormat and the enabling in EnableControls. A new field
// belongs here and also needs its own lines in LoadFormat and SaveFormat.
QList<QWidget *> frmFileFormatSetup::editFields() const
{
    return {txtName, txtColumns, cboFilenameContains, txtColumnSeparator, txtDateFormat,
            txtTimeFormat, txtHeaderLines, chkAmountInCents, txtVolumeUnits, txtDecimalChar,
            txtCustomSettingName, txtCustomSettingValue, txtFileExtension};
}

// Watches the edit fields for two things. Return and keypad Enter are both handed to
// General::CheckEnterKey as character 13 and then swallowed, so the field never acts on them
// itself. Gaining focus highlights the text of a text box, including the one inside the combo box,
// and the event still travels on; the check box and the combo box itself fail the cast and are
// left alone.
bool frmFileFormatSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            int keyAscii = 13;
            General::CheckEnterKey(keyAscii);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            General::HighlightText(box);
    }
    return QWidget::eventFilter(watched, event);
}

// The order matters: LoadFormats must read the definitions before LoadList asks for them, and
// EnableControls comes last because the Edit and Delete buttons depend on whether the list has
// entries. Adding the combo box entries changes its text, which the selection made in LoadList
// then replaces with the format's own value.
void frmFileFormatSetup::Form_Load()
{
    setFixedSize(kWindowWidth, kWindowHeight);
    m_editing = false;
    m_changed = false;
    m_newFormat.reset();
    m_formats.clear();
    InitialiseControls();
    cboFilenameContains->clear();
    cboFilenameContains->addItem(text(1276, u"Nothing"));
    cboFilenameContains->addItem(text(1277, u"Name"));
    cboFilenameContains->addItem(text(1278, u"Code"));
    cboFilenameContains->addItem(text(1279, u"Date"));
    m_dataImport->LoadFormats(ProgramFolder::corvane() + u'/');
    LoadList();
    EnableControls();
}

void frmFileFormatSetup::InitialiseControls()
{
    setWindowTitle(text(kCaption, u"File Format Setup"));
    lblSelectFileFormat->setText(text(1248, u"&Select File Format:"));
    cmdEdit->setText(text(1249, u"&Edit"));
    cmdDelete->setText(text(1250, u"De&lete"));
    cmdAdd->setText(text(1251, u"Create &New"));
    fraOptions->setTitle(text(1252, u"File Format &Options"));
    lblName->setText(text(1253, u"Name:"));
    lblColumns->setText(text(1254, u"Columns (F1 for help):"));
    lblFilenameContains->setText(text(1255, u"Filename Contains:"));
    lblColumnSeparator->setText(text(1256, u"Column Separator:"));
    lblColumnSeparatorInfo->setText(text(1257, u"A character (e.g. ,) or SPACE, SPACES or TAB"));
    lblDateFormat->setText(text(1258, u"Date Format:"));
    lblDateFormatInfo->setText(text(1259, u"e.g. d/m/yy, yyyymmdd, etc"));
    lblTimeFormat->setText(text(1260, u"Time Format:"));
    lblTimeFormatInfo->setText(text(1261, u"e.g. hh:mm:ss"));
    lblHeaderLines->setText(text(1262, u"Header Lines:"));
    lblHeaderLinesInfo->setText(text(1263, u"The number of header lines. Usually 0 or 1"));
    lblAmountInCents->setText(text(1264, u"Amount in Cents:"));
    lblAmountInCentsInfo->setText(text(1265, u"Is the data in the file displayed as cents"));
    lblVolumeUnits->setText(text(1266, u"Volume Units:"));
    lblVolumeUnitsInfo->setText(
        text(1267, u"e.g. 100 (for units of 100), 1000, 1 or leave blank"));
    lblDecimalChar->setText(text(1268, u"Decimal Character:"));
    lblDecimalCharInfo->setText(text(1269, u"Your regions decimal point character or leave blank"));
    lblCustomSettingName->setText(text(1270, u"Custom Setting Name:"));
    lblCustomSettingValue->setText(text(1271, u"Custom Setting Value:"));
    lblCustomSettingInfo->setText(
        text(1272, u"Only enter these custom settings if instructed to do so"));
    lblFileExtension->setText(text(1292, u"Export File Extension:"));
    lblFileExtensionInfo->setText(
        text(1293, u"A filename extension (e.g. TXT, CSV) or leave blank"));
    cmdSave->setText(text(1273, u"&Save"));
    cmdCancel->setText(text(1274, u"&Cancel"));
    cmdClose->setText(text(1275, u"Cl&ose"));
}

// Rebuilds m_formats and the list together, so ids handed out earlier must not be used afterwards
// unless the order of the formats is unchanged.
void frmFileFormatSetup::LoadList()
{
    lstFileFormats->clear();
    m_formats.clear();
    for (const Format &format : m_dataImport->GetFileFormats()) {
        m_formats.append(format);
        auto *item = new FormatItem(format->Name());
        // The id is the format's position in m_formats counted from 1, taken after the append. If
        // "Zeta" and then "alpha" arrive, they get ids 1 and 2; sorting shows "alpha" in row 0,
        // and its id 2 leads back to m_formats[1].
        item->setData(Qt::UserRole, int(m_formats.size()));
        lstFileFormats->addItem(item);
    }
    // Selecting the first row also fills the fields, through the row-changed signal.
    if (lstFileFormats->count() > 0)
        lstFileFormats->setCurrentRow(0);
}

// Copies the selected format into the fields and leaves them untouched when no row is selected or
// the id is outside m_formats. It also serves as the undo of an edit: cmdCancel_Click calls it to
// overwrite what was typed.
void frmFileFormatSetup::LoadFormat()
{
    const int row = lstFileFormats->currentRow();
    if (row < 0)
        return;
    const int32_t id = itemData(lstFileFormats, row);
    if (id < 1 || id > m_formats.size())
        return;
    const clsFileFormat &format = *m_formats[id - 1];
    txtName->setText(format.Name());
    txtColumns->setText(format.Columns());
    // Sets the text rather than an index, so a stored value that is not among the drop-down
    // entries is still shown.
    cboFilenameContains->setEditText(format.FilenameContains());
    txtColumnSeparator->setText(format.Separator());
    txtDateFormat->setText(format.DateFormat());
    txtTimeFormat->setText(format.TimeFormat());
    txtHeaderLines->setText(QString::number(format.HeaderLines()));
    chkAmountInCents->setChecked(format.AmountInCents());
    txtVolumeUnits->setText(QString::number(format.VolumeUnits()));
    txtDecimalChar->setText(format.DecimalSeparator());
    txtCustomSettingName->setText(format.LastCustomSettingName());
    txtCustomSettingValue->setText(format.LastCustomSettingValue());
    txtFileExtension->setText(format.FilenameExtension());
}

void frmFileFormatSetup::ClearFormat()
{
    for (QWidget *field : editFields()) {
        if (auto *box = qobject_cast<QLineEdit *>(field))
            box->clear();
    }
    // The combo box and the check box are not text boxes, so the loop above passes over them and
    // they are reset here.
    cboFilenameContains->setEditText(QString());
    chkAmountInCents->setChecked(false);
}

// Must follow each change of m_editing or of the number of list entries.
void frmFileFormatSetup::EnableControls()
{
    for (QWidget *field : editFields())
        field->setEnabled(m_editing);
    cmdSave->setEnabled(m_editing);
    cmdCancel->setEnabled(m_editing);
    const bool browsingWithEntries = !m_editing && lstFileFormats->count() > 0;
    cmdEdit->setEnabled(browsingWithEntries);
    cmdDelete->setEnabled(browsingWithEntries);
    cmdAdd->setEnabled(!m_editing);
    // The list is locked during an edit because SaveFormat finds the format to overwrite by the
    // current row; a selection moved meanwhile would also replace the typed values.
    lstFileFormats->setEnabled(!m_editing);
}

// Builds a draft from the fields and stores it, either as a new format or over the selected one.
// An empty result means the save was abandoned and the edit must stay open; otherwise the result
// is the id that ValidateAndSave uses to select the row again.
std::optional<int32_t> frmFileFormatSetup::SaveFormat()
{
    ErrorScope err(QStringLiteral("frmFileFormatSetup.SaveFormat"));
    clsFileFormat *target = m_newFormat.get();
    int32_t id = 0;
    if (!target) {
        const int row = lstFileFormats->currentRow();
        id = itemData(lstFileFormats, row);
        if (row < 0 || id < 1 || id > m_formats.size())
            return 0;
        target = m_formats[id - 1].get();
    }
    // An existing format takes the fields only once its file is written (or the user chose to
    // go on past the failure), so a save left half-way does not show as saved.
    clsFileFormat draft = *target;
    // Reads a field as a 32-bit whole number, reporting an overflow and leaving value alone when
    // it does not fit. An empty RtStatus means success here, the reverse of the empty result of
    // SaveFormat.
    const auto wholeNumber = [](const QLineEdit *box, int32_t &value) -> RtStatus {
        const auto rounded = VbNumbers::toInt32(CorvaneGen::SafeVal(box->text()));
        if (!rounded)
            return RtError::fromNumber(RtErrorNumber::Overflow);
        value = *rounded;
        return std::nullopt;
    };

    draft.setName(txtName->text().trimmed());
    draft.setColumns(txtColumns->text().trimmed());
    draft.setFilenameContains(cboFilenameContains->currentText().trimmed());
    // Kept exactly as typed, like the decimal character, while the other texts are trimmed. A
    // separator of blanks alone does not get this far, since ValidFileFormat refuses it; the words
    // SPACE, SPACES and TAB serve for those.
    draft.setSeparator(txtColumnSeparator->text());
    draft.setDateFormat(txtDateFormat->text().trimmed());
    draft.setTimeFormat(txtTimeFormat->text().trimmed());
    // A false answer ends the save. If the user goes on past the error instead, the draft keeps
    // the header line count copied from the target, because the step returns before
    // setHeaderLines.
    if (!err.step(70, [&]() -> RtStatus {
            int32_t lines = 0;
            if (RtStatus failed = wholeNumber(txtHeaderLines, lines))
                return failed;
            if (!clsFileFormat::ValidHeaderLines(lines))
                return RtError::fromNumber(RtErrorNumber::InvalidPropertyValue);
            draft.setHeaderLines(lines);
            return std::nullopt;
        }))
        return std::nullopt;
    draft.setAmountInCents(chkAmountInCents->isChecked());
    if (!err.step(90, [&]() -> RtStatus {
            int32_t units = 0;
            if (RtStatus failed = wholeNumber(txtVolumeUnits, units))
                return failed;
            // 0 stands for 1, as the definition file reads it.
            if (units != 0 && !clsFileFormat::ValidVolumeUnits(units))
                return RtError::fromNumber(RtErrorNumber::InvalidPropertyValue);
            draft.setVolumeUnits(units);
            return std::nullopt;
        }))
        return std::nullopt;
    draft.setDecimalSeparator(txtDecimalChar->text());
    const QString customName = txtCustomSettingName->text().trimmed();
    // Without a name no setting is written, and the draft keeps the custom settings it was copied
    // with.
    if (!customName.isEmpty())
        draft.SaveCustomSetting(customName, txtCustomSettingValue->text().trimmed());
    draft.setFilenameExtension(txtFileExtension->text().trimmed());

    // When storing fails, m_newFormat stays set, so the next attempt is again treated as a
    // creation.
    if (m_newFormat) {
        *m_newFormat = draft;
        // The import control reports its own failure and then answers 0.
        id = m_dataImport->SaveNewFormat(m_newFormat);
        // The 0 is turned into the empty result so that the caller keeps the edit open.
        if (id == 0)
            return std::nullopt;
        return id;
    }
    if (!err.step(160, [&]() -> RtStatus {
            if (draft.Save())
                return std::nullopt;
            return draft.lastError();
        }))
        return std::nullopt;
    *target = draft;
    return id;
}

// Checks only that the name, the columns and the separator are filled in; the numeric fields are
// checked later, in SaveFormat. It stops at the first empty one and puts the focus there, so the
// user sees one message at a time.
bool frmFileFormatSetup::ValidFileFormat()
{
    const struct { QLineEdit *field; bool trimmed; int message, title; const char16_t *text, *caption; } checks[] = {
        {txtName, true, kNoName, kNoNameTitle, u"You must enter a name for this file format.",
         u"No Name"},
        {txtColumns, true, kNoColumns, kNoColumnsTitle,
         u"You must enter one or more columns for this file format.", u"No Columns"},
        {txtColumnSeparator, true, kNoSeparator, kNoSeparatorTitle,
         u"You must enter a column separator for this file format.", u"No Column Separator"},
    };
    for (const auto &check : checks) {
        if (!check.field->text().trimmed().isEmpty())
            continue;
        showWarning(text(check.message, check.text), text(check.title, check.caption));
        check.field->setFocus();
        return false;
    }
    return true;
}

// Returns true only when the edit has ended, which Form_QueryUnload uses to decide whether the
// window may close. The busy state set here has to be lifted on each way out after it.
bool frmFileFormatSetup::ValidateAndSave()
{
    if (!ValidFileFormat())
        return false;
    General::FormBusy(this, true);
    const std::optional<int32_t> id = SaveFormat();
    if (!id) {
        // The user left the save at an error: nothing was stored, so the edit goes on.
        General::FormBusy(this, false);
        return false;
    }
    LoadList();
    // LoadList has just numbered the formats afresh in the import control's order, so this finds
    // the right row only if the saved id follows that same order. Selecting the row reloads the
    // fields from the stored format.
    lstFileFormats->setCurrentRow(General::GetListIndex(lstFileFormats, *id));
    m_newFormat.reset();
    m_editing = false;
    EnableControls();
    if (m_refresh)
        m_refresh(kRefreshFileFormats, this);
    {
        // The braces end this scope once the waiting messages are handled, before the form's own
        // busy state is lifted.
        const BusyScope refreshing(this);
        BusyScope::pumpMessages();
    }
    General::FormBusy(this, false);
    return true;
}

void frmFileFormatSetup::lstFileFormats_Click()
{
    LoadFormat();
}

// Unlocks the fields for both Edit and Create New. m_changed is cleared here because filling the
// fields while browsing also counts as a change. EnableControls must run before the focus is set,
// since a disabled text box cannot take it.
void frmFileFormatSetup::startEditing()
{
    m_changed = false;
    m_editing = true;
    EnableControls();
    txtName->setFocus();
    Dialog::Show(QString::fromUtf16(Dialog::kEditFileFormat));
}

void frmFileFormatSetup::cmdEdit_Click()
{
    const int row = lstFileFormats->currentRow();
    const int32_t id = itemData(lstFileFormats, row);
    if (row < 0 || id < 1 || id > m_formats.size())
        return;
    if (m_formats[id - 1]->IsCVNFormat()) {
        showWarning(text(kCannotEdit, u"You cannot edit the Corvane format."),
                    text(kCannotEditTitle, u"Cannot Edit"));
        return;
    }
    // No loading is needed: the fields already show the selected format.
    startEditing();
}

void frmFileFormatSetup::cmdDelete_Click()
{
    const int row = lstFileFormats->currentRow();
    const int32_t id = itemData(lstFileFormats, row);
    if (row < 0 || id < 1 || id > m_formats.size())
        return;
    const Format format = m_formats[id - 1];
    if (format->IsCVNFormat()) {
        showWarning(text(kCannotDelete, u"You cannot delete the Corvane format."),
                    text(kCannotDeleteTitle, u"Cannot Delete"));
        return;
    }
    QString question = Language::GetMessage(kDeleteQuestion, {format->Name()});
    // An empty or "Unknown" answer means there is no usable translation, so the English question
    // is built here. For a format called Daily it ends in "delete the file format Daily?".
    if (question.isEmpty() || question == u"Unknown") {
        question = QStringLiteral("Are you sure you want to delete the file format [!Name]?");
        question.replace(QStringLiteral("[!Name]"), format->Name());
    }
    const auto answer = QMessageBox::question(this, text(kDeleteTitle, u"Delete File Format"),
                                              question, QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The import control reports a file it cannot delete and keeps its list as it was.
    m_dataImport->DeleteFormat(format->Path());
    LoadList();
    // Runs after the list is rebuilt because the last entry may be gone, in which case Edit and
    // Delete must be disabled.
    EnableControls();
    // Open windows stop offering the deleted format.
    if (m_refresh)
        m_refresh(kRefreshFileFormats, this);
}

void frmFileFormatSetup::cmdAdd_Click()
{
    // The old row stays selected while a new format is entered. It is m_newFormat that keeps
    // SaveFormat from overwriting that row's format, and the selection lets Cancel bring its
    // values back.
    m_newFormat = m_dataImport->CreateNewFormat();
    startEditing();
    // Filling the fields after startEditing has cleared m_changed makes a new format count as
    // changed from the start, so Cancel and closing ask first even if nothing was typed.
    ClearFormat();
    txtName->setText(text(kNewFormatName, u"New Format Name"));
}

void frmFileFormatSetup::cmdSave_Click()
{
    ValidateAndSave();
}

void frmFileFormatSetup::cmdCancel_Click()
{
    if (m_changed) {
        const auto answer = QMessageBox::question(
            this, text(kCancelChangesTitle, u"Cancel Changes"),
            text(kCancelChanges, u"Are you sure you want to cancel the changes you have made?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    LoadFormat();
    if (lstFileFormats->currentRow() < 0 && lstFileFormats->count() > 0)
        lstFileFormats->setCurrentRow(0);
    m_editing = false;
    EnableControls();
    // Left in place, it would make the next save of an existing format store a new one.
    m_newFormat.reset();
}

// Goes through closeEvent, so the button and the title bar's close box ask the same question about
// unsaved changes.
void frmFileFormatSetup::cmdClose_Click()
{
    close();
}

// Tells whether the window may close. Without an edit in progress or without changes it may.
// Otherwise Yes closes only if the save succeeds, so a missing name keeps the window open; No
// discards the changes, and Cancel stays in the edit.
bool frmFileFormatSetup::Form_QueryUnload()
{
    if (!m_editing || !m_changed)
        return true;
    const auto answer = QMessageBox::warning(
        this, text(kSaveChangesTitle, u"Save Changes"),
        text(kSaveChanges, u"You have made changes to the current file format. Do you want to save these changes before closing?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return ValidateAndSave();
    return answer == QMessageBox::No;
}

void frmFileFormatSetup::Form_Unload()
{
    m_newFormat.reset();
}

void frmFileFormatSetup::closeEvent(QCloseEvent *event)
{
    if (!Form_QueryUnload()) {
        // An ignored close event keeps the window open with the edit as it was.
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmFileFormatSetup::showColumnsHelp()
{
    QStringList tokens;
    for (const char16_t *token : kColumnTokens)
        tokens << QString::fromUtf16(token);
    // The tooltip needs screen coordinates; the point (0, height) is the lower left corner of the
    // columns field, so the words appear just below it.
    QToolTip::showText(txtColumns->mapToGlobal(QPoint(0, txtColumns->height())),
                       tokens.join(QStringLiteral(", ")), txtColumns);
}

void frmFileFormatSetup::showWarning(const QString &message, const QString &title)
{
    QMessageBox::warning(this, title, message, QMessageBox::Ok);
}
