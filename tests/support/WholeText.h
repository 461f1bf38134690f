#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

// Whether a control shows its whole text as the user sees it: nothing cut off at an edge of
// the control, of a box it sits in, or of its window.

// The control and every box it sits in lie inside the next one out, up to its window.
inline bool liesInsideItsWindow(const QWidget *widget)
{
    for (const QWidget *inner = widget; !inner->isWindow() && inner->parentWidget(); inner = inner->parentWidget())
        if (!inner->parentWidget()->rect().contains(inner->geometry()))
            return false;
    return true;
}

// A label: its text, wrapped when the label wraps, inside the label.
inline bool showsWholeText(const QLabel *label)
{
    const QRect room = label->contentsRect();
    // With a buddy the label draws its "&" as the access key's underline, taking no room.
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0)
                      | (label->buddy() ? int(Qt::TextShowMnemonic) : 0);
    return room.contains(label->fontMetrics().boundingRect(room, flags, label->text())) && liesInsideItsWindow(label);
}

// A text box: its text inside the room the style leaves for it.
inline bool showsWholeText(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .marginsRemoved(edit->textMargins());
    // The text box keeps a small margin of its own on either side of the text.
    return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 <= room.width() && liesInsideItsWindow(edit);
}

// A heading of a table: as wide as its header would make it for the text.
inline bool showsWholeHeading(const QTableView *table, int column)
{
    return table->horizontalHeader()->sectionSizeHint(column) <= table->columnWidth(column);
}

// A window of its own, or the form a child window of the window area shows.
inline bool isForm(const QWidget *widget)
{
    return widget->isWindow() || qobject_cast<const QMdiSubWindow *>(widget->parentWidget());
}

// Nothing else of its window lies over the box the control sits in.
inline bool standsClear(const QWidget *widget)
{
    const QWidget *box = widget;
    while (box->parentWidget() && !isForm(box->parentWidget()))
        box = box->parentWidget();
    const QWidget *window = box->parentWidget();
    if (!window)
        return true;
    for (const QWidget *other : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != box && !other->isWindow() && other->isVisibleTo(window) && other->geometry().intersects(box->geometry()))
            return false;
    return true;
}
