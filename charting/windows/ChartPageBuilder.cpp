/*
 * Lays out the chart window's charts as one landscape page and sends it to the printer, the
 * preview, the clipboard, a file or a mail program. The commands that need a page build it first:
 * the main chart and up to two charts below it are drawn on their controls' printer surfaces, and
 * the finished page is kept in m_printPage. Painting then scales that stored page to the target's
 * pixels and resolution, so it must follow a build that ended with Done. Pictures come from one
 * raster image of the page, while PDF and printer output are painted directly. A build that was
 * stopped leaves the page stored earlier in place and is told to the user once the command has
 * cleaned up.
 */
#include "charting/windows/ChartPageBuilder.h"

#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/ChartPrintPage.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/drawing/DrawSurface.h"
#include "platform/drawing/WmfWriter.h"
#include "platform/mail/MailClient.h"
#include "platform/printing/ProgramPrinter.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>

ChartPageBuilder::ChartPageBuilder(frmViewCharts &window) : m_window(window) {}

// Defined here because the header only declares ChartPrintPage, and the unique_ptr needs the
// complete type to delete it.
ChartPageBuilder::~ChartPageBuilder() = default;

namespace {

// Reads one setting. An entry that is there but empty counts as missing, so the default also
// stands in for a blank value.
QString pageSetting(const char16_t *section, const char16_t *key, const QString &defaultValue)
{
    const QString value = General::ReadIni(QString::fromUtf16(section), QString::fromUtf16(key));
    return value.isEmpty() ? defaultValue : value;
}

// These numbers are stored in the ExportFormat setting and are one higher than the position of the
// format's filter in MenuFileExportChart. Changing their order would give saved settings another
// meaning.
constexpr int32_t kFormatPdf = 1;
constexpr int32_t kFormatJpeg = 2;
constexpr int32_t kFormatBmp = 3;
constexpr int32_t kFormatWmf = 4;
// Used for the picture's pixel size, for its stored resolution and for painting into it. The three
// must agree, or texts and boxes come out at the wrong size.
constexpr double kImageDotsPerInch = 150;

// The result is four characters long with its dot, and WithExtension relies on this when it
// compares the last four characters of a name.
const char16_t *extensionOf(int32_t format)
{
    switch (format) {
    case kFormatPdf: return u".pdf";
    case kFormatJpeg: return u".jpg";
    case kFormatBmp: return u".bmp";
    default: return u".wmf";
    }
}

// The program printer's paper, landscape, in twips.
QSizeF landscapePage()
{
    // A copy of the layout is turned, so the program printer itself keeps its orientation.
    QPageLayout layout = ProgramPrinter::printer()->pageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    const QSizeF points = layout.fullRect(QPageLayout::Point).size();
    // A point is 20 twips: A4 landscape, 842 by 595 points, gives 16840 by 11900.
    return points * 20;
}

} // namespace

