#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class ChartPrintPage;
class QImage;
class QPainter;
class QPrinter;
class QRectF;
class QWidget;
class frmViewCharts;
namespace MailClient {
struct Failure;
}

// The chart window's page: the shown charts with their title and footer laid out for a print,
// the preview, an export, a copy to the clipboard or an e-mail. Each command lays the page out
// anew from what the window shows; the preview keeps a copy of its own.
class ChartPageBuilder
{
public:
    // window: the chart window whose charts, toolbox and pickers the page shows (not owned).
    explicit ChartPageBuilder(frmViewCharts &window);
    ~ChartPageBuilder();
    ChartPageBuilder(const ChartPageBuilder &) = delete;
    ChartPageBuilder &operator=(const ChartPageBuilder &) = delete;

    void PrintChart(QPrinter *printer, bool bPreviewOnly, bool bShowPrintDialog, bool bUsePrintSettings);
    void MenuFilePrintPreview();
    void MenuFileExportChart();
    bool ExportChart(const QString &vsFileName, int32_t vnFormat);
    void MenuEditCopy();
    void EmailChart(int32_t vnFormat);
    QString GetFileName() const;
    static QString FileNameOf(QString nameOrCode);
    static QString WithExtension(const QString &fileName, int32_t format);

    // The export's Save dialog (title, filters, chosen filter index); empty: cancelled.
    using SaveDialog = std::function<QString(const QString &title, const QStringList &filters, int32_t &format)>;
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    void setMailCommand(const QString &command) { m_mailCommand = command; }
    // Where failures are told (text, title); a message box without it.
    using MessageHandler = std::function<void(const QString &, const QString &)>;
    void setMessageHandler(MessageHandler handler)
    {
        m_showMessage = std::move(handler);
    }

    // The page the last print, preview, export, copy or mail laid out.
    const ChartPrintPage *printPage() const { return m_printPage.get(); }

private:
    // How a command's page came out.
    enum class PageResult {
        Done,         // laid out whole (and written, where the command writes it)
        NoChart,      // the window shows no chart to lay out
        Stopped,      // its drawing was stopped (Escape, an error): no page at all
        NotWritten,   // laid out whole, but the file could not be written
    };
    PageResult BuildChartPage(bool usePrintSettings);
    PageResult writePage(const QString &path, int32_t format);
    // Says why the page was not written; nothing when it was.
    void tellUnwritten(PageResult result, const QString &path) const;
    void tellStopped() const;
    void paintChartPage(QPainter &painter, const QRectF &target, double dotsPerInch) const;
    static void paintPage(const ChartPrintPage &page, QPainter &painter, const QRectF &target, double dotsPerInch);
    QImage chartPageImage() const;
    void tell(const QString &text, const QString &title, bool warning) const;
    // Told also once the window has gone (parent null, the handler kept as it was).
    static void tellMailFailure(QWidget *parent, const MessageHandler &show, const QString &command,
                                const MailClient::Failure &failure, const QString &attachment);

    frmViewCharts &m_window;
    std::unique_ptr<ChartPrintPage> m_printPage;
    SaveDialog m_saveDialog;
    QString m_mailCommand;
    MessageHandler m_showMessage;
};
