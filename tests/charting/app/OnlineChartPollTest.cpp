#include "charting/chart/clsChart.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// CorvaneApp on the "Online" source, whose folder the downloader writes: the chart window shows
// the one security and is left to notice changes of its data file by itself.
class OnlineChartPollTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        layProgramFolder();
        QDir().mkpath(folder());
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder(), false), 0);
        ASSERT_EQ(writer.CreateSecurity(QStringLiteral("XYZ"), QStringLiteral("Xyz Ltd"), 1), 0);
        // Sixty days of closes rising and falling in turns of six, ending today.
        float close = 20;
        for (int i = 59; i >= 0; --i) {
            close += ((59 - i) / 6) % 2 == 0 ? 1.0f : -0.6f;
            ASSERT_EQ(writer.AppendRecord(day(-i), 0, close, close, close, close, 1000, 0), 0);
        }
        writer.CloseDirectory();
        {
            JetDatabase db;
            ASSERT_FALSE(db.open(databasePath()).has_value());
            ASSERT_FALSE(db.execute(u"UPDATE Options SET sTKHRootDir = ?, nDirectDataSourceID = 5",
                                    {env.path() + QStringLiteral("/online/")})
                             .has_value());
        }
        start(window);
        window.GetMenu(25)->trigger();
        QCoreApplication::processEvents();
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            if (auto *found = qobject_cast<frmViewCharts *>(sub->widget()))
                charts = found;
        ASSERT_NE(charts, nullptr);
        settleDisplay();
        SearchableCombo *codes = charts->scboCode();
        const int index = codes->findText(QStringLiteral("XYZ"));
        ASSERT_GE(index, 0) << codes->count();
        userChoose(codes, QStringLiteral("XYZ"));
        settleDisplay();
        ASSERT_NE(shown(), nullptr);
        ASSERT_EQ(shown()->GetLastClose().toDouble(), double(close));
        ASSERT_TRUE(charts->tmrCheckLastModified()->isActive());
    }
    void TearDown() override
    {
        window.ExitApplication();
        ShellFixture::TearDown();
    }

    QString folder() const { return env.path() + QStringLiteral("/online/Stocks"); }
    static int day(int offset)
    {
        const QDate d = QDate::currentDate().addDays(offset);
        return d.year() * 10000 + d.month() * 100 + d.day();
    }
    QString dataFile() const
    {
        return folder() + u'/' + QDir(folder()).entryList({QStringLiteral("f1.dat")}).value(0);
    }
    clsChart *shown() const { return charts->ctlChart(0)->Chart(); }
    double lastClose() const { return shown() ? shown()->GetLastClose().toDouble() : -1; }
    void settleDisplay()
    {
        for (int i = 0; i < 5 && charts->tmrDisplayChart()->isActive(); ++i) {
            charts->tmrDisplayChart_Timer();
            QCoreApplication::processEvents();
        }
    }
    // The file as last written an hour ago: a write now gives it another change time for sure.
    void ageDataFile()
    {
        QFile file(dataFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // The 10-second poll, ticking at once: its timer, not a call of its handler.
    void pollSoon() { charts->tmrCheckLastModified()->setInterval(50); }

    frmMDI window;
    frmViewCharts *charts = nullptr;
};

TEST_F(OnlineChartPollTest, ADownloadThatExtendsOrRewritesTheDataFileIsShownByThePoll)
{
    ageDataFile();
    pollSoon();
    // Records added, as a download adds the day.
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder()), 0);
        ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
        ASSERT_EQ(writer.AppendRecord(day(1), 0, 30, 30, 30, 30, 1000, 0), 0);
        writer.CloseDirectory();
    }
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 30.0; })) << lastClose();

    // The same number of records and the same size, the last day's prices replaced.
    ageDataFile();
    const qint64 size = QFileInfo(dataFile()).size();
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder()), 0);
        ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
        ASSERT_GE(writer.ChangeRecord(day(1), -1, 0, 34, 34, 34, 34, 1000, 0), 0);
        writer.CloseDirectory();
    }
    ASSERT_EQ(QFileInfo(dataFile()).size(), size);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 34.0; })) << lastClose();
}

TEST_F(OnlineChartPollTest, AFileTheDownloaderHoldsIsReadAgainAMomentLater)
{
    // The downloader writes the security while the user refreshes the chart: the file is locked
    // for the moment of the write and read when it is let go, instead of showing no records.
    CMetaStockWriter writer;
    ASSERT_EQ(writer.OpenDirectory(folder()), 0);
    ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
    ASSERT_EQ(writer.AppendRecord(day(1), 0, 31, 31, 31, 31, 1000, 0), 0);
    std::thread letGo([&writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.CloseDirectory();
    });
    window.GetMenu(30)->trigger();   // View > Refresh Chart
    settleDisplay();
    letGo.join();
    EXPECT_EQ(lastClose(), 31.0);
    EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
}

} // namespace
