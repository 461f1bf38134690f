#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/windows/frmStatus.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/HeldByAnotherProgram.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QDate kLastDay(2024, 5, 15);
constexpr int kHeldFileDays = 160;
constexpr int kHeldFileSecurities = 6;
constexpr int kHeld = 3;
constexpr char kHoldingTest[] = "HeldTextFileRunHoldingProgram.HoldsTheFileItIsGiven";

// The program the test starts to hold a text file as the downloader holds it while it writes it.
TEST(HeldTextFileRunHoldingProgram, HoldsTheFileItIsGiven)
{
    if (!HeldByAnotherProgram::holdAsAsked())
        GTEST_SKIP() << "holds a file only when another test starts it to";
}

struct HeldCase
{
    const char *name;
    bool chartShown;      // a chart window shows the held security's chart when the lock is taken
    bool changedByHolder; // the holder writes a day to the file before the run starts
};

// CorvaneApp started on a fresh program folder whose source is the downloader's text folder, in
// its layout of one file per security read through the shipped definition of it.
class HeldTextFileRunTest : public ShellFixture, public testing::WithParamInterface<HeldCase>
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        layProgramFolder();
        ASSERT_TRUE(QDir().mkpath(folder()));
        for (int s = 0; s < kHeldFileSecurities; ++s) {
            QFile file(textFile(s));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            float close = 20 + float(s);
            for (int day = 0; day < kHeldFileDays; ++day) {
                close += ((day + s) / (5 + s)) % 2 == 0 ? 1.0f : -0.7f;
                file.write(dayLine(kLastDay.addDays(day - kHeldFileDays + 1), close));
            }
        }
        const QString definitions = env.programDir() + QStringLiteral("/DataFormats/Import");
        ASSERT_TRUE(QDir().mkpath(definitions));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats/Import/") + kDefinition,
                                definitions + u'/' + kDefinition));
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        ASSERT_FALSE(db.execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = ?, nDirectDataSourceID = 4",
                                {env.path() + QStringLiteral("/text/"), kDefinition}));
    }
    void TearDown() override
    {
        window.ExitApplication();
        ShellFixture::TearDown();
    }

    static QByteArray dayLine(const QDate &day, float close)
    {
        return QStringLiteral("%1 %2 %2 %2 %2 100\n").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(close).toUtf8();
    }
    QString folder() const { return env.path() + QStringLiteral("/text/Shares"); }
    QString textFile(int s) const { return folder() + QStringLiteral("/A%1.txt").arg(s, 2, 10, QLatin1Char('0')); }

    template <typename Window>
    Window *child() const
    {
        return openChildWindow<Window>(window);
    }

    // View > Charts with the security's chart drawn.
    void showChart(const QString &code)
    {
        (void)answeringMessageBoxes([&] {
            ASSERT_TRUE(userChooseMenu(&window, {QStringLiteral("&View"), QStringLiteral("&Charts...")}));
            frmViewCharts *charts = child<frmViewCharts>();
            ASSERT_NE(charts, nullptr);
            userChoose(charts->scboCode(), code);
            EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
        });
        ASSERT_EQ(child<frmViewCharts>()->scboCode()->currentText(), code);
    }

    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Analysis > Pattern Recognizer over the folder, every price pattern from four weeks back.
    frmPatternRecog *openPatternRecognizer()
    {
        if (!userChooseItem(&window, window.GetMenu(51)))
            return nullptr;
        frmPatternRecog *patterns = child<frmPatternRecog>();
        if (!patterns)
            return nullptr;
        userChoose(patterns->scboPortfolio, QStringLiteral("Shares"));
        QListWidget *list = patterns->lstPatterns;
        for (int i = 0; i < list->count(); ++i) {
            list->scrollToItem(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            if (list->item(i)->checkState() != Qt::Checked)
                QTest::keyClick(list, Qt::Key_Space);
        }
        type(patterns->scbodteFrom->lineEdit(), QLocale::c().toString(kLastDay.addDays(-27), QStringLiteral("dd-MMM-yyyy")));
        return patterns;
    }

    // Run pressed from the program's loop, into a new portfolio: the status lines the progress
    // window showed, ending with its closing one, and the message boxes the run showed.
    struct Run
    {
        QStringList seen;
        QStringList told;
    };
    Run run(frmPatternRecog &patterns, const QString &into, const std::function<void(const QString &)> &onStatus = {})
    {
        Run result;
        type(patterns.txtNewPortfolio, into);
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            frmStatus *progress = frmStatus::instance();
            if (!progress || (!result.seen.isEmpty() && result.seen.last() == progress->statusText()))
                return;
            result.seen << progress->statusText();
            if (onStatus)
                onStatus(result.seen.last());
        });
        look.start();
        fromTheProgramsLoop([&] { result.told = answeringMessageBoxes([&] { userClick(patterns.cmdRun); }); });
        EXPECT_TRUE(waitUntil([] { return frmStatus::instance() && frmStatus::instance()->statusText().startsWith(u"Operation"); }));
        look.stop();
        if (frmStatus *progress = frmStatus::instance()) {
            result.seen << progress->statusText();
            progress->Unload();
        }
        settle();
        return result;
    }

    // The securities of the portfolio's charts, by their files' names.
    QStringList members(const QString &portfolio)
    {
        JetStatement rows(*window.database()->Database(),
                          u"SELECT c.sTEXTPath FROM PortfolioCharts pc JOIN Portfolio p ON p.nPortfolioID = pc.nPortfolioID"
                          u" JOIN Charts c ON c.nChartID = pc.nChartID WHERE p.sName = ?");
        rows.bindAll({portfolio});
        QStringList codes;
        while (rows.next())
            codes << QFileInfo(rows.columnText(0)).baseName();
        codes.sort();
        return codes;
    }

    static inline const QString kDefinition = QStringLiteral("Tickhaul text spaces.DEF");
    FixedClock clock{QDateTime(kLastDay, QTime(18, 0))};
    frmMDI window;
};

