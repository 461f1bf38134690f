/*
 * Drives the quote download window through its own widgets and checks the texts, states, requests
 * and opened pages that result. A test first makes its environment, then writes the probe's sites
 * into the profile and only then builds the window, because the probe starts with the window and
 * not when it is shown. Message boxes, folder choices and modal dialogs are answered by handlers
 * that have to be in place before the click that leads to them. Those handlers write into lists
 * local to the test, so they are taken out again before the test ends.
 */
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
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QAction>
#include <QDateEdit>
#include <QTest>
#include <QMenu>
#include <QToolButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The store is a function static, so the pointer handed to SecretStore::SetInstance stays valid
// however the test ends. What is written to it lasts for the whole run of the program.
MemorySecretStore &secretsForTest()
{
    static MemorySecretStore store;
    return store;
}

// The probe of the window asks loopback addresses only, where nothing answers.
void closeProbeSites()
{
    // Writes one key for each site, for example m_strSnapshotSite_us. Call it after the
    // TestEnvironment is made and before the window is built, or the probe may already have read
    // other addresses.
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
    // Choosing the source leaves the mode as it was.
    window.ListChoice()->setChecked(true);
    // No test code has picked a mode yet, so this also fixes historical data as the mode the
    // window starts in.
    EXPECT_TRUE(window.HistoricalChoice()->isChecked());
    EXPECT_EQ(window.DownloadButton()->text(), u"Download &historical data"_qs);
    EXPECT_EQ(window.MarketField()->count(), 4);
    EXPECT_EQ(window.MarketField()->currentText(), u"Yahoo USA"_qs);

    window.ServerField()->setCurrentText(QuoteSources::Intraday);
    // Picking the intraday server does two things at once: it refills the periodicity list and
    // opens the account fields that this server needs.
    EXPECT_EQ(window.PeriodicityField()->count(), 8);
    EXPECT_TRUE(window.UserField()->isEnabled());

    window.SingleSymbolChoice()->setChecked(true);
    // The button is found by its place among the window's radio buttons, counted from 0. A radio
    // button created ahead of it would shift the index and make the test check another choice.
    auto *latest = window.findChildren<QRadioButton *>().at(2);
    latest->setChecked(true);
    EXPECT_EQ(window.DownloadButton()->text(), u"Download &latest data"_qs);
    // Latest data swaps the four historical markets for a list of 22. The earlier choice, Yahoo
    // USA, is not carried over: the index is -1 until the user picks one.
    EXPECT_EQ(window.MarketField()->count(), 22);
    EXPECT_EQ(window.MarketField()->currentIndex(), -1);
    EXPECT_TRUE(window.MarketField()->isEnabled());
    // The server was left on intraday, yet the user field closes again, so the mode counts as well
    // as the server.
    EXPECT_FALSE(window.UserField()->isEnabled());
}

// The window shown with an empty list field; its messages are recorded and answered OK.
void showWithoutListsRecordingMessages(CDlgGetQuotes &window, QStringList &shown)
{
    // Whatever list the window filled in by itself is cleared, so that the download command has to
    // stop and ask for one.
    window.ListField()->setCurrentText(QString());
    // The handler keeps a reference to the caller's list, so the caller has to remove the handler
    // before that list goes out of scope.
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    window.show();
}

