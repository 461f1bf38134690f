#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/analysis/ui/frmSystemTester.h"
#include "charting/core/General.h"
#include "charting/database/ui/frmCleanupDatabase.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ui/frmExport.h"
#include "charting/windows/frmDataValidator.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/analysis/AnalysisDatabase.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr double kDay0 = 38047;   // Monday 1 March 2004
constexpr int kCharts = 12;
constexpr int kBars = 40;

// The main window over twelve charts of forty days' closes, C01 to C12, all in the portfolio
// "All"; C01 to C06 in "First" and C07 to C12 in "Second", each with a bullish-percent chart;
// and "Found", which an earlier Find run left holding C12.
class CancelledRunsTest : public MainWindowTest
{
protected:
    FixedClock clock{QDateTime(OleDate::toDate(kDay0 + kBars + 2), QTime(10, 0))};

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        QList<int32_t> charts;
        for (int c = 1; c <= kCharts; ++c) {
            const QString code = QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
            db.execute(u"INSERT INTO Charts (sCode, sChartName, nBoxValue, nReversalBoxes) VALUES (?, ?, 10000, 3)",
                       {code, code});
            charts << int32_t(db.lastInsertId());
            const QList<double> closes = AnalysisDatabase::zigzag({10, 20, 14, 24, 18, 21.0 + c});
            for (int day = 0; day < kBars; ++day) {
                const double close = closes[day % closes.size()];
                db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose)"
                           u" VALUES ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, ?, ?, ?, ?)",
                           {charts.last(), kDay0 + day, close, close, close, close});
            }
        }
        const auto portfolio = [&](const QString &name, const QList<int32_t> &members, const QVariant &bullishP) {
            db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible, nBullishPChartID)"
                       u" VALUES (?, 0, 0, ?)",
                       {name, bullishP});
            const auto id = int32_t(db.lastInsertId());
            for (int32_t chart : members)
                db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {id, chart});
            return id;
        };
        const auto bullishPChart = [&](const QString &code) {
            db.execute(u"INSERT INTO Charts (sCode, sChartName, bBullishPChart) VALUES (?, ?, 1)", {code, code});
            return int32_t(db.lastInsertId());
        };
        all = portfolio(QStringLiteral("All"), charts, QVariant());
        firstBP = bullishPChart(QStringLiteral("BP-FIRST"));
        secondBP = bullishPChart(QStringLiteral("BP-SECOND"));
        portfolio(QStringLiteral("First"), charts.mid(0, 6), firstBP);
        portfolio(QStringLiteral("Second"), charts.mid(6), secondBP);
        portfolio(QStringLiteral("Found"), {charts.last()}, QVariant());
        // One thread: the charts are taken in order, so the count a Cancel leaves is known.
        ChartPipelineThreads::setForced(1);
    }
    void TearDown() override
    {
        ChartPipelineThreads::setForced(0);
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<frmReport *>(w))
                w->close();
        MainWindowTest::TearDown();
    }

    template <typename Window>
    Window *open(const char *item)
    {
        QAction *action = window->findChild<QAction *>(QString::fromLatin1(item));
        EXPECT_NE(action, nullptr) << item;
        if (!action || !userChooseItem(window.get(), action))
            return nullptr;
        return child<Window>();
    }

    QStringList members(const QString &portfolio)
    {
        return AnalysisDatabase::memberCodes(*window->database()->Database(), portfolio);
    }
    int64_t bullishValues(int32_t chart)
    {
        JetStatement rows(*window->database()->Database(), u"SELECT Count(*) FROM DataDaily WHERE nChartID = ?");
        rows.bindAll({chart});
        return rows.next() ? rows.columnInt64(0) : -1;
    }
    // The last row of the report the run left, column 1: a cancelled run's report closes with
    // what its message tells.
    static QString lastReportRow()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *report = qobject_cast<frmReport *>(w); report && report->isVisible())
                return report->ssReport()->text(1, report->ssReport()->MaxRows());
        return QStringLiteral("(no report)");
    }
    static bool anyReport()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *report = qobject_cast<frmReport *>(w); report && report->isVisible())
                return true;
        return false;
    }
    static QString dayText(double day)
    {
        return QLocale::c().toString(OleDate::toDate(day), QStringLiteral("dd-MMM-yyyy"));
    }

    int32_t all = 0;
    int32_t firstBP = 0;
    int32_t secondBP = 0;
};

// The status line of the run's progress window, and its Cancel button, while it is up.
struct Progress
{
    QString status;
    QPushButton *cancel = nullptr;
};

Progress progressOf(QWidget *mainWindow)
{
    if (frmStatus *status = frmStatus::instance(); status && status->isVisible())
        return {status->statusText(), status->cmdCancel()};
    if (auto *bullishP = mainWindow->findChild<frmStatusBullishP *>(); bullishP && bullishP->isVisible())
        return {bullishP->lblStatus->text(), bullishP->cmdCancel};
    return {};
}

