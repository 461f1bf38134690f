/*
 * Shows how far a calculation has got and lets the user cancel it, then close the window or open a
 * report. The constructor clears gbAbort and disables the other windows; the run then writes to
 * the labels and bars and ends with SetCompleted, SetAborted or SetCancelled. Those set
 * m_completed or m_aborted, and closeEvent turns a close away until one of the two is set. The
 * elapsed time is refreshed both by the run's own calls and by a one-second timer that repeats the
 * last start it was given.
 */
#include "charting/analysis/ui/frmStatusBullishP.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ProgressDialog.h"
#include "charting/windows/WaitingStatusLine.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kTwips = 15;   // twips per pixel at 96 dots per inch

QRect twips(int left, int top, int width, int height)
{
    // Integer division drops a remainder: 1035 twips give 69 pixels, and 1040 would give 69 as
    // well.
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

QString text(int id) { return Language::GetString(id, QString()); }

// A transparent label inside a framed box of its own.
QLabel *boxedLabel(QWidget *parent, const QRect &box, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(box);
    auto *label = new QLabel(frame);
    // contentsRect leaves out the frame's border, so it is read after the frame's style and
    // geometry are set.
    label->setGeometry(frame->contentsRect());
    label->setAlignment(align);
    return label;
}

// A prompt whose text is wider than its box (fonts differ from the design's) gets a smaller font.
void fitText(QLabel *label, const QString &value)
{
    label->setText(value);
    QFont font = label->font();
    // Shrinks by half a point at a time until the text fits or the size is down to 6 points, so a
    // very long text can still be cut off.
    while (label->sizeHint().width() > label->width() && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

} // namespace

frmStatusBullishP::frmStatusBullishP(QWidget *mainWindow, std::function<void()> viewLastReport)
    : QDialog(mainWindow), m_mainWindow(mainWindow), m_viewLastReport(std::move(viewLastReport))
{
    // Closing only hides the window, so the run may still call its methods after SetAborted has
    // closed it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(7290 / kTwips, 2205 / kTwips);
    setWindowTitle(text(255));

    auto *iconBox = new QFrame(this);
    iconBox->setGeometry(twips(105, 180, 675, 645));
    iconBox->setAutoFillBackground(true);
    iconBox->setBackgroundRole(QPalette::Dark);
    auto *iconFrame = new QFrame(this);
    iconFrame->setFrameShape(QFrame::Box);
    iconFrame->setAutoFillBackground(true);
    iconFrame->setGeometry(twips(180, 105, 675, 645));
    auto *icon = new QLabel(this);
    icon->setGeometry(twips(270, 180, 480, 480));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    fitText(boxedLabel(this, twips(1035, 90, 1020, 315)), QStringLiteral(" ") + text(197));
    lblStatus = boxedLabel(this, twips(2100, 90, 4965, 315));
    m_statusLine = new WaitingStatusLine(lblStatus);
    fitText(boxedLabel(this, twips(1035, 480, 1020, 315)), text(259));
    lblPorfolios = boxedLabel(this, twips(2115, 480, 1305, 315), Qt::AlignCenter);
    pgbPortfolios = new QProgressBar(this);
    pgbPortfolios->setGeometry(twips(3480, 465, 3600, 345));
    pgbPortfolios->setRange(0, 100);
    fitText(boxedLabel(this, twips(1035, 855, 1020, 315)), text(257));
    lblCharts = boxedLabel(this, twips(2115, 855, 1305, 315), Qt::AlignCenter);
    pgbCharts = new QProgressBar(this);
    pgbCharts->setGeometry(twips(3480, 840, 3600, 345));
    pgbCharts->setRange(0, 100);
    pgbCharts->setValue(0);
    fitText(boxedLabel(this, twips(1035, 1230, 1020, 315)), QStringLiteral(" ") + text(261));
    lblDuration = boxedLabel(this, twips(2115, 1230, 1305, 315));
    fitText(boxedLabel(this, twips(3480, 1230, 1170, 315)), text(1148));
    lblCurrentChart = boxedLabel(this, twips(4710, 1230, 2370, 315));

    cmdCancel = new QPushButton(text(158), this);
    cmdCancel->setGeometry(twips(4380, 1665, 1125, 390));
    cmdCancel->setDefault(true);
    cmdViewReport = new QPushButton(text(260), this);
    cmdViewReport->setGeometry(twips(5595, 1665, 1500, 375));
    cmdViewReport->setEnabled(false);
    cmdClose = new QPushButton(text(191), this);
    cmdClose->setGeometry(twips(4890, 1515, 1125, 375));
    cmdClose->hide();
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cmdViewReport, &QPushButton::clicked, this, [this] { cmdViewReport_Click(); });

    m_clock.setInterval(1000);
    // The timer is not started here but by the first UpdateTimeStats call, which also supplies the
    // start that the ticks pass on.
    connect(&m_clock, &QTimer::timeout, this, [this] { UpdateTimeStats(m_startDate, m_startTimer); });

    General::CenterForm(this, m_mainWindow);
    // Close takes Cancel's place once the run has completed.
    cmdClose->move(cmdCancel->pos());
    // An abort left over from an earlier run would otherwise still stand when the new run looks at
    // the flag.
    CorvaneGen::gbAbort = false;
    enableOthers(false);
    lblPorfolios->clear();
    lblCharts->clear();
    pgbPortfolios->setValue(0);
}

frmStatusBullishP::~frmStatusBullishP()
{
    releaseOthers();
}

void frmStatusBullishP::releaseOthers()
{
    // Works once only. After completion the user may open another window that disables the rest,
    // and the later close or destruction of this one must not enable them again.
    if (m_othersReleased)
        return;
    m_othersReleased = true;
    enableOthers(true);
}

void frmStatusBullishP::enableOthers(bool enabled)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // An ancestor is skipped because disabling a widget disables its children too, which would
        // take this dialog's Cancel button with it.
        if (window != this && window != m_mainWindow && !window->isAncestorOf(this))
            window->setEnabled(enabled);
    }
    // The main window's child windows too: a second Run from the calculation window while
    // this one works would start a run inside the run.
    if (m_mainWindow) {
        for (QMdiArea *area : m_mainWindow->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (!sub->isAncestorOf(this))
                    sub->setEnabled(enabled);
            }
        }
    }
}

