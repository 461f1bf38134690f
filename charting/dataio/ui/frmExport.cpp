/*
 * Lets the user choose charts, a date range, a format and a target folder, and runs the export
 * from those choices. The constructor builds the controls, fills the lists and restores the saved
 * settings; cmdBeginClick then resolves typed text, validates, saves the settings and calls the
 * export control. That control reports back through the event methods at the end, which pass
 * progress to the status window and questions to message boxes. The current folder lives in
 * m_folder, which setFolder changes and readFolders shows.
 */
#include "charting/dataio/ui/frmExport.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FolderList.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/dataio/CVNLinkedChartReader.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/windows/frmStatus.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Section of the settings store shared by LoadControlSettings and SaveControlSettings; both must
// use the same key names.
const QString kSection = QStringLiteral("ExportData");
constexpr int kTwipsPerPixel = 15;
// Item data of the output method that writes everything to one file. It is compared with the
// entry's data, not with its position in the list.
constexpr int kMethodOneFile = 1;

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

// Gives 0 when nothing is selected. For the output method that differs from kMethodOneFile, so an
// unselected method counts as not being one-file output.
int32_t itemData(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    return index < 0 ? 0 : combo->itemData(index).toInt();
}

// The searchable combo's look-up: the entry whose text matches, without regard to case.
void selectTyped(QComboBox *combo)
{
    // Read before the index changes, because setting the index to -1 also clears the edit text.
    const QString typed = combo->currentText();
    const int found = typed.isEmpty() ? -1 : combo->findText(typed, Qt::MatchFixedString);
    combo->setCurrentIndex(found);
    // Puts unmatched text back, so that a date typed by hand is still there for DetermineDate to
    // read.
    if (found < 0 && combo->isEditable())
        combo->setEditText(typed);
}

} // namespace