// Draws every printed chart on its control's printer surface and lays out the page's texts.
// The charts draw on their screen surfaces again afterwards. A drawing stopped part way gives no
// page: one short of a chart the window shows is never written, sent or printed.
ChartPageBuilder::PageResult ChartPageBuilder::BuildChartPage(bool usePrintSettings)
{
    // The drawing lets messages run: nothing may redisplay the charts being drawn meanwhile. A
    // close of the window or of the program waits for the whole page; only Escape stops it.
    BusyWork work(&m_window, BusyScope::StoppedBy::UserCancel);
    // The flag is global and may still be set from an earlier stop. Left set, it would end the
    // loop below before the first chart.
    CorvaneGen::gbAbort = false;
    // The page's progress has no text of its own: none of earlier work stays beside it.
    StatusDisplay::setText(QString());
    clsChart *main = m_window.ctlChart(0)->Chart();
    // The main chart only has to exist with its display. Unlike the two charts below it, it is not
    // asked whether it has points.
    if (!main || !m_window.ctlChart(0)->chartDisplay())
        return PageResult::NoChart;
    const auto prints = [this](int i) {
        clsChart *chart = m_window.ctlChart(i)->Chart();
        return chart && m_window.ctlChart(i)->chartDisplay() && !chart->noPoints();
    };
    // The second chart counts only when the first one prints. The charts drawn are therefore
    // controls 0 to n - 1 without a gap, and the loop can use k both as control index and as place
    // on the page.
    const bool first = m_window.showRS(0) && prints(1);
    const bool second = first && m_window.showRS(1) && prints(2);
    const int n = 1 + int(first) + int(second);
    // Built apart from m_printPage, which keeps the earlier page until this one is complete.
    auto page = std::make_unique<ChartPrintPage>();
    int drawn = 0;
    // The flag is looked at between charts. A chart stopped part way still finishes its pass and
    // is counted: a stop in the second of three leaves drawn at 2, so the repair below reaches
    // that chart too.
    for (int k = 0; k < n && !CorvaneGen::gbAbort; ++k, ++drawn) {
        ctlPnFChart *control = m_window.ctlChart(k);
        ChartDisplay *display = control->chartDisplay();
        DrawSurface &printer = control->printerSurface();
        const DrawSurface &screen = *control->surfaces().chart;
        // The printer surface takes the size and scale of the screen surface before anything is
        // drawn on it, so the chart is worked out in the same units as on screen.
        printer.setWidth(screen.width());
        printer.setHeight(screen.height());
        printer.setScaleWidth(screen.scaleWidth());
        printer.setScaleHeight(screen.scaleHeight());
        // Each chart gets an equal share of the page, given as start and size. With three charts
        // the second one (k = 1) passes 1/3 and 1/3.
        display->DisplayChart(float(k) / float(n), 1.0f / float(n), true, false, false, display->Zoom(),
                              usePrintSettings);
        ChartPrintPage::Pane pane;
        // The pane is given the address of the control's own surface, not a copy of the drawing.
        // The next build draws on that surface again.
        pane.picture = &printer;
        const ctlPnFChart::Geometry chart = control->geometryOf(control->picChartControl());
        const ctlPnFChart::Geometry yAxis = control->geometryOf(control->picYAxisControl());
        pane.chartWidth = chart.width;
        pane.chartHeight = chart.height;
        // Zero stands for a chart shown without volume, whatever size the hidden control may have.
        pane.volumeHeight = control->DisplayVolume() ? control->geometryOf(control->picVolumeControl()).height : 0;
        pane.yAxisWidth = yAxis.width;
        pane.yAxisHeight = yAxis.height;
        page->panes.push_back(pane);
    }
    // Runs over all three controls, drawn or not, and before the check for a stop, so a stopped
    // page also gives the screen its charts back.
    for (int i = 0; i < 3; ++i)
        if (ChartDisplay *display = m_window.ctlChart(i)->chartDisplay())
            display->SetForPrinter(false, false);
    if (CorvaneGen::gbAbort) {
        // The charts on screen were not stopped: their panes tell again what they told before,
        // not the stop of the page.
        CorvaneGen::gbAbort = false;
        for (int k = 0; k < drawn; ++k) {
            ChartDisplay *display = m_window.ctlChart(k)->chartDisplay();
            display->DisplayError(false);
            display->DisplayError(true);
        }
        return PageResult::Stopped;
    }

    const QString name = main->GetChartName();
    // The leading bar leaves the header's first part empty and puts the title in the second. A
    // chart named Test with code TST gives "|Test (TST)", one without a name "|TST".
    page->header = QStringLiteral("|") + (name.isEmpty() ? main->GetChartCode()
                                                        : name + QStringLiteral(" (") + main->GetChartCode() + u')');
    const bool percent = main->IsBullishP();
    // A missing or null figure is formatted as 0, in the same percent or plain form as the others.
    const auto value = [percent](const QVariant &v) {
        return CorvaneGen::FormatValue(v.isValid() && !v.isNull() ? v : QVariant(0.0), percent);
    };
    // The footer shows what the pickers display at this moment. A widget that is no combo box
    // gives an empty text.
    const auto picked = [](const QWidget *combo) {
        const auto *box = qobject_cast<const QComboBox *>(combo);
        return ChartPrintPage::FormatFooterStr(box ? box->currentText() : QString());
    };
    QString line1 = Language::GetMessage(
        899, {QLocale::system().toString(OleDate::toDate(main->GetLastDate()), QLocale::ShortFormat),
              value(main->GetLastHigh()), value(main->GetLastLow()), value(main->GetLastClose())});
    // For these two language indexes the percent signs go from the first line only; the box size
    // line keeps its own.
    const int language = Language::GetLanguageIndex();
    if (language == 3 || language == 4)
        line1.remove(u'%');
    QStringList left{line1,
                     Language::GetMessage(900, {value(main->GetLastBoxSize()), value(main->GetLastBoxValue())})};
    // The box settings are read from the toolbox, so without one this line is left out.
    if (m_window.toolbox())
        left << Language::GetMessage(901, {picked(m_window.toolbox()->scboBoxSetting()), picked(m_window.toolbox()->cboReversalBoxes())});
    const QString notice = WindowsShell::applicationNotice() + QStringLiteral("\r\n") + WindowsShell::applicationWebAddress();
    if (first) {
        QStringList right;
        if (m_window.toolbox()) {
            right << Language::GetMessage(902, {picked(m_window.toolbox()->scboMarketAverage(0))});
            if (second)
                right << Language::GetMessage(1194, {picked(m_window.toolbox()->scboMarketAverage(1))});
            QString settings = Language::GetMessage(903, {picked(m_window.toolbox()->scboRSBoxSetting(0))});
            if (second)
                settings += u' ' + Language::GetMessage(1195, {picked(m_window.toolbox()->scboRSBoxSetting(1))});
            right << settings;
        }
        // Bars part the footer's texts and line breaks part the lines within them. With a chart
        // below the main one, the notice stands in the middle and that chart's settings on the
        // right.
        page->footer = left.join(QStringLiteral("\r\n")) + u'|' + notice + u'|' + right.join(QStringLiteral("\r\n"));
    } else {
        // The empty middle part moves the notice to the third place, as there are no settings to
        // put there.
        page->footer = left.join(QStringLiteral("\r\n")) + QStringLiteral("||") + notice;
    }
    // Reached only by a whole page. After Stopped or NoChart the page of the last successful build
    // is still stored, so callers must go by the result and not by whether m_printPage is set.
    m_printPage = std::move(page);
    return PageResult::Done;
}

