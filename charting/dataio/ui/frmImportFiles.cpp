/*
 * Builds the window where the user browses folders, gathers data files into the shared import
 * selection, picks a file format and starts the import. The constructor creates and wires the
 * controls, then restores the last folder and format from the settings. After that, m_folder
 * drives both browsing lists, and a change to the selection is followed by a rebuild of the
 * selected list, so rows and entries keep the same positions. Controls are placed by hand in
 * twips, recomputed on each resize. Starting the import, opening the format setup and closing the
 * import windows are handed out through callbacks, which may be left empty.
 */
#include "charting/dataio/ui/frmImportFiles.h"

#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FolderList.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/clsFileFormat.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace {

// Sizes and positions are written in twips, 1440 to the inch; at 96 pixels per inch that gives 15
// twips to a pixel.
constexpr int kTwipsPerPixel = 15;
const QString kSection = QStringLiteral("Import");
const QString kKeyDrive = QStringLiteral("Drive");
const QString kKeyDirectory = QStringLiteral("Directory");
const QString kKeyFileFormat = QStringLiteral("FileFormat");
const QString kKeyFileFormatId = QStringLiteral("FileFormatID");
const QString kFormSection = QStringLiteral("ImportFiles");
const QString kFormKey = QStringLiteral("FormSize");

// Rounds to the nearest pixel: px(780) is 52, and px(100), or 6.67, becomes 7.
int px(double twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

SettingsStore settings()
{
    return SettingsStore::corvane();
}

} // namespace

// The control and the selection are held by reference, so both must outlive the window. The order
// matters: the widgets must exist before InitialiseControls gives them texts and positions, and
// the formats must be loaded before the stored one can be looked up.
frmImportFiles::frmImportFiles(ctlDataImport &control, ImportSelection &selection,
                               QString programFolder, Callbacks callbacks, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_control(control),
      m_selection(selection),
      m_programFolder(std::move(programFolder)),
      m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("frmImportFiles"));
    m_drvList = new QComboBox(this);
    for (const QFileInfo &drive : QDir::drives())
        m_drvList->addItem(drive.absoluteFilePath());
    m_dirList = new QListWidget(this);
    m_lblAvailable = new QLabel(this);
    m_filList = new QListWidget(this);
    m_filList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // readFiles delivers the names already in order, so the widget must not sort them again.
    m_filList->setSortingEnabled(false);
    m_lblAvailable->setBuddy(m_filList);
    m_cmdAdd = new QPushButton(this);
    m_cmdAddAll = new QPushButton(this);
    m_cmdRemove = new QPushButton(this);
    m_cmdRemoveAll = new QPushButton(this);
    for (QPushButton *b : {m_cmdAdd, m_cmdAddAll, m_cmdRemove, m_cmdRemoveAll})
        b->resize(px(780), px(330));
    m_lblSelected = new QLabel(this);
    m_lstSelected = new QListWidget(this);
    m_lstSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets eventFilter see the Delete key before the list handles it.
    m_lstSelected->installEventFilter(this);
    m_lblSelected->setBuddy(m_lstSelected);
    m_lblFormat = new QLabel(this);
    m_lblFormat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cboFormat = new SearchableCombo(this);
    m_cboFormat->setSorted(true);
    m_cboFormat->setLimitToList(true);
    // The twip height is only a lower limit; a larger font or style gets the height it asks for,
    // and layoutControls reads that height back.
    m_cboFormat->resize(px(3000), std::max(px(315), m_cboFormat->sizeHint().height()));
    m_lblFormat->setBuddy(m_cboFormat);
    m_cmdSetup = new QPushButton(this);
    m_cmdSetup->resize(px(675), std::max(px(300), m_cmdSetup->sizeHint().height()));
    m_cmdBegin = new QPushButton(this);
    m_cmdBegin->resize(px(1620), px(405));
    m_cmdBegin->setDefault(true);
    m_cmdBegin->setAutoDefault(true);
    m_cmdClose = new QPushButton(this);
    m_cmdClose->resize(px(1170), px(405));
    m_fraInfo = new QFrame(this);
    m_fraInfo->setFrameShape(QFrame::Box);
    m_fraInfo->resize(px(4620), px(2175));

    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the box
    // never changes the folder.
    connect(m_drvList, &QComboBox::activated, this, [this] { drvListChange(); });
    // The target folder travels in the item's user data, so the shown text need not be a usable
    // path.
    connect(m_dirList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const QString name = item->data(Qt::UserRole).toString();
        setFolder(name);
    });
    connect(m_filList, &QListWidget::itemDoubleClicked, this, [this] { addFiles(false); });
    connect(m_lstSelected, &QListWidget::itemDoubleClicked, this, [this] { removeSelected(); });
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { addFiles(false); });
    connect(m_cmdAddAll, &QPushButton::clicked, this, [this] { addFiles(true); });
    connect(m_cmdRemove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(m_cmdRemoveAll, &QPushButton::clicked, this, [this] {
        m_selection.RemoveAllSelectedFiles();
        showSelection();
    });
    connect(m_cmdSetup, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so each callback is tested before use.
        if (m_callbacks.showFileFormatSetup)
            m_callbacks.showFileFormatSetup();
    });
    connect(m_cmdBegin, &QPushButton::clicked, this, [this] { cmdBeginClick(); });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(m_cboFormat, &SearchableCombo::itemSelected, this, [this] { formatPicked(); });

    InitialiseControls();
    // Gives 536 x 385 pixels. The height is 5775 twips, just above the 5670 at which
    // layoutControls stops shrinking.
    resize(px(8040), px(6225) - 30);
    if (QWidget *main = General::mainWindow(); main && main != this)
        General::CenterForm(this, main);
    // Runs after the default size and the centring, so that whatever it restores is not
    // overwritten by them.
    General::ReadFormDefaults(this, kFormSection, kFormKey);

    ErrorScope err(QStringLiteral("frmImportFiles.Form_Load"));
    err.passOver({76});
    err.step(40, [&] { m_control.LoadFormats(m_programFolder); });
    loadFormatCombo();
    const SettingsStore store = settings();
    const QString drive = store.value(kSection, kKeyDrive);
    const QString directory = store.value(kSection, kKeyDirectory);
    const QString format = store.value(kSection, kKeyFileFormat);
    // The match ignores case. A stored name that is no longer among the formats gives -1, which
    // leaves nothing selected.
    m_cboFormat->setCurrentIndex(format.isEmpty() ? -1 : m_cboFormat->findText(format, Qt::MatchFixedString));

    // A stored drive or folder that went away is passed over.
    QString start = QDir::homePath();
    if (!drive.isEmpty() && QFileInfo(drive).isDir())
        start = drive;
    // Tested after the drive, so the directory wins when both exist; the drive only counts when
    // the directory is gone.
    if (!directory.isEmpty() && QFileInfo(directory).isDir())
        start = directory;
    // Set directly and not through setFolder, which would write the Directory setting. A stored
    // folder that is missing for now is therefore still remembered at the next start.
    m_folder = QDir::cleanPath(start);
    readFolders();
    readFiles();
    // The size may have changed since InitialiseControls, and Qt holds back the resize event of a
    // hidden widget until it is shown.
    layoutControls();
}

