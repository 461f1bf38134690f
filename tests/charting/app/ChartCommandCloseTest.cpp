#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/ChartPrintPage.h"
#include "charting/chart/drawing/clsGrid.h"
#include "charting/core/General.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/mail/MailClient.h"
#include "platform/printing/ProgramPrinter.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>
#include <ostream>
#include <tuple>

namespace {

// A chart command chosen from the main window's menus, and what it leaves behind.
struct Command
{
    const char *name;
    int32_t item;            // the main window's menu item
    enum Kind { Export, Email, Print, Preview, Copy } kind;
    int32_t format;          // 1 PDF, 2 JPEG (export and e-mail)
    bool mailFails = false;  // the mail program ends with a failure, which the command tells in a box
};

void PrintTo(const Command &command, std::ostream *os)
{
    *os << command.name;
}

// When the user's close (or key) comes, counted from the command's choice.
enum class Moment {
    AfterDialog,   // in the loop of the command's dialog or box, just after the user's answer
    Drawing,       // in a message run of the page's drawing
    Written,       // in the first message run once the file is written (the preview is up)
    Ending,        // queued by the user in that run or after the answer: it comes as the work ends
};

const char *nameOf(Moment moment)
{
    switch (moment) {
    case Moment::AfterDialog: return "just after the dialog's answer";
    case Moment::Drawing: return "while the page is drawn";
    case Moment::Written: return "once the file is written";
    default: return "as the work ends";
    }
}

// The user's ways to close the chart window or the program.
enum class Close { SubWindow, CtrlF4, WindowSystem, MainCloseBox, Exit };

const char *nameOf(Close close)
{
    switch (close) {
    case Close::SubWindow: return "the sub-window's close";
    case Close::CtrlF4: return "Ctrl+F4";
    case Close::WindowSystem: return "a close from the window system";
    case Close::MainCloseBox: return "the main window's close box";
    default: return "File > Exit";
    }
}

void PrintTo(Close close, std::ostream *os)
{
    *os << nameOf(close);
}

// What a PDF draws: the content of its compressed streams (the page's lines, shapes, texts and
// their colours).
QByteArray pdfDrawing(const QByteArray &pdf)
{
    QByteArray drawing;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const qsizetype object = pdf.lastIndexOf(" obj", at);
        if (object < 0 || !pdf.mid(object, at - object).contains("/FlateDecode"))
            continue;
        const qsizetype begin = at + 7;
        const qsizetype end = pdf.indexOf("\nendstream", begin);
        if (end < 0)
            break;
        // qUncompress takes the zlib stream after the size it expects (it grows as needed).
        drawing += qUncompress(QByteArray("\0\1\0\0", 4) + pdf.mid(begin, end - begin));
    }
    return drawing;
}

// The boxes of the first chart on a PDF page, as its drawing shows them: each X (two crossing
// strokes), O (a closed curve of four arcs) or text inside the chart's columns, by column.
struct PageBoxes
{
    std::vector<int> perColumn;   // boxes of each column, left to right
    std::vector<bool> atEdge;     // the column reaches the top or bottom of the drawn boxes
    int texts = 0;                // of them, boxes that show a text
};

