/*
 * Shows one error report with its advice page and returns the user's choice as a number.
 * SetErrorDetails fills both pages, Activate swaps a busy pointer for the arrow, and ask runs the
 * dialog and returns m_answer. The four answer buttons go through answer, which hides the window
 * and leaves it fit for another report. The close box goes through closeEvent instead, which
 * answers Ignore and schedules the window's deletion. The m_closing flag keeps these two ways
 * apart.
 */
#include "charting/core/ui/frmError.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/core/ui/FormHelpers.h"
#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Gives a label only the look of a link. The click itself is caught by eventFilter, so a new link
// label also needs installEventFilter and a branch there.
QLabel *linkLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: darkblue; text-decoration: underline;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

frmError::frmError(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmError"));
    setModal(true);
    m_tabs = new QTabWidget(this);

    auto *details = new QWidget;
    auto *icon = new QLabel(details);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    txtError = new QTextEdit(details);
    txtError->setReadOnly(true);
    txtError->setObjectName(QStringLiteral("txtError"));
    cmdCopy = new QPushButton(details);
    auto *detailsLayout = new QGridLayout(details);
    detailsLayout->addWidget(icon, 0, 0, Qt::AlignTop);
    detailsLayout->addWidget(txtError, 0, 1);
    detailsLayout->addWidget(cmdCopy, 1, 1, Qt::AlignRight);

    auto *help = new QWidget;
    auto *helpLayout = new QVBoxLayout(help);
    // Taken by reference to the pointer, so that each new label is stored in the array and not in
    // a copy.
    for (QLabel *&label : lblInfo) {
        label = new QLabel(help);
        label->setWordWrap(true);
    }
    lblReleaseNotes = linkLabel(help);
    lblEmail = linkLabel(help);
    lblErrorDetails = new QLabel(help);
    lblErrorDetails->setWordWrap(true);
    lblLogFile = new QLabel(help);
    lblLogFile->setStyleSheet(QStringLiteral("color: darkred;"));
    lblLogFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // This is the reading order of the page: a sentence from lblInfo, then the link, text or path
    // it leads to, with lblInfo[3] closing. The casts give the list one element type, which the
    // loop needs.
    for (QWidget *w : {static_cast<QWidget *>(lblInfo[0]), static_cast<QWidget *>(lblReleaseNotes),
                       static_cast<QWidget *>(lblErrorDetails), static_cast<QWidget *>(lblInfo[1]),
                       static_cast<QWidget *>(lblEmail), static_cast<QWidget *>(lblInfo[2]),
                       static_cast<QWidget *>(lblLogFile), static_cast<QWidget *>(lblInfo[3])})
        helpLayout->addWidget(w);
    helpLayout->addStretch();
    // The tab widget becomes the parent of both pages, which were made without one, and so deletes
    // them with the window.
    m_tabs->addTab(details, QString());
    m_tabs->addTab(help, QString());

    cmdAbort = new QPushButton(this);
    cmdRetry = new QPushButton(this);
    cmdIgnore = new QPushButton(this);
    cmdExit = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdAbort, cmdRetry, cmdIgnore, cmdExit}) {
        // QDialog hands Enter to auto-default buttons; switching that off keeps a stray Enter
        // elsewhere in the window from picking Abort, Retry, Ignore or Exit.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // 6525 by 4560 twips.
    resize(435, 304);

    // The numbers passed here are what ask returns, and button maps the same numbers back to the
    // buttons, so the two places have to change together.
    connect(cmdAbort, &QPushButton::clicked, this, [this] { answer(3); });
    connect(cmdRetry, &QPushButton::clicked, this, [this] { answer(4); });
    connect(cmdIgnore, &QPushButton::clicked, this, [this] { answer(5); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { answer(100); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    // QLabel has no signal for a plain click, so the two link labels report their mouse events to
    // this window.
    lblEmail->installEventFilter(this);
    lblReleaseNotes->installEventFilter(this);

    InitialiseControls();
    General::CenterForm(this, nullptr);
    m_tabs->setCurrentIndex(0);
}

frmError::~frmError()
{
    // Replaces the top entry of the override stack and does not push one, so whoever set the
    // pointer can still restore it once. If that has already happened there is nothing to put
    // back.
    if (m_savedCursor && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::CursorShape(*m_savedCursor)));
}

void frmError::InitialiseControls()
{
    setWindowTitle(Language::GetString(1012, QStringLiteral("Unexpected Error")));
    cmdAbort->setText(Language::GetString(1015, QStringLiteral("&Abort")));
    cmdRetry->setText(Language::GetString(1014, QStringLiteral("&Retry")));
    cmdIgnore->setText(Language::GetString(1013, QStringLiteral("&Ignore")));
    cmdExit->setText(Language::GetString(1314, QStringLiteral("E&xit")));
    m_tabs->setTabText(0, Language::GetString(1016, QStringLiteral("&Error Details")));
    m_tabs->setTabText(1, Language::GetString(1017, QStringLiteral("What Should I Do?")));
    cmdCopy->setText(Language::GetString(1018, QStringLiteral("&Copy to Clipboard")));
    lblInfo[0]->setText(Language::GetString(1024, QStringLiteral("Check if there is a new version of the software that has fixed this problem. To do this, please consult our web page:")));
    // This text is also the target: eventFilter passes it to openLink unchanged, so it has to be a
    // link and not a caption.
    lblReleaseNotes->setText(Language::GetString(1023));
    lblInfo[1]->setText(Language::GetString(1022, QStringLiteral("If this is unsuccessful, please report the error by send an email to:")));
    // Has to be the bare address, because eventFilter puts "mailto:" in front of it.
    lblEmail->setText(Language::GetString(62));
    lblInfo[2]->setText(Language::GetString(1021, QStringLiteral("Please attach the following log file to your email:")));
    lblInfo[3]->setText(Language::GetString(1019, QStringLiteral("Please also describe what you were doing when the error occurred and what Operating System you are using.")));
}

void frmError::SetErrorDetails(int number, const QString &description, int line, const QString &location)
{
    const QString revision = Errors::revision().rightJustified(3, u'0');
    txtError->setPlainText(
        Language::GetString(1025, QStringLiteral("An unexpected error has occurred in your application. The error details are shown below:"))
        + crlf + crlf
        + Language::GetString(1026, QStringLiteral("Error No:")) + u' ' + QString::number(number) + crlf
        + Language::GetString(1027, QStringLiteral("Error Line:")) + u' ' + revision + u'-' + QString::number(line) + crlf
        + Language::GetString(1028, QStringLiteral("Error Location:")) + u' ' + location + crlf
        + Language::GetString(1029, QStringLiteral("Error Description:")) + u' ' + description + crlf + crlf
        + Language::GetString(1030, QStringLiteral("If this problem persists, please follow the instructions displayed in the 'What Should I Do' tab.")) + crlf + crlf
        + Language::GetString(1031, QStringLiteral("Would you like to Abort, Retry or Ignore the code that caused the error?")));
    lblErrorDetails->setText(Language::GetMessage(1032, {Errors::versionText()})
                             + QStringLiteral(" and are looking for a newer version that fixes error number ")
                             + QString::number(number) + QStringLiteral(" at ") + location + u'.');
    lblLogFile->setText(LogFile::LogFilePath());
}

void frmError::Activate()
{
    // Without an override pointer nothing is saved, and the destructor then leaves the pointer
    // alone.
    if (const QCursor *cursor = QGuiApplication::overrideCursor()) {
        m_savedCursor = int(cursor->shape());
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    // Paints the dialog before it asks; nothing may start or close meanwhile.
    const BusyScope painting(this);
    BusyScope::pumpMessages();
}

int16_t frmError::ask()
{
    // The window can serve several reports, so an earlier answer such as 4 must not survive.
    // Escape rejects the dialog without passing through answer and thus also returns this 5.
    m_answer = 5;
    exec();
    return m_answer;
}

// The text edit gives its line breaks back as single line feeds, not as the CR LF pairs
// SetErrorDetails put in.
QString frmError::errorText() const
{
    return txtError->toPlainText();
}

QString frmError::errorDetailsText() const
{
    return lblErrorDetails->text();
}

QString frmError::logFileText() const
{
    return lblLogFile->text();
}

// Any value that is not an answer yields the copy button, never null.
QPushButton *frmError::button(int16_t value) const
{
    switch (value) {
    case 3:
        return cmdAbort;
    case 4:
        return cmdRetry;
    case 5:
        return cmdIgnore;
    case 100:
        return cmdExit;
    default:
        return cmdCopy;
    }
}

void frmError::answer(int16_t value)
{
    m_answer = value;
    // If done raises a close event, closeEvent must not read it as the close box: it would
    // overwrite the answer with 5 and delete a window meant to be kept. The flag is cleared
    // afterwards so that a later click on the close box counts again.
    m_closing = true;
    hide();
    done(QDialog::Accepted);
    m_closing = false;
}

void frmError::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        // The close box: Ignore, and the window is made afresh for the next report.
        m_answer = 5;
        // Deletion is deferred because the window is still handling its own event, with exec below
        // it on the stack. A QPointer to the window turns null once it is gone.
        deleteLater();
    }
    QDialog::closeEvent(event);
}

void frmError::cmdCopy_Click()
{
    ErrorScope err(QStringLiteral("frmError.cmdCopy_Click"));
    err.step(10, [this] {
        // A missing clipboard is thrown inside the step, so the scope deals with it as a failure
        // of step 10.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(txtError->toPlainText());
        else
            throw RtException(RtError::fromNumber(RtErrorNumber::PermissionDenied));
    });
}

bool frmError::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of any mouse button. The event still goes on to the base class, so the
    // label handles it as usual.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblEmail)
            openLink(QStringLiteral("mailto:") + lblEmail->text());
        else if (watched == lblReleaseNotes)
            openLink(lblReleaseNotes->text());
    }
    return QDialog::eventFilter(watched, event);
}

void frmError::openLink(const QString &link)
{
    // Failures are of no concern here: the window stays up either way.
    CorvaneGen::OpenLink(link);
}