frmImportFiles::~frmImportFiles() = default;

// Meant to run once, after the widgets are created: it also builds the grid inside m_fraInfo, and
// a widget can have only one layout.
void frmImportFiles::InitialiseControls()
{
    setWindowTitle(text(200, u"Select Import Data Files"));
    m_cmdAdd->setText(text(217, u"&>"));
    m_cmdAdd->setToolTip(text(218, u"Add selected files"));
    m_cmdAddAll->setText(text(215, u">>"));
    m_cmdAddAll->setToolTip(text(216, u"Add all files in this directory"));
    m_cmdRemove->setText(text(213, u"&<"));
    m_cmdRemove->setToolTip(text(214, u"Remove selected files"));
    m_cmdRemoveAll->setText(text(211, u"<<"));
    m_cmdRemoveAll->setToolTip(text(212, u"Remove all files"));
    m_cmdBegin->setText(text(219, u"&Begin Import"));
    m_cmdClose->setText(text(160, u"&Close"));
    m_cmdSetup->setText(text(1243, u"S&etup"));
    m_lblAvailable->setText(text(222, u"&Available Files:"));
    m_lblSelected->setText(text(221, u"&Selected Files:"));
    m_lblFormat->setText(text(220, u"File Forma&t:"));
    // layoutControls reads the width and bottom edge of these labels, so they need their final
    // size before it runs.
    for (QLabel *l : {m_lblAvailable, m_lblSelected, m_lblFormat})
        l->adjustSize();

    // The instructions: four numbered steps, texts dark blue, numbers dark red.
    struct Line { const char *number; int id; const char16_t *english; };
    // A line without a number is running text and spans both columns of the grid.
    const Line lines[] = {
        {nullptr, 203, u"Please select the Corvane data files you wish use for the update. To select the files do the following:"},
        {"1.", 204, u"Select the drive and directory."},
        {"2.", 205, u"Select the file(s) from the Available Files list by clicking on them. To select multiple files hold down the Ctrl key."},
        {"3.", 206, u"Click the '>' button to add these files to the Selected Files list."},
        {"4.", 202, u"Select the File Format. All files must be of same format."},
        {nullptr, 207, u"For more information about importing data press F1."},
    };
    // A grid keeps the wrapped texts apart whatever the font.
    auto *grid = new QGridLayout(m_fraInfo);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(1);
    // Set on the frame before the labels are created, which inherit it. The size is in pixels
    // because the frame itself has a fixed pixel size.
    QFont small = m_fraInfo->font();
    small.setPixelSize(10);
    m_fraInfo->setFont(small);
    int row = 0;
    for (const Line &line : lines) {
        if (line.number) {
            auto *number = new QLabel(QString::fromLatin1(line.number), m_fraInfo);
            number->setStyleSheet(QStringLiteral("color: #800000;"));
            grid->addWidget(number, row, 0, Qt::AlignTop);
        }
        auto *label = new QLabel(text(line.id, line.english), m_fraInfo);
        label->setStyleSheet(QStringLiteral("color: #000080;"));
        label->setWordWrap(true);
        if (line.number)
            grid->addWidget(label, row, 1);
        else
            grid->addWidget(label, row, 0, 1, 2);
        ++row;
    }
    // Spare width goes to the text column, so the numbers stay close to their texts.
    grid->setColumnStretch(1, 1);
    layoutControls();
}