// Paints the stored page without building it, and paints nothing before the first successful
// build.
void ChartPageBuilder::paintChartPage(QPainter &painter, const QRectF &target, double dotsPerInch) const
{
    if (m_printPage)
        paintPage(*m_printPage, painter, target, dotsPerInch);
}

// Static, so the preview can paint its own copy of a page without holding on to the builder.
void ChartPageBuilder::paintPage(const ChartPrintPage &page, QPainter &painter, const QRectF &target, double dotsPerInch)
{
    // Turns the target's pixels into twips: 1754 pixels at 150 dots per inch are about 16838. A
    // resolution of 0 means the device is unknown, and nothing is painted.
    if (dotsPerInch > 0)
        page.paint(painter, target.size() / dotsPerInch * 1440, target);
}

// The page on the printer, landscape while it prints; the printer keeps its orientation.
void ChartPageBuilder::PrintChart(QPrinter *printer, bool bPreviewOnly, bool bShowPrintDialog, bool bUsePrintSettings)
{
    if (!printer)
        return;
    // Remembered because the build and the printer dialog both run while the printer is set to
    // landscape. Every path from here on must reach the line that puts it back.
    const QPageLayout::Orientation kept = printer->pageLayout().orientation();
    printer->setPageOrientation(QPageLayout::Landscape);
    const PageResult built = BuildChartPage(bUsePrintSettings);
    // The page is built before the dialog asks, so a preview-only call or a cancelled dialog still
    // leaves it available through printPage().
    if (built == PageResult::Done && !bPreviewOnly && (!bShowPrintDialog || ProgramPrinter::choosePrinter(printer, &m_window))) {
        printer->setDocName(Language::GetString(110, QStringLiteral("Chart")) + m_window.scboCode()->currentText());
        const clsCVNOptions *options = clsCVNOptions::current();
        // Without loaded options the page prints in shades of grey.
        printer->setColorMode(options && options->bPrintInColor ? QPrinter::Color : QPrinter::GrayScale);
        QPainter painter(printer);
        // Read after the dialog, which can change the printer and with it the resolution.
        const int dpi = printer->resolution();
        const QRectF full = printer->pageLayout().fullRectPixels(dpi);
        const QRectF paint = printer->pageLayout().paintRectPixels(dpi);
        // The painter starts at the corner of the printable area. Moving it back by the margins
        // puts the origin on the paper's corner, which the full page rectangle counts from.
        painter.translate(-paint.topLeft());
        paintChartPage(painter, full, dpi);
    }
    // The painter has gone out of scope by now and ended the print job, so the orientation changes
    // only after the page is out.
    printer->setPageOrientation(kept);
    if (built == PageResult::Stopped)
        tellStopped();
}

