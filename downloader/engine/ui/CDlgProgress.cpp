#include "downloader/engine/ui/CDlgProgress.h"

#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CDlgProgress::CDlgProgress(int)
    : m_bar(new QProgressBar(this))
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_line(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_percent);
    layout->addWidget(m_line);
    m_line->hide();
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
        m_bCancel = true;
    event->accept();
}

void CDlgProgress::reject()
{
    m_bCancel = true;
}