QRectF boundsOf(const std::vector<QPointF> &points)
{
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF &point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

PageBoxes boxesOfFirstChart(const QByteArray &drawing)
{
    struct Matrix
    {
        double a = 1, d = 1, e = 0, f = 0;   // the page's matrices scale and move, never turn
        QPointF map(double x, double y) const { return {a * x + e, d * y + f}; }
    };
    std::vector<Matrix> saved;
    Matrix ctm;
    std::vector<double> operands;
    std::vector<QPointF> path;
    int curves = 0;
    bool textPlaced = true;
    std::optional<QRectF> firstPane;
    std::optional<QLineF> halfX;
    std::vector<QRectF> shapes;   // X and O, by their bounds
    std::vector<QPointF> texts;
    for (const QByteArray &token : drawing.simplified().split(' ')) {
        bool number = false;
        const double value = token.toDouble(&number);
        if (number) {
            operands.push_back(value);
            continue;
        }
        const auto operand = [&](size_t fromEnd) { return operands.size() > fromEnd ? operands[operands.size() - 1 - fromEnd] : 0.0; };
        if (token == "q") {
            saved.push_back(ctm);
        } else if (token == "Q" && !saved.empty()) {
            ctm = saved.back();
            saved.pop_back();
        } else if (token == "cm") {
            const Matrix by{operand(5), operand(2), operand(1), operand(0)};
            ctm = {by.a * ctm.a, by.d * ctm.d, ctm.a * by.e + ctm.e, ctm.d * by.f + ctm.f};
        } else if (token == "m") {
            path.clear();
            curves = 0;
            path.push_back(ctm.map(operand(1), operand(0)));
        } else if (token == "l") {
            path.push_back(ctm.map(operand(1), operand(0)));
        } else if (token == "c") {
            path.push_back(ctm.map(operand(1), operand(0)));
            ++curves;
        } else if (token == "n") {
            // A clip: the first one that is a region holds the first chart.
            if (!firstPane && path.size() >= 4)
                firstPane = boundsOf(path);
            path.clear();
            curves = 0;
        } else if (token == "S" || token == "s" || token == "B" || token == "B*" || token == "b" || token == "b*"
                   || token == "f" || token == "f*") {
            if (path.size() == 5 && curves == 4) {
                shapes.push_back(boundsOf(path));
                halfX.reset();
            } else if (path.size() == 2 && path[0].x() != path[1].x() && path[0].y() != path[1].y()) {
                const QLineF line(path[0], path[1]);
                const QRectF bounds = boundsOf({line.p1(), line.p2()});
                if (halfX && boundsOf({halfX->p1(), halfX->p2()}) == bounds && halfX->dx() * line.dy() * halfX->dy() * line.dx() < 0) {
                    shapes.push_back(bounds);
                    halfX.reset();
                } else {
                    halfX = line;
                }
            }
            path.clear();
            curves = 0;
        } else if (token == "Tm") {
            textPlaced = false;
        } else if (token == "Td" && !textPlaced) {
            // The text space is the page's turned upside down: its first move places the text.
            texts.push_back(ctm.map(operand(1), -operand(0)));
            textPlaced = true;
        }
        if (!token.startsWith('/') && !token.startsWith('<') && !token.startsWith('[') && !token.startsWith('('))
            operands.clear();
    }
    PageBoxes boxes;
    if (!firstPane)
        return boxes;
    // The columns: the shapes' centres across, a box's width apart.
    std::vector<QRectF> inPane;
    for (const QRectF &shape : shapes)
        if (firstPane->contains(shape.center()))
            inPane.push_back(shape);
    if (inPane.empty())
        return boxes;
    std::sort(inPane.begin(), inPane.end(), [](const QRectF &a, const QRectF &b) { return a.center().x() < b.center().x(); });
    const double width = inPane.front().width() / 0.8;   // a figure fills four fifths of its box
    struct Column
    {
        double x = 0, top = 0, bottom = 0;
        int boxes = 0;
    };
    std::vector<Column> columns;
    for (const QRectF &shape : inPane) {
        if (columns.empty() || shape.center().x() - columns.back().x > width / 2)
            columns.push_back({shape.center().x(), shape.top(), shape.bottom(), 0});
        Column &column = columns.back();
        ++column.boxes;
        column.top = std::min(column.top, shape.top());
        column.bottom = std::max(column.bottom, shape.bottom());
    }
    // A text in a box starts in the left half of its box, in line with the column's figures.
    for (const QPointF &text : texts) {
        if (!firstPane->contains(text))
            continue;
        for (Column &column : columns) {
            if (text.x() >= column.x - width / 2 && text.x() < column.x && text.y() >= column.top - 1.5 * width
                && text.y() <= column.bottom + 1.5 * width) {
                ++column.boxes;
                ++boxes.texts;
                break;
            }
        }
    }
    double top = columns.front().top, bottom = columns.front().bottom;
    for (const Column &column : columns) {
        top = std::min(top, column.top);
        bottom = std::max(bottom, column.bottom);
    }
    for (const Column &column : columns) {
        boxes.perColumn.push_back(column.boxes);
        boxes.atEdge.push_back(column.top < top + width / 2 || column.bottom > bottom - width / 2);
    }
    return boxes;
}

// A page drawn (painter, target, dots per inch) into a PDF of the program printer's paper,
// landscape, as an export writes it; what that PDF draws.
QByteArray pdfDrawingOf(const std::function<void(QPainter &, const QRectF &, double)> &draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        QPageLayout layout = ProgramPrinter::printer()->pageLayout();
        layout.setOrientation(QPageLayout::Landscape);
        layout.setMargins(QMarginsF());
        pdf.setPageLayout(layout);
        pdf.setResolution(300);
        QPainter painter(&pdf);
        draw(painter, QRectF(0, 0, pdf.width(), pdf.height()), pdf.resolution());
    }
    return pdfDrawing(buffer.data());
}

