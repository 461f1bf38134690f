#include "charting/analysis/BullishP.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/analysis/ui/BullishPReportWindows.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/analysis/ui/frmSystemTester.h"
#include "charting/app/DataFacadeAdapters.h"
#include "charting/core/CorvaneGen.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "charting/datasources/metastock/MetaStockWaits.h"
#include "charting/datasources/outside/OutsidePrompts.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ui/frmExport.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/charting/analysis/MetaStockFolders.h"
#include "tests/charting/analysis/ui/KeptReportWindows.h"
#include "tests/support/FileLockedElsewhere.h"
#include "tests/support/FixedClock.h"
#include "tests/support/HeldByAnotherProgram.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kDays = 160;
constexpr int kSecurities = 6;   // A00, the market average, and five more
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay = kFirstDay.addDays(kDays - 1);
constexpr char kHoldingTest[] = "HeldFileRunsHoldingProgram.HoldsTheFileItIsGiven";
const QString kTextFolder = QStringLiteral("Shares");

// The program the runs' tests start to hold a file of their folder.
TEST(HeldFileRunsHoldingProgram, HoldsTheFileItIsGiven)
{
    if (!HeldByAnotherProgram::holdAsAsked())
        GTEST_SKIP() << "holds a file only when another test starts it to";
}

// What a run says of a chart it left out, and of the market average A00 held with it.
QString leftOutText(const QString &code)
{
    return QStringLiteral("1 chart(s) were left out: another program held their data, or removed their security, "
                          "when they were read (%1).")
        .arg(code);
}
const QString kAverageLeftOut = QStringLiteral(
    "Another program held the data of the market average (A00) past the wait: the relative strength of 5 chart(s) "
    "was left out (A01, A02, A03, A04, A05).");
const QString kAverageHeld = leftOutText(QStringLiteral("A00")) + u' ' + kAverageLeftOut;

QString dayText(const QDate &day)
{
    return QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy"));
}

// The program's own waits for a held file, with its messages running, shown in the status lines.
struct ProgramWaits
{
    ProgramWaits() { MetaStockWaits::install(); }
    ~ProgramWaits() { MetaStockWaits::remove(); }
};

// Where the runs' charts come from: the downloader's MetaStock folder of the "Online" source,
// or its text files as the text-file source reads them.
enum class Folder { MetaStock, TextFiles };

// The text-file source's messages, kept with the MetaStock source's.
class RecordedOutsidePrompts : public OutsidePrompts
{
public:
    explicit RecordedOutsidePrompts(QStringList &notices) : m_notices(notices) { OutsidePrompts::install(this); }
    ~RecordedOutsidePrompts() override { OutsidePrompts::install(nullptr); }
    void notify(const QString &title, const QString &text, Icon) override { m_notices << title + u'|' + text; }

private:
    QStringList &m_notices;
};

// A folder of the downloader's, read by the program's source of that kind: A00 (the market
// average) to A05, each wandering its own way; the folder's portfolio has a standard and a
// relative-strength bullish-percent chart. Today is the day the prices end.
struct HeldFileRuns : testing::TestWithParam<Folder>
{
    HeldFileRuns()
    {
        BusyGuard::install();
        DataSourceServices::install(&services);
        loadEnglishTexts();
        if (GetParam() == Folder::MetaStock)
            useMetaStockFolder();
        else
            useTextFiles();
        bp = data.addBullishPChart(QStringLiteral("BP"));
        rs = data.addBullishPChart(QStringLiteral("RS"));
        EXPECT_FALSE(data.db().execute(u"UPDATE Portfolio SET nBullishPChartID = ?, nRSBullishPChartID = ?"
                                       u" WHERE nPortfolioID = ?",
                                       {bp, rs, portfolioId}));
        link = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(data.facade());
        DataFacade::setCurrent(link.get());
        CorvaneGen::gbAbort = false;
    }

    void useMetaStockFolder()
    {
        MetaStockFolders::writeWandering(root.path(), QStringLiteral("A"), 0, kSecurities, kSecurities, kDays,
                                         kFirstDay);
        MetaStockFolders::useAsOnlineSource(data, root.path());
        JetStatement portfolio(data.db(), u"SELECT nPortfolioID, sName FROM Portfolio WHERE nDirectDataSourceID = ?");
        portfolio.bindAll({DataSourceIds::Online});
        EXPECT_TRUE(portfolio.next());
        portfolioId = int32_t(portfolio.columnInt64(0));
        portfolioName = portfolio.columnText(1);
    }

