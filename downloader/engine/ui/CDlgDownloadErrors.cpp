#include "downloader/engine/ui/CDlgDownloadErrors.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/SecurityRemoval.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDLAgainOptions.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"
#include "platform/runtime/BusyScope.h"
#include "platform/scheduler/CronScheduler.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QUrl>
#include <QGuiApplication>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Options = QStringLiteral("DownloadOptions");

// The progress window of a repair: one step per entry, its text under the bar.
void openProgress(CDlgProgress &progress, qsizetype steps, QWidget *owner, const QString &text)
{
    progress.SetRange(0, int(steps));
    progress.SetStep(1);
    progress.Create(owner);
    progress.SetText(text);
}

int profileInt(const char *key, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Options, QString::fromLatin1(key), defaultValue);
}

// A column whose texts wrap at its width: a row is as high as its text needs, so a description
// longer than the column reads whole. The tree asks for row heights without the column's width.
class WrappedColumn : public QStyledItemDelegate
{
public:
    explicit WrappedColumn(QTreeWidget *list) : QStyledItemDelegate(list), m_list(list)
    {
        m_list->setWordWrap(true);
        m_list->setTextElideMode(Qt::ElideNone);
        // Heights follow the width when the user drags the column's edge.
        connect(m_list->header(), &QHeaderView::sectionResized, m_list, [list = m_list] { list->doItemsLayout(); });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem wrapped(option);
        wrapped.rect = QRect(0, 0, m_list->columnWidth(index.column()), 1);
        wrapped.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeWidget *m_list;
};

} // namespace

// A tick under a box of this window would download again behind the user's answer, and build the
// lists a second time when the box's command builds them too.
CDlgDownloadErrors::CountdownHeld::CountdownHeld(CDlgDownloadErrors &window)
    : m_window(window), m_counting(window.m_timer->isActive())
{
    window.m_timer->stop();
}

CDlgDownloadErrors::CountdownHeld::~CountdownHeld()
{
    // A command that ended the window (a download again), or the countdown (a task that
    // downloads later), ends it for good.
    if (m_counting && m_window.isVisible() && m_window.m_bAutoDownloadAgain)
        m_window.m_timer->start(1000);
}

