#include "charting/app/frmMDI.h"
#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/annotations/clsChartLines.h"
#include "charting/chart/annotations/clsChartNotes.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/core/General.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmNotes.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ChartCommentSteps.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Closes that turn every few days, so that the chart has many columns and needs scrolling.
QList<double> sawtooth(int days, double low, double high, double step)
{
    QList<double> closes;
    double close = low;
    double direction = step;
    for (int day = 0; day < days; ++day) {
        closes << close;
        if (close + direction > high || close + direction < low)
            direction = -direction;
        close += direction;
    }
    return closes;
}

// The real main window on a program folder whose portfolio holds two long charts, with the chart
// window opened from View > Charts. Everything the user does goes through real events: typed
// picks, keys to the focused control, closes through the sub-window, timers firing.
class ChartWindowBusyTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()).has_value());
        ASSERT_FALSE(db.beginTrans().has_value());
        const double first = OleDate::fromDate(QDate(2020, 1, 2));
        QList<int32_t> ids;
        const QList<QList<double>> series{sawtooth(1500, 10, 15, 1), sawtooth(1500, 40, 47.5, 1.5)};
        for (int k = 0; k < 2; ++k) {
            const QString code = k == 0 ? QStringLiteral("AAA") : QStringLiteral("BBB");
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                                    u"VALUES (?, ?, 0, 10000, 3)",
                                    {code, code + QStringLiteral(" Ltd")})
                             .has_value());
            ids << int32_t(db.lastInsertId());
            for (qsizetype day = 0; day < series[k].size(); ++day) {
                const double close = series[k][day];
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                        u"sngVolume) VALUES (?, ?, ?, ?, ?, 1000)",
                                        {ids.last(), first + double(day), close, close, close})
                                 .has_value());
            }
        }
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Mine', 0, 0)")
                         .has_value());
        const int32_t portfolio = int32_t(db.lastInsertId());
        for (int32_t id : ids)
            ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                    {portfolio, id})
                             .has_value());
        ASSERT_FALSE(db.commitTrans().has_value());
        General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), QString::number(portfolio));
        General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("0"));
        // The relative-strength charts measure against BBB, chosen as the market average.
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QString::number(ids[1]));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), QStringLiteral("BBB"));

        start();
        clsCVNOptions::current()->bAutoPlotTrendLines = false;
        clsCVNOptions::current()->b45DegreeTrendLinesOnly = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        qobject_cast<QMdiSubWindow *>(charts->parentWidget())->showMaximized();
        ASSERT_TRUE(idle());
        pick(QStringLiteral("AAA"));
        ASSERT_TRUE(idle());
    }

    // The display the window asked for has run and the window takes input again.
    bool idle()
    {
        return QTest::qWaitFor([this] { return !charts || (!charts->tmrDisplayChart()->isActive() && charts->isEnabled()); },
                               20000);
    }
    // The code typed into the Code picker and Enter, as a user picks a chart; the display it
    // asks for runs from its timer.
    void pick(const QString &code)
    {
        SearchableCombo *codes = charts->scboCode();
        codes->setFocus(Qt::MouseFocusReason);
        userTypeAndEnter(codes, code);
    }
    // The Code picker takes the focus as a click on it gives it, the main window active.
    void focusPicker()
    {
        QApplication::setActiveWindow(window.get());
        charts->scboCode()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == charts->scboCode() || charts->scboCode()->isAncestorOf(focus));
        }, 5000));
    }
    QString shownCode() const { return charts->ctlChart(0)->Chart()->GetChartCode(); }
    QWidget *focused() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : window.get();
    }
    QMdiSubWindow *frame() const { return qobject_cast<QMdiSubWindow *>(charts->parentWidget()); }

    frmViewCharts *charts = nullptr;
};