QByteArray pixelsOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    return QByteArray(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes());
}

// The page a file holds: what a PDF draws, an image's pixels.
QByteArray pageIn(const QString &path, int32_t format)
{
    if (format != 1)
        return pixelsOf(QImage(path));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pdfDrawing(file.readAll()) : QByteArray();
}

// How far apart two pictures of one size are: the mean difference of their colour channels
// (0 to 255) over blocks of 8 by 8 pixels, where a JPEG's noise around sharp lines cancels out
// and a missing drawing does not; 255 when their sizes differ.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return 255;
    const auto blocks = [](const QImage &image) {
        return image.convertToFormat(QImage::Format_RGB32)
            .scaled(image.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage one = blocks(a);
    const QImage two = blocks(b);
    double sum = 0;
    for (int y = 0; y < one.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(one.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(two.constScanLine(y));
        for (int x = 0; x < one.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x]))
                   + std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * one.width() * one.height());
}

QString extensionOf(int32_t format)
{
    return format == 1 ? QStringLiteral(".pdf") : QStringLiteral(".jpg");
}

// The page the preview window shows, drawn as it draws it, caught when it comes up.
class PreviewWatch : public QObject
{
public:
    PreviewWatch() { qApp->installEventFilter(this); }
    ~PreviewWatch() override { qApp->removeEventFilter(this); }
    QByteArray page;
    QByteArray drawing;   // the same page drawn into a PDF, as PDF pages are read

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto &draw = WindowsShell::hooks().drawChartPage;
        if (event->type() == QEvent::Show && qobject_cast<frmPrintPreview *>(watched) && draw) {
            QImage image(1100, 850, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            draw(painter, QRectF(0, 0, image.width(), image.height()));
            painter.end();
            page = pixelsOf(image);
            drawing = pdfDrawingOf([&draw](QPainter &into, const QRectF &target, double) { draw(into, target); });
        }
        return false;
    }
};

