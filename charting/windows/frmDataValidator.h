#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class SearchableCombo;
class frmReport;
struct ValidatorResult;

// The data validator's criteria window: a chart or portfolio, a period and the missing-data
// limit; Run checks the stored bars and lists the warnings in a new report window.
class frmDataValidator : public QWidget
{
    Q_OBJECT

public:
    explicit frmDataValidator(QWidget *parent = nullptr);
    ~frmDataValidator() override;

    // Refresh messages 1 to 3 reload the chart selector when forced; unforced they are
    // postponed (true).
    bool RefreshForm(int32_t refreshMessage, bool forceRefresh);
    bool CriteriaValid(const QString &dateFrom, const QString &dateTo);
    // The missing-data limit N that a run passes: 0 when the check is off.
    int16_t blankDays() const;

    SearchableCombo *scboChart() const { return m_chart; }
    SearchableCombo *scbodteFrom() const { return m_from; }
    SearchableCombo *scbodteTo() const { return m_to; }
    QCheckBox *chkReportBlankDays() const { return m_reportBlankDays; }
    QLineEdit *txtBlankDays() const { return m_blankDays; }
    QPushButton *cmdRun() const { return m_run; }

    // Where the run's report goes; the default opens a new report window.
    using ReportSink = std::function<void(const ValidatorResult &)>;
    static void setReportSink(ReportSink sink);
    // Fills a report window with a run's warnings, or the no-warnings row.
    static void FillReport(frmReport &report, const ValidatorResult &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmdRun_Click();
    void loadChartSelector();
    void readSettings();

    SearchableCombo *m_chart = nullptr;
    SearchableCombo *m_from = nullptr;
    SearchableCombo *m_to = nullptr;
    QCheckBox *m_reportBlankDays = nullptr;
    QLineEdit *m_blankDays = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_close = nullptr;
};