void frmStatusBullishP::SetAborted()
{
    // Must be set before close(), since closeEvent ignores the event while both flags are false.
    m_aborted = true;
    m_statusLine->finish();
    m_clock.stop();
    close();
}

void frmStatusBullishP::SetCancelled(const QString &told)
{
    // The title is read first so that the message needs nothing from the closed window. SetAborted
    // runs closeEvent at once, so the other windows are enabled again before the message appears.
    const QString title = windowTitle();
    SetAborted();
    ProgressDialog::tellCancelled(title, told);
}

void frmStatusBullishP::SetCompleted()
{
    m_completed = true;
    m_statusLine->finish();
    m_clock.stop();
    // A finished window left open holds up no other: the user may go on at once.
    releaseOthers();
    cmdCancel->hide();
    // The default moves along with the visible button, so Enter presses Close and not the hidden
    // Cancel.
    cmdCancel->setDefault(false);
    cmdClose->show();
    cmdClose->setDefault(true);
}

void frmStatusBullishP::SetCurrentChart(const QString &value) { lblCurrentChart->setText(value); }

void frmStatusBullishP::SetDuration(const QString &value) { lblDuration->setText(value); }

void frmStatusBullishP::SetStatusText(const QString &value)
{
    // The closing explanation of a run can take more than the one line.
    m_statusLine->setText(value);
    // A click on Cancel can be handled inside this call, so gbAbort may have changed by the time
    // it returns.
    BusyScope::pumpMessages();
}