TEST(CDlgGetQuotesTest, DownloadWithoutListsAsksForThem)
{
    TestEnvironment env;
    closeProbeSites();
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    QStringList shown;
    showWithoutListsRecordingMessages(window, shown);
    userClick(window.DownloadButton());
    EXPECT_EQ(shown, QStringList{u"Please select one or more symbol lists!"_qs});

    // Enter anywhere runs the download command, whichever control has the focus.
    QList<QWidget *> focused = {window.ListField()->lineEdit(), window.ServerField(), window.UserField(),
                                window.findChild<QDateEdit *>()};
    // The Close button is the hard case: Enter on a focused push button would normally press it,
    // and here it has to start the download instead. It is found by its text.
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == u"&Close")
            focused << button;
    }
    // Four fields plus one Close button. A changed caption would leave four here and stop the
    // test, instead of silently dropping the hardest case.
    ASSERT_EQ(focused.size(), 5);
    for (QWidget *widget : focused) {
        // Cleared for each widget, so the comparison below also fails when one key press brings
        // the message twice.
        shown.clear();
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_EQ(shown, QStringList{u"Please select one or more symbol lists!"_qs}) << widget->metaObject()->className();
    }
    // The refused attempts must not have added empty entries to the list field.
    EXPECT_EQ(window.ListField()->count(), 0);
    UiPrompts::SetMessageHandler({});
}

} // namespace

namespace {

// A date typed whole over the field's text is the one the download asks for, read in the user's
// order of day, month and year; text that is no date is named and downloads nothing.
TEST(CDlgGetQuotesTest, TypedDatesAreTheOnesDownloaded)
{
    TestEnvironment env;
    closeProbeSites();
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    QStringList shown;
    showWithoutListsRecordingMessages(window, shown);
    // The fields in the window's order: Start Date, End Date.
    const QList<QDateEdit *> dates = window.findChildren<QDateEdit *>();
    ASSERT_EQ(dates.size(), 2);
    QDateEdit *end = dates.at(1);
    // The steps share one window and build on each other. The third types 31 Feb 2025, which is
    // refused, so the date expected afterwards is still 14 Feb 2025 from the second step.
    const struct { QString typed; QDate asked; QString message; } cases[] = {
        {u"3 Mar 2025"_qs, QDate(2025, 3, 3), u"Please select one or more symbol lists!"_qs},
        {QLocale::system().toString(QDate(2025, 2, 14), QLocale::ShortFormat), QDate(2025, 2, 14),
         u"Please select one or more symbol lists!"_qs},
        {u"31 Feb 2025"_qs, QDate(2025, 2, 14), u"\"31 Feb 2025\" is no date."_qs}};
    for (const auto &step : cases) {
        SCOPED_TRACE(step.typed.toStdString());
        shown.clear();
        end->setFocus();
        // Selects the whole text first, so that the typed date replaces it instead of being
        // inserted into it.
        QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(end, step.typed);
        // Return both takes over the typed text and runs the download. With a good date the
        // command gets as far as the missing list; with a bad one it stops at the date, so a
        // single message tells which check ended it.
        QTest::keyClick(end, Qt::Key_Return);
        // Only the start is compared, which leaves room for further text after the refused date.
        EXPECT_TRUE(shown.size() == 1 && shown.first().startsWith(step.message)) << shown.join(u'|').toStdString();
        EXPECT_EQ(window.Request().m_end, step.asked);
        EXPECT_EQ(end->date(), step.asked);
    }

    // Both dates typed as a user types them, capitals with Shift, each field left by Tab or
    // Shift+Tab: the focus goes on to the next field and the dates typed are the ones asked for.
    shown.clear();
    // QApplication::focusWidget gives a widget only while a window of the program is active, and
    // the typing below sends its keys there.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus is asked for again at each key, so a field that lost it in the middle of a date
    // would show up as a wrong date.
    const auto typeOver = [](const QString &text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), char(c.toLatin1()), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    };
    dates.at(0)->setFocus(Qt::MouseFocusReason);
    typeOver(u"4 DEC 2020"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), end);
    typeOver(u"14 Dec 2026"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dates.at(0));
    // Leaving a field that holds a good date must not bring up any message.
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(window.Request().m_start, QDate(2020, 12, 4));
    EXPECT_EQ(window.Request().m_end, QDate(2026, 12, 14));
    UiPrompts::SetMessageHandler({});
}

