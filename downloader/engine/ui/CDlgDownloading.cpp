#include "downloader/engine/ui/CDlgDownloading.h"

#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"

#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/DownloadProgressNote.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/BusyScope.h"
#include "platform/scheduler/CronScheduler.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <mutex>

using namespace DownloadControls;

// A label's text that worker threads write and read back; the label follows on the GUI thread.
class QueuedStatusLine : public IStatusLine
{
public:
    using Queue = std::function<void(QObject *, std::function<void()>)>;
    QueuedStatusLine(QLabel *label, Queue queue) : m_label(label), m_queue(std::move(queue)) {}

    void SetText(const QString &text) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_text = text;
        }
        QPointer<QLabel> label = m_label;
        auto show = [label, text] {
            if (label)
                label->setText(text);
        };
        if (QThread::currentThread() == m_label->thread())
            show();
        else
            m_queue(m_label, show);
    }
    QString Text() const override
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    QLabel *m_label;
    Queue m_queue;
    mutable std::mutex m_mutex;
    QString m_text;
};

namespace {

constexpr int ListNameBase = 1118;
constexpr int StoringHeader = 1144;
constexpr int DispatchLabel = 1165;
constexpr int MinimizeButton = 3;
const QString Red = QStringLiteral("color: rgb(255,0,0);");
const QString Grey = QStringLiteral("color: rgb(140,140,140);");
const QString CancelQuestion =
    QStringLiteral("The quotes of the securities downloaded so far are stored; no further security is downloaded while "
                   "this question is open. Do you want to cancel the rest of the download?");
const QString CancelNoted = QStringLiteral("Cancel signal recognized!\n\nIt may take several minutes until all running "
                                           "download/writing threads have finished!");

} // namespace

CDlgDownloading::CDlgDownloading(IDownloadReport &report, ISymbolListFiles &symbolLists, QWidget *parent)
    : QDialog(parent)
    , m_symbolLists(symbolLists)
{
    m_caption = QStringLiteral("Downloading Quotes");
    setWindowTitle(m_caption);
    m_run = std::make_unique<CDownloadRun>(*this, report, symbolLists);
    m_run->m_pDialUpPrompts = this;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(addLabel(ListsHeader, QStringLiteral("Downloading quotes for following symbol list(s)")));
    auto *rows = new QGridLayout;
    const QIcon marker = style()->standardIcon(QStyle::SP_ArrowRight);
    for (int r = 0; r < 6; ++r) {
        auto *icon = new QLabel(this);
        icon->setPixmap(marker.pixmap(16, 16));
        icon->setVisible(r == 0);
        m_controls.insert(ListRowIconBase + r, icon);
        rows->addWidget(icon, r, 0);
        rows->addWidget(addLabel(ListNameBase + r, QStringLiteral("-")), r, 1);
        rows->addWidget(addLabel(ListRowStatusBase + r, QStringLiteral("-")), r, 2);
    }
    layout->addLayout(rows);
    // The rows keep to the left, whatever width the window has over.
    layout->setAlignment(rows, Qt::AlignLeft);
    layout->addWidget(addLabel(StepHeader, QStringLiteral("Downloading missing days")));
    auto *slots = new QGridLayout;
    for (int s = 0; s < CDownloadRun::MaxSlots; ++s) {
        const int column = s < 10 ? 0 : 2;
        slots->addWidget(addLabel(SymbolLabel(s), QStringLiteral("-")), s % 10, column);
        slots->addWidget(addLabel(SlotStatusBase + s, QStringLiteral("-")), s % 10, column + 1);
    }
    layout->addLayout(slots);
    auto addBar = [this](int control) {
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(0);
        m_controls.insert(control, bar);
        return bar;
    };
    auto *total = new QHBoxLayout;
    total->addWidget(addLabel(DispatchLabel, QStringLiteral("Total")));
    total->addWidget(addBar(DispatchProgress));
    layout->addLayout(total);
    auto *skip = new QPushButton(QStringLiteral("Skip downloading missing days"), this);
    skip->hide();
    m_controls.insert(SkipButton, skip);
    layout->addWidget(skip);
    layout->addWidget(addLabel(StoringHeader, QStringLiteral("Storing quotes")));
    layout->addWidget(addBar(SecurityProgress));
    auto *storing = new QHBoxLayout;
    storing->addWidget(addLabel(ListProgressLabel, QStringLiteral("Total")));
    storing->addWidget(addBar(ListProgress));
    layout->addLayout(storing);
    auto *buttons = new QHBoxLayout;
    auto *minimize = new QPushButton(QStringLiteral("Minimize window"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_controls.insert(MinimizeButton, minimize);
    m_controls.insert(CancelButton, cancel);
    buttons->addStretch();
    buttons->addWidget(minimize);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    keepSizeWhileRunning();

    // A bar steps once a security, and storing steps its bars once a line: the title and the
    // tray tip follow at most five times a second, the last change never left out.
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(200);
    connect(m_noteTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_bNotePending, false)) {
            showProgressNote();
            m_noteTimer->start();
        }
    });

    connect(skip, &QPushButton::clicked, this, &CDlgDownloading::OnSkipMissingDays);
    connect(minimize, &QPushButton::clicked, this, &CDlgDownloading::OnMinimize);
    connect(cancel, &QPushButton::clicked, this, &CDlgDownloading::reject);
}

