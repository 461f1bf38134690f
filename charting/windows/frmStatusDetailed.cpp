/*
 * Shows the progress of a long run in a fixed-size dialog with a bar, a status line and a coloured
 * log. The running code drives it: ProcessStart first, then status, log and error calls, then
 * ProcessEnd. The Close button's enabled state is the record of whether a run is on, and closing
 * is refused while it is disabled. Cancel just raises the shared gbAbort flag, which the running
 * code has to poll. Status updates let messages run, so clicks can be handled in the middle of the
 * work.
 */
#include "charting/windows/frmStatusDetailed.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ProgressDialog.h"
#include "platform/printing/ProgramPrinter.h"
#include "platform/runtime/BusyScope.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <limits>

frmStatusDetailed::frmStatusDetailed(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmStatusDetailed"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Made before the icon box, so it lies beneath it; the offset of 75 twips to the left and down
    // leaves a shadow showing.
    auto *shadow = new QFrame(this);
    shadow->setGeometry(twips(105), twips(180), twips(675), twips(645));
    shadow->setAutoFillBackground(true);
    shadow->setBackgroundRole(QPalette::Dark);
    auto *iconBox = new QFrame(this);
    iconBox->setFrameShape(QFrame::Box);
    iconBox->setGeometry(twips(180), twips(105), twips(675), twips(645));
    iconBox->setAutoFillBackground(true);
    auto *icon = new QLabel(iconBox);
    icon->setGeometry(twips(90), twips(75), twips(480), twips(480));
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(twips(480), twips(480)));

    auto *promptBox = new QFrame(this);
    promptBox->setGeometry(twips(1035), twips(105), twips(765), twips(315));
    m_prompt = new QLabel(promptBox);
    m_prompt->setGeometry(twips(30), twips(30), twips(690), twips(255));
    auto *statusBox = new QFrame(this);
    statusBox->setGeometry(twips(1875), twips(105), twips(5835), twips(315));
    m_status = new QLabel(statusBox);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(twips(15), twips(30), twips(5040), twips(270));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pgbStatus"));
    // Ten thousand steps give the bar a resolution of a hundredth of a percent.
    m_bar->setRange(0, 10000);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(twips(1035), twips(480), twips(6675), twips(300));
    m_logPrompt = new QLabel(this);
    m_logPrompt->move(twips(150), twips(945));
    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("rtxtLog"));
    m_log->setReadOnly(true);
    m_log->setAcceptRichText(false);
    m_log->setGeometry(twips(120), twips(1200), twips(7575), twips(2610));
    m_logPrompt->setBuddy(m_log);

    m_files = new QPushButton(this);
    m_files->setGeometry(twips(150), twips(3930), twips(1755), twips(405));
    m_files->setEnabled(false);   // nothing enables it
    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("cmdPrint"));
    m_print->setGeometry(twips(1965), twips(3930), twips(1425), twips(405));
    m_print->setEnabled(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(twips(4875), twips(3930), twips(1380), twips(405));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setGeometry(twips(6315), twips(3930), twips(1380), twips(405));
    // Disabled from the start, so the window cannot be closed before the first ProcessEnd either.
    m_close->setEnabled(false);
    // Otherwise a focused button would take over as the default; this way Enter stays with Close.
    for (QPushButton *b : {m_files, m_print, m_cancel})
        b->setAutoDefault(false);
    m_close->setDefault(true);

    connect(m_cancel, &QPushButton::clicked, this, [] { CorvaneGen::gbAbort = true; });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_print, &QPushButton::clicked, this, [this] { PrintLog(); });

    // Load steps.
    setWindowTitle(Language::GetString(194, QStringLiteral("Import")));
    m_cancel->setText(Language::GetString(115, QStringLiteral("&Cancel")));
    m_close->setText(Language::GetString(160, QStringLiteral("&Close")));
    m_files->setText(Language::GetString(196, QStringLiteral("<< &Select Data Files")));
    m_print->setText(Language::GetString(198, QStringLiteral("&Print Report")));
    m_prompt->setText(u' ' + Language::GetString(197, QStringLiteral(" Status:")));
    m_prompt->adjustSize();
    // A longer translation widens the box, but a short one never makes it narrower than laid out.
    promptBox->resize(std::max(promptBox->width(), m_prompt->x() + m_prompt->width()), promptBox->height());
    m_logPrompt->setText(Language::GetString(199, QStringLiteral("Import &Log:")));
    m_logPrompt->adjustSize();
    setFixedSize(twips(7920), twips(4845) - 30);
    General::CenterForm(this, General::mainWindow());
    m_errors = 0;
    // Not yet shown: nothing to paint, and no messages run before the work has begun.
    m_barValue = 0;
    m_bar->setValue(0);
}