// The order matters: controls first, then signal connections, then the lists, and the saved
// settings last, since those can only select entries that have already been loaded. The control,
// the database and the callbacks come from the caller, and the database pointer may be null.
frmExport::frmExport(ctlDataExport &control, QString programFolder, CVNDatabase *database,
                     Callbacks callbacks, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_control(control),
      m_programFolder(std::move(programFolder)),
      m_database(database),
      m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("frmExport"));
    // Twips are turned into pixels and a margin is added: 6360 / 15 + 40 = 464 wide and 5655 / 15
    // + 30 = 407 high.
    setFixedSize(6360 / kTwipsPerPixel + 40, 5655 / kTwipsPerPixel + 30);

    m_cboChart = new SearchableCombo(this);
    m_cboChart->setSorted(true);
    m_cboChart->setLimitToList(true);
    auto *from = new SearchableCombo(this);
    auto *to = new SearchableCombo(this);
    m_cboFrom = from;
    m_cboTo = to;
    m_cboFormat = new SearchableCombo(this);
    m_cboFormat->setSorted(true);
    m_cboFormat->setLimitToList(true);
    m_cmdSetup = new QPushButton(this);
    m_cboMethod = new QComboBox(this);
    m_chkOverwrite = new QCheckBox(this);
    m_drvList = new QComboBox(this);
    for (const QFileInfo &drive : QDir::drives())
        m_drvList->addItem(drive.absoluteFilePath());
    m_dirList = new QListWidget(this);
    m_txtFilename = new QLineEdit(this);
    // Routes the box's focus events through eventFilter, which selects the whole name.
    m_txtFilename->installEventFilter(this);
    m_cmdBegin = new QPushButton(this);
    m_cmdClose = new QPushButton(this);

    auto *specs = new QGroupBox(text(166, u"Export Specifications"), this);
    auto *specGrid = new QGridLayout(specs);
    auto label = [](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption);
        l->setBuddy(buddy);
        return l;
    };
    specGrid->addWidget(label(text(170, u"&Chart(s):"), m_cboChart), 0, 0);
    specGrid->addWidget(m_cboChart, 0, 1, 1, 3);
    specGrid->addWidget(label(text(84, u"Fro&m:"), m_cboFrom), 1, 0);
    specGrid->addWidget(m_cboFrom, 1, 1);
    specGrid->addWidget(label(text(85, u"&To:"), m_cboTo), 1, 2);
    specGrid->addWidget(m_cboTo, 1, 3);
    specGrid->addWidget(label(text(169, u"Data &Format:"), m_cboFormat), 2, 0);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(m_cboFormat, 1);
    formatRow->addWidget(m_cmdSetup);
    specGrid->addLayout(formatRow, 2, 1, 1, 3);
    specGrid->addWidget(label(text(168, u"&Output Files:"), m_cboMethod), 3, 0);
    specGrid->addWidget(m_cboMethod, 3, 1, 1, 3);
    specGrid->addWidget(m_chkOverwrite, 4, 1, 1, 3);

    auto *dirFrame = new QGroupBox(text(162, u"Export Folder"), this);
    auto *dirGrid = new QGridLayout(dirFrame);
    dirGrid->addWidget(label(text(164, u"&Drive:"), m_drvList), 0, 0);
    dirGrid->addWidget(m_drvList, 0, 1);
    dirGrid->addWidget(label(text(165, u"Folde&r:"), m_dirList), 1, 0, Qt::AlignTop);
    dirGrid->addWidget(m_dirList, 1, 1);
    dirGrid->addWidget(label(text(163, u"File&name:"), m_txtFilename), 2, 0);
    dirGrid->addWidget(m_txtFilename, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdBegin);
    buttons->addWidget(m_cmdClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(specs);
    main->addWidget(dirFrame, 1);
    main->addLayout(buttons);

    InitialiseControls();
    // Connected before the lists are filled, so filling the method list can already run these two;
    // both cope with combos that have no selection.
    connect(m_cboMethod, &QComboBox::currentIndexChanged, this, [this] {
        SetFileNameStatus();
        SetDefaultFileName();
    });
    connect(m_cboFormat, &SearchableCombo::itemSelected, this, [this] { SetDefaultFileName(); });
    connect(m_cmdSetup, &QPushButton::clicked, this, [this] {
        if (m_callbacks.showFileFormatSetup)
            m_callbacks.showFileFormatSetup();
    });
    connect(m_cmdBegin, &QPushButton::clicked, this, [this] { cmdBeginClick(); });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(m_drvList, &QComboBox::activated, this, [this] { drvListChange(); });
    // Each entry carries its full path as user data, so the shown caption need not be a path.
    connect(m_dirList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        setFolder(item->data(Qt::UserRole).toString());
    });

    if (QWidget *mainWindow = General::mainWindow(); mainWindow && mainWindow != this)
        General::CenterForm(this, mainWindow);
    if (m_callbacks.mainStatusText)
        m_callbacks.mainStatusText(text(719, u"Loading Export..."));
    if (m_callbacks.mainStatus)
        m_callbacks.mainStatus(0);
    ErrorScope err(QStringLiteral("frmExport.Form_Load"));
    // The formats must be in the control before loadFormats below asks it for their names.
    err.step(40, [&] { m_control.LoadFormats(m_programFolder); });
    err.step(50, [&] { loadCharts(); });
    Data::LoadDateCombo(m_cboFrom, false);
    Data::LoadDateCombo(m_cboTo, false);
    loadFormats();
    Data::LoadExportFileMethodCombo(m_control.GetExportFileMethods(), m_cboMethod);
    m_cboChart->setNoMatchMessage(
        text(704, u"The Chart you specified does not exist. Please specify another chart."),
        text(620, u"Invalid Chart"));
    m_cboFormat->setNoMatchMessage(
        text(720, u"The Data Format you specified does not exist. Please specify another data format."),
        text(721, u"Invalid Data Format"));
    // Starting point that stays in force when neither the saved drive nor the saved directory
    // exists any more.
    m_folder = QDir::homePath();
    readFolders();
    LoadControlSettings();
    // From here on the control reports to this window; the destructor undoes it.
    m_control.setEvents(this);
    if (m_callbacks.mainStatus)
        m_callbacks.mainStatus(1);
}