CDlgDownloadErrors::CDlgDownloadErrors(CDownloadErrorLog &log, ISymbolListFiles &symbolLists, QWidget *parent)
    : QDialog(parent)
    , m_log(log)
    , m_symbolLists(symbolLists)
    , m_tabs(new QTabWidget(this))
    , m_errorList(new QTreeWidget(this))
    , m_warningList(new QTreeWidget(this))
    , m_selectAll(new QCheckBox(QStringLiteral("&Select all items"), this))
    , m_status(new QLabel(this))
    , m_cancelDelay(new QPushButton(QStringLiteral("Cancel Delay"), this))
    , m_timer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    QMenu *menu = menuBar->addMenu(QStringLiteral("&Securities"));
    // The countdown stands still while a command and its boxes are open.
    const auto command = [this](void (CDlgDownloadErrors::*handler)()) {
        return [this, handler] {
            const CountdownHeld held(*this);
            (this->*handler)();
        };
    };
    menu->addAction(QStringLiteral("&Download again"), this, command(&CDlgDownloadErrors::OnDownloadAgain));
    menu->addAction(QStringLiteral("&Timer"), this, command(&CDlgDownloadErrors::OnScheduleAgain));
    menu->addAction(QStringLiteral("&Remove from Symbol List"), this, command(&CDlgDownloadErrors::RemoveFromSymbolLists));
    menu->addAction(QStringLiteral("&Inspect invalid symbols"), this, [this] { InspectInvalidSymbols(false); });
    menu->addAction(QStringLiteral("&Copy Errors to Clipboard"), this, command(&CDlgDownloadErrors::OnCopyErrors));
    menu->addAction(QStringLiteral("&Store Errors in Ascii File"), this, command(&CDlgDownloadErrors::OnStoreErrors));
    layout->setMenuBar(menuBar);

    for (QTreeWidget *list : {m_errorList, m_warningList}) {
        list->setHeaderLabels({QStringLiteral("Symbol list/symbol"), QStringLiteral("Error description"),
                               QStringLiteral("Directory")});
        list->setColumnWidth(0, 140);
        list->setColumnWidth(1, 285);
        list->setColumnWidth(2, 320);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    fill(m_errorList, true);
    fill(m_warningList, false);
    // Symbols and list names are shown whole, and the descriptions beside them on the screen: a
    // description wider than its column wraps within it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() * 9 / 10 : 1024;
    for (QTreeWidget *list : {m_errorList, m_warningList}) {
        list->resizeColumnToContents(0);
        list->setColumnWidth(0, std::max(list->columnWidth(0), 140));
        list->resizeColumnToContents(1);
        const int room = std::max(285, screenWidth - 60 - list->columnWidth(0));
        list->setColumnWidth(1, std::clamp(list->columnWidth(1), 285, std::min(640, room)));
        list->setItemDelegateForColumn(1, new WrappedColumn(list));
    }
    const int errors = m_errorList->topLevelItemCount();
    const int warnings = m_warningList->topLevelItemCount();
    m_tabs->addTab(m_errorList, QStringLiteral("Errors (%1)").arg(errors));
    m_tabs->addTab(m_warningList, QStringLiteral("Warnings (%1)").arg(warnings));
    layout->addWidget(m_tabs);
    layout->addWidget(new QLabel(QStringLiteral("Doubleclick on a symbol to check if it exists on the server!"), this));
    layout->addWidget(m_selectAll);
    layout->addWidget(m_status);
    m_status->setStyleSheet(QStringLiteral("color: red;"));
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch();
    buttons->addWidget(m_cancelDelay);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setWindowTitle(QStringLiteral("Download Report - Errors (%1), Warnings (%2)").arg(errors).arg(warnings));
    // Wide enough for the three columns, within the screen.
    int width = 60;
    for (int c = 0; c < 3; ++c)
        width += m_errorList->columnWidth(c);
    QSize size(width, 460);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);

    m_bInspectInvalidSymbols = profileInt("m_bInspectInvalidSymbols", 0) != 0;
    // Without an error there is nothing to download again: no countdown runs for warnings alone.
    m_bAutoDownloadAgain = profileInt("m_bAutoDownloadAgain", 1) != 0 && !m_log.Errors().isEmpty();
    m_nCountdown = profileInt("m_iSecondsStart", 30) + 1;
    m_bSelectAll = profileInt("m_bSelectAll", 1) != 0;
    m_selectAll->setChecked(m_bSelectAll);
    OnSelectAll();

    // A click on a header of the errors list flips the order and sorts by that column; the
    // warnings keep their order.
    m_errorList->header()->setSectionsClickable(true);
    connect(m_errorList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_bSortAscending = !m_bSortAscending;
        m_errorList->sortItems(column, m_bSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    for (QTreeWidget *list : {m_errorList, m_warningList}) {
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
            // The quote history page of the symbol, to see whether the server knows it.
            const QString site = ServiceHosts::SnapshotSite(QStringLiteral("us"));
            if (const QString missing = ServiceHosts::MissingSetting(site); !missing.isEmpty()) {
                const CountdownHeld held(*this);
                UiPrompts::Message(this, QMessageBox::Information,
                                   QStringLiteral("The symbol's page cannot be shown: ") + ServiceHosts::MissingHostText(missing));
                return;
            }
            QDesktopServices::openUrl(QUrl(site + QStringLiteral("/q/hp?s=")
                                           + QString::fromLatin1(QUrl::toPercentEncoding(item->text(0)))));
        });
    }
    connect(close, &QPushButton::clicked, this, &CDlgDownloadErrors::reject);
    connect(m_cancelDelay, &QPushButton::clicked, this, &CDlgDownloadErrors::OnCancelDelay);
    connect(m_selectAll, &QCheckBox::toggled, this, &CDlgDownloadErrors::OnSelectAll);
    connect(m_timer, &QTimer::timeout, this, &CDlgDownloadErrors::OnTimer);
    if (m_bInspectInvalidSymbols)
        QTimer::singleShot(0, this, [this] { InspectInvalidSymbols(true); });
    if (m_bAutoDownloadAgain)
        m_timer->start(1000);
    else
        m_cancelDelay->hide();
}

void CDlgDownloadErrors::fill(QTreeWidget *list, bool errors)
{
    int index = 0;
    for (const auto &entry : errors ? m_log.Errors() : m_log.Warnings()) {
        auto *item = new QTreeWidgetItem(list, {entry.symbol, entry.reason, entry.folder});
        item->setToolTip(1, entry.reason);      // long reasons are cut by the column
        // The row keeps its own entry, also after the rows were sorted.
        item->setData(0, Qt::UserRole, index++);
        item->setCheckState(0, entry.code == 1003 ? Qt::Checked : Qt::Unchecked);
    }
}

void CDlgDownloadErrors::OnSelectAll()
{
    m_bSelectAll = m_selectAll->isChecked();
    QTreeWidget *list = m_tabs->currentIndex() == 0 ? m_errorList : m_warningList;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(0, m_bSelectAll ? Qt::Checked : Qt::Unchecked);
}

void CDlgDownloadErrors::storeSelectAll()
{
    TickhaulProfile::WriteProfileInt(Options, QStringLiteral("m_bSelectAll"), m_bSelectAll ? 1 : 0);
}

