#include "charting/windows/WaitingStatusLine.h"

#include "charting/core/ui/TextFit.h"
#include "charting/datasources/metastock/MetaStockWaits.h"
#include "platform/runtime/WorkOwner.h"

#include <QLabel>

WaitingStatusLine::WaitingStatusLine(QLabel *line) : QObject(line), m_line(line)
{
    m_ownerBefore = WorkOwner::exchange(this);
    // A wait on a worker thread tells nobody: it is looked for while the run lets messages run.
    m_look.setInterval(200);
    connect(&m_look, &QTimer::timeout, this, [this] { show(); });
    m_look.start();
}

WaitingStatusLine::~WaitingStatusLine()
{
    endRun();
}

void WaitingStatusLine::endRun()
{
    if (!m_running)
        return;
    m_running = false;
    m_look.stop();
    WorkOwner::forget(this);
    // A run opened over this one on the same thread keeps its own.
    if (WorkOwner::current() == this)
        WorkOwner::exchange(m_ownerBefore);
}

void WaitingStatusLine::setText(const QString &text)
{
    m_runText = text;
    m_shown.clear();
    show();
}

void WaitingStatusLine::cancelWaits()
{
    if (m_running)
        WorkOwner::cancel(this);
}

void WaitingStatusLine::finish()
{
    endRun();
    show();
}

void WaitingStatusLine::show()
{
    const QString waiting = m_running ? MetaStockWaits::waitUnderWay(this) : QString();
    const QString text = waiting.isEmpty() ? m_runText : waiting;
    if (text == m_shown)
        return;
    m_shown = text;
    // The names of a file and its folder can take more than the one line.
    General::SetGrowingText(m_line, text);
}