void frmStatusBullishP::closeEvent(QCloseEvent *event)
{
    // The run owns the window until it has completed or was aborted.
    if (!m_completed && !m_aborted) {
        // The title bar's close button therefore has no effect during a run; it does not cancel
        // the run either.
        event->ignore();
        return;
    }
    // Does nothing after SetCompleted, which has released the windows already; it matters for an
    // aborted run.
    releaseOthers();
    CorvaneGen::EnableToolbarAndMenu();
    event->accept();
}

void frmStatusBullishP::keyPressEvent(QKeyEvent *event)
{
    // Escape acts as Cancel while the run works and as Close after it.
    if (event->key() == Qt::Key_Escape) {
        if (m_completed)
            close();
        else
            cmdCancel_Click();
        // The key is kept from QDialog, whose own answer to Escape is reject(), which would hide
        // the window without asking closeEvent.
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmStatusBullishP::cmdCancel_Click()
{
    // This only asks for the stop. The window stays open until the run answers with SetAborted,
    // SetCancelled or SetCompleted.
    m_statusLine->cancelWaits();
    if (m_callerCancel)
        m_callerCancel();
    else
        CorvaneGen::gbAbort = true;
}

void frmStatusBullishP::cmdViewReport_Click()
{
    if (m_viewLastReport)
        m_viewLastReport();
    // While the run still works, closeEvent ignores this close.
    close();
}

void frmStatusBullishP::UpdateTimeStats(double startDate, int32_t startTimer)
{
    // Kept for the timer, whose ticks come back through this method with the same two values.
    m_startDate = startDate;
    m_startTimer = startTimer;
    // A call that comes after the end still updates the text but does not start the timer again.
    if (!m_completed && !m_aborted && !m_clock.isActive())
        m_clock.start();
    const QDateTime now = Clock::now();
    const double secondsNow = now.time().msecsSinceStartOfDay() / 1000.0;
    UpdateTimeStats(*this, startDate, startTimer, OleDate::fromDate(now.date()), secondsNow);
}

void frmStatusBullishP::UpdateTimeStats(frmStatusBullishP &window, double startDate, int32_t startTimer,
                                        double today, double secondsNow)
{
    ErrorScope scope(QStringLiteral("BullishP.UpdateTimeStats"));
    scope.step(1, [&] {
        // Rounds halves to the even second, so 10.5 becomes 10 and 11.5 becomes 12. Past midnight
        // the difference is negative until the days are added: a start at 86390 and a time of 20
        // on the next day give -86370 + 86400 = 30 seconds.
        int64_t elapsed = int64_t(VbNumbers::roundHalfEven(secondsNow)) - startTimer;
        const double start = std::floor(startDate);
        if (today > start)
            elapsed += int64_t(86400) * int64_t(today - start);
        // The sum is kept in 64 bits so that it can be checked before it is narrowed. A start date
        // of 0 with today at 45000 gives about 3.9 billion seconds, which is over the limit and
        // throws Overflow.
        if (elapsed > INT32_MAX || elapsed < INT32_MIN)
            throw RtException(RtError::fromNumber(RtErrorNumber::Overflow));
        window.SetDuration(TimeInHM(int32_t(elapsed)));
    });
}

QString frmStatusBullishP::TimeInHM(int32_t seconds)
{
    // Hours are neither padded nor wrapped at 24: 3725 seconds give 1:02:05 and 90000 give
    // 25:00:00. Because floor rounds down, minutes and seconds stay between 0 and 59 even for a
    // negative time, so -1 gives -1:59:59.
    const auto hours = int64_t(std::floor(seconds / 3600.0));
    const auto minutes = int64_t(std::floor((seconds - hours * 3600) / 60.0));
    const int64_t rest = seconds - (hours * 3600 + minutes * 60);
    return QString::number(hours) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
         + QLatin1Char(':') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}
