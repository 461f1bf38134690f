/*
 * Shows the progress of a price-data import and acts as the run's host. The import control's
 * events arrive through the handlers: FileChanged closes one grid row and opens the next, while
 * the message handlers count warnings and errors and write them to the coloured log. The row
 * number and counters carry the state between events, so FileChanged has to come before the
 * messages of its file. Clean files are only collected as they finish; LinesCommitted deletes
 * them, and the end of a run forgets those still waiting. Progress updates pump the message queue,
 * so button handlers can run in the middle of an import, and setRunning decides which buttons
 * answer.
 */
#include "charting/dataio/ui/frmImport.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/clsFileFormat.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/RtError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
constexpr int kProgressSteps = 1000;   // the bar shows a fraction of 0 to 1
constexpr int kImageRole = Qt::UserRole + 1;

// Integer division drops any remainder: px(7920) is 528, and px(100) would be 6.
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

// Takes red from the lowest byte, then green, then blue, the reverse of the usual RRGGBB reading.
// kStatusColour 0x800000 therefore gives red 0, green 0, blue 128. The top byte is ignored.
QColor platformColour(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The 11 x 11 state pictures, drawn once.
QIcon stateIcon(frmImport::StateImage image)
{
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case frmImport::StateImage::Arrow: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 128));
        const QPointF points[] = {{2, 1}, {9, 5.5}, {2, 10}};
        p.drawPolygon(points, 3);
        break;
    }
    case frmImport::StateImage::Tick:
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(QPointF(1.5, 6), QPointF(4.5, 9));
        p.drawLine(QPointF(4.5, 9), QPointF(9.5, 2));
        break;
    case frmImport::StateImage::Cross:
        p.setPen(QPen(QColor(255, 0, 0), 2));
        p.drawLine(QPointF(2, 2), QPointF(9, 9));
        p.drawLine(QPointF(9, 2), QPointF(2, 9));
        break;
    case frmImport::StateImage::None:
        break;
    }
    return QIcon(pixmap);
}

// Builds the place name for error reports, such as "frmImport.Form_Load". Several callers pass a
// name that differs from their method's, so search for the text and not for the method.
QString errLocation(const char *procedure)
{
    return QStringLiteral("frmImport.") + QString::fromLatin1(procedure);
}

} // namespace

