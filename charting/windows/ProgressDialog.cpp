/*
 * Shows the progress of a long run with a status line, a bar and a Cancel button that gives way to
 * Close when the run completes. loadCommon() sets the texts, clears the state and disables other
 * windows; the run then reports through setBar() and SetStatusText(), which also pump messages.
 * cancelClicked() just passes the request on. The run's end is marked by SetAborted() or
 * SetCompleted(), and closeEvent() refuses to close the window until one of them has set its flag.
 */
#include "charting/windows/ProgressDialog.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/CancelTarget.h"
#include "charting/windows/WaitingStatusLine.h"
#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

ProgressDialog::ProgressDialog(QWidget *parent, const QString &location)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_location(location)
{
    // An accepted close also deletes the window, so it must be created with new and not be used
    // through a plain pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips(7275), twips(1500));

    // The program's icon on a framed box over a shadow, which gives it a raised look.
    auto *shadow = new QFrame(this);
    shadow->setGeometry(twips(120), twips(210), twips(675), twips(645));
    shadow->setAutoFillBackground(true);
    shadow->setBackgroundRole(QPalette::Dark);
    auto *iconBox = new QFrame(this);
    iconBox->setFrameShape(QFrame::Box);
    iconBox->setGeometry(twips(195), twips(135), twips(675), twips(645));
    iconBox->setAutoFillBackground(true);
    auto *icon = new QLabel(iconBox);
    icon->setGeometry(twips(90), twips(75), twips(480), twips(480));
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(twips(480), twips(480)));

    auto *promptBox = new QFrame(this);
    promptBox->setGeometry(twips(1065), twips(135), twips(765), twips(315));
    m_prompt = new QLabel(promptBox);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setGeometry(twips(30), twips(30), twips(690), twips(255));
    auto *statusBox = new QFrame(this);
    statusBox->setGeometry(twips(1905), twips(135), twips(5205), twips(315));
    m_status = new QLabel(statusBox);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(twips(45), twips(15), twips(5040), twips(270));
    m_statusLine = new WaitingStatusLine(m_status);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pgbStatus"));
    // One step is a hundredth of a percent, the scale setBarValue() converts to.
    m_bar->setRange(0, 10000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(twips(1065), twips(525), twips(6060), twips(330));

    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(twips(3525), twips(990), twips(1125), twips(375));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setGeometry(twips(4335), twips(945), twips(1125), twips(375));
    m_close->hide();
    m_viewCharts = new QPushButton(this);
    m_viewCharts->setObjectName(QStringLiteral("cmdViewCharts"));
    m_viewCharts->setGeometry(twips(5745), twips(1005), twips(1365), twips(375));
    m_viewCharts->hide();

    m_cancel->setDefault(true);
    // Buttons in a QDialog are auto-default and would take over the Enter key on getting focus;
    // with this off, the default stays where setDefault() puts it.
    m_close->setAutoDefault(false);
    m_viewCharts->setAutoDefault(false);

    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_viewCharts, &QPushButton::clicked, this, [this] { onViewCharts(); });
}

void ProgressDialog::loadCommon()
{
    setWindowTitle(Language::GetString(229, QStringLiteral("Status")));
    m_cancel->setText(Language::GetString(158, QStringLiteral("Cancel")));
    m_close->setText(Language::GetString(191, QStringLiteral("Close")));
    m_viewCharts->setText(Language::GetString(230, QStringLiteral("&View Charts...")));
    m_prompt->setText(Language::GetString(197, QStringLiteral(" Status:")));
    // The prompt's box grows to its text where the font is wider than the design's.
    m_prompt->adjustSize();
    if (QWidget *box = m_prompt->parentWidget())
        box->resize(std::max(box->width(), m_prompt->x() + m_prompt->width()), box->height());
    // Close takes over Cancel's exact place, whatever position it was built with, as
    // SetCompleted() swaps the two.
    m_close->move(m_cancel->pos());
    m_completed = false;
    m_aborted = false;
    // The abort flag is global and outlives the window, so one raised by an earlier cancel must be
    // lowered before a new run.
    CorvaneGen::gbAbort = false;
    disableOtherWindows();
}

