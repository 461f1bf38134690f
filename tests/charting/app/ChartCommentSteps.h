#pragma once

#include "charting/app/frmMDI.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmNotes.h"
#include "charting/windows/frmViewCharts.h"
#include "tests/support/MenuChoice.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

// Adds a comment as a user does: points at the box under a point of the chart's view, opens
// the pop-up with a right press there, chooses Add Comment, types the text into the editor and
// leaves it.
inline void addCommentThroughThePopUp(frmMDI &main, frmViewCharts &charts, QPoint inView, const QString &text)
{
    ctlPnFChart *control = charts.ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    const QPoint box = surface->mapFrom(control->vsvChartControl()->viewport(), inView);
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    QTest::mouseMove(surface, box);
    ASSERT_TRUE(control->CurrentSelection().bSelected);
    ASSERT_TRUE(userChoosePopupItem(surface, box, main.GetMenu(71)))
        << "Add Comment offered in the pop-up";
    auto *editor = charts.findChild<frmNotes *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor->txtNote(), text);
    editor->close();
    QCoreApplication::processEvents();
}