TEST(CDlgGetQuotesTest, ClosingDuringAStalledProbeReturnsAtOnce)
{
    TestEnvironment env;
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    // All the sites lead to the same server, so a request to a second site after the first was
    // given up would be counted there too.
    for (const char *site : {"us", "de", "hk"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_"_qs + QString::fromLatin1(site),
                                            stalled.base());
    FakeReport report;
    FakeSymbolLists lists;
    // Held by pointer so that the test can destroy the window at a chosen moment, while the
    // request is still open.
    auto window = std::make_unique<CDlgGetQuotes>(report, lists);
    // Waits until the request has really arrived; closing earlier would test a probe that had not
    // begun. The 20000 milliseconds are only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.requestCount() == 1; }, 20000));
    // The window goes while its probe waits on a server that never answers; the probe's thread then
    // gives up the stalled request, long before its time-out, and asks for nothing more.
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stalled.hangUpCount() == 1; }, 20000));
    // Gives events still queued a turn before the requests are counted.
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
    // Any text in the list field gets the command past the check for missing lists. The test never
    // creates the file, as the command ends before a download starts.
    window.ListField()->setCurrentText(env.path() + u"/a.tkh"_qs);
    QStringList asked;
    UiPrompts::SetMessageHandler([&asked](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        // Keeps the first 40 characters, which is why the expected texts break off in the middle
        // of a word.
        asked << text.left(40);
        return QMessageBox::Ok;
    });
    // Without the service's account the command ends before it asks for the time window.
    window.show();
    userClick(window.DownloadButton());
    EXPECT_EQ(asked, QStringList{u"You have to enter a user name and passwo"_qs});

    window.UserField()->setText(u"demo"_qs);
    window.PasswordField()->setText(u"code"_qs);
    asked.clear();
    // Set up before the click, because the dialog runs inside it. Its title goes into the same
    // list as the messages, so the comparison at the end also checks the order.
    whenModal([&asked](QWidget *modal) {
        asked << modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    userClick(window.DownloadButton());
    UiPrompts::SetMessageHandler({});
    SecretStore::SetInstance(nullptr);
    // The once-only note comes first; Cancel on the time window starts no download window.
    EXPECT_EQ(asked, (QStringList{u"Note: You will get a maximum of 500 hist"_qs, u"Start/End Time"_qs}));
}

TEST(CDlgGetQuotesTest, LastUsedListsFillTheListField)
{
    TestEnvironment env;
    closeProbeSites();
    // One remembered entry, numbered from 0, which itself holds two list paths joined by a
    // semicolon. The entry has to come back into the field whole.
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
    window.show();
    ASSERT_TRUE(userChooseFromMenu(window.BrowseButton(), window.LastUsedListsAction()->text()));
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
    // The handler captures this by reference, so changing it later changes the reply: first No,
    // which must leave the field alone, then Yes.
    QMessageBox::StandardButton answer = QMessageBox::No;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        asked << text;
        return answer;
    });
    window.show();
    userClick(window.EmptyListsButton());
    EXPECT_EQ(window.ListField()->currentText(), u"/l/a.tkh"_qs);
    answer = QMessageBox::Yes;
    userClick(window.EmptyListsButton());
    EXPECT_EQ(asked.value(0), u"Are you sure that you want to remove all symbol lists?"_qs);
    EXPECT_EQ(window.ListField()->currentText(), QString());
    // The default is 0 as well, so this holds whether the count was set to 0 or its key was
    // removed.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"UsedDLLists"_qs, u"m_iCurrentNumber"_qs, 0), 0);
    UiPrompts::SetMessageHandler({});

    UiPrompts::SetFolderHandler([](const QString &, QWidget *, const QString &) { return u"/data/ms"_qs; });
    // The first folder picker has to be enabled for the click below to count, and that is checked
    // in single symbol mode.
    window.SingleSymbolChoice()->setChecked(true);
    ASSERT_EQ(window.FolderPickers().size(), 2);
    EXPECT_TRUE(window.FolderPickers()[0]->isEnabled());
    window.FolderPickers()[0]->click();
    UiPrompts::SetFolderHandler({});
    EXPECT_EQ(window.Request().m_strDirectory, u"/data/ms"_qs);
}

} // namespace

