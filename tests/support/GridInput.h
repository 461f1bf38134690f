#pragma once

#include "platform/grid/SpreadGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

// A user's work in a grid's cells: a click picks a cell (and leaves the row it was on, which is
// when a window stores an edited row), and typing goes through the cell's own editor.

inline void clickCell(SpreadGrid *grid, int32_t col, int32_t row)
{
    const QModelIndex cell = grid->model()->index(row - 1, col - 1);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// Clicks the cell and types the text into it, ending with Return, as the user edits a value: the
// first key opens the cell's editor with that key (F2 may be a menu's key in the main window), and
// a list cell's entry is then picked with the keys.
inline void typeInto(SpreadGrid *grid, int32_t col, int32_t row, const QString &text)
{
    // The focus, and with it the editor's keys, moves only in the active window.
    QWidget *window = grid->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
    }
    grid->setFocus();
    clickCell(grid, col, row);
    ASSERT_FALSE(text.isEmpty());
    QTest::keyClick(grid, text.at(0).toLatin1());
    QWidget *editor = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->isEditable()) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), text);
        } else {
            const int at = combo->findText(text);
            ASSERT_GE(at, 0) << text.toStdString();
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < at; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
        }
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
        return;
    }
    auto *line = qobject_cast<QLineEdit *>(editor);
    ASSERT_NE(line, nullptr) << "no editor opened in the cell";
    QTest::keyClicks(line, text.mid(1));
    QTest::keyClick(line, Qt::Key_Return);
    // The cell takes the text once the editor has had the key: the commit is queued behind it.
    QCoreApplication::processEvents();
}