void ChartPageBuilder::MenuFilePrintPreview()
{
    General::FormBusy(&m_window, true);
    const PageResult built = BuildChartPage(true);
    if (built == PageResult::Done) {
        // The preview stays open while the window copies, exports, sends or shows another
        // chart: it keeps the page it shows, and its Print prints that page.
        auto shown = std::make_shared<ChartPrintPage>(*m_printPage);
        shown->keepPictures();
        // The hook shares ownership of the copied page and does not capture the builder, so the
        // page lives as long as the hook does. A painter without a device passes 0 and paintPage
        // then draws nothing.
        WindowsShell::hooks().drawChartPage = [shown](QPainter &painter, const QRectF &page) {
            paintPage(*shown, painter, page, painter.device() ? painter.device()->logicalDpiX() : 0);
        };
        frmPrintPreview::PreviewChart();
    }
    // The busy state ends before a stop is told, so the message does not appear over a window
    // still marked busy.
    General::FormBusy(&m_window, false);
    if (built == PageResult::Stopped)
        tellStopped();
}

// The laid-out page as a picture, at a resolution that keeps boxes and texts sharp.
QImage ChartPageBuilder::chartPageImage() const
{
    const QSizeF page = landscapePage();
    // For A4 landscape this is 16840 / 1440 * 150 by 11900 / 1440 * 150, rounded to 1754 by 1240
    // pixels.
    QImage image((page / 1440 * kImageDotsPerInch).toSize(), QImage::Format_RGB32);
    // Qt stores the resolution in dots per metre, and an inch is 0.0254 metres: 150 becomes 5905.
    image.setDotsPerMeterX(int(kImageDotsPerInch / 0.0254));
    image.setDotsPerMeterY(int(kImageDotsPerInch / 0.0254));
    // A new QImage holds undefined pixels, so the paper has to be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintChartPage(painter, QRectF(QPointF(0, 0), image.size()), kImageDotsPerInch);
    return image;
}

// Edit > Copy: the page replaces whatever the clipboard held.
void ChartPageBuilder::MenuEditCopy()
{
    // The clipboard is touched only after a whole page. With no chart the command ends silently
    // and leaves the old contents.
    const PageResult built = BuildChartPage(false);
    if (built == PageResult::Done)
        QGuiApplication::clipboard()->setImage(chartPageImage());
    else if (built == PageResult::Stopped)
        tellStopped();
}

// The default file name: the chart's name (or code) from its first digit or letter A to Z,
// without the characters file names cannot hold; "Chart" when nothing is left.
QString ChartPageBuilder::GetFileName() const
{
    clsChart *main = m_window.ctlChart(0)->Chart();
    QString name = main ? main->GetChartName() : QString();
    if (name.isEmpty() && main)
        name = main->GetChartCode();
    return FileNameOf(name);
}

// Cuts from the front up to the first digit or unaccented Latin letter, then drops forbidden
// characters anywhere: "#1 A/B" becomes "1 AB". A name written wholly in another script is used up
// and gets the default.
QString ChartPageBuilder::FileNameOf(QString name)
{
    while (!name.isEmpty()) {
        const char16_t first = name.at(0).toUpper().unicode();
        if ((first >= u'0' && first <= u'9') || (first >= u'A' && first <= u'Z'))
            break;
        name.remove(0, 1);
    }
    if (name.isEmpty())
        name = Language::GetString(110, QStringLiteral("Chart"));
    // Also cleans the translated default name. A name that came through the loop cannot become
    // empty here, because its first character is a letter or digit.
    for (const char16_t c : {u'"', u'\'', u'/', u'\\', u':', u'|', u'*', u'?', u'<', u'>'})
        name.remove(QChar(c));
    return name;
}

// Compares without regard to case, so "Chart.PDF" stays as it is for a PDF. Another ending is kept
// and added to: "Chart.jpg" saved as PDF becomes "Chart.jpg.pdf".
QString ChartPageBuilder::WithExtension(const QString &fileName, int32_t format)
{
    const QString extension = QString::fromUtf16(extensionOf(format));
    const QString ending = fileName.size() >= 4 ? fileName.right(4).toLower() : QString();
    return ending == extension ? fileName : fileName + extension;
}