    // The same prices as text files of the built-in format, one a security, in a folder below the
    // text-file source's root (whose own portfolio would hold every chart of the program); its
    // charts are named and set up as the MetaStock folder's are.
    void useTextFiles()
    {
        ASSERT_TRUE(QDir(root.path()).mkdir(kTextFolder));
        for (int s = 0; s < kSecurities; ++s) {
            const QString code = QStringLiteral("A%1").arg(s, 2, 10, QLatin1Char('0'));
            QFile file(textFile(s));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QList<double> closes = MetaStockFolders::wanderingCloses(0, s, kDays);
            for (int day = 0; day < kDays; ++day) {
                const QString close = QString::number(float(closes[day]));
                file.write(QStringLiteral("%1,%1 Ltd,%2,%3,%3,%3,%3,100\r\n")
                               .arg(code, kFirstDay.addDays(day).toString(QStringLiteral("dd/MM/yyyy")), close)
                               .toUtf8());
            }
        }
        ASSERT_FALSE(data.db().execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = 'CorvaneApp',"
                                       u" nDirectDataSourceID = ?",
                                       {root.path() + u'/', DataSourceIds::TextFiles}));
        const std::shared_ptr<IDirectDataSource> source = data.facade().DirectDataSourceObject();
        ASSERT_NE(source, nullptr);
        // Listing the folder gives it and its files their rows; the program's source (the own
        // charts joined with the text files) knows the folder by an id of its own.
        Variant listed;
        for (std::unique_ptr<IRSPortfolio> folders = source->GetPortfolios(); !folders->IsEOF(); folders->MoveNext()) {
            if (folders->GetData(PortfolioField::Name).toString() == kTextFolder) {
                portfolioId = folders->GetData(PortfolioField::HardId).toInt32();
                listed = folders->GetData(PortfolioField::SoftId);
            }
        }
        ASSERT_NE(portfolioId, 0);
        portfolioName = kTextFolder;
        int charts = 0;
        for (std::unique_ptr<IRSChart> list = source->GetCharts(listed, {}); !list->IsEOF(); list->MoveNext()) {
            const QString code = list->GetData(ChartField::Code).toString();
            ++charts;
            EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET sCode = ?, sChartName = ?, nBoxValue = 10000,"
                                           u" nReversalBoxes = 3 WHERE nChartID = ?",
                                           {code, code + QStringLiteral(" Ltd"),
                                            list->GetData(ChartField::HardId).toInt32()}));
        }
        ASSERT_EQ(charts, kSecurities);
    }

    ~HeldFileRuns() override
    {
        // A cancelled run leaves the abort flag raised, as the program does until its next run.
        CorvaneGen::gbAbort = false;
        ChartPipelineThreads::setForced(0);
        DataFacade::setCurrent(nullptr);
        DataSourceServices::install(nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmReport *>(w) || qobject_cast<frmStatusBullishP *>(w))
                w->close();
        if (frmStatus::instance())
            frmStatus::instance()->Unload();
    }

    // The data file of the security: F1.DAT holds the first made; a text file is named by its code.
    QString dataFile(int security) const
    {
        return GetParam() == Folder::MetaStock ? root.path() + QStringLiteral("/F%1.DAT").arg(security + 1)
                                               : textFile(security);
    }
    // What a status line shows while a run waits for the security's file that the holder holds.
    QString waitingFor(int security, const HeldByAnotherProgram &holder) const
    {
        const QFileInfo held(dataFile(security));
        return QStringLiteral("Waiting: %1 in the folder %2 %3...")
            .arg(held.fileName(), QDir::toNativeSeparators(held.path()), holder.holderNamed());
    }
    QString textFile(int security) const
    {
        return root.path() + u'/' + kTextFolder + QStringLiteral("/A%1.txt").arg(security, 2, 10, QLatin1Char('0'));
    }

    // Run on the Calculate Bullish % window for every bullish-percent chart, daily over the last
    // four weeks, relative strength against A00.
    void calculate(frmCalcBullishP &window)
    {
        userChoose(window.scboCharts, QStringLiteral("(All Bullish % Charts)"));
        window.scbodteFrom->setEditText(dayText(kLastDay.addDays(-27)));
        window.scbodteTo->setEditText(dayText(kLastDay));
        userChoose(window.scboFrequency, QStringLiteral("Daily"));
        userChoose(window.scboMarketAverage, QStringLiteral("A00 Ltd"));
        ASSERT_EQ(window.scboMarketAverage->currentText(), QStringLiteral("A00 Ltd"));
        userClick(window.cmdRun);
    }

    // The progress window's View Report shows the last run's report as the main window's menu
    // item does.
    std::unique_ptr<frmCalcBullishP> openCalculate()
    {
        frmCalcBullishP::Hooks hooks;
        hooks.viewLastReport = [this] {
            if (frmReport *report = BullishPReportWindows::DoDetailedReport(data.facade(), nullptr))
                reports.append(report);
        };
        auto window = std::make_unique<frmCalcBullishP>(data.facade(), hooks);
        window->show();
        return window;
    }

    std::unique_ptr<frmPatternRecog> openPatternRecognizer()
    {
        frmPatternRecog::Hooks hooks;
        hooks.makeRunWindows = [this] { return std::make_unique<KeptReportWindows>(reports); };
        auto window = std::make_unique<frmPatternRecog>(data.facade(), hooks);
        window->show();
        return window;
    }

    std::unique_ptr<frmSystemTester> openSystemTester()
    {
        frmSystemTester::Hooks hooks;
        hooks.makeRunWindows = [this] { return std::make_unique<KeptReportWindows>(reports); };
        auto window = std::make_unique<frmSystemTester>(data.facade(), hooks);
        window->show();
        return window;
    }

    // The chart of the security's code.
    int32_t chartOf(const QString &code)
    {
        JetStatement chart(data.db(), u"SELECT nChartID FROM Charts WHERE sCode = ? OR sMSSymbol = ?");
        chart.bindAll({code, code});
        EXPECT_TRUE(chart.next()) << code.toStdString();
        return int32_t(chart.columnInt64(0));
    }

    // The Export window set up for the folder's portfolio, every date, into out, written over.
    void setUpExport(frmExport &window, const QString &out)
    {
        window.setFolder(out);
        window.show();
        userChoose(window.chartCombo(), u'(' + portfolioName + u')');
        ASSERT_EQ(window.chartCombo()->currentText(), u'(' + portfolioName + u')');
        userChoose(window.formatCombo(), window.formatCombo()->itemText(window.formatCombo()->findData(1)));
        ASSERT_NE(window.formatCombo()->currentIndex(), -1);
        for (QComboBox *date : {window.fromCombo(), window.toCombo()})
            date->setEditText(QStringLiteral("__/__/__"));
        userCheck(window.overwriteBox(), true);
    }

    // The members' latest states (code, standard, relative strength) and the series of the
    // relative-strength bullish-percent chart.
    QStringList states() { return data.storedValues().filter(QRegularExpression(QStringLiteral("^A\\d\\d "))); }
    QStringList rsSeries() { return data.storedValues().filter(QRegularExpression(QStringLiteral("^RS "))); }

    // The rows of the last report window the run opened: each row's first column and that one.
    QStringList reportRows(int32_t column) const
    {
        QStringList text;
        SpreadGrid *sheet = reports.isEmpty() ? nullptr : reports.last()->ssReport();
        for (int32_t row = 1; sheet && row <= sheet->MaxRows(); ++row)
            text << sheet->text(1, row) + u'|' + sheet->text(column, row);
        return text;
    }

    // A run that opens a report, with the downloader holding a file of the folder.
    struct HeldCase
    {
        const char *name;
        int held;            // the security whose file the downloader holds
        int threads;
        QString told;        // what the message that stays until read says
        QStringList shown;   // the report's rows
    };
    // A member (A03) held and the market average (A00) held, each on one thread and on several.
    static std::vector<HeldCase> memberOrAverageHeld(const QStringList &withoutA03, const QStringList &withoutAverage)
    {
        const QString heldA03 = leftOutText(QStringLiteral("A03"));
        return {
            {"a member held, on one thread", 3, 1, heldA03, withoutA03},
            {"a member held, on several", 3, 4, heldA03, withoutA03},
            {"the market average held, on one thread", 0, 1, kAverageHeld, withoutAverage},
            {"the market average held, on several", 0, 4, kAverageHeld, withoutAverage},
        };
    }
    // Runs each case: the message the run leaves and its report's rows (column as reportRows),
    // which close, after an empty row, with what the message tells, so that the report says it
    // once the message is gone, saved or printed.
    void expectEach(const std::vector<HeldCase> &cases, const std::function<QString()> &run, int32_t column)
    {
        for (const HeldCase &c : cases) {
            SCOPED_TRACE(c.name);
            HeldByAnotherProgram downloader(dataFile(c.held), QString::fromLatin1(kHoldingTest));
            ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
            ChartPipelineThreads::setForced(c.threads);
            prompts.notices.clear();
            EXPECT_EQ(run(), c.told);
            EXPECT_EQ(reportRows(column), (c.shown + QStringList{QStringLiteral("|"), c.told + u'|'}));
            EXPECT_EQ(frmStatus::instance(), nullptr);
            EXPECT_TRUE(prompts.notices.isEmpty()) << prompts.notices.join(u'\n').toStdString();
        }
    }

    // The closing status of the run's progress window, which the user then closes, or leaves
    // with View Report.
    static QString closeProgress(bool viewReport = false)
    {
        frmStatusBullishP *progress = progressWindow();
        if (!progress)
            return QString();
        const QString text = progress->lblStatus->text();
        userClick(viewReport ? progress->cmdViewReport : progress->cmdClose);
        return text;
    }
    // The bullish-percent run's progress window while it is shown.
    static frmStatusBullishP *progressWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<frmStatusBullishP *>(w); progress && progress->isVisible())
                return progress;
        return nullptr;
    }

    // The report of the last run, for each bullish-percent chart picked in turn in its selector:
    // its three columns a row. The report window is closed after.
    QList<QStringList> bullishReports(const QStringList &charts)
    {
        if (reports.isEmpty())
            return {};
        frmReport *report = reports.takeLast();
        QList<QStringList> shown;
        for (const QString &chart : charts) {
            userChoose(report->scboPortfolio(), chart);
            QStringList rows;
            SpreadGrid *sheet = report->ssReport();
            for (int32_t row = 1; row <= sheet->MaxRows(); ++row)
                rows << QStringList{sheet->text(1, row), sheet->text(2, row), sheet->text(3, row)}.join(u'|');
            shown << rows;
        }
        report->close();
        return shown;
    }

    // The codes of the charts in the portfolio of that name, in order.
    QStringList members(const QString &portfolio)
    {
        return AnalysisDatabase::memberCodes(data.db(), portfolio);
    }

    FixedClock clock{QDateTime(kLastDay, QTime(18, 0))};
    MetaStockServices metaStock;
    OutsideServices services{&metaStock};
    MetaStockFolders::RecordedPrompts prompts;
    RecordedOutsidePrompts textPrompts{prompts.notices};
    QTemporaryDir root;
    BullishPTestDatabase data;
    std::unique_ptr<DataFacadeLink> link;
    QList<frmReport *> reports;
    int32_t portfolioId = 0, bp = 0, rs = 0;
    QString portfolioName;
};

