/*
 * Edits the comment on a box in a small tool window and gives the text back through a callback
 * when the focus leaves or the window closes. Load sets the size, Open fills and shows the window,
 * Note returns the text and Unload stores the size and hides it. Loss of focus, deactivation and
 * closing all end in SaveNote, whose two flags keep one departure from handing over twice.
 */
#include "charting/windows/frmNotes.h"

#include "charting/core/General.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

// Twips per pixel at 96 dots per inch: the design width of 3135 twips makes 209 pixels.
constexpr int kTwips = 15;
constexpr int kDesignWidth = 3135;
constexpr int kDesignHeight = 1590;
const QString kSection = QStringLiteral("frmNotes");

int storedTwips(const QString &key)
{
    // Text that is not a number gives 0, which Load rejects because it accepts sizes above 0.
    bool ok = false;
    const int value = General::ReadIni(kSection, key).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

frmNotes::frmNotes(std::function<void()> handOver, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_handOver(std::move(handOver))
{
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Comment"));
    m_txtNote = new QPlainTextEdit(this);
    m_txtNote->installEventFilter(this);
    resize(kDesignWidth / kTwips, kDesignHeight / kTwips);
}

// A stored size of half the chart's screen or more, or none, leaves the design size.
QSize frmNotes::Load()
{
    const QScreen *screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                        : QGuiApplication::primaryScreen();
    const QSize half = screen ? screen->size() * kTwips / 2 : QSize(1024, 768) * kTwips / 2;
    QSize size(kDesignWidth, kDesignHeight);
    const int width = storedTwips(QStringLiteral("Width"));
    const int height = storedTwips(QStringLiteral("Height"));
    // Width and height are judged apart, so one may be restored while the other keeps its design
    // value.
    if (half.width() > width && width > 0)
        size.setWidth(width);
    if (half.height() > height && height > 0)
        size.setHeight(height);
    resize(size / kTwips);
    return size;
}

void frmNotes::Open(const QString &text, int32_t left, int32_t top)
{
    move(left / kTwips, top / kTwips);
    m_txtNote->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // SaveNote ignores focus losses until this is set.
    m_open = true;
    show();
    raise();
    activateWindow();
    m_txtNote->setFocus();
}

// Stored comments break their lines with CR LF, as the printed page and the word wrap read them.
QString frmNotes::Note() const
{
    return m_txtNote->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void frmNotes::Unload()
{
    // Cleared before hiding, because the focus lost by hiding would otherwise start another
    // hand-over.
    m_open = false;
    General::WriteIni(kSection, QStringLiteral("Width"), QString::number(width() * kTwips));
    General::WriteIni(kSection, QStringLiteral("Height"), QString::number(height() * kTwips));
    hide();
}

// The hand-over unloads this window, which would hand over again: once is enough.
void frmNotes::SaveNote()
{
    if (m_saving || !m_open)
        return;
    m_saving = true;
    if (m_handOver)
        m_handOver();
    m_saving = false;
}

bool frmNotes::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        SaveNote();
    return QWidget::event(event);
}

bool frmNotes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtNote && event->type() == QEvent::FocusOut)
        SaveNote();
    return QWidget::eventFilter(watched, event);
}

void frmNotes::closeEvent(QCloseEvent *event)
{
    SaveNote();
    event->accept();
}

void frmNotes::resizeEvent(QResizeEvent *)
{
    m_txtNote->setGeometry(rect());
}
