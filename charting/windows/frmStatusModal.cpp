/*
 * Runs one data set-up operation inside a modal progress window that exists once at a time. Load
 * makes the window or returns the one that stands; the caller sets the operation and its inputs
 * before showing it, because the first showEvent queues runOperation. An operation that completes
 * closes the window, while a cancelled or aborted one leaves it open with its outcome. SetStatus
 * and SetStatus2Text take the progress reported meanwhile.
 */
#include "charting/windows/frmStatusModal.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/CleanDB.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/windows/FolderFinder.h"
#include "charting/windows/ShellHooks.h"
#include "platform/runtime/BusyScope.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

// The guarded pointer turns null by itself when the window is deleted, so the next Load builds a
// fresh one, whose m_started is false again and which can therefore run an operation.
QPointer<frmStatusModal> s_instance;

} // namespace

frmStatusModal *frmStatusModal::Load()
{
    if (!s_instance)
        s_instance = new frmStatusModal();
    return s_instance;
}

frmStatusModal *frmStatusModal::instance()
{
    return s_instance;
}

frmStatusModal::frmStatusModal()
    : ProgressDialog(nullptr, QStringLiteral("frmStatusModal"))
{
    setObjectName(QStringLiteral("frmStatusModal"));
    setModal(true);
    m_bar->move(twips(1065), twips(510));
    m_status2Box = new QFrame(this);
    m_status2Box->setObjectName(QStringLiteral("picStatus2"));
    m_status2Box->setGeometry(twips(390), twips(675), twips(6060), twips(315));
    m_status2Box->hide();
    m_status2 = new QLabel(m_status2Box);
    m_status2->setObjectName(QStringLiteral("lblStatus2"));
    m_status2->setGeometry(twips(45), twips(15), twips(10000), twips(270));

    General::CenterForm(this, nullptr);
    setBarValue(0);
    // The second status line takes the bar's place, since setMode shows at most one of the two;
    // this replaces the position given above and keeps only the size.
    m_status2Box->move(m_bar->pos());
    loadCommon();
}

frmStatusModal::~frmStatusModal() = default;

void frmStatusModal::SetStatus(float ratio)
{
    // Adding a half before the floor rounds halves up: 0.125 gives 12.5 and then 13, where
    // rounding to even would give 12.
    setBar(static_cast<float>(std::floor(static_cast<double>(ratio * 100.0f) + 0.5)));
}

void frmStatusModal::SetStatus2Text(const QString &text)
{
    m_status2->setText(text);
    BusyScope::pumpMessages();
}

QString frmStatusModal::status2Text() const
{
    return m_status2->text();
}

bool frmStatusModal::isBarShown() const
{
    // Asks whether the bar itself was hidden, so the answer is right even before the window is on
    // the screen, when isVisible would be false for every child.
    return !m_bar->isHidden();
}

bool frmStatusModal::isStatus2Shown() const
{
    return !m_status2Box->isHidden();
}

void frmStatusModal::setMode(int32_t mode)
{
    m_bar->setVisible(mode == 1);
    m_status2Box->setVisible(mode == 2);
}

void frmStatusModal::setNoProgressBar(bool noBar)
{
    if (!noBar)
        return;
    m_bar->hide();
    m_status2Box->show();
}

bool frmStatusModal::isSameKind(const QWidget *window) const
{
    return qobject_cast<const frmStatusModal *>(window) != nullptr;
}

void frmStatusModal::showEvent(QShowEvent *event)
{
    ProgressDialog::showEvent(event);
    CorvaneGen::EnableToolbarAndMenu();
    // The operation runs once, after the window has painted; a later activation (another
    // window closing over it) must not start it a second time inside the first.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { runOperation(); });
    }
}

void frmStatusModal::runOperation()
{
    // The window's own close at the end waits until the scope has ended; the close box does
    // nothing meanwhile.
    const BusyWork work(this);
    BusyScope::pumpMessages();
    if (m_operation == kNone)
        return;
    // The flag is shared by the whole program and Escape in the chart window sets it too; left
    // over from earlier, it would make this run end as aborted.
    CorvaneGen::gbAbort = false;
    if (m_operation == kFindMetaStockFolders) {
        SetStatusText(Language::GetString(
            868, QStringLiteral("Searching for Metastock folders (this may take some time)...")));
        if (m_finder)
            m_finder->FindFolders([this](const QString &text) { SetStatus2Text(text); });
        SetCompleted();
        close();
        return;
    }
    if (m_operation == kDeleteSampleCharts) {
        // A window that stayed open may show a sample chart: it ends like a cancelled run.
        if (CleanDB::StoppedByWindowLeftOpen(*this, m_windowLeftOpen, CleanDB::StoppedRun::SampleCharts)) {
            SetAborted();
            return;
        }
        CancelledRun cancelled;
        CleanDB::DeleteCharts(*this, -1, 0.5f, true, DatabaseWindows::databasePath(), &cancelled);
        // A cancellation with a text of its own is tested before the plain abort flag, so its
        // message is the one shown. Both leave the window open to be read.
        if (!cancelled.aborted.isEmpty())
            SetCancelled(cancelled.text());
        else if (CorvaneGen::gbAbort)
            SetAborted();
        else {
            SetCompleted();
            close();
        }
        return;
    }
    SetCompleted();
    close();
}

void frmStatusModal::closeEvent(QCloseEvent *event)
{
    ProgressDialog::closeEvent(event);
    // A refused close keeps the finder, because the search may still be running in it.
    if (event->isAccepted())
        m_finder.reset();
}

void frmStatusModal::onViewCharts()
{
    WindowsShell::setViewChartId(0);
    // The portfolio is stored before the hook opens the charts, because the chart window reads
    // this setting while it loads.
    General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), viewChartsTag());
    close();
    if (WindowsShell::hooks().viewCharts)
        WindowsShell::hooks().viewCharts();
}
