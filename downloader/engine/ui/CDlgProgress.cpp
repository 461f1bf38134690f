#include "downloader/engine/ui/CDlgProgress.h"

#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

CDlgProgress::CDlgProgress(int)
    : m_bar(new QProgressBar(this))
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_line(new QLabel(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_percent);
    layout->addWidget(m_line);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    m_line->hide();
    m_cancel->hide();
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgProgress::reject);
    m_bar->setTextVisible(false);
}

CDlgProgress::~CDlgProgress()
{
    DestroyWindow();
}

bool CDlgProgress::Create(QWidget *owner)
{
    QWidget *top = owner ? owner->window() : QApplication::activeWindow();
    m_owner = top;
    // Owned by that window, the progress window stands over it, not behind it.
    if (top && parentWidget() != top)
        setParent(top, windowFlags() | Qt::Dialog);
    if (top && top->isEnabled()) {
        top->setEnabled(false);
        m_bDisabledOwner = true;
    }
    // A disabled owner disables the windows it owns: this one still takes its keys.
    setEnabled(true);
    setModal(false);
    setWindowTitle(QString());
    m_bar->setRange(m_nLower, m_nUpper);
    m_bar->setValue(m_nLower);
    m_bCreated = true;
    show();
    return true;
}

void CDlgProgress::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    m_bar->setRange(lower, std::max(lower, upper));
}

void CDlgProgress::SetStep(int step)
{
    m_nStep = step;
}

QString CDlgProgress::Percent(int position, int lower, int upper)
{
    // An empty range counts as done.
    if (upper == lower)
        return QStringLiteral("100%");
    const int p = int((qint64(position) - lower) * 100 / (qint64(upper) - lower));
    return QString::number(p == 100 ? p : p % 100) + u'%';
}

int CDlgProgress::move(int position)
{
    BusyScope::pumpMessages();
    const int previous = m_bar->value();
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
    const QString text = Percent(m_bar->value(), m_nLower, m_nUpper);
    if (m_percent->text() != text)
        m_percent->setText(text);
    return previous;
}

int CDlgProgress::SetPos(int position)
{
    return move(position);
}

int CDlgProgress::StepIt()
{
    // The bar wraps to its start when a step passes its end, as the common control did.
    int next = m_bar->value() + m_nStep;
    if (next > m_bar->maximum())
        next = m_bar->minimum() + (next - m_bar->maximum());
    return move(next);
}

void CDlgProgress::SetText(const QString &text)
{
    m_line->setText(text);
    m_line->show();
}

QString CDlgProgress::PercentText() const
{
    return m_percent->text();
}

QString CDlgProgress::LineText() const
{
    return m_line->text();
}

void CDlgProgress::DestroyWindow()
{
    if (m_bDisabledOwner && m_owner)
        m_owner->setEnabled(true);
    m_bDisabledOwner = false;
    if (m_bCreated) {
        m_bCreated = false;
        hide();
    }
}

void CDlgProgress::keyPressEvent(QKeyEvent *event)
{
    // Enter does nothing and Esc only notes the wish to cancel: neither closes the window.
    if (event->key() == Qt::Key_Escape)
        reject();
    event->accept();
}

void CDlgProgress::reject()
{
    m_bCancel = true;
    Q_EMIT cancelRequested();
}

bool CDlgProgress::RunOnThread(QWidget *owner, const QString &text, int steps,
                               const std::function<void(const ThreadSteps &)> &work)
{
    std::atomic_bool stop{false};
    std::atomic_int done{0};
    std::atomic_bool finished{false};
    const BusyScope working(owner, [&stop] { stop = true; });
    CDlgProgress progress;
    progress.SetRange(0, steps);
    progress.SetStep(1);
    progress.Create(owner);
    progress.SetText(text);
    progress.m_cancel->show();
    connect(&progress, &CDlgProgress::cancelRequested, &progress, [&stop] { stop = true; });
    // The thread's steps wake this thread's wait below; the bar follows the count.
    const auto wake = [&progress] { QMetaObject::invokeMethod(&progress, [] {}, Qt::QueuedConnection); };
    const ThreadSteps reached{[&done, &wake] {
                                  ++done;
                                  wake();
                              },
                              [&stop] { return stop.load(); }};
    QThread *thread = QThread::create([&work, &reached, &finished, &wake] {
        work(reached);
        // Marked before the message that wakes the wait, so the wait sees it.
        finished = true;
        wake();
    });
    thread->start();
    while (!finished) {
        BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents);
        if (progress.m_bar->value() != done)
            progress.SetPos(done);
    }
    thread->wait();
    delete thread;
    progress.DestroyWindow();
    return !stop;
}