// The Export window set up as setUpExport does, into a folder of its own, while the program
// waits for a held file as it does itself: long, and with its messages running.
struct PatientExport
{
    explicit PatientExport(HeldFileRuns &runs)
        : window(control, runs.data.env().programDir(), &runs.data.facade(), frmExport::Callbacks{})
    {
        runs.setUpExport(window, out.path());
    }
    const LockWaitFor patient{std::chrono::seconds(20)};
    const ProgramWaits waits;
    QTemporaryDir out;
    ctlDataExport control;
    frmExport window;
};

// The downloader holds the market average's file past the wait while the bullish percent is
// calculated again: on one thread and on several, the relative-strength series of the run
// before stays as it was rather than be worked against no market average, the standard set is
// calculated, and the run's closing status says what was left out and why. The report the
// user views then, or later, counts and names the charts the run left out, in a group of their
// own after the invalid ones, for each set.
TEST_P(HeldFileRuns, ABullishPercentRunStoresNoRelativeStrengthWorkedWithoutAHeldMarketAverage)
{
    const LockWaitFor brief(std::chrono::milliseconds(300));
    auto window = openCalculate();
    ASSERT_EQ(window->tabSettings->count(), 2) << "the relative-strength tab";
    calculate(*window);
    const QString first = closeProgress(true);
    ASSERT_TRUE(first.startsWith(QStringLiteral("Operation Completed!"))) << first.toStdString();
    const QStringList reportBefore = bullishReports({QStringLiteral("BP")}).value(0);
    ASSERT_TRUE(reportBefore.filter(QStringLiteral("left out")).isEmpty()) << reportBefore.join(u'\n').toStdString();
    const QStringList before = states();
    const QStringList seriesBefore = rsSeries();
    ASSERT_EQ(before.size(), kSecurities);
    // The market average's relative strength to itself never turns.
    ASSERT_EQ(before.filter(QRegularExpression(QStringLiteral("^A0[1-5] [01] [01]$"))).size(), kSecurities - 1)
        << "every other member has a relative-strength state: " << before.join(u'\n').toStdString();
    ASSERT_FALSE(seriesBefore.isEmpty());

    HeldByAnotherProgram downloader(dataFile(0), QString::fromLatin1(kHoldingTest));
    ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
    const QString leftOutHeading = QStringLiteral(
        "Charts that are left out (their data or market average could not be read): %1||");
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ChartPipelineThreads::setForced(threads);
        EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET nBullishValue = NULL WHERE sCode <> 'A00'"));
        calculate(*window);
        const QString report = closeProgress(true);
        EXPECT_TRUE(report.startsWith(QStringLiteral("Operation Completed!"))) << report.toStdString();
        // A00 is a member too: its own prices are left out as well.
        EXPECT_TRUE(report.contains(leftOutText(QStringLiteral("A00")))) << report.toStdString();
        EXPECT_TRUE(report.contains(kAverageLeftOut + QStringLiteral(" The relative-strength bullish percent of ")
                                    + portfolioName + QStringLiteral(" was not written.")))
            << report.toStdString();
        // The members keep no relative-strength state of an earlier run: they are stored as
        // left out, A00 in both sets.
        const QStringList after = states();
        EXPECT_EQ(after.value(0), QStringLiteral("A00 -2 -2"));
        for (int s = 1; s < kSecurities; ++s)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^A0%1 [01] -2$").arg(s)).match(after.value(s)).hasMatch())
                << "was " << before[s].toStdString() << ", now " << after.value(s).toStdString();
        EXPECT_EQ(rsSeries(), seriesBefore);
        EXPECT_TRUE(prompts.notices.isEmpty()) << prompts.notices.join(u'\n').toStdString();

        // The standard set's report counts the five charts it read and names A00 apart.
        const QList<QStringList> both = bullishReports({QStringLiteral("BP"), QStringLiteral("RS")});
        const QStringList standard = both.value(0);
        EXPECT_EQ(standard.mid(standard.size() - 2),
                  (QStringList{leftOutHeading.arg(1), QStringLiteral("A00|A00 Ltd|")}))
            << standard.join(u'\n').toStdString();
        EXPECT_EQ(standard.filter(QRegularExpression(QStringLiteral("^A00\\|"))).size(), 1);
        EXPECT_EQ(standard.value(0).section(u'|', 2).toInt() + standard.value(1).section(u'|', 2).toInt(),
                  kSecurities - 1)
            << standard.join(u'\n').toStdString();
        EXPECT_TRUE(standard.contains(QStringLiteral("Charts that are invalid: 0||")));
        // Without its market average the relative-strength set read no chart.
        QStringList allLeftOut{leftOutHeading.arg(kSecurities)};
        for (int s = 0; s < kSecurities; ++s)
            allLeftOut << QStringLiteral("A0%1|A0%1 Ltd|").arg(s);
        const QStringList relative = both.value(1);
        EXPECT_EQ(relative.mid(relative.size() - kSecurities - 1), allLeftOut)
            << relative.join(u'\n').toStdString();
        EXPECT_EQ(relative.mid(2, 2),
                  (QStringList{QStringLiteral("Bullish % Value||0 / (0 + 0)"), QStringLiteral("||Invalid")}));
    }
    downloader.release();

    // Once the file is let go the relative strength is worked again, and the report leaves
    // nothing out.
    calculate(*window);
    EXPECT_EQ(closeProgress(true).left(20), QStringLiteral("Operation Completed!"));
    EXPECT_EQ(states(), before);
    EXPECT_EQ(rsSeries(), seriesBefore);
    EXPECT_EQ(bullishReports({QStringLiteral("BP")}).value(0), reportBefore);
}

