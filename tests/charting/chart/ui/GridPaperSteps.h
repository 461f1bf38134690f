#pragma once

#include "charting/chart/ui/frmGridPaper.h"
#include "platform/grid/SpreadGrid.h"

#include <QListWidget>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// The texts of rows 1 to `rows` of a column of the grid-paper window's table.
inline QStringList gridPaperColumn(const frmGridPaper &paper, int col, int rows)
{
    QStringList texts;
    for (int row = 1; row <= rows; ++row)
        texts << paper.ssGridPaper->text(col, row);
    return texts;
}

// How many rows from the top of the table hold a value in column 3, above the blank row the
// table keeps last.
inline int gridPaperDataRows(const frmGridPaper &paper)
{
    const int filled = paper.ssGridPaper->MaxRows() - 1;
    int rows = 0;
    while (rows < filled && !paper.ssGridPaper->text(3, rows + 1).isEmpty())
        ++rows;
    return rows;
}

// Picks the stored table of that name in the window's list with a click, as the user does.
inline void selectGridPaper(frmGridPaper &paper, const QString &name)
{
    QListWidget *list = paper.lstGridPaper;
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    ASSERT_EQ(list->currentItem(), items.first())
        << list->visualItemRect(items.first()).y() << ' ' << list->viewport()->height();
}