// The user starts the program, maybe looks at a chart, and a moment after the downloader locks
// that security's file to write it presses Run in the Pattern Recognizer: this first run of the
// program waits for the file, naming it and its holder, and reads it once it is let go, leaving
// nothing out. A later run under a new lock of the same file does the same.
TEST_P(HeldTextFileRunTest, TheFirstRunAfterAnotherProgramLocksAFileWaitsThenReadsIt)
{
    const HeldCase &c = GetParam();
    const LockWaitFor patient(std::chrono::seconds(30));
    start(window);
    if (c.chartShown) {
        ASSERT_NO_FATAL_FAILURE(showChart(QStringLiteral("A03")));
    }
    frmPatternRecog *patterns = openPatternRecognizer();
    ASSERT_NE(patterns, nullptr);
    ASSERT_EQ(patterns->scboPortfolio->currentText(), QStringLiteral("Shares"));

    const QFileInfo held(textFile(kHeld));
    QStringList found;
    for (const QString &into : {QStringLiteral("First"), QStringLiteral("Later")}) {
        SCOPED_TRACE(into.toStdString());
        HeldByAnotherProgram downloader(held.filePath(), QString::fromLatin1(kHoldingTest));
        ASSERT_TRUE(downloader.holds()) << downloader.said().toStdString();
        if (c.changedByHolder && into == QStringLiteral("First")) {
            QFile file(held.filePath());
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(dayLine(kLastDay.addDays(1), 40));
        }
        const QString waiting = QStringLiteral("Waiting: %1 in the folder %2 %3...")
                                    .arg(held.fileName(), QDir::toNativeSeparators(held.path()), downloader.holderNamed());
        const Run r = run(*patterns, into, [&](const QString &status) {
            if (status == waiting)
                downloader.release();
        });
        EXPECT_TRUE(r.seen.contains(waiting)) << r.seen.join(u'\n').toStdString();
        EXPECT_TRUE(r.told.isEmpty()) << r.told.join(u'\n').toStdString();
        ASSERT_FALSE(r.seen.isEmpty());
        EXPECT_TRUE(r.seen.last().startsWith(QStringLiteral("Operation completed! There w"))) << r.seen.last().toStdString();
        EXPECT_FALSE(r.seen.last().contains(QStringLiteral("left out"))) << r.seen.last().toStdString();
        found << members(into).join(u',');
    }
    // What an unheld run finds.
    const Run unheld = run(*patterns, QStringLiteral("Unheld"));
    ASSERT_FALSE(unheld.seen.isEmpty());
    ASSERT_TRUE(unheld.seen.last().startsWith(QStringLiteral("Operation completed! There w"))) << unheld.seen.last().toStdString();
    const QString expected = members(QStringLiteral("Unheld")).join(u',');
    ASSERT_TRUE(expected.contains(QStringLiteral("A03"))) << expected.toStdString();
    EXPECT_EQ(found, (QStringList{expected, expected}));
}

INSTANTIATE_TEST_SUITE_P(States, HeldTextFileRunTest,
                         testing::Values(HeldCase{"Untouched", false, false},
                                         HeldCase{"ChangedByItsHolderWhileItsChartIsShown", true, true}),
                         [](const testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

} // namespace