// Places the controls for the client size; below 7200 x 5670 twips the layout stays that of
// the smallest size.
void frmImportFiles::layoutControls()
{
    // The limits equal 480 x 378 pixels. The order of the steps below matters, since many
    // positions are read back from controls placed earlier.
    const double W = std::max(7200.0, double(width() * kTwipsPerPixel));
    const double H = std::max(5670.0, double(height() * kTwipsPerPixel));
    // The inverse of px for whole pixels: px(tw(n)) gives n again, so edges read back from a
    // control do not drift.
    auto tw = [](int pixels) { return double(pixels * kTwipsPerPixel); };
    auto place = [](QWidget *w, double left, double top) { w->move(px(left), px(top)); };

    // Close is anchored to the bottom right corner with a margin of 90 twips, or 6 pixels; Begin
    // lines up to its left.
    place(m_cmdClose, W - tw(m_cmdClose->width()) - 90, H - tw(m_cmdClose->height()) - 90);
    place(m_cmdBegin, tw(m_cmdClose->x()) - tw(m_cmdBegin->width()) - 90, tw(m_cmdClose->y()));
    // The left column takes 40% of what the button column and the gaps leave. At the default width
    // of 8040 twips with 780 wide buttons that is 0.4 * 6900 = 2760 twips, or 184 pixels.
    const double L = std::round(0.4 * std::round(W - tw(m_cmdAdd->width()) - 360));
    m_drvList->setGeometry(px(105), px(105), px(L), m_drvList->sizeHint().height());
    m_dirList->setGeometry(px(90), px(525), px(L), px((H - 525) * 0.35));
    // QRect::bottom() is the last row inside the rectangle, so the edge below it is bottom() + 1;
    // right() works the same way.
    place(m_lblAvailable, 75, tw(m_dirList->geometry().bottom() + 1) + 90);
    const double filTop = tw(m_lblAvailable->geometry().bottom() + 1);
    // The 180 twips are the margin below Close and the gap above it, so the list ends 90 twips
    // above the Close button.
    m_filList->setGeometry(px(75), px(filTop), px(L), px(H - filTop - tw(m_cmdClose->height()) - 180));
    const double buttonsLeft = tw(m_filList->geometry().right() + 1) + 90;
    const double filBottom = tw(m_filList->geometry().bottom() + 1);
    place(m_cmdAdd, buttonsLeft, filTop);
    place(m_cmdAddAll, buttonsLeft, filTop + tw(m_cmdAdd->height()));
    // The Add buttons hang from the top of the file list, while the Remove buttons stack upwards
    // from 90 twips above the format row. That keeps the space left of the format box free for its
    // label.
    const double removeAllTop = filBottom - tw(m_cboFormat->height()) - 90 - tw(m_cmdRemoveAll->height());
    place(m_cmdRemoveAll, buttonsLeft, removeAllTop);
    place(m_cmdRemove, buttonsLeft, removeAllTop - tw(m_cmdRemove->height()));
    const double rightLeft = tw(m_cmdAdd->geometry().right() + 1) + 90;
    place(m_lblSelected, rightLeft, tw(m_lblAvailable->y()));
    const double comboTop = filBottom - tw(m_cboFormat->height());
    const double lstTop = tw(m_lblSelected->geometry().bottom() + 1);
    const double lstWidth = W - rightLeft - 90;
    m_lstSelected->setGeometry(px(rightLeft), px(lstTop), px(lstWidth), px(comboTop - lstTop - 90));
    place(m_cmdSetup, W - tw(m_cmdSetup->width()) - 90, comboTop);
    m_cboFormat->setGeometry(px(rightLeft), px(comboTop), px(lstWidth - tw(m_cmdSetup->width()) - 90),
                             m_cboFormat->height());
    place(m_lblFormat, rightLeft - 45 - tw(m_lblFormat->width()), comboTop + 30);
    const double drvRight = 105 + L;
    // Centres the instructions between the left column and the window edge. At the default width
    // drvRight is 2865, so the left edge is (8040 - 2865 - 4620) / 2 + 2865 = 3142.5 twips.
    place(m_fraInfo, (W - drvRight - tw(m_fraInfo->width())) / 2 + drvRight,
          (tw(m_lblSelected->y()) - tw(m_fraInfo->height())) / 2);
}

void frmImportFiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Refills the box and selects the former format again by its name, because its position may have
// changed; a format that is gone leaves nothing selected. The data of an entry is its 1-based
// place in GetFileFormats, so the third format carries 3 whatever row it is shown in.
// cmdBeginClick passes that number on as the format id.
void frmImportFiles::loadFormatCombo()
{
    const QString remembered = m_cboFormat->currentText();
    m_cboFormat->clearEntries();
    const auto formats = m_control.GetFileFormats();
    for (qsizetype k = 0; k < formats.size(); ++k)
        m_cboFormat->addEntry(formats[k]->Name(), int32_t(k + 1));
    m_cboFormat->refreshList();
    m_cboFormat->setCurrentIndex(remembered.isEmpty() ? -1 : m_cboFormat->findText(remembered, Qt::MatchFixedString));
}

// A path that is not an existing folder is ignored, leaving lists and settings as they were.
// Otherwise the folder is made absolute, both lists are read again and the folder is stored for
// the next start.
void frmImportFiles::setFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    readFolders();
    readFiles();
    settings().setValue(kSection, kKeyDirectory, m_folder);
}

void frmImportFiles::drvListChange()
{
    General::SetMouseBusy(true);
    const QString drive = m_drvList->currentText();
    // Tested here as well as in setFolder, so that a drive which is not available is not stored. A
    // valid one becomes the stored directory too, through setFolder.
    if (QFileInfo(drive).isDir()) {
        setFolder(drive);
        settings().setValue(kSection, kKeyDrive, drive);
    }
    General::SetMouseBusy(false);
}

void frmImportFiles::readFolders()
{
    FolderList::fill(m_dirList, m_folder);
}

void frmImportFiles::readFiles()
{
    m_filList->clear();
    // Hidden and system files are listed too and no name filter applies, so the user sees whatever
    // the folder holds, ordered by name without regard to case.
    m_filList->addItems(QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                 QDir::Name | QDir::IgnoreCase));
}

// Reads the folder again on each activation, which picks up files added or deleted while another
// window was in front. If the folder has vanished, the home folder takes its place without being
// stored.
void frmImportFiles::Form_Activate()
{
    if (m_filList->isEnabled())
        m_filList->setFocus();
    if (!QFileInfo(m_folder).isDir())
        m_folder = QDir::homePath();
    readFolders();
    readFiles();
}

void frmImportFiles::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // should refresh the lists.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Row i shows entry i of the selection. removeSelected relies on this when it passes row numbers
// on as positions.
void frmImportFiles::showSelection()
{
    m_lstSelected->clear();
    for (const QString &path : m_selection.files())
        m_lstSelected->addItem(ImportSelection::listEntry(path));
}