// The chart status report and the Find scan over the folder while the downloader holds a file:
// the report's closing message, which stays until it is read, names a chart left out and the
// charts whose relative strength went without a held market average, and so does the report's
// last row; the Find scan leaves out the charts it cannot judge and names them in a sentence
// of its own.
TEST_P(HeldFileRuns, ThePatternRecognizerNamesWhatAHeldFileLeftOut)
{
    const LockWaitFor brief(std::chrono::milliseconds(300));
    auto window = openPatternRecognizer();
    userChoose(window->scboPortfolio, portfolioName);
    ASSERT_EQ(window->scboPortfolio->currentText(), portfolioName);
    userChoose(window->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    ASSERT_EQ(window->scboRSMarketAverage->currentText(), QStringLiteral("A00 Ltd"));
    window->scbodteFrom->setEditText(QString());
    const auto report = [&] {
        QTabBar *tabs = window->tabPatternRecog->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        reports.clear();
        return answeringMessageBox([&] { userClick(window->cmdRun); });
    };
    constexpr int32_t RSState = 8;
    ASSERT_EQ(report(), QString());
    const QStringList unheld = reportRows(RSState);
    ASSERT_EQ(unheld.size(), kSecurities);
    ASSERT_TRUE(unheld[0].startsWith(QStringLiteral("A00")) && unheld[0].endsWith(u'|')) << unheld[0].toStdString();
    for (const QString &row : unheld.mid(1))
        ASSERT_TRUE(row.endsWith(QStringLiteral("|Bullish")) || row.endsWith(QStringLiteral("|Bearish")))
            << row.toStdString();

    // The rows by code and relative-strength state.
    QStringList withoutAverage;
    for (int s = 1; s < kSecurities; ++s)
        withoutAverage << unheld[s].section(u'|', 0, 0) + u'|';
    expectEach(memberOrAverageHeld(QStringList(unheld).mid(0, 3) + unheld.mid(4), withoutAverage), report, RSState);

    // Find, on the relative strength alone, into a new portfolio each time.
    QTabBar *tabs = window->tabPatternRecog->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    userClick(window->optRSOnly);
    for (int i = 0; i < window->lstRSPatterns->count(); ++i)
        if (window->lstRSPatterns->item(i)->text() == QStringLiteral("Bullish"))
            window->lstRSPatterns->item(i)->setCheckState(Qt::Checked);
    window->scbodteFrom->setEditText(dayText(kLastDay.addDays(-27)));
    ChartPipelineThreads::setForced(4);
    const auto find = [&](const QString &into) {
        window->txtNewPortfolio->setText(into);
        EXPECT_EQ(answeringMessageBox([&] { userClick(window->cmdRun); }), QString());
        return frmStatus::instance() ? frmStatus::instance()->statusText() : QStringLiteral("(no status)");
    };
    // A member held: the count of matches and the chart left out are two sentences.
    {
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        const QString said = find(QStringLiteral("Strong"));
        const QRegularExpression twoSentences(
            QStringLiteral("^Operation completed! There (were \\d+ matches|was 1 match)\\. ")
            + QRegularExpression::escape(leftOutText(QStringLiteral("A03"))) + u'$');
        EXPECT_TRUE(twoSentences.match(said).hasMatch()) << said.toStdString();
        ASSERT_NE(frmStatus::instance(), nullptr);
        userClick(frmStatus::instance()->cmdClose());
        // Gone, as it is by the time the user can click Run again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // With the market average held no chart can be judged.
    HeldByAnotherProgram downloader(dataFile(0), QString::fromLatin1(kHoldingTest));
    ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
    find(QStringLiteral("Stronger"));
    ASSERT_NE(frmStatus::instance(), nullptr);
    EXPECT_EQ(frmStatus::instance()->statusText(),
              QStringLiteral("Operation completed, but there were no matches found. ") + kAverageHeld);
    EXPECT_TRUE(prompts.notices.isEmpty()) << prompts.notices.join(u'\n').toStdString();
}

// A system test over the folder while the downloader holds one of its files past the wait: a
// chart it held gets no row and adds no trades, the charts whose relative-strength condition
// would be judged against a held market average neither, and a message that stays until read
// names them, as does the report below its Total row; once the file is let go the test gives
// what it gave before.
TEST_P(HeldFileRuns, TheSystemTesterLeavesOutAndNamesWhatAHeldFileKeptFromIt)
{
    const LockWaitFor brief(std::chrono::milliseconds(300));
    auto window = openSystemTester();
    userChoose(window->scboPortfolio, portfolioName);
    ASSERT_EQ(window->scboPortfolio->currentText(), portfolioName);
    userChoose(window->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    ASSERT_EQ(window->scboRSMarketAverage->currentText(), QStringLiteral("A00 Ltd"));
    // Every pattern, price and relative strength, buys and sells: both rules need the relative
    // strength to agree.
    userClick(window->cmdSelect[frmSystemTester::Buy]);
    userClick(window->cmdSelect[frmSystemTester::Sell]);
    window->txtBrokerage->setFocus();
    QTest::keyClicks(window->txtBrokerage, QStringLiteral("0"));
    userCheck(window->chkDetailed, false);
    const auto test = [&] {
        reports.clear();
        return answeringMessageBox([&] { userClick(window->cmdRun); });
    };
    constexpr int32_t Trades = 2;   // the summary's rows: chart and its trades
    ASSERT_EQ(test(), QString());
    const QStringList unheld = reportRows(Trades);
    ASSERT_EQ(unheld.size(), kSecurities + 1) << unheld.join(u'\n').toStdString();
    ASSERT_EQ(unheld.last().section(u'|', 0, 0), QStringLiteral("Total"));
    ASSERT_GT(unheld.last().section(u'|', 1).toInt(), 0) << "the test opens trades: " << unheld.join(u'\n').toStdString();
    // The trades of a run without the charts of these rows.
    const auto without = [&](int from, int count) {
        QStringList shown = unheld.mid(0, kSecurities);
        shown.remove(from, count);
        int trades = 0;
        for (const QString &row : shown)
            trades += row.section(u'|', 1).toInt();
        return shown << QStringLiteral("Total|") + QString::number(trades);
    };
    expectEach(memberOrAverageHeld(without(3, 1), without(0, kSecurities)), test, Trades);

    ChartPipelineThreads::setForced(4);
    EXPECT_EQ(test(), QString());
    EXPECT_EQ(reportRows(Trades), unheld);
}

// An export of the folder's portfolio while the downloader holds A03's file past the wait, into
// one file and into a file per chart: A03's prices are not written, the file per chart of an
// earlier export stays as it was rather than be emptied, and the closing status, which stays
// until the user closes it, says the export is short and names A03 and why.
TEST_P(HeldFileRuns, AnExportLeavesOutAndNamesAChartWhoseFileIsHeld)
{
    const LockWaitFor brief(std::chrono::milliseconds(300));
    QTemporaryDir out;
    ctlDataExport control;
    frmExport window(control, data.env().programDir(), &data.facade(), frmExport::Callbacks{});
    setUpExport(window, out.path());
    const auto exportAs = [&](int method) {
        userChoose(window.methodCombo(), window.methodCombo()->itemText(window.methodCombo()->findData(method)));
        if (window.fileNameBox()->isEnabled())
            window.fileNameBox()->setText(QStringLiteral("all.CVD"));
        userClick(window.cmdBegin());
        frmStatus *status = frmStatus::instance();
        const QString said = status ? status->statusText() : QString();
        if (status)
            status->close();
        return said;
    };
    const auto written = [&](const QString &name) {
        QFile file(out.path() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("(none)");
    };
    const QString completed = QStringLiteral("Export has completed successfully");
    ASSERT_EQ(exportAs(ctlDataExport::OneFile), completed);
    const QString whole = written(QStringLiteral("all.CVD"));
    ASSERT_EQ(exportAs(ctlDataExport::FilePerChart), completed);
    QStringList perChart;
    for (int s = 0; s < kSecurities; ++s)
        perChart << written(QStringLiteral("A0%1.CVD").arg(s));
    ASSERT_TRUE(perChart[3].startsWith(QStringLiteral("A03,"))) << perChart[3].toStdString();
    ASSERT_TRUE(whole.contains(perChart[3])) << whole.toStdString();

    HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
    ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
    // Not "successfully": the line above the charts left out says the export is short of them.
    const QString told = QStringLiteral("Export has completed, but not every chart was exported\n")
                         + leftOutText(QStringLiteral("A03"));
    EXPECT_EQ(exportAs(ctlDataExport::OneFile), told);
    EXPECT_EQ(written(QStringLiteral("all.CVD")), QString(whole).remove(perChart[3]));
    for (int s = 0; s < kSecurities; ++s)
        if (s != 3)
            QFile::remove(out.path() + QStringLiteral("/A0%1.CVD").arg(s));
    EXPECT_EQ(exportAs(ctlDataExport::FilePerChart), told);
    for (int s = 0; s < kSecurities; ++s)
        EXPECT_EQ(written(QStringLiteral("A0%1.CVD").arg(s)), perChart[s]) << s;
    EXPECT_TRUE(prompts.notices.isEmpty()) << prompts.notices.join(u'\n').toStdString();
}

// Two portfolios share A03, whose file the downloader holds past the wait when the first of them
// reads it and lets go as the second begins: the run leaves A03 out of both, as the state it
// stores for A03 says, and each portfolio's report names A03 among the charts left out and
// counts the others, as its percentage was worked from them. On one thread and on several.
TEST_P(HeldFileRuns, ABullishPercentRunKeepsOneStateForAChartItsPortfoliosShare)
{
    const LockWaitFor brief(std::chrono::milliseconds(300));
    const int32_t pair = data.addBullishPChart(QStringLiteral("PAIR"));
    data.addPortfolio(QStringLiteral("Pair"),
                      {chartOf(QStringLiteral("A01")), chartOf(QStringLiteral("A03")), chartOf(QStringLiteral("A04"))},
                      pair);
    auto window = openCalculate();
    const QString leftOutHeading = QStringLiteral(
        "Charts that are left out (their data or market average could not be read): 1||");
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ChartPipelineThreads::setForced(threads);
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        const WhileWorking letGo(
            [] {
                const frmStatusBullishP *progress = progressWindow();
                return progress && progress->lblPorfolios->text().startsWith(QStringLiteral("2 of "));
            },
            [&downloader] { downloader.release(); });
        calculate(*window);
        EXPECT_TRUE(letGo.done());
        const QString told = closeProgress(true);
        EXPECT_TRUE(told.startsWith(QStringLiteral("Operation Completed!"))) << told.toStdString();
        EXPECT_TRUE(told.contains(leftOutText(QStringLiteral("A03")))) << told.toStdString();
        EXPECT_EQ(states().filter(QRegularExpression(QStringLiteral("^A03 "))), QStringList{QStringLiteral("A03 -2 -2")});
        const QList<QStringList> shown = bullishReports({QStringLiteral("BP"), QStringLiteral("PAIR")});
        ASSERT_EQ(shown.size(), 2);
        for (int chart = 0; chart < 2; ++chart) {
            SCOPED_TRACE(chart == 0 ? "the folder's portfolio" : "Pair");
            const QStringList &rows = shown[chart];
            EXPECT_EQ(rows.mid(rows.size() - 2), (QStringList{leftOutHeading, QStringLiteral("A03|A03 Ltd|")}))
                << rows.join(u'\n').toStdString();
            // Bullish and bearish charts: every member but A03.
            EXPECT_EQ(rows.value(0).section(u'|', 2).toInt() + rows.value(1).section(u'|', 2).toInt(),
                      chart == 0 ? kSecurities - 1 : 2)
                << rows.join(u'\n').toStdString();
        }
    }
}

// While an export or a bullish-percent run waits for a file the downloader holds, its progress
// window's status line names the file and the downloader, in the status bar's words, until the
// downloader lets go; then it shows the run's own status again, and the run reads the file and
// leaves nothing out. The bullish percent on one thread and on several.
TEST_P(HeldFileRuns, ARunWaitingForAHeldFileNamesItAndItsHolderInItsStatus)
{
    PatientExport exporting(*this);
    auto calculating = openCalculate();

    struct Run
    {
        const char *name;
        int threads;
        std::function<QLabel *()> line;   // the status line, while the run's window is there
        std::function<QString()> run;     // the closing status
        QRegularExpression ownStatus;
    };
    const Run runs[] = {
        {"export", 1,
         [] { return frmStatus::instance() ? frmStatus::instance()->findChild<QLabel *>(QStringLiteral("lblStatus")) : nullptr; },
         [&] {
             QComboBox *method = exporting.window.methodCombo();
             userChoose(method, method->itemText(method->findData(ctlDataExport::FilePerChart)));
             userClick(exporting.window.cmdBegin());
             const QString said = frmStatus::instance() ? frmStatus::instance()->statusText() : QString();
             if (frmStatus::instance())
                 frmStatus::instance()->close();
             return said;
         },
         QRegularExpression(QStringLiteral("^Exported \\d of 6\\.\\.\\.$"))},
        {"bullish percent, one thread", 1,
         [] { return progressWindow() ? progressWindow()->lblStatus : nullptr; },
         [&] {
             calculate(*calculating);
             return closeProgress();
         },
         QRegularExpression(QStringLiteral("^(Calculating bullish percent for|Writing bullish percent values for) "))},
        {"bullish percent, several threads", 4,
         [] { return progressWindow() ? progressWindow()->lblStatus : nullptr; },
         [&] {
             calculate(*calculating);
             return closeProgress();
         },
         QRegularExpression(QStringLiteral("^(Calculating bullish percent for|Writing bullish percent values for) "))},
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.name);
        ChartPipelineThreads::setForced(r.threads);
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        const QString waiting = waitingFor(3, downloader);
        // Every text the line shows in turn, looked at on every pass of the messages; the
        // downloader lets go once it names the file.
        QStringList seen;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QLabel *line = r.line();
            if (!line || (!seen.isEmpty() && seen.last() == line->text()))
                return;
            seen << line->text();
            if (line->text().startsWith(QStringLiteral("Waiting: ")))
                downloader.release();
        });
        look.start();
        const QString closing = r.run();
        look.stop();
        const qsizetype at = seen.indexOf(waiting);
        EXPECT_GE(at, 0) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(at >= 0 && r.ownStatus.match(seen.value(at + 1)).hasMatch()) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(closing == QStringLiteral("Export has completed successfully")
                    || closing == QStringLiteral("Operation Completed!"))
            << closing.toStdString();
    }
}