frmStatusDetailed::~frmStatusDetailed() = default;

// The count stops at the largest 32-bit value, 2147483647, and reports an error instead of
// wrapping.
void frmStatusDetailed::IncrementErrors()
{
    if (m_errors == std::numeric_limits<int32_t>::max()) {
        Errors::HandleError(6, QStringLiteral("Overflow"), 0, QStringLiteral("frmStatusDetailed.IncrementErrors"));
        return;
    }
    ++m_errors;
}

// Adds one entry at the end in its own colour; the three Log methods differ just in the colour
// they pass. It writes through a cursor on the document, which works although the box is read-only
// for the user.
void frmStatusDetailed::appendLog(const QString &text, QRgb colour)
{
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(colour));
    QString entry = text;
    // The pair must be replaced first. Otherwise the next line would turn the "\r" of "a\r\nb"
    // into a second line break and leave an empty line.
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    entry.replace(u'\r', u'\n');
    // The break goes before an entry, not after it, so the log never gains an empty last line from
    // this.
    if (!m_log->document()->isEmpty())
        entry.prepend(u'\n');
    cursor.insertText(entry, format);
    // Moving the box's own cursor to the end makes it scroll there; it also drops a selection the
    // user had made.
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void frmStatusDetailed::LogClear()
{
    m_log->clear();
}

void frmStatusDetailed::LogError(const QString &text)
{
    appendLog(text, kErrorColour);
}

void frmStatusDetailed::LogStatus(const QString &text)
{
    appendLog(text, kStatusColour);
}

void frmStatusDetailed::LogWarning(const QString &text)
{
    appendLog(text, kWarningColour);
}

// Gives Windows line ends, two characters for each break. Positions in this text therefore run
// ahead of those logColourAt takes, by one for each break before them.
QString frmStatusDetailed::logText() const
{
    QString text = m_log->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QColor frmStatusDetailed::logColourAt(int position) const
{
    QTextCursor cursor(m_log->document());
    // A cursor reports the format of the character before it, so character 0 is read from cursor
    // position 1.
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

QString frmStatusDetailed::statusText() const
{
    return m_status->text();
}

void frmStatusDetailed::ProcessStart()
{
    CorvaneGen::gbAbort = false;
    m_close->setEnabled(false);
    m_cancel->show();
    m_print->setEnabled(false);
    // Last, because it lets messages run: by then the old abort request is gone and the buttons
    // are in their running state.
    SetStatus(0);
}

// Has to be reached however the run ends, since closeEvent refuses until Close is enabled here.
void frmStatusDetailed::ProcessEnd()
{
    m_close->setEnabled(true);
    m_cancel->hide();
    m_print->setEnabled(true);
}

// Takes a fraction and holds it within 0 to 1: 0.25 sets the bar to 2500, and 1.7 counts as 1. The
// held fraction is stored as well as shown.
void frmStatusDetailed::SetStatus(float ratio)
{
    if (ratio < 0)
        ratio = 0;
    if (ratio > 1)
        ratio = 1;
    m_barValue = ratio;
    m_bar->setValue(qRound(ratio * 10000.0f));
    // A Cancel click can be handled here, so callers should check gbAbort after an update.
    BusyScope::pumpMessages();
}

void frmStatusDetailed::SetStatusText(const QString &text)
{
    m_status->setText(text);
    BusyScope::pumpMessages();
}

void frmStatusDetailed::FormBusy(bool busy)
{
    General::FormBusy(this, busy);
}

// Blocks the caller until the user dismisses the box.
void frmStatusDetailed::ShowErrorMessage(const QString &text, const QString &title)
{
    QMessageBox::critical(this, title, text);
}

// Without a printer given, the program's own is used. The document is printed whole, and the log
// is left selected afterwards.
void frmStatusDetailed::PrintLog(QPrinter *printer)
{
    m_log->selectAll();
    m_log->document()->print(printer ? printer : ProgramPrinter::printer());
}

bool frmStatusDetailed::closeRefused() const
{
    return !m_close->isEnabled();
}

// Covers the title bar's close box as well as the button. The toolbar and menu are released just
// when the close goes through, after which the dialog deletes itself.
void frmStatusDetailed::closeEvent(QCloseEvent *event)
{
    if (closeRefused()) {
        event->ignore();
        return;
    }
    CorvaneGen::EnableToolbarAndMenu();
    event->accept();
}

// The base version would end the dialog without regard to the Close button's state.
void frmStatusDetailed::reject()
{
    // Escape presses no button here.
}
