/*
 * Updates the ticked symbol lists on a worker thread and shows the lines of the run in a second
 * window. OnUpdateLists stores the choices, copies the settings into a SymbolListUpdate and starts
 * the thread; finishRun then clears up on the window thread. The worker reaches the window through
 * queued calls and gets its yes or no through a WorkerAnswer. m_bCancel is the stop flag both
 * sides share: cancelling, closing and destroying the dialog set it, and the worker looks at it
 * between lists and while it waits for an answer. With m_bAuto set, the run starts when the dialog
 * is shown and closes it at the end.
 */
#include "downloader/app/ui/CDlgUpdateSymbolLists.h"

#include "downloader/app/SymbolListUpdate.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/CDownloaderApp.h"
#include "downloader/app/ui/CUpdateSLOptions.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/ui/BusyGuard.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// The answer of the window thread to a worker's question; the worker waits for it or a stop.
class WorkerAnswer
{
public:
    void give(bool yes)
    {
        {
            // The lock ends before the notification, so the woken worker does not run straight
            // into a mutex that is still held.
            std::lock_guard lock(m_mutex);
            m_answer = yes;
        }
        m_given.notify_all();
    }
    bool await(const std::atomic_bool &stop)
    {
        std::unique_lock lock(m_mutex);
        // The stop is a plain flag: it is looked at again every little while.
        while (!m_answer && !stop)
            m_given.wait_for(lock, std::chrono::milliseconds(50));
        // An answer that has arrived counts even if the stop is set as well; without one, the stop
        // gives No.
        return m_answer.value_or(false);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::optional<bool> m_answer;
};

// "Inspecting Symbol Lists": Escape and its close box do what its button does, so during a run
// they ask the run to stop and the window stays to show the run's end.
class InspectWindow : public QDialog, public ShowsWorkProgress
{
public:
    InspectWindow(std::function<void()> cancelAction, QWidget *parent)
        : QDialog(parent)
        , m_cancelAction(std::move(cancelAction))
    {
    }
    // QDialog's own reject would hide the window, even in the middle of a run. Here the action
    // alone decides whether it closes.
    void reject() override { m_cancelAction(); }
    bool closeRefused() const override { return false; }
    bool answersOwnClose() const override { return true; }

private:
    std::function<void()> m_cancelAction;
};

const QString Section = QStringLiteral("UpdateSymbolList");

int stored(const QString &name, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Section, name, defaultValue);
}

} // namespace

CDlgUpdateSymbolLists::CDlgUpdateSymbolLists(const QString &server, QWidget *parent)
    : QDialog(parent)
    , m_strServer(server)
{
    setWindowTitle(QStringLiteral("Symbol List Update"));
    resize(520, 560);
    auto *note = new QLabel(QStringLiteral("Tick off the symbol lists you want to update!"), this);
    note->setStyleSheet(QStringLiteral("color: rgb(220, 0, 9); font-weight: bold;"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    const QList<SymbolListUpdate::StandardList> &lists = SymbolListUpdate::StandardLists();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_tree, {lists.at(i).name + QStringLiteral(" (") + lists.at(i).country + u')'});
        // The tick is stored under the list's index in StandardLists. Reordering those lists, or
        // inserting one before the end, would attach stored ticks to other lists.
        item->setCheckState(0, stored(QString::number(i), 0) != 0 ? Qt::Checked : Qt::Unchecked);
    }
    m_selectAll = new QCheckBox(QStringLiteral("&Select all"), this);
    m_selectAll->setChecked(stored(QStringLiteral("m_bSelAll"), 0) != 0);
    // The clicked signal comes from the user and not from setChecked, so restoring the box above
    // changes no ticks.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_tree->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    // The signal is sent by hand to bring the list items in line with a restored box. With Select
    // all stored, this ticks every list, whatever its own stored value says.
    if (m_selectAll->isChecked())
        m_selectAll->clicked(true);
    m_root = new QLineEdit(TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strRootDir"),
                                                             TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists")),
                           this);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    // In a dialog a push button is an automatic default unless told otherwise, and Enter in the
    // folder field could then open the folder choice.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = UiPrompts::BrowseForFolder(
            QStringLiteral("Select the root directory where the standard symbol lists of Tickhaul are stored!"), this, m_root->text());
        // An empty result leaves the folder as it was. A chosen folder is stored at once, whereas
        // one typed into the field is stored only when a run starts.
        if (!folder.isEmpty()) {
            m_root->setText(folder);
            TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strRootDir"), folder);
        }
    });
    auto *rootRow = new QHBoxLayout;
    rootRow->addWidget(new QLabel(QStringLiteral("Symbol lists root directory"), this));
    rootRow->addWidget(m_root, 1);
    rootRow->addWidget(browse);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *update = buttons->addButton(QStringLiteral("&Update lists"), QDialogButtonBox::ActionRole);
    QPushButton *options = buttons->addButton(QStringLiteral("&Options"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(update, &QPushButton::clicked, this, &CDlgUpdateSymbolLists::OnUpdateLists);
    connect(options, &QPushButton::clicked, this, &CDlgUpdateSymbolLists::OnOptions);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_selectAll);
    layout->addLayout(rootRow);
    layout->addWidget(buttons);

    // The inspection window: the lines of the run, and Cancel that becomes Close at its end.
    m_inspectWindow = new InspectWindow([this] { cancelInspection(); }, this);
    m_inspectWindow->setWindowTitle(QStringLiteral("Inspecting Symbol Lists"));
    m_inspectWindow->resize(440, 320);
    m_inspection = new QListWidget(m_inspectWindow);
    m_inspectionButton = new QPushButton(QStringLiteral("&Cancel"), m_inspectWindow);
    connect(m_inspection, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        UiPrompts::Message(m_inspectWindow, QMessageBox::Information, item->text());
    });
    connect(m_inspectionButton, &QPushButton::clicked, this, &CDlgUpdateSymbolLists::cancelInspection);
    auto *inspectLayout = new QVBoxLayout(m_inspectWindow);
    inspectLayout->addWidget(m_inspection, 1);
    inspectLayout->addWidget(m_inspectionButton, 0, Qt::AlignRight);

    TickhaulProfile::WriteProfileString(Section, QStringLiteral("LastTimeOpened"), TextHelpers::TodayText());
}