CDlgDownloading::~CDlgDownloading()
{
    // The run's threads end on their own; the window waits for them before its widgets go.
    m_run->WaitForRun();
    removeTemporaryLists();
    qDeleteAll(m_lines);
}

void CDlgDownloading::keepSizeWhileRunning()
{
    // The run writes texts of any length into the labels (a server's error into a slot's line)
    // and shows and hides rows and bars: none of it moves the buttons under the user's mouse.
    // Each label has a fixed width, that of its usual texts, and clips a longer one; what is
    // hidden keeps its room.
    const QFontMetrics metrics = fontMetrics();
    const auto widthOf = [&metrics](const QString &sample) { return metrics.horizontalAdvance(sample); };
    const auto fix = [this](int control, int width) { m_controls.value(control)->setFixedWidth(width); };
    // A list's file is shown in at most 40 characters; a slot shows a symbol and its progress.
    const int listName = widthOf(QStringLiteral("/home/user/MetaStock/Australia/ASX_0.tkh"));
    const int listState = std::max(widthOf(QStringLiteral("Downloading... ")),
                                   widthOf(CDownloadRun::NewSecuritiesWaitingText(99)));
    const int symbol = widthOf(QStringLiteral("WWWWW.WW "));
    const int slotState = widthOf(QStringLiteral("DL from 20100101 to 20101231"));
    for (int r = 0; r < 6; ++r) {
        fix(ListNameBase + r, listName);
        fix(ListRowStatusBase + r, listState);
    }
    for (int slot = 0; slot < CDownloadRun::MaxSlots; ++slot) {
        fix(SymbolLabel(slot), symbol);
        fix(SlotStatusBase + slot, slotState);
    }
    const int headerWidth = std::max(listName + listState, 2 * (symbol + slotState));
    for (const int header : {ListsHeader, StepHeader, StoringHeader})
        fix(header, headerWidth);
    for (QWidget *widget : std::as_const(m_controls)) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}

void CDlgDownloading::placeOnScreen()
{
    // Over the window that opened it while that one is on the screen, else in the middle of the
    // screen; the frame with its title bar wholly on the screen, so Cancel is where it looks.
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const bool overShown = over && over->isVisible() && !over->isMinimized();
    const QScreen *screen = overShown ? over->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame is not known before the window is shown the first time: a title bar's height
    // stands for it.
    const QRect frame = frameGeometry();
    const int titleBar = std::max(geometry().top() - frame.top(),
                                  style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 8);
    const int border = std::max(geometry().left() - frame.left(), 4);
    QRect placed(QPoint(), size());
    placed.moveCenter(overShown ? over->geometry().center() : room.center());
    const auto within = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    placed.moveLeft(within(placed.left(), room.left() + border, room.right() + 1 - border - placed.width()));
    placed.moveTop(within(placed.top(), room.top() + titleBar, room.bottom() + 1 - border - placed.height()));
    // A window's position is that of its frame, where the frame is known; before the first
    // show it is the inside's, and the window manager puts the title bar above it.
    move(placed.topLeft() - (geometry().topLeft() - pos()));
}