// The main window over a portfolio of one chart of real daily prices, measured against an index
// in the relative-strength pane, with the chart window opened from View > Charts; its commands
// are chosen from the menus and what they ask is answered as a user does.
class ChartCommandTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()).has_value());
        ASSERT_FALSE(db.beginTrans().has_value());
        int32_t market = 0;
        for (const char *code : {"SP500", "MSFT"}) {
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                                    u"VALUES (?, ?, 0, 10000, 3)",
                                    {QString::fromLatin1(code), QString::fromLatin1(code) + QStringLiteral(" Sample")})
                             .has_value());
            const int32_t id = int32_t(db.lastInsertId());
            QFile prices(QStringLiteral(CORVANE_SOURCE_DIR "/resources/samples/%1.csv").arg(QString::fromLatin1(code)));
            ASSERT_TRUE(prices.open(QIODevice::ReadOnly)) << prices.fileName().toStdString();
            // The last year of the file: a small chart.
            for (const QByteArray &line : prices.readAll().split('\n')) {
                const QList<QByteArray> field = line.trimmed().split(',');
                if (field.size() < 6 || field[0] < "2022-10-01")
                    continue;
                const QDate date = QDate::fromString(QString::fromLatin1(field[0]), Qt::ISODate);
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                        u"sngVolume) VALUES (?, ?, ?, ?, ?, ?)",
                                        {id, OleDate::fromDate(date), field[2].toDouble(), field[3].toDouble(),
                                         field[4].toDouble(), field[5].toDouble()})
                                 .has_value());
            }
            if (market == 0)
                market = id;
            else
                m_chart = id;
        }
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Mine', 0, 0)")
                         .has_value());
        const int32_t portfolio = int32_t(db.lastInsertId());
        ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {portfolio, m_chart})
                         .has_value());
        ASSERT_FALSE(db.commitTrans().has_value());
        General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), QString::number(portfolio));
        General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("0"));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QString::number(market));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), QStringLiteral("SP500"));
        General::WriteIni(QStringLiteral("frmViewCharts"), QStringLiteral("RelStrength2"), QStringLiteral("False"));
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    // The command the next runs choose: the export's format, and a mail program that keeps a copy
    // of the attachment it was handed and then ends as the command says.
    void use(const Command &command)
    {
        m_command = command;
        const QString program = env.path() + QStringLiteral("/mail");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ncp \"$4\" \"%1/handed\"\nexit %2\n")
                         .arg(env.path())
                         .arg(command.mailFails ? 1 : 0)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        General::WriteIni(QStringLiteral("Mail"), QStringLiteral("Command"), program);
        General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("ExportFormat"), QString::number(command.format));
    }
    const Command &command() const { return m_command; }

    void startProgram()
    {
        start();
        frmMDI::hooks().endProcess = [this](int) { m_ended = true; };
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        ASSERT_NO_FATAL_FAILURE(openCharts());
    }
    // View > Charts, and the chart typed into the Code picker.
    void openCharts()
    {
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        ASSERT_TRUE(idle());
        SearchableCombo *codes = charts->scboCode();
        codes->setFocus(Qt::MouseFocusReason);
        userTypeAndEnter(codes, QStringLiteral("MSFT"));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(charts->ctlChart(0)->Chart());
    }
    bool idle()
    {
        return QTest::qWaitFor(
            [this] { return !charts || (!charts->tmrDisplayChart()->isActive() && charts->isEnabled()); }, 20000);
    }

    // Where the command's page goes: the export's file, the mail program's copy of its attachment,
    // the printer's file; empty for the preview, whose page PreviewWatch catches.
    QString output(int run) const
    {
        const Command &command = this->command();
        switch (command.kind) {
        case Command::Export: return env.path() + QStringLiteral("/export%1").arg(run) + extensionOf(command.format);
        case Command::Email: return env.path() + QStringLiteral("/handed");
        case Command::Print: return env.path() + QStringLiteral("/printed%1.pdf").arg(run);
        default: return QString();
        }
    }

    // What a command left: the page it wrote (empty: none), the titles of the boxes it showed,
    // whether the user's step came.
    struct Outcome
    {
        QByteArray page;
        // The page as a PDF draws it, to read the chart from: a PDF's own; for an image or the
        // preview, the page the command laid out, drawn again into a PDF as it wrote or showed.
        QByteArray drawing;
        // For a JPEG: how far its pixels are from that page drawn again at its size.
        double imageDifference = 0;
        QStringList told;
        bool stepped = false;
    };

    // Chooses the command and answers what it asks as a user does (the file dialog: the name
    // typed, Return; the printer dialog: Print; a box: OK), with the user's step at the moment
    // given (none: the command runs undisturbed). Returns once the command and what it held back
    // have run.
    Outcome run(int number, Moment moment, const std::function<void()> &step = {})
    {
        const Command &command = this->command();
        const QString path = output(number);
        if (!path.isEmpty())
            QFile::remove(path);
        QFile::remove(env.path() + QStringLiteral("/handed"));
        if (command.kind == Command::Print) {
            QPrinter *printer = ProgramPrinter::printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
        }
        if (frmPrintPreview *shown = frmPrintPreview::instance())
            shown->close();
        const QString clipboard = QStringLiteral("held by the clipboard");
        QGuiApplication::clipboard()->setText(clipboard);
        QPointer<frmViewCharts> chartWindow = charts;
        const QString attachment =
            QDir(MailClient::attachmentFolder()).filePath(charts->GetFileName() + extensionOf(command.format));
        QFile::remove(attachment);
        Outcome outcome;
        const auto stepNow = [&] {
            outcome.stepped = true;
            if (step)
                step();
        };
        const auto stepQueued = [&] { QTimer::singleShot(0, window.get(), stepNow); };
        const auto atTheMoment = [&](Moment at) {
            if (at == moment)
                stepNow();
            else if (moment == Moment::Ending && at == Moment::Written)
                stepQueued();
        };
        // The command's dialog or box, answered; the step just after the answer.
        const auto answer = [&](QWidget *modal) {
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                // The dialog comes up active, the keys going to its name box.
                QApplication::setActiveWindow(files);
                ASSERT_TRUE(QTest::qWaitForWindowActive(files));
                name->setFocus(Qt::OtherFocusReason);
                name->selectAll();
                QTest::keyClicks(name, path);
                if (QCompleter *matches = name->completer())
                    matches->popup()->hide();
                // The dialog takes the name once it has read the folder, as it has by the time
                // a user is done typing.
                auto *buttons = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                ASSERT_NE(buttons, nullptr);
                QPushButton *save = buttons->button(QDialogButtonBox::Save);
                ASSERT_TRUE(QTest::qWaitFor([save] { return save && save->isEnabled(); }, 10000));
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto *printing = qobject_cast<QPrintDialog *>(modal)) {
                printing->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                outcome.told << box->windowTitle();
                answerBox(box, QMessageBox::Ok);
            }
            atTheMoment(Moment::AfterDialog);
            // What the printer dialog leaves comes as the work ends: nothing runs messages after it.
            if (moment == Moment::Ending && qobject_cast<QPrintDialog *>(modal))
                stepQueued();
        };
        // Each dialog or box once, as it comes up.
        QTimer answerer;
        answerer.setInterval(0);
        QList<QPointer<QWidget>> answered;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || answered.contains(modal))
                return;
            answered << modal;
            answer(modal);
        });
        answerer.start();
        const auto drawing = [chartWindow] {
            if (!chartWindow || !BusyScope::holds(chartWindow))
                return false;
            ChartDisplay *display = chartWindow->ctlChart(0)->chartDisplay();
            return display && display->page().forPrinter();
        };
        const auto written = [&] {
            if (!chartWindow || !BusyScope::holds(chartWindow) || drawing() || QApplication::activeModalWidget())
                return false;
            switch (command.kind) {
            case Command::Export: return QFile::exists(path);
            case Command::Email: return QFile::exists(attachment);
            case Command::Preview: return frmPrintPreview::instance() && frmPrintPreview::instance()->isVisible();
            default: return false;
            }
        };
        WhileWorking whileDrawn(drawing, [&] { atTheMoment(Moment::Drawing); });
        // A JPEG's page is drawn again as it is written, before any close: from the laid-out page
        // the window keeps until its next command.
        const auto drawAgain = [&] {
            if (command.format != 2 || !chartWindow || !chartWindow->printPage())
                return;
            const ChartPrintPage &laidOut = *chartWindow->printPage();
            const auto draw = [&laidOut](QPainter &painter, const QRectF &target, double dotsPerInch) {
                laidOut.paint(painter, target.size() / dotsPerInch * 1440, target);
            };
            outcome.drawing = pdfDrawingOf(draw);
            const QImage written(command.kind == Command::Export ? path : attachment);
            QImage again(written.size(), QImage::Format_RGB32);
            again.fill(Qt::white);
            QPainter painter(&again);
            draw(painter, QRectF(QPointF(0, 0), again.size()), 150);
            painter.end();
            outcome.imageDifference = meanDifference(written, again);
        };
        WhileWorking once(written, [&] {
            drawAgain();
            atTheMoment(Moment::Written);
        });
        PreviewWatch preview;
        fromTheProgramsLoop([&] { EXPECT_TRUE(userChooseItem(window.get(), window->GetMenu(command.item))); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !BusyScope::isBusy(); }, 20000));
        switch (command.kind) {
        case Command::Preview:
            outcome.page = preview.page;
            outcome.drawing = preview.drawing;
            break;
        case Command::Copy: {
            if (QGuiApplication::clipboard()->text() != clipboard)
                outcome.page = pixelsOf(QGuiApplication::clipboard()->image());
            break;
        }
        default:
            outcome.page = pageIn(path, command.format);
            if (command.format == 1)
                outcome.drawing = outcome.page;
            break;
        }
        return outcome;
    }

    void userClose(Close close, const QPointer<frmViewCharts> &chartWindow)
    {
        if (!chartWindow)
            return;
        switch (close) {
        case Close::SubWindow:
            qobject_cast<QMdiSubWindow *>(chartWindow->parentWidget())->close();
            break;
        case Close::CtrlF4: {
            // To whatever has the focus in the main window, which a desktop makes active again
            // once a dialog over it has closed; the chart window while it is busy gives the focus
            // to its frame.
            if (!QApplication::activeModalWidget() && !window->isActiveWindow()) {
                QApplication::setActiveWindow(window.get());
                EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
            }
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : chartWindow->parentWidget(), Qt::Key_F4,
                            Qt::ControlModifier);
            break;
        }
        case Close::WindowSystem: {
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::sendEvent(chartWindow, &event);
            // A close the window took, the window system carries out: the window goes.
            if (event.isAccepted() && chartWindow)
                chartWindow->close();
            break;
        }
        case Close::MainCloseBox:
            userCloseBox(window.get());
            break;
        case Close::Exit:
            EXPECT_TRUE(userChooseItem(window.get(), window->GetMenu(13)));
            break;
        }
    }

    // After a close, the chart window again; after File > Exit, the program started again too.
    void openAgain()
    {
        if (m_ended) {
            window.reset();
            AppStart::reset();
            m_ended = false;
            ASSERT_NO_FATAL_FAILURE(startProgram());
        } else {
            ASSERT_EQ(child<frmViewCharts>(), nullptr);
            ASSERT_NO_FATAL_FAILURE(openCharts());
        }
    }

    // The boxes of each column of the chart shown, as its model holds them.
    std::vector<int> modelColumns() const
    {
        std::vector<int> columns;
        ctlPnFChart *pane = charts ? charts->ctlChart(0) : nullptr;
        clsChart *chart = pane ? pane->Chart() : nullptr;
        if (!chart)
            return columns;
        const clsGrid &grid = pane->chartDisplay()->grid();
        for (int32_t column = 1; column <= chart->lastColumn(); ++column) {
            double start = 0, end = 0, from = 0, to = 0, volume = 0;
            if (chart->GetColumnInfo(column, start, end, from, to, volume))
                columns.push_back(std::abs(grid.GetSquareNoFromValue(from) - grid.GetSquareNoFromValue(to)) + 1);
        }
        return columns;
    }
    // Checks the page against the chart shown: the page draws the chart's latest columns (those
    // in view), each with the boxes the chart holds there; a column that runs past the top or
    // bottom of the view shows only its boxes inside. A JPEG is that page: its pixels differ from
    // the page drawn again at its size only as much as the JPEG's compression makes them.
    void expectPageHoldsTheChart(const Outcome &outcome, const std::vector<int> &columns) const
    {
        ASSERT_FALSE(outcome.drawing.isEmpty()) << "the page was drawn again as the command wrote or showed it";
        if (command().format == 2) {
            EXPECT_LT(outcome.imageDifference, 2.5) << "the JPEG differs from the page it was written from";
        }
        const PageBoxes drawn = boxesOfFirstChart(outcome.drawing);
        const auto list = [](const std::vector<int> &counts) {
            std::string text;
            for (int count : counts)
                text += std::to_string(count) + ' ';
            return text;
        };
        const std::string both = "\n  page  " + list(drawn.perColumn) + "\n  chart " + list(columns);
        ASSERT_GE(drawn.perColumn.size(), 20u) << "columns on the page" << both;
        ASSERT_LE(drawn.perColumn.size(), columns.size()) << "columns on the page" << both;
        const size_t first = columns.size() - drawn.perColumn.size();
        int whole = 0;
        for (size_t i = 0; i < drawn.perColumn.size(); ++i) {
            const int held = columns[first + i];
            if (drawn.atEdge[i]) {
                EXPECT_LE(drawn.perColumn[i], held) << "column " << first + i + 1 << both;
            } else {
                EXPECT_EQ(drawn.perColumn[i], held) << "column " << first + i + 1 << both;
                ++whole;
            }
        }
        EXPECT_GE(whole, int(drawn.perColumn.size()) / 2) << both;
    }

    // A control of the chart window's toolbox that takes the focus; nullptr when none shows.
    static QWidget *toolboxControl()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<frmChartToolbox *>(top) && top->isVisible())
                for (QWidget *control : top->findChildren<QWidget *>())
                    if (control->focusPolicy() & Qt::ClickFocus && control->isVisible() && control->isEnabled())
                        return control;
        return nullptr;
    }
    // The key with Ctrl, as the user presses it where the focus is: in the control given (as a
    // click into it leaves it), else in whatever has it.
    void userCtrlKey(Qt::Key key, QWidget *into = nullptr)
    {
        if (into) {
            QApplication::setActiveWindow(into->window());
            into->setFocus(Qt::MouseFocusReason);
        }
        // A desktop makes the main window active again once a dialog over it has closed; the
        // key goes to the window itself when nothing in it has the focus.
        if (!QApplication::activeWindow()) {
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, Qt::ControlModifier);
    }
    QList<QPointer<QMdiSubWindow>> childFrames() const
    {
        QList<QPointer<QMdiSubWindow>> frames;
        for (QMdiSubWindow *sub : window->mdiArea()->subWindowList())
            frames << sub;
        return frames;
    }

    QPointer<frmViewCharts> charts;
    int32_t m_chart = 0;
    Command m_command{};
    bool m_ended = false;
};