// The control is held by reference and must outlive the window. Any of the callbacks may be empty,
// because each is tested before it is called.
frmImport::frmImport(ctlDataImport &control, QString programFolder, Callbacks callbacks,
                     QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_control(control),
      m_programFolder(std::move(programFolder)),
      m_callbacks(std::move(callbacks))
{
    ErrorScope err(errLocation("Form_Load"));
    setObjectName(QStringLiteral("frmImport"));
    setFixedSize(px(7920), px(4995) - 30);

    auto *icon = new QLabel(this);
    icon->setGeometry(px(270), px(180), 34, 34);
    icon->setFrameShape(QFrame::Panel);
    icon->setFrameShadow(QFrame::Sunken);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));

    m_promptStatus = new QLabel(this);
    m_promptStatus->setGeometry(px(1035), px(105), px(765), px(315));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(px(1875), px(105), px(5835), px(315));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pgbStatus"));
    m_progress->setGeometry(px(1035), px(510), px(6675), px(300));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);

    m_promptFiles = new QLabel(this);
    m_promptFiles->setGeometry(px(120), px(945), px(3000), px(255));
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("ssFiles"));
    m_grid->setGeometry(px(135), px(1215), px(7590), px(1245));
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The Column values count from 1 and Qt's columns from 0, hence the - 1 wherever the grid is
    // addressed directly.
    m_grid->setColumnWidth(ColStatus - 1, 50);
    m_grid->setColumnWidth(ColFileName - 1, 260);
    m_grid->setColumnWidth(ColWarnings - 1, 90);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // As the label's buddy, the grid takes the focus when the label's Alt shortcut is pressed.
    m_promptFiles->setBuddy(m_grid);

    m_promptLog = new QLabel(this);
    m_promptLog->setGeometry(px(150), px(2565), px(3000), px(255));
    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("rtxtLog"));
    m_log->setGeometry(px(120), px(2820), px(7575), px(1095));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QTextEdit::NoWrap);
    m_promptLog->setBuddy(m_log);

    m_cmdFiles = new QPushButton(this);
    m_cmdFiles->setGeometry(px(150), px(4065), px(1755), px(405));
    m_cmdPrint = new QPushButton(this);
    m_cmdPrint->setGeometry(px(1965), px(4065), px(1425), px(405));
    m_cmdCancel = new QPushButton(this);
    m_cmdCancel->setGeometry(px(4875), px(4065), px(1380), px(405));
    m_cmdBegin = new QPushButton(this);
    // Begin takes Cancel's place: at most one of the two shows.
    m_cmdBegin->setGeometry(m_cmdCancel->geometry());
    m_cmdClose = new QPushButton(this);
    m_cmdClose->setGeometry(px(6315), px(4065), px(1380), px(405));
    m_cmdClose->setDefault(true);

    // Until the first setRunning call only Cancel can be used. closeEvent goes by the state of
    // Close, so the user cannot close the window yet either, while unload() still can.
    m_cmdFiles->setEnabled(false);
    m_cmdPrint->setEnabled(false);
    m_cmdBegin->hide();
    m_cmdClose->setEnabled(false);

    connect(m_cmdBegin, &QPushButton::clicked, this, [this] { cmdBeginClick(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    connect(m_cmdFiles, &QPushButton::clicked, this, [this] { cmdFilesClick(); });
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClick(); });

    // The captions must be in place before the buttons are measured below, since sizeHint depends
    // on the text.
    InitialiseControls();
    // A caption wider than the design (another font or language) widens its button; Print
    // moves along so the two stay apart.
    m_cmdFiles->resize(std::max(m_cmdFiles->width(), m_cmdFiles->sizeHint().width()), m_cmdFiles->height());
    // right() is x + width - 1, so the + 1 gives the first pixel after the button. By design Files
    // spans 10 to 126 and Print starts at 126 + 1 + 4 = 131; a Files button 140 wide would push
    // Print to 154.
    m_cmdPrint->setGeometry(std::max(m_cmdPrint->x(), m_cmdFiles->geometry().right() + 1 + px(60)), m_cmdPrint->y(),
                            std::max(m_cmdPrint->width(), m_cmdPrint->sizeHint().width()), m_cmdPrint->height());
    InitialiseGrid();
    if (QWidget *main = General::mainWindow(); main && main != this)
        General::CenterForm(this, main);
    m_fileRow = 0;
    m_totalErrors = 0;
    m_control.setEvents(this);
    err.step(60, [&] { m_control.LoadFormats(m_programFolder); });
    // Not yet shown, and no work runs: nothing to let through.
    m_progress->setValue(0);
}

frmImport::~frmImport()
{
    // The control keeps a pointer to this window as its event receiver, so it is cleared before
    // the window is gone.
    m_control.setEvents(nullptr);
}

void frmImport::InitialiseControls()
{
    setWindowTitle(Language::GetString(194, QStringLiteral("Import")));
    m_promptStatus->setText(Language::GetString(197, QStringLiteral(" Status:")));
    m_promptFiles->setText(Language::GetString(315, QStringLiteral("&Data File Status:")));
    m_promptLog->setText(Language::GetString(199, QStringLiteral("Import &Log:")));
    m_cmdFiles->setText(Language::GetString(196, QStringLiteral("<< &Select Data Files")));
    m_cmdPrint->setText(Language::GetString(198, QStringLiteral("&Print Report")));
    m_cmdBegin->setText(Language::GetString(195, QStringLiteral("&Begin")));
    m_cmdCancel->setText(Language::GetString(115, QStringLiteral("&Cancel")));
    m_cmdClose->setText(Language::GetString(160, QStringLiteral("&Close")));
}

void frmImport::InitialiseGrid()
{
    m_grid->setHorizontalHeaderLabels({Language::GetString(229, QStringLiteral("Status")),
                                       Language::GetString(753, QStringLiteral("Filename")),
                                       Language::GetString(754, QStringLiteral("Warnings")),
                                       Language::GetString(755, QStringLiteral("Errors"))});
}

// Row and column count from 1: row 1 with ColErrors is item(0, 3). A row outside the grid is
// ignored, so a run with more files than listed rows does no harm here. The item is created on
// demand, because a cell that was never filled has none.
void frmImport::setCell(int row, int column, const QString &text)
{
    if (row < 1 || row > m_grid->rowCount())
        return;
    QTableWidgetItem *item = m_grid->item(row - 1, column - 1);
    if (!item) {
        item = new QTableWidgetItem;
        m_grid->setItem(row - 1, column - 1, item);
    }
    item->setText(text);
}