// The downloader holds the market average's file (F1.DAT) far longer than the user will wait,
// and the user presses Cancel once while a run waits for it: the run ends at once, the file
// still held, without the rest of the wait, and its progress window goes (the report the Pattern
// Recognizer leaves then says it was cut short). The Pattern Recognizer's report, a bullish-percent run and an export (whose Cancel goes to its window),
// each on one thread and, where the source reads on several, on several.
TEST_P(HeldFileRuns, OneCancelEndsARunWaitingForAHeldFile)
{
    PatientExport exporting(*this);
    const LockWaitFor longerThanAnyoneWaits(std::chrono::minutes(2));
    auto recognizer = openPatternRecognizer();
    userChoose(recognizer->scboPortfolio, portfolioName);
    userChoose(recognizer->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    ASSERT_EQ(recognizer->scboRSMarketAverage->currentText(), QStringLiteral("A00 Ltd"));
    recognizer->scbodteFrom->setEditText(QString());
    auto calculating = openCalculate();

    // The run's status line and Cancel while its window is there.
    const auto plainProgress = []() -> std::pair<QLabel *, QPushButton *> {
        frmStatus *progress = frmStatus::instance();
        if (!progress)
            return {};
        return {progress->findChild<QLabel *>(QStringLiteral("lblStatus")), progress->cmdCancel()};
    };
    const auto bullishProgress = []() -> std::pair<QLabel *, QPushButton *> {
        frmStatusBullishP *progress = progressWindow();
        return progress ? std::pair(progress->lblStatus, progress->cmdCancel) : std::pair<QLabel *, QPushButton *>();
    };
    struct Run
    {
        const char *name;
        int threads;
        std::function<std::pair<QLabel *, QPushButton *>()> progress;
        std::function<void()> run;
        std::function<bool()> windowGone;
        QString told;   // the message the run leaves; empty: none
    };
    // The report the recognizer leaves says it was cut short, after the market average it waited for.
    const QString reportCancelled = QStringLiteral("Operation Aborted. 1 of 6 charts were worked before the Cancel. ")
                                    + leftOutText(QStringLiteral("A00"));
    const auto recognize = [&] {
        QTabBar *tabs = recognizer->tabPatternRecog->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        userClick(recognizer->cmdRun);
    };
    const auto plainGone = [] { return frmStatus::instance() == nullptr; };
    const auto bullishGone = [] { return progressWindow() == nullptr; };
    // Cancelled on the first chart, the bullish-percent run and the export wrote nothing.
    const QString bullishCancelled = QStringLiteral("Operation Aborted. Nothing was written before the Cancel.");
    const QString exportCancelled = QStringLiteral("Export Aborted! Nothing was written before the Cancel.");
    const Run runs[] = {
        {"pattern recognizer, one thread", 1, plainProgress, recognize, plainGone, reportCancelled},
        {"pattern recognizer, several threads", 4, plainProgress, recognize, plainGone, reportCancelled},
        {"bullish percent, one thread", 1, bullishProgress, [&] { calculate(*calculating); }, bullishGone,
         bullishCancelled},
        {"bullish percent, several threads", 4, bullishProgress, [&] { calculate(*calculating); }, bullishGone,
         bullishCancelled},
        {"export", 1, plainProgress,
         [&] {
             QComboBox *method = exporting.window.methodCombo();
             userChoose(method, method->itemText(method->findData(ctlDataExport::FilePerChart)));
             userClick(exporting.window.cmdBegin());
         },
         plainGone, exportCancelled},
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.name);
        ChartPipelineThreads::setForced(r.threads);
        HeldByAnotherProgram downloader(dataFile(0), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        // Cancel is pressed once, when the status line tells the wait.
        int cancels = 0;
        QElapsedTimer sinceCancel;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const auto [line, cancel] = r.progress();
            if (cancels > 0 || !line || !cancel || !line->text().startsWith(QStringLiteral("Waiting: ")))
                return;
            ++cancels;
            sinceCancel.start();
            userClick(cancel);
        });
        look.start();
        reports.clear();
        EXPECT_EQ(answeringMessageBox([&] { r.run(); }), r.told);
        look.stop();
        EXPECT_EQ(cancels, 1);
        // Ended by the Cancel, not by the wait running out or the file let go.
        EXPECT_LT(sinceCancel.elapsed(), 20000);
        EXPECT_TRUE(downloader.holds());
        EXPECT_TRUE(r.windowGone());
        for (frmReport *report : std::as_const(reports))
            report->close();
        reports.clear();
    }
}