QLabel *CDlgDownloading::addLabel(int control, const QString &text)
{
    auto *label = new QLabel(text, this);
    m_controls.insert(control, label);
    m_lines.insert(control, new QueuedStatusLine(label, [this](QObject *receiver, std::function<void()> call) {
                       queue(receiver, std::move(call));
                   }));
    return label;
}

template <typename F>
void CDlgDownloading::onGui(F function)
{
    if (QThread::currentThread() == thread())
        function();
    else
        queue(this, function);
}

template <typename F>
void CDlgDownloading::queue(QObject *receiver, F function)
{
    std::lock_guard lock(m_queueMutex);
    m_lastQueued.reset();
    QMetaObject::invokeMethod(receiver, function, Qt::QueuedConnection);
}

void CDlgDownloading::applySteps(int control, int count)
{
    // As many single steps would leave it: from at least the minimum, up to at most the maximum.
    if (auto *bar = qobject_cast<QProgressBar *>(m_controls.value(control)))
        bar->setValue(std::min(std::max(bar->value(), bar->minimum()) + count, bar->maximum()));
    noteProgress();
}

QString CDlgDownloading::ControlText(int control) const
{
    if (auto *line = m_lines.value(control))
        return line->Text();
    if (auto *button = qobject_cast<QPushButton *>(m_controls.value(control)))
        return button->text();
    return {};
}

void CDlgDownloading::showEvent(QShowEvent *event)
{
    if (!m_started && !event->spontaneous())
        placeOnScreen();
    QDialog::showEvent(event);
    // Back from the tray (a double click on the icon): the window's own title again.
    if (m_bHiddenToTray) {
        m_bHiddenToTray = false;
        showProgressNote();
    }
    if (m_started)
        return;
    m_started = true;
    // The set-up of the window: settings, report and text format, then the run. The proxy
    // password is read here, on this thread, so that no worker waits on the keyring.
    CWebSession::PrepareProxyPassword();
    m_run->SetUp();
    if (m_bHideToTray)
        QTimer::singleShot(2000, this, &CDlgDownloading::OnMinimize);
}

void CDlgDownloading::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Minimised by the user, by OnMinimize or restored from the taskbar: the title follows.
    if (event->type() == QEvent::WindowStateChange)
        showProgressNote();
}

void CDlgDownloading::SetText(int control, const QString &text)
{
    if (auto *line = m_lines.value(control)) {
        line->SetText(text);
        return;
    }
    onGui([this, control, text] {
        if (auto *button = qobject_cast<QPushButton *>(m_controls.value(control)))
            button->setText(text);
        // Cancel reads "Close" once the run has ended: told at once, as the window may close next.
        if (control == CancelButton)
            showProgressNote();
    });
}

IStatusLine *CDlgDownloading::StatusLine(int control)
{
    return m_lines.value(control);
}

void CDlgDownloading::Enable(int control, bool enable)
{
    onGui([this, control, enable] {
        if (QWidget *widget = m_controls.value(control))
            widget->setEnabled(enable);
    });
}

void CDlgDownloading::Show(int control, bool show)
{
    onGui([this, control, show] {
        if (QWidget *widget = m_controls.value(control))
            widget->setVisible(show);
    });
}

void CDlgDownloading::SetProgressRange(int control, int low, int high)
{
    onGui([this, control, low, high] {
        if (auto *bar = qobject_cast<QProgressBar *>(m_controls.value(control)))
            bar->setRange(low, high);
        noteProgress();
    });
}

void CDlgDownloading::SetProgressPos(int control, int position)
{
    onGui([this, control, position] {
        if (auto *bar = qobject_cast<QProgressBar *>(m_controls.value(control)))
            bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
        noteProgress();
    });
}

void CDlgDownloading::StepProgress(int control)
{
    if (QThread::currentThread() == thread()) {
        applySteps(control, 1);
        return;
    }
    // Storing steps a bar once per line: a security's lines queue one call, not one each. A step
    // joins the last queued call only while nothing was queued after it, so the order holds.
    std::lock_guard lock(m_queueMutex);
    if (m_lastQueued && m_lastQueued->control == control) {
        ++m_lastQueued->count;
        return;
    }
    auto steps = std::make_shared<QueuedSteps>(QueuedSteps{control, 1});
    m_lastQueued = steps;
    QMetaObject::invokeMethod(this, [this, steps] {
        int count = 0;
        {
            std::lock_guard taken(m_queueMutex);
            count = steps->count;
            if (m_lastQueued == steps)
                m_lastQueued.reset();
        }
        applySteps(steps->control, count);
    }, Qt::QueuedConnection);
}

