/*
 * Shows a text in a frameless tooltip window that fits itself around it. SetText does the work in
 * a fixed order: it sets the width from the longest line, lets the text box follow, then measures
 * the wrapped text at that width to get the height. Callers work in twips while Qt works in
 * pixels, so sizes and positions pass through pixels() or the twips getters.
 */
#include "charting/windows/frmInfo.h"

#include "charting/chart/annotations/TextBoxAutoSize.h"
#include "platform/runtime/BusyScope.h"


#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// 1440 twips to the inch at 96 pixels to the inch.
constexpr double twipsPerPixel = 15;

// Rounds to the nearest pixel: 100 twips is 6.67 and gives 7.
int pixels(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

} // namespace

frmInfo::frmInfo(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , txtInfo(new QPlainTextEdit(this))
{
    // Together with the NoFocus policies this keeps the keyboard in the window the user is working
    // in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette tip = palette();
    tip.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    setPalette(tip);
    setAutoFillBackground(true);

    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setFrameShape(QFrame::NoFrame);
    txtInfo->setFocusPolicy(Qt::NoFocus);
    txtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // SetText and its measurer read this margin back, so it can be changed here alone.
    txtInfo->document()->setDocumentMargin(1);
    QPalette box = txtInfo->palette();
    box.setColor(QPalette::Base, tip.color(QPalette::Window));
    box.setColor(QPalette::Text, Qt::black);
    txtInfo->setPalette(box);
    txtInfo->move(0, 0);
    txtInfo->setMouseTracking(true);
    // Without tracking, Qt sends mouse moves only while a button is held, and eventFilter would
    // miss plain hovering. The filter sits on the viewport because that is the widget that
    // receives the text box's mouse events.
    txtInfo->viewport()->setMouseTracking(true);
    txtInfo->viewport()->installEventFilter(this);
}

QString frmInfo::text() const
{
    return txtInfo->toPlainText();
}

void frmInfo::SetText(const QString &sValue, int32_t nMaxWidth)
{
    txtInfo->setPlainText(sValue);
    const QFontMetricsF metrics(txtInfo->font());
    double widest = 0;
    for (const QString &line : sValue.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('\r'))));
    // The text box's own margins (its document's and its frame's) come on top of the widest line.
    const double margins = 2 * txtInfo->document()->documentMargin() + 2;
    // For a widest line of 200 pixels the margins add 4, giving 3060 twips. With nMaxWidth 3000
    // that is held to 3000, and the 100 added below make 3100, or 207 pixels.
    const double textWidth =
        std::min(std::round((widest + margins) * twipsPerPixel), static_cast<double>(nMaxWidth));
    resize(pixels(textWidth + 100), height());
    {
        // Lets the resize take effect; nothing may start or close meanwhile.
        const BusyScope resizing(this);
        BusyScope::pumpMessages();
    }
    // A hidden window gets its resize events only when shown: stretch the text box now.
    txtInfo->resize(width(), height());
    TextBoxAutoSize::TextBox box;
    // The contents, not the viewport: a hidden box lays its viewport out only when shown.
    box.clientRect = QRect(QPoint(0, 0), txtInfo->contentsRect().size());
    box.windowRect = txtInfo->geometry();
    box.text = sValue;
    box.containerType = QStringLiteral("Form");
    // Measures the text wrapped inside the document margins. Carriage returns are dropped as they
    // were for the width, and the height is both written into rect and returned.
    const TextBoxAutoSize::Measurer measure = [this, &metrics](const QString &text, QRect &rect, uint32_t) {
        const QRectF inner(rect.x(), rect.y(), rect.width() - 2 * txtInfo->document()->documentMargin(), rect.height());
        const QRect needed = metrics.boundingRect(inner, Qt::TextWordWrap, QString(text).remove(QLatin1Char('\r')))
                                 .toAlignedRect();
        rect.setHeight(needed.height());
        return std::optional<int32_t>(needed.height());
    };
    const double textHeight = TextBoxAutoSize::GetTextBoxSize(box, measure).Height;
    // A height of 0 or less leaves the popup as tall as it was. Otherwise 60 twips, 4 pixels, are
    // added: 600 gives 44 pixels.
    if (textHeight > 0)
        resize(width(), pixels(textHeight + 60));
}

int32_t frmInfo::leftTwips() const
{
    return static_cast<int32_t>(pos().x() * twipsPerPixel);
}

int32_t frmInfo::topTwips() const
{
    return static_cast<int32_t>(pos().y() * twipsPerPixel);
}

int32_t frmInfo::widthTwips() const
{
    return static_cast<int32_t>(width() * twipsPerPixel);
}

int32_t frmInfo::heightTwips() const
{
    return static_cast<int32_t>(height() * twipsPerPixel);
}

// Positions snap to whole pixels, so they may not read back exactly: a left of 1000 moves to pixel
// 67, and leftTwips() then answers 1005.
void frmInfo::moveTwips(int32_t left, int32_t top)
{
    move(pixels(left), pixels(top));
}

// Keeps the text box as large as the window, so no strip of the popup lies outside the area whose
// mouse moves are watched.
void frmInfo::resizeEvent(QResizeEvent *)
{
    txtInfo->resize(width(), height());
}

bool frmInfo::eventFilter(QObject *watched, QEvent *event)
{
    // A popup never stays under the pointer.
    if (watched == txtInfo->viewport() && event->type() == QEvent::MouseMove)
        hide();
    return QWidget::eventFilter(watched, event);
}
