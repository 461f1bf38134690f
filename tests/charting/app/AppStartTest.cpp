/*
 * Tests the start-up and shell helpers without opening a main window: switches and files on the
 * command line, the database file check, the menu table, the progress fraction and the refresh
 * bus. Tests that touch the disk work in a folder of their own from TestEnvironment, while the
 * others call the helpers with plain values. For the refresh bus, small receivers stand in for
 * child windows and record each call, so the tests can follow who is called and which message
 * stays pending when a window postpones its refresh.
 */
#include "charting/app/AppStart.h"
#include "charting/app/IChildForm.h"
#include "charting/app/MenuItems.h"
#include "charting/app/RefreshBus.h"
#include "charting/app/StatusProgress.h"
#include "charting/dataio/ImportSelection.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

TEST(AppStartTest, SwitchesAreFoundAnywhereInAnyCase)
{
    // A switch matches as a plain piece of text, so -debugLogging also turns on -DEBUG, and
    // letters before or after it do no harm.
    EXPECT_TRUE(AppStart::hasSwitch(QStringLiteral("a.csv -debugLogging"), QStringLiteral("-DEBUG")));
    EXPECT_TRUE(AppStart::hasSwitch(QStringLiteral("x-DebugLoggingy"), QStringLiteral("-DEBUGLOGGING")));
    EXPECT_FALSE(AppStart::hasSwitch(QStringLiteral("-DEBU"), QStringLiteral("-DEBUG")));
    // The minor number is padded to two digits, which keeps 4.01 and 4.10 apart.
    EXPECT_EQ(AppStart::versionText(4, 1), QStringLiteral("4.01"));
    EXPECT_EQ(AppStart::versionText(4, 10), QStringLiteral("4.10"));
    // A closing slash is cut off except for the root, which would otherwise become an empty path.
    EXPECT_EQ(AppStart::normalisedAppPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(AppStart::normalisedAppPath(QStringLiteral("/opt/corvane/")), QStringLiteral("/opt/corvane"));
}

TEST(AppStartTest, DatabaseFileChecks)
{
    TestEnvironment env;
    const QString path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
    EXPECT_EQ(AppStart::checkDatabaseFile(path), AppStart::DatabaseFileCheck::Missing);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file is still empty, so the check looks at the file itself and not at its content.
    EXPECT_EQ(AppStart::checkDatabaseFile(path), AppStart::DatabaseFileCheck::Ok);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(AppStart::checkDatabaseFile(path), AppStart::DatabaseFileCheck::ReadOnly);
    EXPECT_TRUE(AppStart::fatalDatabaseLogLine(AppStart::DatabaseFileCheck::ReadOnly, path)
                    .endsWith(QStringLiteral("marked as read only. The path is: ") + path));
    // A hidden database counts as missing.
    const QString hidden = QDir(env.programDir()).filePath(QStringLiteral(".CVN.mdb"));
    // Copied while the source is read-only, yet the answer is Missing and not ReadOnly.
    QFile::copy(path, hidden);
    EXPECT_EQ(AppStart::checkDatabaseFile(hidden), AppStart::DatabaseFileCheck::Missing);
}

TEST(AppStartTest, UpdateHelpersAreDeleted)
{
    TestEnvironment env;
    const QDir dir(env.programDir());
    for (const char *name : {"UImed.exe", "UAfterU.exe", "UOnClose.exe", "Other.exe"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // Each file is closed when its QFile leaves the loop body, so none is still open when the
        // helpers are deleted.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AppStart::DeleteUpdateHelpers(env.programDir());
    // Compares the whole folder listing, so it shows both that the three helpers are gone and that
    // an unrelated program stays.
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList{QStringLiteral("Other.exe")});
}

TEST(MenuItemsTest, TableHoldsEveryNumberOnce)
{
    std::set<int32_t> numbers;
    for (const MenuItems::Definition &definition : MenuItems::table())
        if (definition.number != 0) {
            SCOPED_TRACE(definition.name);
            EXPECT_TRUE(numbers.insert(definition.number).second);
        }
    // 11 is the toolbar's Print button; 64 and 65 are unused.
    EXPECT_EQ(numbers.size(), 78u);
    for (int32_t number : {11, 64, 65, 0, 82})
        EXPECT_EQ(MenuItems::find(number), nullptr) << number;
}

TEST(StatusProgressTest, ShowsBelowTheRoundedHundred)
{
    struct Row
    {
        float fraction;
        bool shows;
        bool inRange;
    };
    // The two answers are independent: 1.0 is in range but no longer shows, and -0.2 shows but is
    // out of range. The limit for showing lies between 0.98 and 0.99. As a percentage, 1e30 would
    // be far too large for a 32-bit integer.
    const Row rows[] = {{0.0f, true, true},   {0.5f, true, true},    {0.98f, true, true},
                        {0.99f, false, true}, {1.0f, false, true},   {100.0f, false, false},
                        {-0.2f, true, false}, {1e30f, false, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fraction);
        EXPECT_EQ(StatusProgress::shows(row.fraction), row.shows);
        EXPECT_EQ(StatusProgress::inRange(row.fraction), row.inRange);
    }
}

namespace {

class Receiver : public QObject, public IChildForm
{
public:
    bool postpone = false;
    QList<std::pair<int32_t, bool>> calls;
    // Returning true tells the bus that the refresh was postponed. A forced refresh is never
    // postponed, whatever the flag says.
    bool RefreshForm(int32_t message, bool force) override
    {
        calls.append({message, force});
        return postpone && !force;
    }
};

} // namespace

TEST(RefreshBusTest, PendingMessageFollowsPostponedRefreshes)
{
    Receiver main, a, b;
    QObject plain;   // no receiver: passed over
    a.postpone = b.postpone = true;
    // QPointer turns null when its window is destroyed, so the list never holds a dangling
    // pointer.
    const QList<QPointer<QObject>> windows{&main, &a, &plain, &b};
    QList<int32_t> changes;
    RefreshBus bus;
    bus.setPendingChanged([&](int32_t message) { changes.append(message); });

    // The fourth argument is the source, which is not called itself. Here main refreshes at once
    // and b postpones, which leaves 3 pending and reports one change.
    bus.SendRefresh(windows, 3, false, &a, nullptr);
    EXPECT_EQ(main.calls, (QList<std::pair<int32_t, bool>>{{3, false}}));
    EXPECT_TRUE(a.calls.isEmpty());
    EXPECT_EQ(bus.RefreshMessagePending(), 3);
    EXPECT_EQ(changes, QList<int32_t>{3});

    bus.SendRefresh(windows, 3, false, nullptr, nullptr);   // two windows postpone 3 again
    EXPECT_EQ(bus.RefreshMessagePending(), 3);
    bus.SendRefresh(windows, 2, false, nullptr, nullptr);   // a different one: everything
    EXPECT_EQ(bus.RefreshMessagePending(), 1);

    // The last argument limits the call to b. Being forced, b does not postpone and the pending
    // message drops to 0, while a keeps its two calls from the rounds before.
    bus.SendRefresh(windows, 1, true, nullptr, &b);
    EXPECT_EQ(b.calls.last(), (std::pair<int32_t, bool>{1, true}));
    EXPECT_EQ(a.calls.size(), 2);
    EXPECT_EQ(bus.RefreshMessagePending(), 0);
    EXPECT_EQ(changes.last(), 0);

    // Only and source the same window: nobody is called.
    const auto before = b.calls.size();
    bus.SendRefresh(windows, 4, false, &b, &b);
    EXPECT_EQ(b.calls.size(), before);
}

TEST(AppStartTest, CommandLineDecidesTheStartUpScreen)
{
    TestEnvironment env;
    QDir().mkpath(env.path());
    // A real, empty file, so the rows below can name a path that exists.
    const QString data = QDir(env.path()).filePath(QStringLiteral("prices.csv"));
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Row
    {
        QString line;
        AppStart::CommandLineRequest request;
        int selected;
    };
    // Switches alone leave the start-up screen in place, and a data file asks for an import. In
    // the last row the portfolio file decides the request although the quoted data file is still
    // selected, so the count is 1.
    const Row rows[] = {
        {QString(), AppStart::CommandLineRequest::StartupScreen, 0},
        {QStringLiteral("-DEBUG -debuglogging"), AppStart::CommandLineRequest::StartupScreen, 0},
        {data, AppStart::CommandLineRequest::ImportFiles, 1},
        {QStringLiteral("\"%1\" lists.CVP").arg(data), AppStart::CommandLineRequest::PortfolioFile, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        // Fresh for every row, so files selected by one command line do not count towards the
        // next.
        ImportSelection selection;
        QString portfolio;
        EXPECT_EQ(AppStart::ReadCommandLine(row.line, selection, portfolio), row.request);
        EXPECT_EQ(selection.count(), row.selected);
    }
}