TEST_F(ChartWindowBusyTest, ClosingTheWindowWhileAChartDrawsWaitsForTheDisplayToStop)
{
    QPointer<frmViewCharts> watched = charts;
    QPointer<QMdiSubWindow> sub = frame();
    bool openAfterClose = false;
    // The display disables the window while it loads and draws.
    WhileWorking closer([&] { return watched && !watched->isEnabled(); },
                        [&] {
                            sub->close();
                            openAfterClose = watched && watched->isVisible();
                        });
    pick(QStringLiteral("BBB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.done(); }, 20000));
    EXPECT_TRUE(openAfterClose) << "the window in use stays while its display runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() && sub.isNull(); }, 20000))
        << "and closes once it has stopped";
    EXPECT_EQ(child<frmViewCharts>(), nullptr);
}

TEST_F(ChartWindowBusyTest, RefreshKeyDuringCopyLeavesThePageAsAnUndisturbedCopy)
{
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(16)));
    const QImage undisturbed = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(undisturbed.isNull());
    QGuiApplication::clipboard()->clear();

    focusPicker();
    bool copying = false;
    // F5 while the page is drawn for the copy, to whatever has the focus.
    WhileWorking refresher([&] { return copying; }, [&] { QTest::keyClick(focused(), Qt::Key_F5); });
    copying = true;
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(16)));
    copying = false;
    EXPECT_TRUE(refresher.done());
    const QImage disturbed = QGuiApplication::clipboard()->image();
    EXPECT_TRUE(disturbed == undisturbed) << "the page differs from an undisturbed copy";
    ASSERT_TRUE(idle());
    EXPECT_EQ(shownCode(), QStringLiteral("AAA"));
}

// A comment added after switching charts shows on the chart switched to, and the window with
// its comments closes cleanly (the views of the comments go before the surfaces they stand on).
TEST_F(ChartWindowBusyTest, CommentsFollowTheChartShownAndCloseWithTheWindow)
{
    const auto addComment = [this](const QString &text) {
        QWidget *view = charts->ctlChart(0)->vsvChartControl()->viewport();
        ASSERT_NO_FATAL_FAILURE(addCommentThroughThePopUp(*window, *charts, view->rect().center(), text));
    };
    const auto shownText = [this]() -> QString {
        auto *text = charts->ctlChart(0)->vsdChartControl()->findChild<QPlainTextEdit *>(QStringLiteral("txtNote1"));
        return text && text->isVisible() ? text->toPlainText() : QString();
    };

    addComment(QStringLiteral("First chart"));
    EXPECT_EQ(shownText(), QStringLiteral("First chart"));

    pick(QStringLiteral("BBB"));
    ASSERT_TRUE(idle());
    ASSERT_EQ(shownCode(), QStringLiteral("BBB"));
    addComment(QStringLiteral("Second chart"));
    EXPECT_EQ(shownText(), QStringLiteral("Second chart"));
    EXPECT_EQ(charts->annotationsOf(charts->ctlChart(0)->Chart())->mobjNotes().NoteCount(), 1);

    QPointer<frmViewCharts> watched = charts;
    frame()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 20000));
}

TEST_F(ChartWindowBusyTest, TheWindowSeesItsKeysBeforeTheFocusedPicker)
{
    ctlPnFChart *control = charts->ctlChart(0);
    QScrollBar *across = control->vsvChartControl()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), across->singleStep()) << "the chart is wider than its view";
    across->setValue(across->maximum() / 2);
    SearchableCombo *codes = charts->scboCode();
    focusPicker();
    // The main chart is the active one once the mouse has been over it.
    QWidget *overView = control->vsvChartControl()->viewport();
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    QTest::mouseMove(control->vsdChartControl(), control->vsdChartControl()->mapFrom(overView, overView->rect().center()));
    ASSERT_TRUE(control->HasMouseOverFocus());
    ASSERT_TRUE(codes->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == codes);

    // Shift with an arrow scrolls the chart, not the picker's text or its list.
    const int before = across->value();
    QTest::keyClick(focused(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(across->value(), before - across->singleStep());
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(idle());
    EXPECT_EQ(shownCode(), QStringLiteral("AAA"));
    EXPECT_EQ(codes->currentText(), QStringLiteral("AAA"));

    // Delete with a trend line selected deletes the line, not the picker's text.
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint from = surface->mapFrom(view, view->rect().center());
    const QPoint to = from + QPoint(120, -20);
    QTest::mouseMove(surface, from);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, (from + to) / 2);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    clsChartLines &lines = charts->annotationsOf(control->Chart())->mobjLines();
    ASSERT_EQ(lines.TotLines(), 1);
    focusPicker();
    codes->lineEdit()->end(false);
    QTest::keyClick(focused(), Qt::Key_Delete);
    EXPECT_EQ(lines.TotLines(), 0);
    EXPECT_EQ(codes->currentText(), QStringLiteral("AAA"));
}