// The control is held by reference and is not owned here, so it must not keep a pointer to a
// window that is gone.
frmExport::~frmExport()
{
    m_control.setEvents(nullptr);
}

void frmExport::InitialiseControls()
{
    setWindowTitle(text(159, u"Export Data"));
    m_cmdSetup->setText(text(1245, u"S&etup"));
    m_chkOverwrite->setText(text(167, u"Overwrite existing files"));
    m_cmdBegin->setText(text(161, u"&Begin Export"));
    m_cmdClose->setText(text(160, u"&Close"));
}

// Fills the chart list and m_codes in the same call. cmdBeginClick later looks up a chart's code
// in m_codes by the selected position.
void frmExport::loadCharts()
{
    SearchableComboPicker picker(m_cboChart);
    Charts::LoadChartAndPorfolioCombo(picker, m_codes, false, true);
}

// Runs at opening and again when the formats have changed. The selection is carried over by name,
// since positions and ids may have moved; a name that no longer exists leaves nothing selected.
void frmExport::loadFormats()
{
    // Sorted by name through the searchable combo; the item data stays the format id.
    const QString remembered = m_cboFormat->currentText();
    m_cboFormat->clearEntries();
    const QStringList names = m_control.GetExportDataFormats();
    for (qsizetype k = 0; k < names.size(); ++k) {
        // Blank names are skipped but still use up an id: the names "A", "" and "C" give entries
        // with the ids 1 and 3.
        if (!names[k].isEmpty())
            m_cboFormat->addEntry(names[k], int32_t(k + 1));
    }
    m_cboFormat->refreshList();
    m_cboFormat->setCurrentIndex(remembered.isEmpty() ? -1 : m_cboFormat->findText(remembered, Qt::MatchFixedString));
}

void frmExport::LoadControlSettings()
{
    // Each step stands alone: a damaged value leaves only its own control unset.
    const SettingsStore store = SettingsStore::corvane();
    // The chart is saved by its item data, not by its position, so it is found again after the
    // list has changed.
    const auto chart = int32_t(CorvaneGen::SafeVal(store.value(kSection, QStringLiteral("ChartItemData"), QStringLiteral("-1"))));
    if (chart != 0)
        m_cboChart->setCurrentIndex(m_cboChart->findEntryData(chart));
    const QString today = text(456, u"Today");
    // Dates are stored as the combo's text, so a saved "Today" means the day of the next export
    // and not the day it was saved. Text that matches no entry stays as typed.
    m_cboFrom->setEditText(store.value(kSection, QStringLiteral("DateFrom"), today));
    selectTyped(m_cboFrom);
    m_cboTo->setEditText(store.value(kSection, QStringLiteral("DateTo"), today));
    selectTyped(m_cboTo);
    const int format = int(CorvaneGen::SafeVal(store.value(kSection, QStringLiteral("DataFormat"), QStringLiteral("-1"))));
    // The stored number is a position in the list. With four formats the values 0 to 3 are taken,
    // while 4 or more and anything below -1 end as -1, no selection.
    m_cboFormat->setCurrentIndex(format >= -1 && format < m_cboFormat->count() ? format : -1);
    const int method = int(CorvaneGen::SafeVal(store.value(kSection, QStringLiteral("ExportFileMethod"), QStringLiteral("0"))));
    if (method >= 0 && method < m_cboMethod->count())
        m_cboMethod->setCurrentIndex(method);
    // Called directly because restoring the method emits no change signal when the index was
    // already current. The status comes before the default name.
    SetFileNameStatus();
    SetDefaultFileName();
    m_chkOverwrite->setChecked(CorvaneGen::SafeVal(store.value(kSection, QStringLiteral("OverwriteFiles"), QStringLiteral("1"))) != 0);
    const QString drive = store.value(kSection, QStringLiteral("Drive"));
    // A removable or network drive may be missing by now; then the folder set earlier is kept.
    if (!drive.isEmpty() && QFileInfo(drive).isDir()) {
        m_drvList->setCurrentText(drive);
        setFolder(drive);
    }
    // Comes after the drive so that the saved directory wins. If it no longer exists, setFolder
    // ignores it and the drive chosen above remains.
    const QString directory = store.value(kSection, QStringLiteral("Directory"));
    if (!directory.isEmpty())
        setFolder(directory);
}

