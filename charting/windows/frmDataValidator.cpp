/*
 * Collects a chart or portfolio, a period and a missing-data limit, keeps them in the ini settings
 * and runs the validator on them. The constructor fills the selectors before it reads the
 * settings, because a stored chart can only be found among loaded entries. A run goes from
 * cmdRun_Click through CriteriaValid to DataValidator::Run, while StatusProgress passes the
 * progress on to a frmStatus window. A finished result goes to the shared report sink if one is
 * set, otherwise to a new frmReport filled by FillReport; an aborted one leaves just the status
 * window open.
 */
#include "charting/windows/frmDataValidator.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CancelledRun.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/maintenance/DataValidator.h"
#include "charting/maintenance/ValidatorProgress.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include <cmath>

namespace {

const QString kSection = QStringLiteral("DataValidator");
// Holds the selector's entry data, not its text, so the stored choice does not depend on the
// wording or position of an entry.
const QString kChartItemData = QStringLiteral("ChartItemData");
const QString kDateFrom = QStringLiteral("DateFrom");
const QString kDateTo = QStringLiteral("DateTo");
const QString kReportBlankDays = QStringLiteral("ReportBlankDays");
const QString kBlankDays = QStringLiteral("BlankDays");
// Entry data selected when the settings hold no usable chart; see readSettings.
constexpr int32_t kAllCharts = -1;
constexpr int32_t kHelpContext = 51;

// One sink for all windows of this class. As a static inside the function it is constructed on
// first use, so setReportSink can be called before any window exists.
frmDataValidator::ReportSink &reportSink()
{
    static frmDataValidator::ReportSink sink;
    return sink;
}

// The progress window as the validator drives it.
class StatusProgress : public ValidatorProgress
{
public:
    // The status window is borrowed, not owned: it has to stay loaded until the validator's run
    // has returned.
    explicit StatusProgress(frmStatus *status) : m_status(status) {}
    void SetStatusText(const QString &text) override { m_status->SetStatusText(text); }
    void SetStatus(float fraction) override { m_status->SetStatus(fraction); }
    void pumpMessages() override { BusyScope::pumpMessages(); }

private:
    frmStatus *m_status;
};

// Reads the fixed form "05-Mar-2021". The English locale is named because the month abbreviation
// must parse the same under any user locale. Empty text, like text that does not match the form,
// gives a null QDate.
QDate dateOf(const QString &text)
{
    return text.isEmpty() ? QDate() : QLocale(QLocale::English).toDate(text, QStringLiteral("dd-MMM-yyyy"));
}

} // namespace