void CDlgDownloading::EnableListRows(bool enable)
{
    onGui([this, enable] {
        for (int r = 0; r < 6; ++r) {
            m_controls.value(ListNameBase + r)->setEnabled(enable);
            m_controls.value(ListRowStatusBase + r)->setEnabled(enable);
            m_controls.value(ListRowIconBase + r)->setEnabled(enable);
            if (!enable)
                m_controls.value(ListRowIconBase + r)->hide();
        }
    });
}

void CDlgDownloading::EnableSlotRows(bool enable)
{
    onGui([this, enable] {
        for (int s = 0; s < CDownloadRun::MaxSlots; ++s) {
            m_controls.value(SymbolLabel(s))->setEnabled(enable);
            m_controls.value(SlotStatusBase + s)->setEnabled(enable);
        }
        m_controls.value(DispatchLabel)->setEnabled(enable);
        m_controls.value(DispatchProgress)->setEnabled(enable);
    });
}

void CDlgDownloading::PaintStep(int step)
{
    // The titles are read on the run's thread, which writes them.
    const QString lists = m_run->m_strListsTitle;
    const QString listsDone = m_run->m_strListsDoneTitle;
    const QString stepTitle = m_run->m_strStepTitle;
    onGui([this, step, lists, listsDone, stepTitle] { applyStep(step, lists, listsDone, stepTitle); });
}

void CDlgDownloading::applyStep(int step, const QString &listsTitle, const QString &listsDoneTitle,
                                const QString &stepTitle)
{
    m_step = step;
    noteProgress();
    struct Header { QString text; bool active; };
    Header headers[3];
    int storeBar = 0;   // 1 shown, -1 hidden, 0 unchanged
    switch (step) {
    case 0:
        headers[0] = {listsTitle, true};
        headers[1] = {stepTitle + QStringLiteral(" (next step)"), false};
        headers[2] = {QStringLiteral("Storing quotes"), false};
        break;
    case 1:
        headers[0] = {listsDoneTitle, false};
        headers[1] = {stepTitle, true};
        headers[2] = {QStringLiteral("Storing quotes (next step)"), false};
        break;
    case 2:
        headers[0] = {listsDoneTitle, false};
        headers[1] = {stepTitle + QStringLiteral(" (finished)"), false};
        headers[2] = {QStringLiteral("Storing quotes"), true};
        storeBar = 1;
        break;
    case 3:
    case 4:
        headers[0] = {listsDoneTitle, false};
        headers[1] = {stepTitle, true};
        headers[2] = {QStringLiteral("Storing quotes"), step == 3};
        storeBar = -1;
        break;
    default:
        // No step: the headers keep their texts, none of them marked.
        for (const int header : {ListsHeader, StepHeader, StoringHeader})
            m_controls.value(header)->setStyleSheet(QString());
        return;
    }
    const int controls[3] = {ListsHeader, StepHeader, StoringHeader};
    for (int h = 0; h < 3; ++h) {
        auto *label = static_cast<QLabel *>(m_controls.value(controls[h]));
        label->setText(headers[h].text);
        label->setStyleSheet(headers[h].active ? Red : Grey);
    }
    if (storeBar != 0) {
        m_controls.value(ListProgress)->setVisible(storeBar > 0);
        m_controls.value(ListProgressLabel)->setVisible(storeBar > 0);
    }
}

void CDlgDownloading::HideStoreProgress()
{
    m_controls.value(ListProgress)->setEnabled(false);
    m_controls.value(ListProgressLabel)->setEnabled(false);
    m_run->m_nStep = -1;
    applyStep(-1, QString(), QString(), QString());
    for (const int bar : {DispatchProgress, SecurityProgress, ListProgress})
        m_controls.value(bar)->hide();
    repaint();
}

void CDlgDownloading::showProgressBars()
{
    for (const int bar : {DispatchProgress, SecurityProgress, ListProgress})
        m_controls.value(bar)->show();
}

