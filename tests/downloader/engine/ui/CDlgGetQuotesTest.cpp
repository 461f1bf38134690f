#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"
#include "platform/secrets/MemorySecretStore.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

MemorySecretStore &secretsForTest()
{
    static MemorySecretStore store;
    return store;
}

// The probe of the window asks loopback addresses only, where nothing answers.
void closeProbeSites()
{
    for (const char *site : {"us", "de", "hk"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_"_qs + QString::fromLatin1(site),
                                            LoopbackServer::ClosedPortBase());
}

TEST(CDlgGetQuotesTest, ModeAndServerDecideTheControls)
{
    TestEnvironment env;
    closeProbeSites();
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    EXPECT_TRUE(window.HistoricalChoice()->isChecked());
    EXPECT_EQ(window.DownloadButton()->text(), u"Download &historical data"_qs);
    EXPECT_EQ(window.MarketField()->count(), 4);
    EXPECT_EQ(window.MarketField()->currentText(), u"Yahoo USA"_qs);

    window.ServerField()->setCurrentText(QuoteSources::Intraday);
    EXPECT_EQ(window.PeriodicityField()->count(), 8);
    EXPECT_TRUE(window.UserField()->isEnabled());

    window.SingleSymbolChoice()->setChecked(true);
    auto *latest = window.findChildren<QRadioButton *>().at(2);
    latest->setChecked(true);
    EXPECT_EQ(window.DownloadButton()->text(), u"Download &latest data"_qs);
    EXPECT_EQ(window.MarketField()->count(), 22);
    EXPECT_EQ(window.MarketField()->currentIndex(), -1);
    EXPECT_TRUE(window.MarketField()->isEnabled());
    EXPECT_FALSE(window.UserField()->isEnabled());
}

TEST(CDlgGetQuotesTest, DownloadWithoutListsAsksForThem)
{
    TestEnvironment env;
    closeProbeSites();
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    window.ListField()->setCurrentText(QString());
    QStringList shown;
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    window.OnDownload();
    UiPrompts::SetMessageHandler({});
    EXPECT_EQ(shown, QStringList{u"Please select one or more symbol lists!"_qs});
}

} // namespace

namespace {

TEST(CDlgGetQuotesTest, ClosingDuringAStalledProbeReturnsAtOnce)
{
    TestEnvironment env;
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    for (const char *site : {"us", "de", "hk"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_"_qs + QString::fromLatin1(site),
                                            stalled.base());
    FakeReport report;
    FakeSymbolLists lists;
    auto window = std::make_unique<CDlgGetQuotes>(report, lists);
    QElapsedTimer clock;
    clock.start();
    while (stalled.requestCount() == 0 && clock.elapsed() < 5000)
        QThread::msleep(10);
    ASSERT_EQ(stalled.requestCount(), 1);
    clock.restart();
    window.reset();
    EXPECT_LT(clock.elapsed(), 500);
    // The probe's thread ends soon after, with the stalled request cancelled.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(stalled.requestCount(), 1);
}

} // namespace

namespace {

TEST(CDlgGetQuotesTest, MinuteIntervalsAskForTheTimeWindowAndCancelAbandons)
{
    TestEnvironment env;
    closeProbeSites();
    SecretStore::SetInstance(&secretsForTest());
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    window.HistoricalChoice()->setChecked(true);
    window.ServerField()->setCurrentText(QuoteSources::Intraday);
    window.PeriodicityField()->setCurrentText(u"5 minute"_qs);
    window.ListField()->setCurrentText(env.path() + u"/a.tkh"_qs);
    QString asked;
    whenModal([&asked](QWidget *modal) {
        asked = modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    window.OnDownload();
    SecretStore::SetInstance(nullptr);
    EXPECT_EQ(asked, u"Start/End Time"_qs);
    // Nothing was started: the used-list history is untouched.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"UsedDLLists"_qs, u"m_iCurrentNumber"_qs, 0), 0);
}

TEST(CDlgGetQuotesTest, LastUsedListsFillTheListField)
{
    TestEnvironment env;
    closeProbeSites();
    TickhaulProfile::WriteProfileInt(u"UsedDLLists"_qs, u"m_iCurrentNumber"_qs, 1);
    TickhaulProfile::WriteProfileString(u"UsedDLLists"_qs, u"m_strList0"_qs, u"/l/a.tkh;/l/b.tkh"_qs);
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    whenModal([](QWidget *modal) {
        auto *dialog = static_cast<CDlgLastUsedLists *>(modal);
        dialog->Tree()->setCurrentItem(dialog->Tree()->topLevelItem(0));
        dialog->accept();
    });
    window.LastUsedListsAction()->trigger();
    EXPECT_EQ(window.ListField()->currentText(), u"/l/a.tkh;/l/b.tkh"_qs);
}

} // namespace

namespace {

TEST(CDlgGetQuotesTest, EmptyingTheListFieldForgetsTheUsedListsAndPickersFillFolders)
{
    TestEnvironment env;
    closeProbeSites();
    TickhaulProfile::WriteProfileInt(u"UsedDLLists"_qs, u"m_iCurrentNumber"_qs, 1);
    TickhaulProfile::WriteProfileString(u"UsedDLLists"_qs, u"m_strList0"_qs, u"/l/a.tkh"_qs);
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    window.ListField()->setCurrentText(u"/l/a.tkh"_qs);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        asked << text;
        return answer;
    });
    window.OnEmptyListField();
    EXPECT_EQ(window.ListField()->currentText(), u"/l/a.tkh"_qs);
    answer = QMessageBox::Yes;
    window.OnEmptyListField();
    EXPECT_EQ(asked.value(0), u"Are you sure that you want to remove all symbol lists?"_qs);
    EXPECT_EQ(window.ListField()->currentText(), QString());
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"UsedDLLists"_qs, u"m_iCurrentNumber"_qs, 0), 0);
    UiPrompts::SetMessageHandler({});

    UiPrompts::SetFolderHandler([](const QString &, QWidget *, const QString &) { return u"/data/ms"_qs; });
    window.SingleSymbolChoice()->setChecked(true);
    ASSERT_EQ(window.FolderPickers().size(), 2);
    EXPECT_TRUE(window.FolderPickers()[0]->isEnabled());
    window.FolderPickers()[0]->click();
    UiPrompts::SetFolderHandler({});
    EXPECT_EQ(window.Request().m_strDirectory, u"/data/ms"_qs);
}

} // namespace