frmDataValidator::frmDataValidator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDataValidator"));
    setWindowTitle(Language::GetString(231, QStringLiteral("Data Validator")));
    auto *layout = new QGridLayout(this);
    auto *prompt = new QLabel(Language::GetString(
        234, QStringLiteral("Select the chart or portfolio of charts you would like to validate. Enter the date period"
                            " and then click the run button. This operation does not get performed on Linked"
                            " Metastock charts.")));
    prompt->setWordWrap(true);
    layout->addWidget(prompt, 0, 0, 1, 4);
    m_chart = new SearchableCombo(this);
    m_from = new SearchableCombo(this);
    m_to = new SearchableCombo(this);
    // The selectors take grid rows 1 to 3, which leaves row at 4 for the missing-data line and
    // then 5 for the buttons.
    const struct { int id; const char16_t *english; SearchableCombo *combo; } rows[] = {
        {86, u"&Chart:", m_chart}, {84, u"Fro&m:", m_from}, {85, u"&To:", m_to}};
    int row = 1;
    for (const auto &r : rows) {
        auto *label = new QLabel(Language::GetString(r.id, QString::fromUtf16(r.english)), this);
        label->setBuddy(r.combo);
        layout->addWidget(label, row, 0);
        layout->addWidget(r.combo, row, 1, 1, 3);
        ++row;
    }
    m_reportBlankDays = new QCheckBox(
        Language::GetString(232, QStringLiteral("&Indicate charts missing data for longer than:")), this);
    m_reportBlankDays->setChecked(true);
    // This default of 14 days stays in place when the settings hold no number of their own.
    m_blankDays = new QLineEdit(QStringLiteral("14"), this);
    m_blankDays->installEventFilter(this);
    m_reportBlankDays->installEventFilter(this);
    layout->addWidget(m_reportBlankDays, row, 0, 1, 2);
    layout->addWidget(m_blankDays, row, 2);
    layout->addWidget(new QLabel(Language::GetString(233, QStringLiteral("days")), this), row, 3);
    ++row;
    m_run = new QPushButton(Language::GetString(83, QStringLiteral("&Run")), this);
    m_close = new QPushButton(Language::GetString(191, QStringLiteral("Close")), this);
    layout->addWidget(m_run, row, 2);
    layout->addWidget(m_close, row, 3);
    // Room to spare goes below the buttons, not into a band around the wrapped prompt.
    layout->setRowStretch(row + 1, 1);

    connect(m_run, &QPushButton::clicked, this, [this] { cmdRun_Click(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    // Escape clicks the Close button instead of closing the window itself, so both ways out take
    // the same path.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_close, &QPushButton::click);
    connect(m_reportBlankDays, &QCheckBox::toggled, this, [this](bool on) { m_blankDays->setEnabled(on); });

    General::FormBusy(this, true);
    const StatusTask loading(Language::GetString(709, QStringLiteral("Loading Data Validator...")));
    Data::LoadDateCombo(m_from, false);
    Data::LoadDateCombo(m_to, false);
    loadChartSelector();
    m_chart->setNoMatchMessage(
        Language::GetString(704, QStringLiteral("The Chart you specified does not exist. Please specify another chart.")),
        Language::GetString(620, QStringLiteral("Invalid Chart")));
    readSettings();
    // Set by hand because toggled is emitted only on a change: when the stored state is checked,
    // as it already was, the connection above never fires.
    m_blankDays->setEnabled(m_reportBlankDays->isChecked());
    General::FormBusy(this, false);
}

frmDataValidator::~frmDataValidator() = default;

// The sink replaces the report window for every later run that is not aborted. Passing an empty
// function brings the default window back.
void frmDataValidator::setReportSink(ReportSink sink)
{
    reportSink() = std::move(sink);
}

void frmDataValidator::loadChartSelector()
{
    // The selection is remembered by its entry data, since a reload can shift the indexes. 0
    // stands for no selection, and then nothing is restored.
    const int32_t previous = m_chart->currentIndex() >= 0 ? m_chart->entryData(m_chart->currentIndex()) : 0;
    SearchableComboPicker picker(m_chart);
    QStringList codes;
    Charts::LoadChartAndPorfolioCombo(picker, codes, true, false);
    if (previous != 0)
        m_chart->setCurrentIndex(m_chart->findEntryData(previous));
}

void frmDataValidator::readSettings()
{
    // A missing or non-numeric setting converts to 0, which is why 0 is taken as nothing stored
    // and replaced by kAllCharts.
    int32_t itemData = General::ReadIni(kSection, kChartItemData).toInt();
    if (itemData == 0)
        itemData = kAllCharts;
    m_chart->setCurrentIndex(m_chart->findEntryData(itemData));
    const QString from = General::ReadIni(kSection, kDateFrom);
    const QString to = General::ReadIni(kSection, kDateTo);
    // The texts are put back as they were typed and are not checked here; CriteriaValid does that
    // when a run starts.
    m_from->setEditText(from.isEmpty() ? Language::GetString(461, QStringLiteral("Last Month")) : from);
    m_to->setEditText(to.isEmpty() ? Language::GetString(456, QStringLiteral("Today")) : to);
    const QString report = General::ReadIni(kSection, kReportBlankDays);
    // A missing setting counts as checked, so a plain toInt() would not do: it would turn the
    // empty text into 0, meaning unchecked.
    m_reportBlankDays->setChecked(report.isEmpty() ? true : report.toInt() != 0);
    const QString days = General::ReadIni(kSection, kBlankDays);
    if (!days.trimmed().isEmpty())
        m_blankDays->setText(days);
}

// True tells the caller that the refresh is still owed and has to be repeated with forceRefresh.
// False means it was either done or does not concern this window.
bool frmDataValidator::RefreshForm(int32_t refreshMessage, bool forceRefresh)
{
    if (refreshMessage < 1 || refreshMessage > 3)
        return false;
    if (!forceRefresh)
        return true;
    loadChartSelector();
    return false;
}

// Checks the chart, then the dates, then the day limit, and stops at the first failure so that the
// user sees one message at a time. The dates come in already resolved, while the chart and the
// limit are read from the controls.
bool frmDataValidator::CriteriaValid(const QString &dateFrom, const QString &dateTo)
{
    if (m_chart->currentIndex() < 0) {
        QMessageBox::warning(this, Language::GetString(620, QStringLiteral("Invalid Chart")),
                             Language::GetString(694, QStringLiteral("The Chart you have specified is invalid.")));
        m_chart->setFocus();
        return false;
    }
    if (!Data::ValidateDates(m_from, m_to, dateFrom, dateTo))
        return false;
    // With the check off the number is not used, so whatever the box contains must not block the
    // run.
    if (!m_reportBlankDays->isChecked())
        return true;
    const double days = CorvaneGen::SafeVal(m_blankDays->text());
    // The limit is tested before blankDays rounds it: 0.9 is refused although it would round to 1,
    // and 1000.4 is refused although it would round to 1000.
    if (days >= 1.0 && days <= 1000.0)
        return true;
    QMessageBox::warning(this, Language::GetString(708, QStringLiteral("Invalid Entry")),
                         Language::GetString(707, QStringLiteral("The value you have specified for the number of"
                                                                 " missing days of data is invalid. Please ensure you"
                                                                 " enter a number value between 1 and 1000.")));
    m_blankDays->setFocus();
    return false;
}

// Relies on CriteriaValid having held the number to 1 to 1000, which keeps it within int16_t. With
// the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int16_t frmDataValidator::blankDays() const
{
    if (!m_reportBlankDays->isChecked())
        return 0;
    // Halves to the even neighbour, as whole numbers were always rounded here.
    return int16_t(std::nearbyint(CorvaneGen::SafeVal(m_blankDays->text())));
}

void frmDataValidator::cmdRun_Click()
{
    // A run is never started inside other work, nor inside itself.
    if (BusyScope::isBusy())
        return;
    // Typed text has to be matched to the entries first, because CriteriaValid and the selector
    // below read the chart by its current index and not by its text.
    m_chart->selectEntryOfText();
    m_from->selectEntryOfText();
    m_to->selectEntryOfText();
    const QString dateFrom = Data::DetermineDate(m_from);
    const QString dateTo = Data::DetermineDate(m_to);
    if (!CriteriaValid(dateFrom, dateTo))
        return;
    const int32_t selector = m_chart->entryData(m_chart->currentIndex());
    // Settings are written only once the criteria have passed, so a refused entry never replaces
    // the last good one. The dates are saved as the combo's text, not as the resolved dates, so a
    // relative choice such as "Last Month" is worked out anew on each run.
    General::WriteIni(kSection, kChartItemData, QString::number(selector));
    General::WriteIni(kSection, kDateFrom, m_from->currentText());
    General::WriteIni(kSection, kDateTo, m_to->currentText());
    General::WriteIni(kSection, kReportBlankDays, m_reportBlankDays->isChecked() ? QStringLiteral("1")
                                                                                   : QStringLiteral("0"));
    General::WriteIni(kSection, kBlankDays, m_blankDays->text());

    // Lives until the method returns, so the window counts as busy while the report is being built
    // too.
    const BusyWork work(this);
    frmStatus *status = frmStatus::Load();
    status->show();
    // Cleared before the run starts, so that an abort left over from earlier work does not carry
    // into this one.
    CorvaneGen::gbAbort = false;
    StatusProgress progress(status);
    const ValidatorResult result = DataValidator::Run(DatabaseWindows::databasePath(), selector, dateOf(dateFrom),
                                                      dateOf(dateTo), blankDays(), progress);
    if (!result.aborted) {
        if (reportSink()) {
            reportSink()(result);
        } else {
            auto *report = new frmReport(General::mainWindow());
            // Nothing here keeps the pointer after show(), so the report window has to delete
            // itself when the user closes it.
            report->setAttribute(Qt::WA_DeleteOnClose);
            report->setReportType(0);
            report->setHelpTopic(kHelpContext);
            report->setWindowTitle(result.caption);
            FillReport(*report, result);
            report->show();
        }
    }
    if (result.aborted) {
        // No report is left: the user is told the run was cancelled and how far it got.
        status->SetCancelled(
            CancelledRun(Language::GetString(411, QStringLiteral("Operation Aborted")), result.checked, result.total)
                .text());
        return;
    }
    // Only a completed run unloads the status window; the cancelled branch returns earlier so that
    // its message stays readable.
    status->SetCompleted();
    status->Unload();
}

void frmDataValidator::FillReport(frmReport &report, const ValidatorResult &result)
{
    SpreadGrid *grid = report.ssReport();
    const QStringList headings = DataValidator::columnHeadings();
    grid->setMaxCols(int32_t(headings.size()));
    // At least one row is kept even without warnings, because the no-warnings text needs a row to
    // stand in.
    grid->setMaxRows(std::max<int32_t>(1, int32_t(result.warnings.size())));
    // Grid columns count from 1 and row 0 is the heading row, whereas the list counts from 0:
    // column 1 shows headings[0].
    for (int32_t col = 1; col <= int32_t(headings.size()); ++col)
        grid->setText(col, 0, headings[col - 1]);
    const QLocale locale;
    int32_t row = 0;
    for (const ValidatorWarning &warning : result.warnings) {
        ++row;
        grid->setText(1, row, warning.code);
        grid->setText(2, row, warning.name);
        // Shown in the user's own short date format. This is display text only, unlike the fixed
        // English form that dateOf reads.
        grid->setText(3, row, locale.toString(warning.date, QLocale::ShortFormat));
        grid->setText(4, row, QString::number(warning.number));
        // Long texts are cut to 500 characters, which also bounds the column width measured below.
        grid->setText(5, row, warning.text.left(500));
    }
    // Widths first, so that the no-warnings text does not widen the Code column.
    for (int32_t col = 1; col <= grid->MaxCols(); ++col)
        grid->setColumnWidthChars(col, grid->maxTextColWidth(col) + 1.5);
    if (result.warnings.isEmpty())
        grid->setText(1, 1, DataValidator::noWarningsText());
}

// Enter in the day box or on the check box moves on to the next control, as Tab would. The key is
// swallowed by returning true; every other event goes on to its control.
bool frmDataValidator::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_blankDays || watched == m_reportBlankDays) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    if (watched == m_blankDays && event->type() == QEvent::FocusIn)
        General::HighlightText(m_blankDays);
    return QWidget::eventFilter(watched, event);
}