void CDlgDownloadErrors::OnCopyErrors()
{
    QString text;
    for (int row = 0; row < m_errorList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_errorList->topLevelItem(row);
        text += item->text(0) + u'\t' + item->text(1) + u'\t' + item->text(2) + QStringLiteral("\r\n");
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    UiPrompts::Message(this, QMessageBox::Information,
                       QStringLiteral("The download errors were copied to the clipboard. You can paste this text into "
                                      "any program you want."));
}

void CDlgDownloadErrors::OnStoreErrors()
{
    const QString folder = UiPrompts::BrowseForFolder(
        QStringLiteral("Select a directory where you want to store the log files!"), this, QStringLiteral("/"));
    if (!folder.isEmpty())
        m_log.WriteErrorLog(folder);
}

bool CDlgDownloadErrors::askAgainOptions()
{
    CDLAgainOptions options(this);
    if (m_againOptionsHandler ? !m_againOptionsHandler(options) : options.exec() != QDialog::Accepted)
        return false;
    m_bAgainDateRange = options.m_bDownloadHistorical;
    m_strAgainFrom = options.m_strStartDate;
    m_strAgainTo = options.m_strEndDate;
    storeSelectAll();
    // The lists are built while the progress window paints: this window stays until then.
    BusyScope work(this);
    CDlgProgress progress;
    openProgress(progress, DownloadAgain::WorkingEntries(m_log, options.m_iSecType).size(), this,
                 QStringLiteral("Building symbol list"));
    // The lists are made anew: each is downloaded once, however often they were built.
    m_againLists.clear();
    DownloadAgain::BuildAgainLists(m_log, options.m_iSecType, m_symbolLists, m_againLists,
                                   [&progress] { progress.StepIt(); });
    progress.DestroyWindow();
    return true;
}

void CDlgDownloadErrors::OnDownloadAgain()
{
    if (!askAgainOptions())
        return;
    m_timer->stop();
    accept();
}

void CDlgDownloadErrors::OnScheduleAgain()
{
    if (!askAgainOptions())
        return;
    // A one-time task: its name ends in "DEL_", so the scheduled start deletes it again.
    CronScheduler scheduler(ScheduledTasks::CrontabCommand());
    CDlgTriggerInfo trigger(scheduler, TextHelpers::TodayText() + u'_' + NowHHMMSS() + QStringLiteral("_DEL_"), {},
                            this);
    trigger.NameField()->setReadOnly(true);
    trigger.ListsField()->setText(m_againLists.join(u';'));
    trigger.SetAction(ScheduledTasks::CloseProgram);
    if (m_triggerHandler)
        m_triggerHandler(trigger);
    else
        trigger.exec();
    // The task downloads the lists later: the countdown does not download them now as well.
    if (trigger.result() == QDialog::Accepted)
        AllowAutomaticAgain(false);
}

void CDlgDownloadErrors::AutoDownloadAgain()
{
    storeSelectAll();
    if (m_errorList->topLevelItemCount() > 0
        && m_errorList->topLevelItem(0)->text(0).startsWith(QLatin1String("Missing Symbol"))) {
        // Nothing to download: the countdown stops and the window gets out of the way.
        m_timer->stop();
        showMinimized();
        return;
    }
    m_againLists.clear();
    DownloadAgain::BuildAgainLists(m_log, DownloadAgain::Errors, m_symbolLists, m_againLists);
    m_timer->stop();
    // Nothing that could be asked for again: the errors stay listed for the user.
    if (m_againLists.isEmpty()) {
        AllowAutomaticAgain(false);
        return;
    }
    accept();
}

void CDlgDownloadErrors::RemoveFromSymbolLists()
{
    CTextFormat format;
    format.Load(TickhaulProfile::GetProfileString(Options, QStringLiteral("m_strOutputFormatFile"),
                                                  TextHelpers::GetProgramDirectory() + QStringLiteral("/aps.cfg")));
    const QList<CDownloadErrorLog::Entry> entries = m_log.Errors();
    QList<CDownloadErrorLog::Entry> checked;
    for (int row = 0; row < m_errorList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_errorList->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            checked << entries.value(item->data(0, Qt::UserRole).toInt());
    }
    // The question names the data that goes with the securities, not only their lists; the text
    // folders it lists are those the removal looks in.
    SecurityRemoval::Listing listing;
    int sharedFiles = 0;
    QStringList staying;
    const QStringList deleting = DownloadAgain::RemovalData(checked, format, m_symbolLists, listing, &sharedFiles, &staying);
    const QString question = SecurityRemoval::Question(
        QStringLiteral("Are you sure that you want to remove all selected securities from the symbol lists?"), deleting,
        QStringLiteral("This also deletes:"), staying);
    if (UiPrompts::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Reading the files of several securities takes long in a folder of years of days: the
    // removal runs beside this window, which shows each file read and may stop it.
    QStringList unreadable, kept, partly, filesKept;
    bool removed = false;
    CDlgProgress::RunOnThread(this, QStringLiteral("Removing Securities..."), int(checked.size()) + sharedFiles,
                              [&](const CDlgProgress::ThreadSteps &steps) {
                                  removed = DownloadAgain::RemoveFromSymbolLists(checked, format, m_symbolLists, unreadable,
                                                                                 kept, partly, filesKept,
                                                                                 {steps.step, steps.stopped}, &listing);
                              });
    for (const QString &list : std::as_const(unreadable))
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to open the list \"") + list + QStringLiteral("\"!"));
    uncheckRowsThatLeftTheirLists();
    if (removed) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("The securities have been removed!"));
        return;
    }
    // Securities that left their lists while some of their quotes stayed are not called removed.
    QString text = kept.isEmpty() && partly.isEmpty() && unreadable.isEmpty()
        ? QStringLiteral("The securities have left their symbol lists, but some of their quotes stay!")
        : QStringLiteral("Some securities have not been removed!");
    if (!kept.isEmpty())
        text += QStringLiteral("\n\nThese stay in their symbol lists, their MetaStock folders and text files as they were:\n")
            + kept.join(u'\n');
    if (!partly.isEmpty())
        text += QStringLiteral("\n\nThese were removed only in part:\n") + partly.join(u'\n');
    if (!filesKept.isEmpty())
        text += QStringLiteral("\n\nThese text files still hold quotes of theirs:\n") + filesKept.join(u'\n');
    UiPrompts::Message(this, QMessageBox::Warning, text);
}