TEST_F(ChartWindowBusyTest, EscapeStopsALongDrawWhereverTheFocusIs)
{
    pick(QStringLiteral("BBB"));
    ASSERT_TRUE(idle());
    const int32_t whole = charts->ctlChart(0)->Chart()->lastColumn();
    ASSERT_GT(whole, 20);
    pick(QStringLiteral("AAA"));
    ASSERT_TRUE(idle());
    focusPicker();

    // The window disables itself while it draws: the key goes where the focus went.
    WhileWorking escape([this] { return !charts->isEnabled(); }, [this] { QTest::keyClick(focused(), Qt::Key_Escape); });
    pick(QStringLiteral("BBB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escape.done(); }, 20000));
    ASSERT_TRUE(idle());
    EXPECT_LT(charts->ctlChart(0)->Chart()->lastColumn(), whole) << "the display stopped before its end";
}

// The print preview keeps the page it shows: a chart switch and a copy while it is open leave
// what its Print prints as it was previewed.
TEST_F(ChartWindowBusyTest, ThePreviewPrintsThePageItShowsWhateverTheWindowDoesMeanwhile)
{
    int printed = 0;
    // The printer chosen in the print dialog writes a PDF file, one for each print.
    frmPrintPreview::setPrinterDialog([&](QPrinter *printer, QWidget *) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(env.path() + QStringLiteral("/printed%1.pdf").arg(++printed));
        return true;
    });
    // What a print put on paper; the file's creation time aside.
    const auto paper = [this](int print) {
        QFile file(env.path() + QStringLiteral("/printed%1.pdf").arg(print));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << print;
        return QString::fromLatin1(file.readAll()).remove(QRegularExpression(QStringLiteral("/CreationDate \\([^)]*\\)")));
    };
    const auto previewAndPrint = [this] {
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(12)));
        frmPrintPreview *preview = frmPrintPreview::instance();
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
        EXPECT_TRUE(userClickToolButton(preview->button(QStringLiteral("Print"))));
    };

    previewAndPrint();
    ASSERT_EQ(printed, 1);
    QApplication::setActiveWindow(window.get());
    pick(QStringLiteral("BBB"));
    ASSERT_TRUE(idle());
    ASSERT_EQ(shownCode(), QStringLiteral("BBB"));
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(16)));
    ASSERT_NE(frmPrintPreview::instance(), nullptr);
    ASSERT_TRUE(userClickToolButton(frmPrintPreview::instance()->button(QStringLiteral("Print"))));
    ASSERT_EQ(printed, 2);
    EXPECT_TRUE(paper(2) == paper(1)) << "the preview printed another page than it showed";

    // A new preview shows the chart shown now.
    frmPrintPreview::instance()->close();
    QCoreApplication::processEvents();
    previewAndPrint();
    ASSERT_EQ(printed, 3);
    EXPECT_FALSE(paper(3) == paper(1));
    frmPrintPreview::setPrinterDialog(nullptr);
    if (frmPrintPreview *preview = frmPrintPreview::instance())
        preview->close();
}

} // namespace