// Another program locks a file of the folder, and a moment later the user starts a Find run
// (in that order, as the first run under a new lock): the run waits for the file, naming it and
// its holder, then reads it once it is let go, and finds what it finds without the lock, leaving
// nothing out. On one thread and on several.
TEST_P(HeldFileRuns, ARunStartedJustAfterAnotherProgramLocksAFileWaitsThenReadsIt)
{
    const LockWaitFor patient(std::chrono::seconds(20));
    const ProgramWaits waits;
    auto window = openPatternRecognizer();
    userChoose(window->scboPortfolio, portfolioName);
    userChoose(window->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    userClick(window->optRSOnly);
    for (int i = 0; i < window->lstRSPatterns->count(); ++i)
        if (window->lstRSPatterns->item(i)->text() == QStringLiteral("Bullish"))
            window->lstRSPatterns->item(i)->setCheckState(Qt::Checked);
    window->scbodteFrom->setEditText(dayText(kLastDay.addDays(-27)));
    const auto find = [&](const QString &into) {
        window->txtNewPortfolio->setText(into);
        EXPECT_EQ(answeringMessageBox([&] { userClick(window->cmdRun); }), QString());
        const QString said = frmStatus::instance() ? frmStatus::instance()->statusText() : QStringLiteral("(no status)");
        if (frmStatus::instance())
            frmStatus::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return said;
    };
    const QString unheld = find(QStringLiteral("Unheld"));
    ASSERT_TRUE(unheld.startsWith(QStringLiteral("Operation completed!"))) << unheld.toStdString();
    const QStringList found = members(QStringLiteral("Unheld"));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ChartPipelineThreads::setForced(threads);
        FileLockedElsewhere other(dataFile(3));
        ASSERT_TRUE(other.Locked());
        const QFileInfo held(dataFile(3));
        const QString waiting = QStringLiteral("Waiting: %1 in the folder %2 is in use by process %3 (%4)...")
                                    .arg(held.fileName(), QDir::toNativeSeparators(held.path()))
                                    .arg(other.Pid())
                                    .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QStringList seen;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            frmStatus *progress = frmStatus::instance();
            if (!progress || (!seen.isEmpty() && seen.last() == progress->statusText()))
                return;
            seen << progress->statusText();
            if (seen.last() == waiting)
                other.Release();
        });
        look.start();
        const QString into = QStringLiteral("Held%1").arg(threads);
        EXPECT_EQ(find(into), unheld);
        look.stop();
        EXPECT_TRUE(seen.contains(waiting)) << seen.join(u'\n').toStdString();
        EXPECT_EQ(members(into), found);
    }
}

