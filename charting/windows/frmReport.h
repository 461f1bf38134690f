#pragma once

#include <QList>
#include <QWidget>
#include "charting/core/HelpTopics.h"

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QToolBar;
class SearchableCombo;
class SpreadGrid;

// The window of a tabular analysis result. The code that produces the report fills its grid
// directly; the window adds the layout, sorting the selected rows, saving as a CSV file or a
// workbook, copying, printing and preview, and the chart selector of the detailed
// bullish-percent report. Every report gets a new window.
class frmReport : public QWidget
{
    Q_OBJECT

public:
    static constexpr int32_t kReportOther = 0;
    static constexpr int32_t kReportBullishDetail = 1;
    static constexpr int32_t kReportBullishSummary = 2;

    explicit frmReport(QWidget *parent = nullptr);
    ~frmReport() override;

    void setReportType(int32_t type);
    int32_t reportType() const { return m_reportType; }
    double ReportDate() const { return m_reportDate; }
    void setReportDate(double date) { m_reportDate = date; }
    void setIgnoreEvent(bool ignore) { m_ignoreEvent = ignore; }
    int32_t helpTopic() const { return m_helpTopic; }
    void setHelpTopic(int32_t topic)
    {
        m_helpTopic = topic;
        setProperty(HelpTopics::ContextProperty, topic);
    }

    // A main-window menu command: print, print at once, preview, copy.
    void MenuClicked(int32_t menuItem);
    // Each activation: the commands a report offers become available.
    void Form_Activate();
    // The first show opens the report as a child window of the main window when there is one.
    void setVisible(bool visible) override;
    void SaveReport();
    // Sorts the selected rows by the active cell's column, numbers by their value. Kept rows
    // and empty rows stay where they are and the rows between two of them sort among
    // themselves, so that each section keeps its heading first and its total last.
    void SortReport(bool descending);
    // The rows (from 1) that part the report into sections: headings and totals. Set once the
    // rows are written; a report written again sets them again.
    void setKeptRows(const QList<int32_t> &rows) { m_keptRows = rows; }
    // A note that closes the report below its rows, after an empty row: one cell spread over
    // every column, as many lines high as its text needs; sorts leave it last. Set once the
    // rows are written.
    void setClosingNote(const QString &text);
    void MenuEditCopy();

    SpreadGrid *ssReport() const { return m_grid; }
    SearchableCombo *scboPortfolio() const { return m_charts; }
    QLabel *lblPortfolio() const { return m_chartLabel; }
    QToolBar *toolOptions() const { return m_toolbar; }
    QAction *toolButton(const QString &key) const;
    // The grid's print header and footer in the grid's print codes.
    QString printHeader() const;
    QString printFooter() const;
    // The grid's cells from row 0 (headings) to the last row, columns 1 to the last.
    QList<QStringList> gridTexts() const;

    // The shared save dialog: initial path, the two filters and the chosen filter (1 or 2, in
    // and out); an empty answer is a cancel. Tests put a stand-in here.
    using SaveDialog = std::function<QString(QWidget *, const QString &, const QStringList &, int32_t &)>;
    static void setSaveDialog(SaveDialog dialog);
    // BullishP.LoadReport: reloads a detailed bullish-percent report for the chosen chart.
    static void setReportLoader(std::function<void(frmReport *)> loader);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutGrid();
    // Sorts rows first to last among themselves by the key column.
    void sortRows(int32_t first, int32_t last, int32_t key, bool descending);
    void setPrintTexts();
    void chartPicked();
    void fitClosingNote();

    SpreadGrid *m_grid = nullptr;
    QToolBar *m_toolbar = nullptr;
    QLabel *m_chartLabel = nullptr;
    SearchableCombo *m_charts = nullptr;
    int32_t m_reportType = kReportOther;
    double m_reportDate = 0;
    bool m_ignoreEvent = false;
    int32_t m_helpTopic = 0;
    bool m_placed = false;
    QList<int32_t> m_keptRows;
    int32_t m_noteRow = 0;   // the closing note's row, 0 without one
};