// The rows stay after a removal; a security that left its list is no longer checked, so a
// second removal takes only what is left.
void CDlgDownloadErrors::uncheckRowsThatLeftTheirLists()
{
    const QList<CDownloadErrorLog::Entry> entries = m_log.Errors();
    for (int row = 0; row < m_errorList->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_errorList->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked
            && !DownloadAgain::StillListed(m_symbolLists, entries.value(item->data(0, Qt::UserRole).toInt())))
            item->setCheckState(0, Qt::Unchecked);
    }
}

void CDlgDownloadErrors::InspectInvalidSymbols(bool automatic)
{
    const CountdownHeld held(*this);
    // The look-ups read this window's log and lists: it stays until they have ended.
    BusyScope work(this);
    CDlgProgress progress;
    openProgress(progress, m_errorList->topLevelItemCount(), this, QStringLiteral("Inspecting invalid symbols..."));
    // The look-ups run on a thread of their own; this window lets messages run while it waits,
    // so it keeps painting, and the thread's steps reach the progress window queued.
    QString report;
    QPointer<CDlgProgress> shown(&progress);
    const QList<CDownloadErrorLog::Entry> errors = m_log.Errors();
    bool finished = false;
    QThread *inspector = QThread::create([&report, &errors, shown, this] {
        report = DownloadAgain::InspectInvalidSymbols(errors, m_symbolLists, [shown] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [shown] {
                if (shown)
                    shown->StepIt();
            }, Qt::QueuedConnection);
        });
    });
    // Noted on this thread: the queued call that notes the end also wakes the wait.
    connect(inspector, &QThread::finished, this, [&finished] { finished = true; });
    inspector->start();
    while (!finished)
        BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    inspector->wait();
    delete inspector;
    BusyScope::pumpMessages();
    progress.DestroyWindow();
    if (!report.isEmpty())
        UiPrompts::Message(this, QMessageBox::Information, report.left(2000));
    else if (!automatic)
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No invalid symbols found!"));
}

void CDlgDownloadErrors::AllowAutomaticAgain(bool allow)
{
    if (allow)
        return;
    m_bAutoDownloadAgain = false;
    m_timer->stop();
    m_cancelDelay->hide();
    m_strStatus.clear();
    m_status->setText(m_strStatus);
}

void CDlgDownloadErrors::OnTimer()
{
    const bool last = m_nCountdown == 1;
    --m_nCountdown;
    m_strStatus = QStringLiteral("Downloading erroneous securities again in %1 seconds.").arg(m_nCountdown);
    m_status->setText(m_strStatus);
    if (last) {
        m_bAgainWasAutomatic = true;
        AutoDownloadAgain();
    }
}

void CDlgDownloadErrors::OnCancelDelay()
{
    // The delay is skipped, not the download: the automatic download again starts at once.
    m_timer->stop();
    m_strStatus = QStringLiteral("Download started");
    m_status->setText(m_strStatus);
    m_bAgainWasAutomatic = true;
    AutoDownloadAgain();
}

void CDlgDownloadErrors::reject()
{
    m_timer->stop();
    storeSelectAll();
    QDialog::reject();
}