CDlgUpdateSymbolLists::~CDlgUpdateSymbolLists()
{
    // The worker uses this object, so it has to end before the members go. The flag is set first:
    // it ends the worker after its current list, and it also ends a wait for an answer, which this
    // blocked thread could no longer give.
    m_bCancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void CDlgUpdateSymbolLists::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The queued call lets the showing finish before the run opens its own window. m_bStarted
    // keeps a later show from starting the run again.
    if (m_bAuto && !m_bStarted)
        QMetaObject::invokeMethod(this, &CDlgUpdateSymbolLists::OnUpdateLists, Qt::QueuedConnection);
}

void CDlgUpdateSymbolLists::reject()
{
    // Close or Escape during a run: the run stops after its current list and the dialog closes
    // then, without the window thread waiting for the worker.
    if (Running()) {
        m_bCancel = true;
        // Once the work is over, reject is called again; it then finds no run and closes the
        // dialog in the usual way.
        BusyScope::whenIdle(this, [this] { reject(); });
        return;
    }
    QDialog::reject();
}

void CDlgUpdateSymbolLists::cancelInspection()
{
    // While the run goes on, Cancel stops it after the current list and the window stays.
    if (Running()) {
        m_bCancel = true;
        return;
    }
    // Outside a run the same button only puts the inspection window away; in automatic mode it
    // closes the whole dialog too.
    m_inspectWindow->hide();
    if (m_bAuto)
        accept();
}

void CDlgUpdateSymbolLists::OnOptions()
{
    CUpdateSLOptions options(this);
    options.exec();
}

void CDlgUpdateSymbolLists::addLine(const QString &line, bool replaceLast)
{
    // Replacing lets a progress line change in place instead of filling the list. takeItem hands
    // the item over to the caller, hence the delete; with an empty list the line is simply added.
    if (replaceLast && m_inspection->count() > 0)
        delete m_inspection->takeItem(m_inspection->count() - 1);
    auto *item = new QListWidgetItem(line, m_inspection);
    // The icon follows the first word of the line, so the texts that SymbolListUpdate reports and
    // these prefixes have to agree, upper and lower case included.
    const QStyle::StandardPixmap icon = line.startsWith(QStringLiteral("New")) ? QStyle::SP_DialogApplyButton
        : line.startsWith(QStringLiteral("Removed"))                            ? QStyle::SP_DialogDiscardButton
                                                                                : QStyle::SP_FileIcon;
    item->setIcon(style()->standardIcon(icon));
    m_inspection->scrollToItem(item);
}