void ProgressDialog::setBar(float percent)
{
    setBarValue(percent);
    BusyScope::pumpMessages();
}

void ProgressDialog::setBarValue(float percent)
{
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    m_barValue = percent;
    // The bar takes whole steps, so 37.256 percent shows as 3726 of 10000, while m_barValue keeps
    // the unrounded figure.
    m_bar->setValue(qRound(percent * 100.0f));
}

QString ProgressDialog::statusText() const
{
    return m_status->text();
}

void ProgressDialog::SetAborted()
{
    // Must be set before close(), or closeEvent() would ignore the request.
    m_aborted = true;
    m_statusLine->finish();
    close();
}

void ProgressDialog::SetCancelled(const QString &told)
{
    // The title is read before SetAborted() closes the window, and the message then gets the main
    // window as its parent instead of this one.
    const QString title = windowTitle();
    SetAborted();
    tellCancelled(title, told);
}

void ProgressDialog::tellCancelled(const QString &title, const QString &told)
{
    QMessageBox::information(General::mainWindow(), title, told);
}

void ProgressDialog::SetCompleted()
{
    m_completed = true;
    m_statusLine->finish();
    // A finished window left open holds up no other: the user may go on at once.
    enableOtherWindows();
    m_cancel->hide();
    m_cancel->setDefault(false);
    m_close->show();
    m_close->setDefault(true);
}

void ProgressDialog::SetStatusText(const QString &text)
{
    // A run's closing explanation can take more than the one line.
    m_statusLine->setText(text);
    BusyScope::pumpMessages();
}

void ProgressDialog::FormBusy(bool busy)
{
    General::FormBusy(this, busy);
}

void ProgressDialog::ShowErrorMessage(const QString &text, const QString &title)
{
    QMessageBox::critical(this, title, text);
}

void ProgressDialog::cancelClicked()
{
    m_statusLine->cancelWaits();
    if (!m_caller) {
        // With no caller set, the request is left in this flag for the run to read.
        CorvaneGen::gbAbort = true;
        return;
    }
    // The cast gives null for a caller that does not implement CancelTarget, which leads to the
    // error below.
    if (auto *target = dynamic_cast<CancelTarget *>(m_caller.data())) {
        target->Cancel();
        return;
    }
    // A caller without a Cancel of its own is a fault for the central handler.
    Errors::HandleError(438, QStringLiteral("Object doesn't support this property or method"), 0,
                        m_location + QStringLiteral(".cmdCancel_Click"));
}

void ProgressDialog::disableOtherWindows()
{
    m_othersDisabled = true;
    QWidget *main = General::mainWindow();
    for (QWidget *w : General::loadedForms()) {
        // enableOtherWindows() must skip the same windows as this test, so that the set it enables
        // matches the set disabled here.
        if (w != this && w != main && !isSameKind(w))
            General::DisableKeepingFocus(w);
    }
}

void ProgressDialog::enableOtherWindows()
{
    // Once: windows another run disabled after this one finished stay disabled when it closes.
    if (!m_othersDisabled)
        return;
    m_othersDisabled = false;
    QWidget *main = General::mainWindow();
    for (QWidget *w : General::loadedForms()) {
        if (w != this && w != main && !isSameKind(w))
            General::EnableGivingFocusBack(w);
    }
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    // The title bar's close button during a run ends here: the window stays open and the run is
    // not cancelled.
    if (!m_aborted && !m_completed) {
        event->ignore();
        return;
    }
    // Does the work after an abort; after SetCompleted() the windows are already enabled and the
    // call returns at once.
    enableOtherWindows();
    // QDialog's own closeEvent() is not called, because it goes through reject(), which here
    // clicks a button instead of closing.
    event->accept();
}

// Going through click() gives Escape the same path as the mouse, so a completed window still
// closes through closeEvent().
void ProgressDialog::reject()
{
    // Escape presses the cancel button of the moment; it never closes a running window.
    if (m_completed)
        m_close->click();
    else if (m_cancel->isVisible())
        m_cancel->click();
}