void ChartPageBuilder::MenuFileExportChart()
{
    bool ok = false;
    int32_t format = pageSetting(u"ViewCharts", u"ExportFormat", QStringLiteral("1")).toInt(&ok);
    if (!ok)
        return;
    // The order must follow the format numbers, since the filter's index plus one is the format.
    const QStringList filters{Language::GetString(894, QStringLiteral("Adobe Acrobat")) + QStringLiteral(" (*.pdf)"),
                              Language::GetString(895, QStringLiteral("JPEG")) + QStringLiteral(" (*.jpg)"),
                              Language::GetString(896, QStringLiteral("Windows Bitmap")) + QStringLiteral(" (*.bmp)"),
                              Language::GetString(897, QStringLiteral("Windows Meta File")) + QStringLiteral(" (*.wmf)")};
    const QString title = Language::GetString(898, QStringLiteral("Export Chart As"));
    QString fileName;
    if (m_saveDialog) {
        // The handler gets the format by reference and can change it, as the user does by choosing
        // another filter.
        fileName = m_saveDialog(title, filters, format);
    } else {
        // A stored number outside 1 to 4 starts the dialog on the first filter.
        QString chosen = filters.value(format - 1, filters.first());
        fileName = QFileDialog::getSaveFileName(&m_window, title, GetFileName(), filters.join(QStringLiteral(";;")), &chosen);
        // A filter text that is not in the list gives index -1 and so format 0, which the check
        // below turns away.
        format = int32_t(filters.indexOf(chosen)) + 1;
    }
    if (fileName.isEmpty() || format < kFormatPdf || format > kFormatWmf)
        return;
    const QString path = WithExtension(fileName, format);
    // Says nothing when the page was written.
    tellUnwritten(writePage(path, format), path);
    General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("ExportFormat"), QString::number(format));
}

// A stop has its own message; a missing chart and a file that could not be written share the other
// one.
void ChartPageBuilder::tellUnwritten(PageResult result, const QString &path) const
{
    if (result == PageResult::Stopped)
        tellStopped();
    else if (result != PageResult::Done)
        tell(Language::GetMessage(9783, {path}, QStringLiteral("The chart could not be written to [!Path].")),
             Language::GetString(9784, QStringLiteral("Export Failed")), true);
}

void ChartPageBuilder::tellStopped() const
{
    tell(Language::GetString(9797, QStringLiteral("The drawing of the chart's page was stopped before it was complete: "
                                                  "nothing was written, sent or printed.")),
         Language::GetString(411, QStringLiteral("Operation Aborted")), false);
}

// An installed handler takes the place of the boxes and is not told whether the text is a warning.
void ChartPageBuilder::tell(const QString &text, const QString &title, bool warning) const
{
    if (m_showMessage)
        m_showMessage(text, title);
    else if (warning)
        QMessageBox::warning(&m_window, title, text);
    else
        QMessageBox::information(&m_window, title, text);
}

// Writes the page drawn as on screen; the clipboard is left alone.
bool ChartPageBuilder::ExportChart(const QString &vsFileName, int32_t vnFormat)
{
    return writePage(vsFileName, vnFormat) == PageResult::Done;
}

// Builds a fresh page and writes it. A failed build is returned as it is, so the callers can tell
// a stop from a file that could not be written; they also do the telling.
ChartPageBuilder::PageResult ChartPageBuilder::writePage(const QString &vsFileName, int32_t vnFormat)
{
    General::FormBusy(&m_window, true);
    const PageResult built = BuildChartPage(false);
    bool written = built == PageResult::Done;
    if (written) {
        if (vnFormat == kFormatPdf) {
            QPdfWriter pdf(vsFileName);
            QPageLayout layout = ProgramPrinter::printer()->pageLayout();
            layout.setOrientation(QPageLayout::Landscape);
            layout.setMargins(QMarginsF());
            pdf.setPageLayout(layout);
            // The same 300 must be passed to paintChartPage, which works out the paper's size from
            // pixels and resolution. It is set before the width and height are read, as these
            // depend on it.
            pdf.setResolution(300);
            pdf.setTitle(GetFileName());
            QPainter painter(&pdf);
            paintChartPage(painter, QRectF(0, 0, pdf.width(), pdf.height()), 300);
            // Ended explicitly, because only the result of end() says whether the painting was
            // finished.
            written = painter.end();
        } else {
            const QImage image = chartPageImage();
            if (vnFormat == kFormatWmf) {
                const QSizeF page = landscapePage();
                // The metafile holds the same raster picture and is given the paper's size in
                // twips beside it.
                written = WmfWriter::writeImage(vsFileName, image, int(page.width()), int(page.height()));
            } else {
                QImageWriter writer(vsFileName, vnFormat == kFormatJpeg ? "jpeg" : "bmp");
                if (vnFormat == kFormatJpeg)
                    writer.setQuality(75);
                written = writer.write(image);
            }
        }
    }
    General::FormBusy(&m_window, false);
    if (built != PageResult::Done)
        return built;
    return written ? PageResult::Done : PageResult::NotWritten;
}

