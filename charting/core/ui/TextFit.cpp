#include "charting/core/ui/TextFit.h"

#include "platform/grid/SpreadGrid.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace General {

void SetGrowingText(QLabel *label, const QString &text)
{
    label->setWordWrap(true);
    label->setText(text);
    // The design's height stays on the label: the growth is measured from it on every text.
    const char *const designHeight = "designHeight";
    if (!label->property(designHeight).isValid())
        label->setProperty(designHeight, label->height());
    const int designed = label->property(designHeight).toInt();
    const int growth = std::max(0, label->heightForWidth(label->width()) - designed) - (label->height() - designed);
    if (growth == 0)
        return;
    // The label's own form: a child window of the window area is no window of its own, and
    // growing what holds it would move the main window's parts.
    QWidget *window = label;
    while (window->parentWidget() && !window->isWindow() && !qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        window = window->parentWidget();
    // The label, and the boxes it sits in, grow down; what lies below the outermost box moves.
    QWidget *outermost = label;
    while (outermost->parentWidget() && outermost->parentWidget() != window)
        outermost = outermost->parentWidget();
    const int bottom = outermost->geometry().bottom();
    for (QWidget *grown = label;; grown = grown->parentWidget()) {
        grown->resize(grown->width(), grown->height() + growth);
        if (grown == outermost)
            break;
    }
    if (outermost == window)
        return;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != outermost && !child->isWindow() && child->y() > bottom)
            child->move(child->x(), child->y() + growth);
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(window->width(), window->height() + growth);
    else
        window->resize(window->width(), window->height() + growth);
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()); frame && !frame->isMaximized())
        frame->resize(frame->width(), frame->height() + growth);
}

void WidenColumnToText(SpreadGrid *grid, int32_t col, bool cellsToo)
{
    if (col < 1 || col > grid->columnCount())
        return;
    const double needed = cellsToo ? grid->maxTextColWidth(col) * QFontMetricsF(grid->font()).averageCharWidth()
                                   : grid->horizontalHeader()->sectionSizeHint(col - 1);
    if (grid->columnWidth(col - 1) < needed)
        grid->setColumnWidth(col - 1, int(std::ceil(needed)));
}

} // namespace General