void CDlgDownloading::SetCaption(const QString &text)
{
    onGui([this, text] {
        m_caption = text;
        showProgressNote();
    });
}

void CDlgDownloading::noteProgress()
{
    // In sight without a tray icon nothing shows the note: nothing to do.
    if (!m_trayIcon && !m_bHiddenToTray && !isMinimized())
        return;
    if (m_noteTimer->isActive()) {
        m_bNotePending = true;
        return;
    }
    showProgressNote();
    m_noteTimer->start();
}

void CDlgDownloading::showProgressNote()
{
    const bool outOfSight = m_bHiddenToTray || isMinimized();
    const QString note = outOfSight || m_trayIcon ? progressNote() : QString();
    // The icon stays until the window closes; its tip keeps telling the progress.
    if (m_trayIcon) {
        const QString tip = DownloadProgressNote::Tip(note);
        if (m_trayIcon->toolTip() != tip)
            m_trayIcon->setToolTip(tip);
    }
    setWindowTitle(outOfSight ? DownloadProgressNote::Title(note, m_caption) : m_caption);
}

QString CDlgDownloading::progressNote()
{
    using DownloadProgressNote::End;
    End end = End::Running;
    if (ControlText(CancelButton) == u"Close") {
        end = !m_run->CancelledNote().isEmpty()   ? End::Cancelled
              : m_run->m_errors.GetErrorCount() > 0 ? End::WithErrors
                                                    : End::Finished;
    }
    // The step's "Total" bar: the download's, or the storing's at the end of the run.
    const auto *bar = static_cast<QProgressBar *>(m_controls.value(m_step == 2 ? ListProgress : DispatchProgress));
    return DownloadProgressNote::Text(m_step, bar->value() - bar->minimum(), bar->maximum() - bar->minimum(), end);
}

int CDlgDownloading::ListRowIndex(int k)
{
    return ShowListRow(k);
}

int CDlgDownloading::ShowListRow(int k)
{
    const CStringArrayEx &files = m_run->m_listFiles;
    if (k > 5) {
        for (int r = 0; r < 5; ++r) {
            m_lines.value(ListNameBase + r)->SetText(m_lines.value(ListNameBase + r + 1)->Text());
            m_lines.value(ListRowStatusBase + r)->SetText(m_lines.value(ListRowStatusBase + r + 1)->Text());
        }
        m_lines.value(ListNameBase + 5)->SetText(EngineTexts::ShortenText(files.GetAtOr(k, QString()), 40));
        m_lines.value(ListRowStatusBase + 5)->SetText(QString());
    } else {
        for (int i = 0; i < 6; ++i)
            m_lines.value(ListNameBase + i)->SetText(EngineTexts::ShortenText(files.GetAtOr(i, QString()), 40));
    }
    const int r = std::min(k, 5);
    Show(ListRowIconBase + r, true);
    m_lines.value(ListRowStatusBase + r)->SetText(QStringLiteral("Downloading..."));
    return r;
}

void CDlgDownloading::Post(int message)
{
    queue(this, [this, message] {
        if (m_bAsking) {
            m_heldPosts.append(message);
            return;
        }
        if (message == MsgClose) {
            // A cancelled run says what it stored before it stopped: the rest is not in the folder.
            const QString note = m_run->CancelledNote();
            if (!note.isEmpty())
                UiPrompts::Message(this, QMessageBox::Information, note);
            removeTemporaryLists();
            delete m_trayIcon;
            m_trayIcon = nullptr;
            done(QDialog::Rejected);
        } else if (message == MsgDownloadErrors) {
            Q_EMIT downloadErrorsRequested();
            HideStoreProgress();
            removeTemporaryLists();
            runDownloadErrors();
        } else if (message == MsgDownloadReport) {
            Q_EMIT downloadReportRequested();
            HideStoreProgress();
            // The report reads the lists for their folders first.
            showDownloadReport();
            removeTemporaryLists();
        }
    });
}