// The user cancels a Find run into the portfolio an earlier run left, once after the run
// has found matches and once while it waits for a file the downloader holds: the progress window
// says the run was aborted and goes, never reading as completed, a message that stays says how
// many charts it worked, and the portfolio keeps the members it had, rather than those of part of
// the search.
TEST_P(HeldFileRuns, ACancelledFindRunSaysSoAndSavesNoPortfolio)
{
    PatientExport waits(*this);
    const LockWaitFor longerThanAnyoneWaits(std::chrono::minutes(2));
    // The portfolio an earlier run left.
    data.addPortfolio(QStringLiteral("Found"), {chartOf(QStringLiteral("A05"))}, 0);
    auto window = openPatternRecognizer();
    userChoose(window->scboPortfolio, portfolioName);
    userChoose(window->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    userClick(window->optRSOnly);
    for (int i = 0; i < window->lstRSPatterns->count(); ++i)
        if (window->lstRSPatterns->item(i)->text() == QStringLiteral("Bullish"))
            window->lstRSPatterns->item(i)->setCheckState(Qt::Checked);
    window->scbodteFrom->setEditText(dayText(kLastDay.addDays(-27)));
    window->txtNewPortfolio->setText(QStringLiteral("Found"));
    ChartPipelineThreads::setForced(1);
    const QStringList earlier{QStringLiteral("A05")};

    const struct
    {
        const char *name;
        int held;               // the security whose file the downloader holds; -1 none
        const char *cancelAt;   // the status line at which the user presses Cancel
        const char *told;       // the message that stays once the progress window is gone
    } cases[] = {
        {"after matches", -1, "Analyzing chart - A05...",
         "Operation Aborted. 6 of 6 charts were worked before the Cancel."},
        {"while waiting for a held file", 4, "Waiting: ",
         "Operation Aborted. 5 of 6 charts were worked before the Cancel."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HeldByAnotherProgram> downloader;
        if (c.held >= 0) {
            downloader.emplace(dataFile(c.held), QString::fromLatin1(kHoldingTest));
            ASSERT_TRUE(downloader->holds()) << downloader->said().toStdString();
        }
        QStringList seen;
        bool cancelled = false;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            frmStatus *progress = frmStatus::instance();
            if (!progress || !progress->isVisible())
                return;
            if (seen.isEmpty() || seen.last() != progress->statusText())
                seen << progress->statusText();
            if (!cancelled && seen.last().startsWith(QString::fromLatin1(c.cancelAt))) {
                cancelled = true;
                userClick(progress->cmdCancel());
            }
        });
        look.start();
        // The same name again: the user lets the run write over the earlier portfolio (the window
        // then turns to it, and asks no more).
        const QStringList shown = answeringMessageBoxes([&] { userClick(window->cmdRun); });
        look.stop();
        if (&c == &cases[0]) {
            EXPECT_TRUE(shown.value(0).startsWith(QStringLiteral("The portfolio name you have specified already exists")))
                << shown.join(u'\n').toStdString();
        }
        EXPECT_EQ(shown.value(shown.size() - 1), QString::fromLatin1(c.told)) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(cancelled) << seen.join(u'\n').toStdString();
        // What the progress window said last, had it stayed, before it went.
        const QString last = frmStatus::instance() ? frmStatus::instance()->statusText() : seen.value(seen.size() - 1);
        EXPECT_EQ(last, QStringLiteral("Operation Aborted")) << seen.join(u'\n').toStdString();
        EXPECT_EQ(frmStatus::instance(), nullptr);
        EXPECT_EQ(members(QStringLiteral("Found")), earlier);
        if (frmStatus::instance())
            frmStatus::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The user cancels a chart status report and a system test while each waits for a file the
// downloader holds: the report the run leaves says, below its rows and in a message that stays
// until read, that the run was aborted and how many of the charts it read, so that it is not
// taken for the portfolio's report.
TEST_P(HeldFileRuns, ACancelledReportSaysSoBelowItsRows)
{
    PatientExport waits(*this);
    const LockWaitFor longerThanAnyoneWaits(std::chrono::minutes(2));
    const std::unique_ptr<frmPatternRecog> recognizer = openPatternRecognizer();
    const std::unique_ptr<frmSystemTester> tester = openSystemTester();
    userChoose(recognizer->scboPortfolio, portfolioName);
    userChoose(recognizer->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    recognizer->scbodteFrom->setEditText(QString());
    QTabBar *tabs = recognizer->tabPatternRecog->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    userChoose(tester->scboPortfolio, portfolioName);
    userChoose(tester->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
    userClick(tester->cmdSelect[frmSystemTester::Buy]);
    userClick(tester->cmdSelect[frmSystemTester::Sell]);
    tester->txtBrokerage->setFocus();
    QTest::keyClicks(tester->txtBrokerage, QStringLiteral("0"));
    userCheck(tester->chkDetailed, false);
    ChartPipelineThreads::setForced(1);
    const QString told = QStringLiteral("Operation Aborted. 4 of 6 charts were worked before the Cancel. ")
                         + leftOutText(QStringLiteral("A03"));
    const struct
    {
        const char *name;
        QPushButton *run;
    } cases[] = {{"chart status report", recognizer->cmdRun}, {"system test", tester->cmdRun}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        bool cancelled = false;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            frmStatus *progress = frmStatus::instance();
            if (cancelled || !progress || !progress->statusText().startsWith(QStringLiteral("Waiting: ")))
                return;
            cancelled = true;
            userClick(progress->cmdCancel());
        });
        look.start();
        reports.clear();
        EXPECT_EQ(answeringMessageBox([&] { userClick(c.run); }), told);
        look.stop();
        EXPECT_TRUE(cancelled);
        const QStringList rows = reportRows(2);
        EXPECT_EQ(rows.value(rows.size() - 1), told + u'|') << rows.join(u'\n').toStdString();
        EXPECT_EQ(frmStatus::instance(), nullptr);
        for (frmReport *report : std::as_const(reports))
            report->close();
        reports.clear();
    }
}

// A bullish-percent run's progress window tells the run's own wait, not one of other work of
// the program that began first, and, once the run has ended, keeps the run's closing status
// though that other wait goes on. While the run waits, its duration goes on with the time
// (moved on here by 65 seconds), and its chart counter counts the charts the run works, from
// the first to the closing one. On one thread and on several.
TEST_P(HeldFileRuns, AWaitingBullishPercentRunShowsItsOwnWaitDurationAndCount)
{
    const LockWaitFor patient(std::chrono::seconds(20));
    const ProgramWaits waits;
    // Other work of the program waits meanwhile on a thread of its own, for a file outside the
    // run's folder that another program holds.
    QTemporaryDir elsewhere;
    const QString otherFile = elsewhere.path() + QStringLiteral("/OTHER.DAT");
    {
        QFile file(otherFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("other");
    }
    HeldByAnotherProgram otherHolder(otherFile, QString::fromLatin1(kHoldingTest));
    ASSERT_TRUE(otherHolder.holds()) << otherHolder.said().toStdString();
    std::atomic<bool> otherDone = false;
    std::thread otherWork([&otherFile, &otherDone] {
        while (!otherDone) {
            MetaStockFile file;
            file.Open(otherFile, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared);
        }
    });
    struct Joined
    {
        HeldByAnotherProgram &holder;
        std::atomic<bool> &done;
        std::thread &work;
        ~Joined()
        {
            done = true;
            holder.release();
            work.join();
        }
    } const joined{otherHolder, otherDone, otherWork};
    ASSERT_TRUE(QTest::qWaitFor([] { return !MetaStockFile::WaitingFor().isEmpty(); }, 20000));
    const QString otherWait = MetaStockWaits::waitUnderWay();
    ASSERT_FALSE(otherWait.isEmpty());

    auto window = openCalculate();
    const QDateTime start(kLastDay, QTime(18, 0));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ChartPipelineThreads::setForced(threads);
        clock.set(start);
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        const QString ownWait = waitingFor(3, downloader);
        // What the status line and the chart counter show in turn, and the duration shown while
        // the run waits; the time moves on once the wait shows, and the downloader lets go once
        // the duration has followed it.
        QStringList lines, counts;
        QString waitedFor;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const frmStatusBullishP *progress = progressWindow();
            if (!progress)
                return;
            if (lines.isEmpty() || lines.last() != progress->lblStatus->text())
                lines << progress->lblStatus->text();
            if (!progress->lblCharts->text().isEmpty()
                && (counts.isEmpty() || counts.last() != progress->lblCharts->text()))
                counts << progress->lblCharts->text();
            if (progress->lblStatus->text() != ownWait || !waitedFor.isEmpty())
                return;
            clock.set(start.addSecs(65));
            if (progress->lblDuration->text() == QStringLiteral("0:01:05")) {
                waitedFor = progress->lblDuration->text();
                downloader.release();
            }
        });
        look.start();
        calculate(*window);
        look.stop();
        // The count the run's threads left queued comes in while the other work still waits.
        QString counted;
        const bool countedAll = QTest::qWaitFor(
            [&] {
                const frmStatusBullishP *progress = progressWindow();
                counted = progress ? progress->lblCharts->text() : QString();
                return counted == QStringLiteral("6 of 6");
            },
            20000);
        const QString closing = closeProgress();
        EXPECT_TRUE(closing.startsWith(QStringLiteral("Operation Completed!"))) << closing.toStdString();
        EXPECT_FALSE(closing.contains(QStringLiteral("left out"))) << closing.toStdString();
        EXPECT_FALSE(lines.contains(otherWait)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(ownWait)) << lines.join(u'\n').toStdString();
        EXPECT_EQ(waitedFor, QStringLiteral("0:01:05"));
        EXPECT_TRUE(countedAll) << counted.toStdString();
        // One total throughout, each chart counted once, in order.
        QStringList expected;
        for (int chart = 1; chart <= kSecurities; ++chart)
            expected << QStringLiteral("%1 of %2").arg(chart).arg(kSecurities);
        EXPECT_EQ(counts, expected);
    }
}