// Runs when a validated export starts and again when the window closes. Without a selected chart
// the earlier saved chart is left as it was.
void frmExport::SaveControlSettings()
{
    SettingsStore store = SettingsStore::corvane();
    if (m_cboChart->currentIndex() >= 0)
        store.setValue(kSection, QStringLiteral("ChartItemData"), QString::number(itemData(m_cboChart)));
    store.setValue(kSection, QStringLiteral("DateFrom"), m_cboFrom->currentText());
    store.setValue(kSection, QStringLiteral("DateTo"), m_cboTo->currentText());
    store.setValue(kSection, QStringLiteral("DataFormat"), QString::number(m_cboFormat->currentIndex()));
    store.setValue(kSection, QStringLiteral("ExportFileMethod"), QString::number(m_cboMethod->currentIndex()));
    store.setValue(kSection, QStringLiteral("OverwriteFiles"), m_chkOverwrite->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store.setValue(kSection, QStringLiteral("Drive"), m_drvList->currentText());
    store.setValue(kSection, QStringLiteral("Directory"), m_folder);
}

void frmExport::SetFileNameStatus()
{
    // The text is kept either way; only one-file output uses it.
    m_txtFilename->setEnabled(itemData(m_cboMethod) == kMethodOneFile);
}

// Does nothing unless one-file output and a format are both chosen. An empty box gets today's date
// as its stem, such as 20240315; otherwise the present stem is kept and only what follows it is
// replaced.
void frmExport::SetDefaultFileName()
{
    if (m_cboMethod->currentIndex() < 0 || itemData(m_cboMethod) != kMethodOneFile ||
        m_cboFormat->currentIndex() < 0)
        return;
    const QString extension = m_control.GetFilenameExtention(int16_t(itemData(m_cboFormat)));
    const QString current = m_txtFilename->text();
    // The stem ends at the first dot: "prices.old.csv" with the extension "txt" becomes
    // "prices.txt".
    const QString stem = current.isEmpty() ? Clock::now().date().toString(QStringLiteral("yyyyMMdd"))
                                           : current.section(u'.', 0, 0);
    m_txtFilename->setText(stem + u'.' + extension);
}

// The way in for each later change of m_folder. A path that is not an existing folder is ignored,
// so the list and m_folder stay in step.
void frmExport::setFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    readFolders();
}

void frmExport::readFolders()
{
    FolderList::fill(m_dirList, m_folder);
}

void frmExport::drvListChange()
{
    General::SetMouseBusy(true);
    const QString drive = m_drvList->currentText();
    // A drive without a readable root, such as an empty card reader, is refused and the combo goes
    // back to the drive of the current folder: "D:/Data" gives "D:/".
    if (QFileInfo(drive).isDir())
        setFolder(drive);
    else
        m_drvList->setCurrentText(QDir(m_folder).rootPath());
    General::SetMouseBusy(false);
}