// Each way to close, as a test of its own for each command.
class ChartCommandCloseTest : public ChartCommandTest,
                              public ::testing::WithParamInterface<std::tuple<Command, Close>>
{
protected:
    void SetUp() override
    {
        ChartCommandTest::SetUp();
        use(std::get<0>(GetParam()));
    }
    static Close close() { return std::get<1>(GetParam()); }
};

// A way to close the chart window or the program, at each moment of the command: the close
// waits until the command has ended, the page it wrote is the one written with nothing closed,
// and the window (or the program) closes then; View > Charts opens the window again.
TEST_P(ChartCommandCloseTest, ACloseDuringTheCommandWaitsForItsWholePage)
{
    std::vector<Moment> moments{Moment::Drawing, Moment::Ending};
    if (command().kind == Command::Export || command().kind == Command::Print || command().mailFails)
        moments.push_back(Moment::AfterDialog);
    if (command().kind != Command::Print)
        moments.push_back(Moment::Written);
    int number = 0;
    for (const Moment moment : moments) {
        SCOPED_TRACE(nameOf(moment));
        // The page of the window as it opened this time (each opening lays its panes out a
        // little differently), written with nothing closed.
        const QStringList told = command().mailFails ? QStringList{QStringLiteral("Email Error")} : QStringList();
        const Outcome undisturbed = run(++number, moment);
        ASSERT_FALSE(undisturbed.page.isEmpty()) << "the command wrote its page";
        EXPECT_EQ(undisturbed.told, told);
        const std::vector<int> columns = modelColumns();
        ASSERT_GT(columns.size(), 10u);
        expectPageHoldsTheChart(undisturbed, columns);
        QPointer<frmViewCharts> chartWindow = charts;
        const Outcome closed = run(++number, moment, [&] { userClose(close(), chartWindow); });
        EXPECT_TRUE(closed.stepped) << "the close came";
        EXPECT_EQ(closed.told, told);
        if (close() == Close::Exit || close() == Close::MainCloseBox) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_ended; }, 20000)) << "the program ended";
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return chartWindow.isNull(); }, 20000)) << "the window closed";
            EXPECT_EQ(emptyFrames(), 0);
        }
        expectPageHoldsTheChart(closed, columns);
        EXPECT_TRUE(closed.page == undisturbed.page)
            << "the page differs from the one written with nothing closed (" << closed.page.size() << " bytes against "
            << undisturbed.page.size() << ")";
        ASSERT_NO_FATAL_FAILURE(openAgain());
    }
}