// The Pattern Recognizer and the System Tester are open when an export runs; its finished
// progress window is left open, and the user goes on in the window opened before it, which the
// finished window no longer holds up: the window is set up and run while the downloader holds
// a file past the wait. Each run shows a progress window of its own, with Cancel, the wait for
// the file in its status line and the run's window disabled; the finished window is no longer
// there to close, so no Close hides a run or leaves it without a Cancel.
TEST_P(HeldFileRuns, EachRunAfterAFinishedExportHasAProgressWindowOfItsOwn)
{
    const std::unique_ptr<frmPatternRecog> recognizer = openPatternRecognizer();
    const std::unique_ptr<frmSystemTester> tester = openSystemTester();
    PatientExport exporting(*this);
    struct Run
    {
        const char *name;
        std::function<QPushButton *()> setUp;   // the window's Run, set up
    };
    const Run runs[] = {
        {"pattern recognizer",
         [&] {
             userChoose(recognizer->scboPortfolio, portfolioName);
             userChoose(recognizer->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
             recognizer->scbodteFrom->setEditText(QString());
             QTabBar *tabs = recognizer->tabPatternRecog->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             return recognizer->cmdRun;
         }},
        {"system tester",
         [&] {
             userChoose(tester->scboPortfolio, portfolioName);
             userChoose(tester->scboRSMarketAverage, QStringLiteral("A00 Ltd"));
             userClick(tester->cmdSelect[frmSystemTester::Buy]);
             userClick(tester->cmdSelect[frmSystemTester::Sell]);
             tester->txtBrokerage->setFocus();
             QTest::keyClicks(tester->txtBrokerage, QStringLiteral("0"));
             userCheck(tester->chkDetailed, false);
             return tester->cmdRun;
         }},
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.name);
        QComboBox *method = exporting.window.methodCombo();
        userChoose(method, method->itemText(method->findData(ctlDataExport::FilePerChart)));
        userClick(exporting.window.cmdBegin());
        const QPointer<frmStatus> finished = frmStatus::instance();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->statusText(), QStringLiteral("Export has completed successfully"));
        ASSERT_TRUE(finished->isVisible() && finished->cmdClose()->isVisible());
        QPushButton *runButton = r.setUp();
        ASSERT_TRUE(runButton->window()->isEnabled());
        ASSERT_TRUE(runButton->isEnabled());

        ChartPipelineThreads::setForced(1);
        HeldByAnotherProgram downloader(dataFile(3), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        const QString waiting = waitingFor(3, downloader);
        // What the user finds while the run waits for the file; then the finished window's
        // Close, where it can still be clicked.
        bool sawWait = false, ownWindow = false, cancelOffered = false, runDisabled = false, keptInView = false;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            frmStatus *progress = frmStatus::instance();
            const auto *line = progress ? progress->findChild<QLabel *>(QStringLiteral("lblStatus")) : nullptr;
            if (sawWait || !line || line->text() != waiting)
                return;
            sawWait = true;
            ownWindow = progress != finished.data() && (!finished || !finished->isVisible());
            cancelOffered = progress->cmdCancel()->isVisible() && progress->cmdCancel()->isEnabled()
                            && !progress->cmdClose()->isVisible();
            runDisabled = !runButton->isEnabled();
            if (finished && finished->isVisible() && finished->cmdClose()->isVisible())
                userClick(finished->cmdClose());
            keptInView = frmStatus::instance() == progress && progress->isVisible()
                         && progress->cmdCancel()->isVisible();
            downloader.release();
        });
        look.start();
        reports.clear();
        EXPECT_EQ(answeringMessageBox([&] { userClick(runButton); }), QString());
        look.stop();
        EXPECT_TRUE(sawWait);
        EXPECT_TRUE(ownWindow);
        EXPECT_TRUE(cancelOffered);
        EXPECT_TRUE(runDisabled);
        EXPECT_TRUE(keptInView);
        EXPECT_FALSE(reports.isEmpty()) << "the run went on to its report";
        EXPECT_TRUE(runButton->isEnabled());
        if (frmStatus::instance())
            frmStatus::instance()->close();
        for (frmReport *report : std::as_const(reports))
            report->close();
        reports.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, HeldFileRuns, testing::Values(Folder::MetaStock, Folder::TextFiles),
                         [](const testing::TestParamInfo<Folder> &info) {
                             return info.param == Folder::MetaStock ? "MetaStock" : "TextFiles";
                         });

} // namespace