void CDlgDownloading::showDownloadReport()
{
    resetListRows();
    QStringList paths;
    for (const QString &path : std::as_const(m_run->m_listFiles)) {
        if (!path.startsWith(u'-'))
            paths.append(path);
    }
    bool oneFolder = m_run->m_bStoreInOneDir;
    QString metaStockFolder = m_run->m_strPortfolioMSDirectory;
    QString textFolder = m_run->m_strPortfolioAsciiDirectory;
    if (!m_run->m_strSymbol.isEmpty()) {
        // A single security is one row with the folders it was stored in.
        const QString &folders = m_run->m_strFolders;
        const qsizetype semicolon = folders.indexOf(u';');
        paths.append(m_run->m_strSymbol);
        oneFolder = true;
        metaStockFolder = semicolon < 0 ? folders : folders.left(semicolon);
        textFolder = semicolon < 0 ? QString() : folders.mid(semicolon + 1);
    }
    // Shown without waiting: a run that closes its window when done must not wait for the
    // report. It belongs to the main window, so it stays when this window closes; modal to the
    // whole program, as the modal download window would otherwise block it until closed.
    QWidget *owner = parentWidget() ? parentWidget()->window() : this;
    // A download again (automatic or asked for) reports in the window of the first run: the
    // old report gives way to the new one where it stood.
    QRect placed;
    if (m_report) {
        placed = m_report->geometry();
        m_report->disconnect(this);
        m_report->close();
    }
    auto *report = new CDlgDownloadReport(m_symbolLists, paths, oneFolder, metaStockFolder, textFolder, owner);
    if (placed.isValid())
        report->setGeometry(placed);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setWindowModality(Qt::ApplicationModal);
    // The bars come back once the report is closed, as after the errors window.
    connect(report, &QDialog::finished, this, &CDlgDownloading::showProgressBars);
    m_report = report;
    report->show();
    report->raise();
}

void CDlgDownloading::resetListRows()
{
    for (int r = 0; r < 6; ++r) {
        m_lines.value(ListNameBase + r)->SetText(QStringLiteral("-"));
        m_lines.value(ListRowStatusBase + r)->SetText(QStringLiteral("-"));
    }
}

void CDlgDownloading::runDownloadErrors()
{
    resetListRows();
    CDlgDownloadErrors errors(m_run->m_errors, m_symbolLists, this);
    errors.AllowAutomaticAgain(!m_bAutomaticAgainRan);
    if (errors.exec() == QDialog::Accepted && !errors.m_againLists.isEmpty()) {
        // A download again the user asked for may be followed by one automatic one again.
        m_bAutomaticAgainRan = errors.AgainWasAutomatic();
        // Download again in this window: the lists of the failed securities, maybe with a date range.
        m_run->m_listFiles = errors.m_againLists;
        if (errors.m_bAgainDateRange) {
            m_run->m_bDateRange = true;
            m_run->m_strFrom = errors.m_strAgainFrom;
            m_run->m_strTo = errors.m_strAgainTo;
        }
        m_bTemporaryListsRemoved = false;
        m_run->StartRun();
    }
    showProgressBars();
}

void CDlgDownloading::removeTemporaryLists()
{
    // Once a run, and only of a run that started: a list the errors window writes afterwards
    // for a later download stays, and so does one a scheduled task still names (Schedule Again
    // wrote it under the name a download again of the same list uses) until that task has run.
    if (m_bTemporaryListsRemoved || !m_started)
        return;
    m_bTemporaryListsRemoved = true;
    CronScheduler scheduler(ScheduledTasks::CrontabCommand());
    for (const QString &path : std::as_const(m_run->m_listFiles)) {
        if (DownloadAgain::IsTemporaryList(path) && QFile::exists(path) && !ScheduledTasks::NamesList(scheduler, path))
            QFile::remove(path);
    }
}

void CDlgDownloading::ShowInformation(const QString &text)
{
    queue(this, [this, text] {
        UiPrompts::Message(this, QMessageBox::Information, text);
    });
}

void CDlgDownloading::ShowDialingNotice()
{
    queue(this, [this] {
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Dial-up Connection"),
                                    QStringLiteral("Trying to create a dial up connection. This operation may take "
                                                   "several minutes. Please wait."),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(2000, box, &QMessageBox::accept);
        box->show();
    });
}