// Each run with a progress window is started from its menu in the main window and cancelled
// part-way through its progress window's Cancel button: the message it leaves says, in its own
// words, that it was cancelled and what it did or wrote before the Cancel, the progress window is
// gone, and no output of it stands as if the run had finished.
TEST_F(CancelledRunsTest, ARunCancelledFromItsProgressWindowSaysSoAndSavesNothingAsFinished)
{
    start(QStringLiteral("-DEBUG"));
    const QString out = QDir(env.path()).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString oneFile = QDir(out).filePath(QStringLiteral("ALL.CVD"));

    struct Case
    {
        const char *name;
        // Opens the run's window from its menu, fills in its criteria and answers its Run button.
        std::function<QPushButton *()> prepare;
        // The status line at which the user presses Cancel, once the bar has moved.
        const char *cancelAt;
        // What the message that stays says, as a pattern of the whole text.
        std::function<QString()> told;
        // What the run left, given what it told: nothing of it stands as the work of a finished run.
        std::function<void(const QString &)> left;
    };
    const QString aborted = QStringLiteral("Operation Aborted. ");
    const auto exactly = [](const QString &text) { return QRegularExpression::escape(text); };
    // A report's run tells no chart in its status line: it is cancelled part-way, after its first chart.
    const QString partWay = u"Operation Aborted\\. ([1-9]|1[01]) of 12 charts were worked before the Cancel\\."_qs;
    const Case cases[] = {
        {"Find", [&] {
             auto *patterns = open<frmPatternRecog>("mnuAnalysisPatternRecog");
             patterns->scboPortfolio->setCurrentIndex(patterns->scboPortfolio->findData(all));
             patterns->lstPatterns->item(0)->setCheckState(Qt::Checked);
             patterns->txtNewPortfolio->setText(QStringLiteral("Found"));
             return patterns->cmdRun;
         },
         "Analyzing chart - C04", [&] { return exactly(aborted + u"4 of 12 charts were worked before the Cancel."_qs); },
         [&](const QString &) { EXPECT_EQ(members(QStringLiteral("Found")), QStringList{QStringLiteral("C12")}); }},
        {"chart status report", [&] {
             auto *patterns = child<frmPatternRecog>();
             patterns->tabPatternRecog->setCurrentIndex(1);
             patterns->scboRSMarketAverage->setCurrentIndex(1);
             return patterns->cmdRun;
         },
         "Analyzing charts", [&] { return partWay; },
         // The rows kept close with what the message told.
         [&](const QString &told) { EXPECT_EQ(lastReportRow(), told); }},
        {"system test", [&] {
             auto *tester = open<frmSystemTester>("mnuAnalysisSystemTester");
             tester->scboPortfolio->setCurrentIndex(tester->scboPortfolio->findData(all));
             tester->lstPatterns[frmSystemTester::Buy]->item(0)->setCheckState(Qt::Checked);
             tester->lstPatterns[frmSystemTester::Sell]->item(0)->setCheckState(Qt::Checked);
             tester->txtBrokerage->setText(QStringLiteral("0"));
             return tester->cmdRun;
         },
         "Analyzing charts", [&] { return partWay; },
         // The rows kept close with what the message told.
         [&](const QString &told) { EXPECT_EQ(lastReportRow(), told); }},
        {"bullish percent", [&] {
             auto *calc = open<frmCalcBullishP>("mnuAnalysisCalcBullishP");
             calc->scboCharts->setCurrentIndex(calc->scboCharts->findData(BullishP::kSelectAll));
             calc->scbodteFrom->setEditText(dayText(kDay0 + 30));
             calc->scbodteTo->setEditText(dayText(kDay0 + 35));
             calc->scboFrequency->setCurrentIndex(calc->scboFrequency->findData(BullishP::Daily));
             return calc->cmdRun;
         },
         "Calculating bullish percent for Second",
         [&] { return exactly(aborted + u"Written before the Cancel (1): First."_qs); },
         [&](const QString &) {
             EXPECT_GT(bullishValues(firstBP), 0);
             EXPECT_EQ(bullishValues(secondBP), 0);
             // Only a finished run is the last run its reports show.
             EXPECT_EQ(General::ReadIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID), QString());
         }},
        {"export, a file per chart", [&] {
             auto *exporter = open<frmExport>("mnuFileExport");
             exporter->setFolder(out);
             exporter->chartCombo()->setCurrentIndex(exporter->chartCombo()->findEntryData(-all));
             exporter->fromCombo()->setEditText(QStringLiteral("__/__/__"));
             exporter->toCombo()->setEditText(QStringLiteral("__/__/__"));
             exporter->formatCombo()->setCurrentIndex(exporter->formatCombo()->findData(1));
             exporter->methodCombo()->setCurrentIndex(exporter->methodCombo()->findData(ctlDataExport::FilePerChart));
             return exporter->cmdBegin();
         },
         "Exported ",
         [&] {
             // The charts before the one being written at the Cancel, each whole.
             const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
             QStringList paths;
             for (const QString &name : written)
                 paths << QDir::toNativeSeparators(QDir(out).filePath(name));
             return exactly(u"Export Aborted! Written before the Cancel (%1): %2."_qs.arg(written.size()).arg(paths.join(u", ")));
         },
         [&](const QString &) {
             const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
             EXPECT_FALSE(written.isEmpty());
             EXPECT_LT(written.size(), kCharts);
             for (const QString &name : written) {
                 QFile file(QDir(out).filePath(name));
                 ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                 // Every weekday bar of its chart: no file holds part of one.
                 EXPECT_EQ(file.readAll().count('\n'), 30) << name.toStdString();
                 file.close();
                 file.remove();
             }
         }},
        {"export, one file", [&] {
             QFile earlier(oneFile);
             EXPECT_TRUE(earlier.open(QIODevice::WriteOnly));
             earlier.write("an earlier export\r\n");
             earlier.close();
             auto *exporter = child<frmExport>();
             exporter->methodCombo()->setCurrentIndex(exporter->methodCombo()->findData(ctlDataExport::OneFile));
             exporter->fileNameBox()->setText(QStringLiteral("ALL.CVD"));
             return exporter->cmdBegin();
         },
         "Exported ", [&] { return exactly(u"Export Aborted! Nothing was written before the Cancel."_qs); },
         [&](const QString &) {
             QFile file(oneFile);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_EQ(file.readAll(), QByteArray("an earlier export\r\n"));
             EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("ALL.CVD")});
         }},
        {"data validator", [&] {
             auto *validator = open<frmDataValidator>("mnuFileDataValidator");
             validator->scboChart()->setCurrentIndex(validator->scboChart()->findEntryData(-all));
             validator->scbodteFrom()->setCurrentIndex(0);
             validator->scbodteTo()->setCurrentIndex(0);
             return validator->cmdRun();
         },
         // Cancel is looked at every fifth chart: the user presses it once the bar has moved.
         "Testing data", [&] { return exactly(aborted + u"10 of 12 charts were worked before the Cancel."_qs); },
         [&](const QString &) { EXPECT_FALSE(anyReport()); }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton *run = c.prepare();
        ASSERT_NE(run, nullptr);
        QStringList seen;
        bool cancelled = false;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const Progress progress = progressOf(window.get());
            if (!progress.cancel || cancelled)
                return;
            if (seen.isEmpty() || seen.last() != progress.status)
                seen << progress.status;
            const bool moved = !frmStatus::instance() || frmStatus::instance()->barValue() > 0;
            if (progress.status.startsWith(QString::fromLatin1(c.cancelAt)) && moved) {
                cancelled = true;
                userClick(progress.cancel);
            }
        });
        look.start();
        const QStringList shown = answeringMessageBoxes([&] { userClick(run); });
        look.stop();
        ASSERT_TRUE(cancelled) << seen.join(u'\n').toStdString();
        const QString told = shown.value(shown.size() - 1);
        EXPECT_TRUE(QRegularExpression(u'^' + c.told() + u'$').match(told).hasMatch()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(progressOf(window.get()).cancel, nullptr) << "the progress window is gone";
        c.left(told);
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<frmReport *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The database clean-up's window is a progress window of its own: Cancel while it deletes every
// chart reads as cancelled, not failed, with how far it got; the charts it deleted before are
// gone, the others stay, and the compaction did not start.
TEST_F(CancelledRunsTest, ACancelledCleanupSaysHowFarItGotNotThatItFailed)
{
    start();
    const auto charts = [&] {
        JetStatement count(*window->database()->Database(), u"SELECT Count(*) FROM Charts");
        return count.next() ? count.columnInt64(0) : -1;
    };
    const int64_t before = charts();
    QString outcome;
    whenModalOf<frmCleanupDatabase>([&](frmCleanupDatabase *dialog) {
        userClick(dialog->chkCleanAll);
        ASSERT_TRUE(dialog->chkCleanAll->isChecked());
        const QString at = u"Deleting chart 4 of %1"_qs.arg(before);
        WhileWorking cancel([&] { return dialog->lblStatus->text().contains(at); },
                            [&] { userClick(dialog->cmdCancel); });
        answeringMessageBoxes([&] { userClick(dialog->cmdBegin); });
        EXPECT_TRUE(cancel.done());
        outcome = dialog->lblStatus->text();
        userClick(dialog->cmdClose);
    });
    ASSERT_TRUE(userChooseItem(window.get(), window->findChild<QAction *>(u"mnuFileCleanupDatabase"_qs)));
    EXPECT_EQ(outcome, u" Operation Aborted. 4 of %1 charts were worked before the Cancel."_qs.arg(before));
    EXPECT_EQ(charts(), before - 4);
}

} // namespace