// Checks the choices in the order of the window, stops at the first failure and, for those it
// reports itself, puts the focus on the control at fault. It also fills dateFrom and dateTo, which
// the caller hands on to the export.
bool frmExport::Validate(QString &dateFrom, QString &dateTo, const QString &folder, const QString &fileName)
{
    if (m_cboChart->currentIndex() < 0) {
        QMessageBox::warning(this, text(620, u"Invalid Chart"), text(694, u"The Chart you have specified is invalid."));
        m_cboChart->setFocus();
        return false;
    }
    dateFrom = Data::DetermineDate(m_cboFrom);
    dateTo = Data::DetermineDate(m_cboTo);
    // The dates are passed along with their combos, after DetermineDate has turned the combo
    // entries into date strings.
    if (!Data::ValidateDates(m_cboFrom, m_cboTo, dateFrom, dateTo))
        return false;
    if (m_cboFormat->currentIndex() < 0) {
        QMessageBox::warning(this, text(721, u"Invalid Data Format"), text(722, u"The Data Format you have specified is invalid."));
        m_cboFormat->setFocus();
        return false;
    }
    if (folder.isEmpty()) {
        QMessageBox::warning(this, text(162, u"Export Folder"), text(723, u"Please specify an export folder."));
        m_dirList->setFocus();
        return false;
    }
    // The question arises only for a named file that exists while overwriting is not ticked. With
    // an empty name there is no single file to look for here.
    if (fileName.isEmpty() || m_chkOverwrite->isChecked() || !QFileInfo::exists(folder + u'/' + fileName))
        return true;
    const auto answer = QMessageBox::question(
        this, text(725, u"Overwrite File"),
        text(724, u"The filename specified already exists. Do you want to overwrite the existing file?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        m_txtFilename->setFocus();
        return false;
    }
    return true;
}

void frmExport::cmdBeginClick()
{
    // An export is never started inside other work, nor inside itself.
    if (BusyScope::isBusy())
        return;
    ErrorScope err(QStringLiteral("frmExport.cmdBegin_Click"));
    // Text that was typed but not picked has no index yet; Validate and itemData go by the index,
    // so it is matched with the entries first.
    for (QComboBox *combo : {static_cast<QComboBox *>(m_cboChart), static_cast<QComboBox *>(m_cboFormat), m_cboFrom, m_cboTo})
        selectTyped(combo);
    QString dateFrom = Data::DetermineDate(m_cboFrom);
    QString dateTo = Data::DetermineDate(m_cboTo);
    const QString folder = m_folder;
    QString fileName;
    // The box is enabled only for one-file output; otherwise the name stays empty. An emptied box
    // gets the default name again before it is read.
    if (m_txtFilename->isEnabled()) {
        if (m_txtFilename->text().isEmpty())
            SetDefaultFileName();
        fileName = m_txtFilename->text().trimmed();
    }
    if (!Validate(dateFrom, dateTo, folder, fileName))
        return;
    // Saved only once the choices have passed, before the export begins, so they are kept even if
    // the run fails.
    SaveControlSettings();
    // The choices are copied before the run, so that a change made in the window while messages
    // are handled does not reach it.
    const auto dataFormat = int16_t(itemData(m_cboFormat));
    const auto method = int16_t(itemData(m_cboMethod));
    const bool overwrite = m_chkOverwrite->isChecked();

    // A close of the window meanwhile stops the export at its next chart and then closes it.
    const BusyScope work(this, [this] { Cancel(); });
    m_status = frmStatus::Load();
    m_status->setCallerForm(this);
    m_status->show();
    const int32_t chart = itemData(m_cboChart);
    // Stays false unless an export call returns true. The early returns below leave only this
    // step, so the status window still gets its closing state.
    bool result = false;
    err.step(100, [&] {
        // Linked charts are read through a cursor over the database object already open; other
        // charts are exported from the database file, which the control receives as a path.
        if (chart == kAllCharts || CVNDatabase::IsLinkedData(chart)) {
            if (!m_database)
                return;
            std::unique_ptr<IRSChart> cursor;
            // A negative item is passed on with its sign removed: -12 asks for the chart list of
            // 12. Otherwise a single chart is looked up by its id and code.
            if (chart < 0) {
                cursor = m_database->GetChartList(Variant(-chart));
            } else {
                // A missing code leaves it empty; the export goes on.
                const int position = m_cboChart->currentIndex();
                const QString code = position >= 0 && position < m_codes.size() ? m_codes[position] : QString();
                cursor = m_database->GetChartListFromChartID(chart, code);
            }
            if (!cursor)
                return;
            // The reader refers to the cursor, which therefore has to live until ExportLinkedData
            // returns.
            CVNLinkedChartReader reader(*m_database, *cursor);
            result = m_control.ExportLinkedData(reader, dateFrom, dateTo, dataFormat, method, overwrite, folder, fileName);
        } else {
            // Without a path from the callbacks the database is expected in the program folder;
            // the file name is appended directly, so that folder must end with a separator.
            const QString database = m_callbacks.databasePath.isEmpty() ? m_programFolder + QStringLiteral("CVN.mdb")
                                                                        : m_callbacks.databasePath;
            result = m_control.Export(database, chart, dateFrom, dateTo,
                                      dataFormat, method, overwrite, folder, fileName);
        }
    });
    // Tested again because messages are handled during the run and the status window may have
    // gone. A false result is shown as cancelled only when the control says that the user stopped
    // it, and as aborted otherwise.
    if (m_status) {
        if (result)
            m_status->SetCompleted();
        else if (m_control.cancelledByUser())
            m_status->SetCancelled(m_control.cancelledRun().text());
        else
            m_status->SetAborted();
    }
}

// Returns true when the reload was put off, so the caller knows that it is still to be done.
bool frmExport::RefreshForm(int32_t message, bool force)
{
    ErrorScope err(QStringLiteral("frmExport.RefreshForm"));
    bool postponed = false;
    switch (message) {
    // These messages concern the chart list. Reloading it would disturb the user's choice, so it
    // waits unless forced.
    case 1:
    case 2:
    case 3:
        if (force)
            err.step(20, [&] { loadCharts(); });
        else
            postponed = true;
        break;
    // The control reads the definitions again first; loadFormats then rebuilds the combo from them
    // and keeps the selected name where it can.
    case 8:
        err.step(30, [&] { m_control.LoadFormats(m_programFolder); });
        loadFormats();
        break;
    default:
        break;
    }
    return postponed;
}

// Only passes the request on. The export call returns later, and cmdBeginClick then sets the final
// state.
void frmExport::Cancel()
{
    m_control.Cancel();
}

void frmExport::StatusChanged(float status)
{
    if (m_status)
        m_status->SetStatus(status);
}

void frmExport::StatusMessage(const QString &message)
{
    if (m_status)
        m_status->SetStatusText(message);
}

// Shares the status window's text with StatusMessage, so whichever comes later replaces the other.
void frmExport::ErrorMessage(const QString &message)
{
    if (m_status)
        m_status->SetStatusText(message);
}

void frmExport::LogFileError(const QString &message)
{
    Utilities::PrintLogFileMessage(message);
}

// Escape or closing the box counts as Cancel, so a dismissed question is not taken as leave to
// overwrite.
DataExportEvents::OverwriteAnswer frmExport::askOverwrite(const QString &title, const QString &text)
{
    const auto answer = QMessageBox::question(this, title, text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes ? OverwriteAnswer::Yes
         : answer == QMessageBox::No  ? OverwriteAnswer::No
                                      : OverwriteAnswer::Cancel;
}

void frmExport::showNoData(const QString &title, const QString &text)
{
    QMessageBox::information(this, title, text);
}

void frmExport::showWriteFailure(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

// Saves the choices without validating them, so half-filled settings can be stored;
// LoadControlSettings checks indexes and folders when it reads them back.
void frmExport::closeEvent(QCloseEvent *event)
{
    SaveControlSettings();
    if (m_callbacks.enableExportMenu)
        m_callbacks.enableExportMenu(true);
    event->accept();
}

void frmExport::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The menu item is off while this window is active and on again when another window takes
    // over; closeEvent switches it on for good.
    if (event->type() == QEvent::ActivationChange && m_callbacks.enableExportMenu)
        m_callbacks.enableExportMenu(!isActiveWindow());
}

bool frmExport::eventFilter(QObject *watched, QEvent *event)
{
    // Selects the whole name on entry, so that typing replaces it. The event is still passed on,
    // because the line edit needs it to take the focus.
    if (watched == m_txtFilename && event->type() == QEvent::FocusIn)
        m_txtFilename->selectAll();
    return QWidget::eventFilter(watched, event);
}