bool CDlgDownloading::ConfirmHangUp(const QString &connection)
{
    auto ask = [this, connection] {
        const QString text = QStringLiteral("The connection \"") + connection + QStringLiteral("\" will be closed in");
        QMessageBox box(QMessageBox::Information, QStringLiteral("Hang Up Dial-up Connection"),
                        text + QStringLiteral(" 10 seconds!"), QMessageBox::Ok | QMessageBox::Cancel, this);
        int seconds = 10;
        QTimer countdown;
        QObject::connect(&countdown, &QTimer::timeout, &box, [&] {
            if (--seconds <= 0)
                box.done(QMessageBox::Ok);
            else
                box.setText(text + QStringLiteral(" %1 seconds!").arg(seconds));
        });
        countdown.start(1000);
        // Nobody answering counts as OK, as the countdown running out does.
        return box.exec() != QMessageBox::Cancel;
    };
    if (QThread::currentThread() == thread())
        return ask();
    bool confirmed = true;
    QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection, &confirmed);
    return confirmed;
}

void CDlgDownloading::reject()
{
    // Whatever the button says, only a running run is asked about; an ended one closes.
    if (!m_run->IsRunning()) {
        delete m_trayIcon;
        m_trayIcon = nullptr;
        done(QDialog::Accepted);
        return;
    }
    if (m_run->m_bCancel || m_bAsking)
        return;
    // No new request starts while the user decides, and what the run's end would open waits
    // until the question is answered; a run that ends meanwhile takes the question away.
    m_bAsking = true;
    m_run->Hold(true);
    // The note that the run may take long to stop goes the same way when it has stopped: the
    // user then has only the run's own word on what it stored to read.
    QTimer ended;
    connect(&ended, &QTimer::timeout, this, [this] {
        if (m_run->IsRunning())
            return;
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->text() == CancelQuestion)
            box->done(QMessageBox::No);
        else if (box && box->text() == CancelNoted)
            box->done(QMessageBox::Ok);
    });
    ended.start(50);
    const bool cancel = UiPrompts::Message(this, QMessageBox::Question, CancelQuestion, QMessageBox::Yes | QMessageBox::No)
                        == QMessageBox::Yes;
    const bool running = m_run->IsRunning();
    if (cancel && running)
        m_run->RequestCancel();
    m_run->Hold(false);
    // Workers mostly stop within a moment of the cancel: the note comes only where the run goes
    // on beyond that. The run's end waits until it is read or taken away, so the window does not
    // close under it.
    if (cancel && running && !endsWithin(1000))
        UiPrompts::Message(this, QMessageBox::Information, CancelNoted);
    ended.stop();
    m_bAsking = false;
    const QList<int> held = std::exchange(m_heldPosts, {});
    for (const int message : held)
        Post(message);
}

bool CDlgDownloading::endsWithin(int milliseconds)
{
    // Messages run while the workers stop, as in any work of this window: a close waits for the
    // short wait's end.
    const BusyScope waiting(this, {}, BusyScope::StoppedBy::ProgramEnd);
    const QDeadlineTimer deadline(milliseconds);
    while (m_run->IsRunning() && !deadline.hasExpired()) {
        BusyScope::pumpMessages();
        QThread::msleep(10);
    }
    return !m_run->IsRunning();
}

void CDlgDownloading::OnSkipMissingDays()
{
    m_run->RequestSkip();
}

void CDlgDownloading::OnMinimize()
{
    // The window that opened this one and the program's main window above it go along.
    QList<QWidget *> owners;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->isWindow())
            owners << widget;
    }
    // Hidden without a tray icon to bring it back, the program would be lost: minimise instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        for (QWidget *owner : std::as_const(owners))
            owner->showMinimized();
        showMinimized();
        return;
    }
    m_bHiddenToTray = true;
    hide();
    for (QWidget *owner : std::as_const(owners))
        owner->hide();
    if (!m_trayIcon) {
        const QIcon icon = windowIcon().isNull() ? QApplication::windowIcon() : windowIcon();
        m_trayIcon = new QSystemTrayIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : icon, this);
        m_trayIcon->setToolTip(QStringLiteral("Tickhaul"));
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this, owners](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::DoubleClick)
                return;
            show();
            for (QWidget *owner : owners)
                owner->show();
        });
    }
    m_trayIcon->show();
    showProgressNote();
}