void frmImportFiles::addFiles(bool all)
{
    ErrorScope err(QStringLiteral("frmImportFiles.cmdAdd_Click"));
    QString prefix = m_folder;
    // A root such as "/" already ends in a slash; "/data" needs one, giving "/data/a.txt".
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    QStringList paths;
    for (int i = 0; i < m_filList->count(); ++i) {
        if (all || m_filList->item(i)->isSelected())
            paths.append(prefix + m_filList->item(i)->text());
    }
    if (paths.isEmpty())
        return;
    err.step(10, [&] { m_selection.AddToSelectedFiles(paths); });
    // Rebuilt from the selection and not from the paths just passed, so the list shows what the
    // selection really holds.
    showSelection();
}

void frmImportFiles::removeSelected()
{
    QList<int32_t> positions;
    // Collects from the bottom up: rows 1 and 3 give {3, 1}. Taken in that order, removing one
    // entry does not shift the positions still to come.
    for (int i = m_lstSelected->count() - 1; i >= 0; --i) {
        if (m_lstSelected->item(i)->isSelected())
            positions.append(i);
    }
    if (positions.isEmpty())
        return;
    m_selection.RemoveSpecifiedFiles(positions);
    showSelection();
}

bool frmImportFiles::eventFilter(QObject *watched, QEvent *event)
{
    // The event type must be tested before the cast, since only key events are a QKeyEvent.
    // Returning true ends the handling of the key, even when no row was selected.
    if (watched == m_lstSelected && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        removeSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Stores the choice as soon as it is made. The constructor restores it by name, as the id is only
// a position and shifts when the formats change.
void frmImportFiles::formatPicked()
{
    SettingsStore store = settings();
    store.setValue(kSection, kKeyFileFormat, m_cboFormat->currentText());
    store.setValue(kSection, kKeyFileFormatId,
                   QString::number(m_cboFormat->entryData(m_cboFormat->currentIndex())));
}

// Checks run in a fixed order: files, format, then the MetaStock check, and the import starts only
// when all have passed. Each failure returns with the window still open, so the user can correct
// the choice.
void frmImportFiles::cmdBeginClick()
{
    ErrorScope err(QStringLiteral("frmImportFiles.cmdBegin_Click"));
    if (m_lstSelected->count() == 0) {
        QMessageBox::critical(this, text(759, u"No Data Files Selected"),
                              text(758, u"You have not selected any files to import. Please select at least one data file before performing this action."));
        return;
    }
    // The text may have been typed and not picked. Selecting the matching entry makes the current
    // index, and so the id read below, agree with the text.
    const int found = m_cboFormat->findText(m_cboFormat->currentText(), Qt::MatchFixedString);
    if (found != -1)
        m_cboFormat->setCurrentIndex(found);
    if (m_cboFormat->currentIndex() < 0 || m_cboFormat->currentText().isEmpty()) {
        QMessageBox::critical(this, text(757, u"No File Format Selected"),
                              text(756, u"You have not selected a File Format to be used. Please select a File Format before performing this action."));
        m_cboFormat->setFocus();
        return;
    }
    // Without a callback the check counts as passed; an answer of false ends the attempt silently.
    if (m_callbacks.doMetastockFileCheck && !m_callbacks.doMetastockFileCheck())
        return;
    const auto formatId = int16_t(m_cboFormat->entryData(m_cboFormat->currentIndex()));
    if (m_callbacks.beginImport)
        err.step(70, [&] { m_callbacks.beginImport(formatId); });
}

// Reacts only to the file formats message: the formats are loaded again before the box is refilled
// from them. The answer is false for every message.
bool frmImportFiles::RefreshForm(int32_t message, bool force)
{
    (void)force;
    if (message == kRefreshFileFormats) {
        ErrorScope err(QStringLiteral("frmImportFiles.RefreshForm"));
        err.step(10, [&] { m_control.LoadFormats(m_programFolder); });
        loadFormatCombo();
    }
    return false;
}

void frmImportFiles::unload()
{
    // Must be set before close(), because closeEvent reads it to decide whether to call
    // closeForms.
    m_unloading = true;
    close();
}

void frmImportFiles::closeEvent(QCloseEvent *event)
{
    General::WriteFormDefaults(this, kFormSection, kFormKey);
    event->accept();
    if (m_unloading)
        return;
    // closeForms closes the import windows, this one included, and so can lead back here. With the
    // flag already set, that second close stops above and does not call it again.
    m_unloading = true;
    if (m_callbacks.closeForms)
        m_callbacks.closeForms();
}