// Escape while the page is drawn stops the drawing: the command writes, sends, prints, shows
// and copies nothing, and says why; the window stays, its panes showing the chart, not the stop.
TEST_F(ChartCommandTest, EscapeWhileThePageIsDrawnLeavesNothingAndSaysWhy)
{
    const Command commands[] = {
        {"ExportJpg", 4, Command::Export, 2}, {"ExportPdf", 4, Command::Export, 1},
        {"EmailJpg", 58, Command::Email, 2},  {"Print", 10, Command::Print, 1},
        {"Preview", 12, Command::Preview, 0}, {"Copy", 16, Command::Copy, 0},
    };
    int number = 0;
    for (const Command &command : commands) {
        SCOPED_TRACE(command.name);
        use(command);
        const Outcome stopped = run(++number, Moment::Drawing, [this] {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Escape);
        });
        EXPECT_TRUE(stopped.stepped);
        EXPECT_TRUE(stopped.page.isEmpty()) << "nothing written";
        EXPECT_FALSE(QFile::exists(env.path() + QStringLiteral("/handed"))) << "nothing handed to the mail";
        EXPECT_EQ(stopped.told, QStringList{QStringLiteral("Operation Aborted")});
        ASSERT_FALSE(charts.isNull());
        for (int pane : {0, 1}) {
            const QLabel *message = charts->ctlChart(pane)->lblErrorControl();
            EXPECT_FALSE(message->isVisible()) << "pane " << pane << " tells " << message->text().toStdString();
        }
        // The next time, the page is written.
        EXPECT_FALSE(run(++number, Moment::Drawing).page.isEmpty());
    }
}