namespace {

TEST(CDlgGetQuotesTest, LookUpOpensThePageOfTheChosenMarket)
{
    TestEnvironment env;
    closeProbeSites();
    FakeReport report;
    FakeSymbolLists lists;
    CDlgGetQuotes window(report, lists);
    QStringList opened;
    GetQuotesServices services;
    // Takes the place of opening a browser: the address is noted and reported as opened.
    services.openAddress = [&opened](const QString &address) {
        opened << address;
        return true;
    };
    window.SetServices(services);
    window.ListChoice()->setChecked(true);
    EXPECT_FALSE(window.LookUpButton()->isEnabled());
    window.SingleSymbolChoice()->setChecked(true);
    ASSERT_TRUE(window.LookUpButton()->isEnabled());

    // Latest data: by the market place's server index; historical: by the four-entry list.
    auto *latest = window.findChildren<QRadioButton *>().at(2);
    // The page's host follows the market: Switzerland leads to the German page, while Korea, the
    // USA and an empty choice lead to the address without a country prefix.
    const struct { bool historical; QString market; const char *site; } cases[] = {
        {false, u"Yahoo Switzerland"_qs, "https://de.finance.yahoo.com/lookup"},
        {false, u"Yahoo Norway"_qs, "https://no.finance.yahoo.com/lookup"},
        {false, u"Yahoo United Kingdom"_qs, "https://uk.finance.yahoo.com/lookup"},
        {false, u"Yahoo Korea"_qs, "https://finance.yahoo.com/lookup"},
        {false, QString(), "https://finance.yahoo.com/lookup"},
        {true, u"Yahoo Canada"_qs, "https://ca.finance.yahoo.com/lookup"},
        {true, u"Yahoo United Kingdom"_qs, "https://uk.finance.yahoo.com/lookup"},
        {true, u"Yahoo USA"_qs, "https://finance.yahoo.com/lookup"},
    };
    for (const auto &c : cases) {
        (c.historical ? window.HistoricalChoice() : latest)->setChecked(true);
        // The mode is set before this because it swaps the entries, and the market has to be
        // looked up in the list now in place. findText gives -1 for a text that is not there,
        // which leaves no market chosen.
        window.MarketField()->setCurrentIndex(window.MarketField()->findText(c.market));
        opened.clear();
        userClick(window.LookUpButton());
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.site)}) << c.market.toStdString();
    }

    // The menu: Yahoo's US page, and the services' pages on their configured hosts.
    const QList<QAction *> menu = window.LookUpButton()->menu()->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu.at(1)->text(), u'&' + QuoteSources::IntradayWebName);
    QStringList shown;
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    opened.clear();
    window.show();
    // No MSN host is configured yet, so the choice opens nothing and names the missing setting.
    EXPECT_TRUE(userChooseFromMenu(window.LookUpButton(), u"&MSN"_qs));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shown, QStringList{ServiceHosts::MissingHostText(u"URLSettings/m_strMsnChartServer"_qs)});
    // The hosts are written while the window is already open, so the menu has to read them when an
    // entry is chosen and not when the window is built.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strMsnChartServer"_qs, u"http://msn.test"_qs);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strIntradayServer"_qs, u"http://feed.test"_qs);
    for (QAction *action : menu)
        EXPECT_TRUE(userChooseFromMenu(window.LookUpButton(), action->text()));
    UiPrompts::SetMessageHandler({});
    EXPECT_EQ(opened, (QStringList{u"https://finance.yahoo.com/lookup"_qs, u"http://feed.test/home/misc/symbol_search.asp"_qs,
                                   u"http://msn.test/investor/common/find.asp"_qs}));
}

} // namespace