// The page goes to the user's mail program as an attachment of a new message; the mail program
// reads the file later, also after the program has ended, so it stays: a start a day later
// removes it.
void ChartPageBuilder::EmailChart(int32_t vnFormat)
{
    // GetFileName has removed slashes and backslashes, so the chart's name cannot lead out of the
    // attachment folder.
    const QString path = QDir(MailClient::attachmentFolder()).filePath(GetFileName() + QString::fromUtf16(extensionOf(vnFormat)));
    const PageResult written = writePage(path, vnFormat);
    if (written != PageResult::Done) {
        tellUnwritten(written, path);
        return;
    }
    clsChart *main = m_window.ctlChart(0)->Chart();
    const QString subject = main && !main->GetChartName().isEmpty() ? main->GetChartName()
                                                                    : (main ? main->GetChartCode() : QString());
    // A command set on the builder goes before the one in the settings, and xdg-email is used when
    // neither is given.
    const QString command = !m_mailCommand.isEmpty() ? m_mailCommand
                                                     : pageSetting(u"Mail", u"Command", QStringLiteral("xdg-email"));
    MailClient::Failure failure;
    bool sent = false;
    {
        // The text goes with the progress: the next work's progress does not read it.
        const StatusTask opening(Language::GetString(882, QStringLiteral("Opening Email Software...")));
        // The wait is the chart window's work: a close of the window meanwhile waits for its end.
        // A mail program that fails once the wait has ended is told of then, with the window as
        // the box's owner while it is open.
        const QPointer<QWidget> window(&m_window);
        // The callback may run after the window and this builder are gone. It therefore holds
        // copies of the handler, command and path and a QPointer that turns null with the window,
        // and it calls a static method.
        sent = MailClient::compose(command, subject, path, &failure, &m_window,
                                   [window, show = m_showMessage, command, path](const MailClient::Failure &late) {
                                       tellMailFailure(window, show, command, late, path);
                                   });
    }
    // Told only after the block has ended, when the progress text is gone.
    if (!sent)
        tellMailFailure(&m_window, m_showMessage, command, failure, path);
}

// Names the command and what became of it, and where the chart waits, so the user can send it
// by hand or set up another mail command.
void ChartPageBuilder::tellMailFailure(QWidget *parent, const MessageHandler &show, const QString &command,
                                       const MailClient::Failure &failure, const QString &attachment)
{
    QString cause;
    switch (failure.kind) {
    case MailClient::Failure::Kind::NotFound:
        cause = Language::GetMessage(9990, {command}, QStringLiteral("The mail command \"[!Command]\" was not found."));
        break;
    case MailClient::Failure::Kind::EndedWithCode:
        cause = Language::GetMessage(9991, {command, QString::number(failure.exitCode)},
                                     QStringLiteral("The mail command \"[!Command]\" ended with code [!Code]."));
        break;
    case MailClient::Failure::Kind::Crashed:
        cause = Language::GetMessage(9992, {command}, QStringLiteral("The mail command \"[!Command]\" ended abnormally."));
        break;
    // Takes in every other kind, so a failure without a case of its own is told as a command that
    // could not be started.
    default:
        cause = Language::GetMessage(9993, {command}, QStringLiteral("The mail command \"[!Command]\" could not be started."));
        break;
    }
    // The cause is a whole sentence set into the general message, followed by the file's path in
    // the platform's own notation.
    const QString text = Language::GetMessage(883, {cause, QDir::toNativeSeparators(attachment)});
    const QString title = Language::GetString(884, QStringLiteral("Email Error"));
    if (show)
        show(text, title);
    else
        QMessageBox::critical(parent, title, text);
}