const Command kCommands[] = {
    {"ExportJpg", 4, Command::Export, 2},
    {"ExportPdf", 4, Command::Export, 1},
    {"EmailJpg", 58, Command::Email, 2},
    {"EmailPdf", 59, Command::Email, 1},
    {"EmailJpgFailing", 58, Command::Email, 2, true},
    {"EmailPdfFailing", 59, Command::Email, 1, true},
    {"Print", 10, Command::Print, 1},
    {"Preview", 12, Command::Preview, 0},
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Command, Close>> &info)
{
    static const char *const closes[] = {"SubWindow", "CtrlF4", "WindowSystem", "MainCloseBox", "Exit"};
    return std::string(std::get<0>(info.param).name) + '_' + closes[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Commands, ChartCommandCloseTest,
                         ::testing::Combine(::testing::ValuesIn(kCommands),
                                            ::testing::Values(Close::SubWindow, Close::CtrlF4, Close::WindowSystem,
                                                              Close::MainCloseBox, Close::Exit)),
                         caseName);

// Ctrl+F4 and Ctrl+W close the active child window, whichever it is and wherever its focus is
// (in the chart window, its code picker or its toolbox), and no other.
TEST_F(ChartCommandTest, CtrlF4AndCtrlWCloseTheActiveChildWindowOnly)
{
    // Import, Export, Data Validator, Data, Chart Details, Portfolios, File Format Setup, Pattern
    // Recognizer, Calculate Bullish %, Grid Paper, opened beside the chart window.
    for (int32_t item : {2, 3, 6, 26, 27, 28, 49, 51, 53, 63})
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(item))) << item;
    ASSERT_EQ(childFrames().size(), 11);
    const auto closesOnly = [this](QMdiSubWindow *frame, Qt::Key key, const std::function<QWidget *()> &focused) {
        QList<QPointer<QMdiSubWindow>> others = childFrames();
        others.removeAll(frame);
        QPointer<QMdiSubWindow> closing = frame;
        const std::string name = frame->widget()->metaObject()->className();
        // Activated through the window area, as a click on its frame does.
        window->mdiArea()->setActiveSubWindow(frame);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget *into = focused ? focused() : nullptr;
        ASSERT_TRUE(!focused || into);
        QWidget *focus = QApplication::focusWidget();
        if (!into && !(focus && frame->isAncestorOf(focus)))
            into = frame->widget();
        ASSERT_NO_FATAL_FAILURE(userCtrlKey(key, into));
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 10000))
            << name << " stayed open after Ctrl+" << QKeySequence(key).toString().toStdString();
        for (const QPointer<QMdiSubWindow> &other : others)
            EXPECT_FALSE(other.isNull()) << "a window other than " << name << " closed";
        EXPECT_EQ(emptyFrames(), 0);
    };
    {
        SCOPED_TRACE("the chart window, from its toolbox");
        closesOnly(qobject_cast<QMdiSubWindow *>(charts->parentWidget()), Qt::Key_F4, &toolboxControl);
    }
    {
        SCOPED_TRACE("the chart window, from its code picker");
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        ASSERT_TRUE(idle());
        closesOnly(qobject_cast<QMdiSubWindow *>(charts->parentWidget()), Qt::Key_F4,
                   [this]() -> QWidget * { return charts->scboCode(); });
    }
    Qt::Key key = Qt::Key_W;
    while (!childFrames().isEmpty()) {
        key = key == Qt::Key_W ? Qt::Key_F4 : Qt::Key_W;
        const QPointer<QMdiSubWindow> frame = childFrames().constFirst();
        SCOPED_TRACE(frame->widget()->metaObject()->className());
        closesOnly(frame, key, {});
        if (HasFatalFailure() || !frame.isNull())
            break;
    }
    EXPECT_TRUE(childFrames().isEmpty());
}