void CDlgUpdateSymbolLists::OnUpdateLists()
{
    // A second run would overwrite m_thread while the first worker is still using this object.
    if (Running())
        return;
    m_bStarted = true;
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strRootDir"), m_root->text());
    QDir().mkpath(m_root->text());
    QList<SymbolListUpdate::StandardList> chosen;
    const QList<SymbolListUpdate::StandardList> &lists = SymbolListUpdate::StandardLists();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const bool ticked = m_tree->topLevelItem(i)->checkState(0) == Qt::Checked;
        // Unticked lists are written as 0 as well, otherwise a tick from an earlier run would come
        // back at the next opening.
        TickhaulProfile::WriteProfileInt(Section, QString::number(i), ticked ? 1 : 0);
        if (ticked)
            chosen << lists.at(i);
    }
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bSelAll"), m_selectAll->isChecked() ? 1 : 0);
    m_inspection->clear();
    m_inspectionButton->setText(QStringLiteral("&Cancel"));
    m_inspectWindow->show();
    m_inspectWindow->raise();
    // Reset only after the check for a running update, so that a stop already asked for is not
    // lost, and before the new thread starts, so that an old stop does not end it at once.
    m_bCancel = false;
    m_bChanged = false;
    m_failures.clear();

    // The settings are read here; the worker touches no widget and reports through queued calls.
    auto update = std::make_shared<SymbolListUpdate>();
    update->m_strServer = m_strServer;
    update->m_strRootDir = m_root->text();
    update->m_bConfirmChanges = stored(QStringLiteral("m_bConfirmChanges"), 0) != 0;
    update->m_bStoreDeletedSec = stored(QStringLiteral("m_bStoreDeletedSec"), 0) != 0;
    update->m_strDeletedDirectory = CUpdateSLOptions::DeletedItemsFolder();
    // An automatic run without a display has nobody to confirm changes: those lists stay.
    update->m_bUnattended = m_bAuto && !CDownloaderApp::HasDisplay();
    // The line is copied into the queued call, as the reference may be gone by the time the window
    // thread gets to it. Queued calls arrive in the order sent, which replaceLast relies on to hit
    // the right line.
    update->m_addLine = [this](const QString &line, bool replaceLast) {
        QMetaObject::invokeMethod(this, [this, line, replaceLast] { addLine(line, replaceLast); }, Qt::QueuedConnection);
    };
    // The question is asked on the window thread while the worker waits for the answer, or for
    // a stop, which answers No: the window thread never waits for a worker that waits for it.
    update->m_confirm = [this](const QString &changes) {
        // Both sides share the answer. After a stop the worker may leave while the question is
        // still queued, and the late give must then still find a living object.
        auto answer = std::make_shared<WorkerAnswer>();
        QMetaObject::invokeMethod(this, [this, changes, answer] {
            bool yes = false;
            // The question may reach the window thread only after a stop; no dialog opens then,
            // and the answer is No.
            if (!m_bCancel) {
                CDlgApplyChanges dialog(changes, false, m_inspectWindow);
                yes = dialog.exec() == QDialog::Accepted;
            }
            answer->give(yes);
        }, Qt::QueuedConnection);
        return answer->await(m_bCancel);
    };
    // The chosen lists are copied into the thread, so ticks changed during the run do not affect
    // it. The stop is looked at before each list; a list already begun goes on until UpdateList
    // returns.
    m_thread = QThread::create([this, update, chosen] {
        for (const SymbolListUpdate::StandardList &list : chosen) {
            if (m_bCancel)
                break;
            const SymbolListUpdate::Outcome outcome = update->UpdateList(list);
            QString failure;
            switch (outcome) {
            case SymbolListUpdate::Outcome::Changed:
                // One changed list is enough to set the flag for the whole run. finishRun reads it
                // after the worker has ended.
                m_bChanged = true;
                break;
            case SymbolListUpdate::Outcome::ConnectFailed:
                failure = QStringLiteral("failed to connect to the server");
                break;
            case SymbolListUpdate::Outcome::FileFailed:
                failure = QStringLiteral("failed to create the temporary list file");
                break;
            case SymbolListUpdate::Outcome::Invalid:
                failure = QString::fromUtf16(SymbolListUpdate::InvalidListText);
                break;
            case SymbolListUpdate::Outcome::Declined:
                // Changes the user declined are no failure and stay silent. Only the unattended
                // run reports them, because there nobody was asked.
                if (update->m_bUnattended)
                    failure = QStringLiteral("the changes are to be confirmed and nobody can see them; list kept");
                break;
            default:
                break;
            }
            if (!failure.isEmpty()) {
                failure = list.name + QStringLiteral(": ") + failure;
                // The list of failures is filled on the window thread, so it needs no lock. These
                // calls are queued before the thread's finished signal, so finishRun finds the
                // list complete.
                QMetaObject::invokeMethod(this, [this, failure] { m_failures << failure; }, Qt::QueuedConnection);
            }
        }
    });
    // The queued connection brings finishRun to the window thread, where widgets may be touched
    // and the thread object can be waited for and deleted.
    connect(m_thread, &QThread::finished, this, &CDlgUpdateSymbolLists::finishRun, Qt::QueuedConnection);
    // Until the worker has ended, a close of the dialog stops the run and waits for its end.
    m_work = std::make_unique<BusyScope>(this, [this] { m_bCancel = true; });
    m_thread->start();
}

void CDlgUpdateSymbolLists::finishRun()
{
    // The finished signal is sent shortly before the thread really ends. Waiting covers that
    // remainder, since deleting a QThread that still runs ends the program.
    m_thread->wait();
    delete m_thread;
    // Set to null so that the destructor does not wait for and delete the same thread again.
    m_thread = nullptr;
    // The scope is released only now that the worker is gone, and before runFinished, so those who
    // listen to the signal find the work ended.
    m_work.reset();
    m_inspectionButton->setText(QStringLiteral("&Close"));
    Q_EMIT runFinished();
    // An automatic run closes without the closing message, which would otherwise hold it up until
    // somebody confirmed it.
    if (m_bAuto) {
        m_inspectWindow->hide();
        accept();
        return;
    }
    if (m_bChanged)
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("To download historical data for new securities click on \"Download->Get Quotes\". Then "
                                          "select the symbol lists where changes occurred. Afterwards select the option \"Download "
                                          "new securities only\". Finally, press on the \"Download\" button."));
}