void frmImport::setStateImage(int row, StateImage image)
{
    if (row < 1 || row > m_grid->rowCount())
        return;
    QTableWidgetItem *item = m_grid->item(row - 1, ColStatus - 1);
    if (!item) {
        item = new QTableWidgetItem;
        m_grid->setItem(row - 1, ColStatus - 1, item);
    }
    item->setIcon(image == StateImage::None ? QIcon() : stateIcon(image));
    // An icon cannot be turned back into its state, so the number is stored beside it for
    // stateImage() to read.
    item->setData(kImageRole, int(image));
}

frmImport::StateImage frmImport::stateImage(int row) const
{
    if (row < 1 || row > m_grid->rowCount())
        return StateImage::None;
    const QTableWidgetItem *item = m_grid->item(row - 1, ColStatus - 1);
    // A cell without a stored number yields 0, which is StateImage::None.
    return item ? StateImage(item->data(kImageRole).toInt()) : StateImage::None;
}

// The line break goes in front of each line except the first, so the log never ends in an empty
// line. An empty first text leaves the document empty, and the next line then still counts as the
// first.
void frmImport::AppendLogLine(const QString &text, uint32_t colour)
{
    // Failures here are passed over: the log is a record, not part of the run.
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(platformColour(colour));
    const bool first = m_log->document()->isEmpty();
    if (!first)
        cursor.insertText(QStringLiteral("\n"), format);
    cursor.insertText(text, format);
    // This replaces whatever the user had selected in the log and scrolls to the new line.
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void frmImport::LogClear()
{
    m_log->clear();
}

void frmImport::LogStatus(const QString &text)
{
    AppendLogLine(text, kStatusColour);
}

void frmImport::LogWarning(const QString &text)
{
    AppendLogLine(text, kWarningColour);
}

void frmImport::LogError(const QString &text)
{
    AppendLogLine(text, kErrorColour);
}

void frmImport::SetStatus(float fraction)
{
    // Adding 0.5 rounds to the nearest step: 0.2506 becomes 250.6 + 0.5 and is cut to 251.
    // Fractions outside 0 to 1 stop at the ends of the bar.
    const float clamped = std::clamp(fraction, 0.0f, 1.0f);
    m_progress->setValue(int(clamped * kProgressSteps + 0.5f));
    // Lets a click on Cancel through while the run goes on.
    BusyScope::pumpMessages();
}

void frmImport::SetStatusText(const QString &text)
{
    m_status->setText(text);
    // Other handlers may run inside this call, so a caller should have its own state in order
    // first.
    BusyScope::pumpMessages();
}

void frmImport::FileFinished()
{
    // Row 0 means that no file has started.
    if (m_fileRow == 0)
        return;
    // The counts are written here even when they are 0; the message handlers fill a cell only when
    // a message arrives.
    setCell(m_fileRow, ColErrors, QString::number(m_fileErrors));
    setCell(m_fileRow, ColWarnings, QString::number(m_fileWarnings));
    // A single warning is enough for the cross, and it also keeps the file from being deleted.
    const bool clean = m_fileErrors == 0 && m_fileWarnings == 0;
    setStateImage(m_fileRow, clean ? StateImage::Tick : StateImage::Cross);
    // A file cut short by Cancel was not imported in full: it stays. A workbook is never
    // deleted: only its temporary text copy was read.
    const bool workbook = QFileInfo(m_currentFile).suffix().compare(u"xls", Qt::CaseInsensitive) == 0;
    if (clean && !workbook && !CorvaneGen::gbAbort && m_callbacks.deleteImportFile
        && m_callbacks.deleteImportFile())
        m_cleanFiles.append(m_currentFile);
}

// Deletion waits for this event because the source file is the only copy of the lines until they
// are committed. A file that cannot be removed stays on disk but still leaves the list.
void frmImport::LinesCommitted()
{
    for (const QString &file : std::as_const(m_cleanFiles))
        QFile::remove(file);
    m_cleanFiles.clear();
}

// Raises the run's total only. ErrorMessage also raises the current file's count, and LogError
// counts nothing.
void frmImport::IncrementErrors()
{
    ++m_totalErrors;
}

int32_t frmImport::TotalErrors()
{
    return m_totalErrors;
}

bool frmImport::RefreshForm(int32_t message, bool force)
{
    (void)force;
    ErrorScope err(errLocation("RefreshForm"));
    // Reading the list again can change a format's position, which is why a run is remembered by
    // its format's name and not by its id.
    if (message == kRefreshFileFormats)
        err.step(10, [&] { m_control.LoadFormats(m_programFolder); });
    return false;
}

void frmImport::runStarting(int16_t formatId)
{
    m_totalErrors = 0;
    m_fileRow = 0;
    m_cleanFiles.clear();
    const auto formats = m_control.GetFileFormats();
    // The id counts from 1: with three formats, 3 means formats[2], while 0 or 4 leaves the name
    // empty. With an empty name Begin finds no format and shows its message instead of running.
    m_runFormatName = formatId >= 1 && formatId <= formats.size() ? formats[formatId - 1]->Name() : QString();
}

// While running, only Cancel is enabled. After a stopped run Begin replaces it; after a finished
// run Cancel stays visible but disabled. Enabling Close here is also what lets closeEvent accept
// the user's request.
void frmImport::setRunning(bool running, bool stopped)
{
    m_running = running;
    // Files waiting for a commit that never came stay where they are.
    if (!running)
        m_cleanFiles.clear();
    const bool idle = !running;
    m_cmdFiles->setEnabled(idle);
    m_cmdPrint->setEnabled(idle);
    m_cmdClose->setEnabled(idle);
    const bool showBegin = idle && stopped;
    m_cmdBegin->setVisible(showBegin);
    m_cmdBegin->setEnabled(showBegin);
    m_cmdCancel->setVisible(!showBegin);
    m_cmdCancel->setEnabled(running);
}

void frmImport::showFiles(const QStringList &fileNames)
{
    // Removes the old items but keeps the headings, so InitialiseGrid need not run again.
    m_grid->clearContents();
    m_grid->setRowCount(int(fileNames.size()));
    for (int i = 0; i < fileNames.size(); ++i) {
        setCell(i + 1, ColFileName, fileNames[i]);
        setStateImage(i + 1, StateImage::None);
        setCell(i + 1, ColWarnings, QString());
        setCell(i + 1, ColErrors, QString());
    }
    if (!fileNames.isEmpty())
        m_grid->setCurrentCell(0, ColStatus - 1);
}

void frmImport::refreshCharts()
{
    if (m_callbacks.refreshCharts)
        m_callbacks.refreshCharts();
}

void frmImport::setMainStatus(float fraction)
{
    if (m_callbacks.mainStatus)
        m_callbacks.mainStatus(fraction);
}

void frmImport::setMainStatusText(const QString &text)
{
    if (m_callbacks.mainStatusText)
        m_callbacks.mainStatusText(text);
}

ImportRunHost::BullishPOutcome frmImport::calculateBullishP(const AutoBullishPRequest &request)
{
    if (m_callbacks.calculateBullishP)
        return m_callbacks.calculateBullishP(request);
    return BullishPOutcome::NoDates;
}

void frmImport::StatusChanged(float status)
{
    SetStatus(status);
}

void frmImport::StatusMessage(const QString &message)
{
    ErrorScope err(errLocation("ctlCVNData_StatusMessage"));
    // If showing the text fails, the message is not logged either.
    if (!err.step(10, [&] { SetStatusText(message); }))
        return;
    err.step(20, [&] { LogStatus(message); });
}

// A new name ends the previous file as well as starting the next. For A, B and an empty name: A
// opens row 1, B finishes row 1 and opens row 2, and the empty name finishes row 2 and opens none.
// FileFinished has to run first, since it still needs the old counts and m_currentFile.
void frmImport::FileChanged(const QString &fileName)
{
    ErrorScope err(errLocation("ctlCVNData_FileChanged"));
    if (m_fileRow > 0 && !err.step(10, [&] { FileFinished(); }))
        return;
    if (fileName.isEmpty())
        return;
    // The limit is tested before anything changes, so at 32,767 the row, the counts and the
    // current file name remain those of the last file.
    const bool counted = err.step(20, [&]() -> RtStatus {
        // The row counter is 16-bit: a run holds at most 32,767 files.
        if (m_fileRow == INT16_MAX)
            return RtError::fromNumber(RtErrorNumber::Overflow);
        m_fileWarnings = 0;
        m_fileErrors = 0;
        ++m_fileRow;
        return std::nullopt;
    });
    if (!counted)
        return;
    setStateImage(m_fileRow, StateImage::Arrow);
    // setStateImage checks the row itself, but setCurrentCell needs the test here.
    if (m_fileRow <= m_grid->rowCount())
        m_grid->setCurrentCell(m_fileRow - 1, ColStatus - 1);
    m_currentFile = fileName;
}

void frmImport::WarningMessage(const QString &message)
{
    // A warning that comes before the first file reaches only the log, because FileChanged sets
    // the count back to 0.
    ++m_fileWarnings;
    if (m_fileRow > 0)
        setCell(m_fileRow, ColWarnings, QString::number(m_fileWarnings));
    LogWarning(message);
}

void frmImport::ErrorMessage(const QString &message)
{
    ++m_fileErrors;
    // Unlike the file's count, the total is not reset by FileChanged, so errors reported before
    // the first file still count for the run.
    ++m_totalErrors;
    if (m_fileRow > 0)
        setCell(m_fileRow, ColErrors, QString::number(m_fileErrors));
    LogError(message);
}

// Bypasses the window's log and leaves the error counts alone.
void frmImport::LogFileError(const QString &message)
{
    Utilities::PrintLogFileMessage(message);
}

void frmImport::unload()
{
    // Set before close(), so that closeEvent accepts at once, even during a run, and does not call
    // closeForms.
    m_unloading = true;
    close();
}

void frmImport::closeEvent(QCloseEvent *event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // Refused silently while a run is under way.
    if (!m_cmdClose->isEnabled()) {
        event->ignore();
        return;
    }
    // Set before the callback: if closeForms unloads this window too, the nested close is accepted
    // and does not call closeForms again.
    m_unloading = true;
    event->accept();
    if (m_callbacks.closeForms)
        m_callbacks.closeForms();
}

void frmImport::keyPressEvent(QKeyEvent *event)
{
    // Escape and Enter are consumed even if their button cannot be clicked. During a run both
    // therefore do nothing: Begin is hidden and Close is disabled.
    if (event->key() == Qt::Key_Escape) {
        if (m_cmdBegin->isVisible() && m_cmdBegin->isEnabled())
            m_cmdBegin->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_cmdClose->isVisible() && m_cmdClose->isEnabled())
            m_cmdClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmImport::cmdBeginClick()
{
    ErrorScope err(errLocation("cmdBegin_Click"));
    // The stopped run's own format, found by name: the list may have been read again since.
    int16_t formatId = 0;
    const auto formats = m_control.GetFileFormats();
    // The loop stops at the first match and ignores case. If the format has moved from second to
    // third place, it matches at k = 2 and gives id 3.
    for (qsizetype k = 0; k < formats.size() && formatId == 0; ++k) {
        if (!m_runFormatName.isEmpty() && formats[k]->Name().compare(m_runFormatName, Qt::CaseInsensitive) == 0)
            formatId = int16_t(k + 1);
    }
    if (formatId == 0) {
        QMessageBox::critical(this, Language::GetString(757, QStringLiteral("No File Format Selected")),
                              Language::GetString(756, QStringLiteral("You have not selected a File Format to be used. Please select a File Format before performing this action.")));
        return;
    }
    // Otherwise the next FileChanged could finish the stopped run's last row a second time.
    m_fileRow = 0;
    if (m_callbacks.begin)
        err.step(20, [&] { m_callbacks.begin(formatId); });
}

void frmImport::cmdCancelClick()
{
    // The click arrives in the middle of the run, through pumpMessages. FileFinished reads this
    // flag and leaves a file that was cut short out of the deletion list.
    CorvaneGen::gbAbort = true;
    m_control.Cancel();
}

void frmImport::cmdCloseClick()
{
    // Goes through closeEvent, which refuses during a run and otherwise asks the Import module to
    // close both windows.
    close();
}

void frmImport::cmdFilesClick()
{
    // The Import module switches windows through unload(), so the selection stays.
    ErrorScope err(errLocation("cmdFiles_Click"));
    if (m_callbacks.selectFiles)
        err.step(10, [&] { m_callbacks.selectFiles(); });
}

void frmImport::cmdPrintClick()
{
    ErrorScope err(errLocation("cmdPrint_Click"));
    err.step(10, [&] {
        // The selection is only visible feedback, since print() takes the whole document. It stays
        // after the dialog, even a cancelled one, until the next log line moves the cursor.
        m_log->selectAll();
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            m_log->document()->print(&printer);
    });
}