// Ctrl+F4 while a command draws its page, the focus in the chart window or in its toolbox: the
// chart window closes once the command has written its page; the other child window stays.
TEST_F(ChartCommandTest, CtrlF4DuringACommandClosesTheChartWindowWhenItEnds)
{
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(26)));
    QPointer<QMdiSubWindow> data = window->mdiArea()->currentSubWindow();
    ASSERT_NE(data, nullptr);
    const Command commands[] = {{"Preview", 12, Command::Preview, 0}, {"ExportPdf", 4, Command::Export, 1}};
    int number = 0;
    for (const Command &command : commands) {
        for (const bool fromToolbox : {false, true}) {
            SCOPED_TRACE(std::string(command.name) + (fromToolbox ? " from the toolbox" : " in the chart window"));
            use(command);
            window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(charts->parentWidget()));
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            // The toolbox shows while the chart window is active and its command is not yet running.
            QPointer<QWidget> toolbox = fromToolbox ? toolboxControl() : nullptr;
            ASSERT_TRUE(!fromToolbox || toolbox);
            QPointer<frmViewCharts> chartWindow = charts;
            const Outcome closed = run(++number, Moment::Drawing, [&] {
                if (!fromToolbox || toolbox)
                    userCtrlKey(Qt::Key_F4, toolbox);
            });
            EXPECT_TRUE(closed.stepped);
            EXPECT_FALSE(closed.page.isEmpty()) << "the page was written";
            EXPECT_TRUE(QTest::qWaitFor([&] { return chartWindow.isNull(); }, 20000)) << "the chart window closed";
            EXPECT_FALSE(data.isNull()) << "the data window stayed";
            EXPECT_EQ(emptyFrames(), 0);
            if (frmPrintPreview *shown = frmPrintPreview::instance())
                shown->close();
            if (chartWindow)
                return;
            ASSERT_NO_FATAL_FAILURE(openCharts());
        }
    }
}

} // namespace
