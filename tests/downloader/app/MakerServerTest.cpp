/*
 * Checks the parts that work with a server's answers: split events, exchange lookups, the update
 * check and the renewal of standard symbol lists. Split and exchange tests pass answer lines in
 * directly, the others use a server on the local machine. For a list update, a test puts the old
 * list and its MetaStock data on disk, sets the answer and calls UpdateList. It then compares the
 * outcome, the log lines, the list file and the stored securities, since an update can touch all
 * of them.
 */
#include "downloader/app/CSymbolList.h"
#include "downloader/app/ExchangeLookups.h"
#include "downloader/app/SplitScan.h"
#include "downloader/app/SymbolListUpdate.h"
#include "downloader/app/UpdateCheck.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <tuple>

namespace {

QString path(const TestEnvironment &env, const QString &name) { return QDir(env.path()).filePath(name); }

// Each entry uses its symbol as download symbol too. The folder is created first because Write
// does not do so. Letter sub-folders stay off, so tests that need them build their list by hand.
void writeList(const QString &file, const QString &folder, const QList<std::pair<QString, QString>> &entries)
{
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(folder);
    for (const auto &[name, symbol] : entries) {
        list.m_arrNames << name;
        list.m_arrSymbols << symbol;
        list.m_arrDownloadSymbols << symbol;
    }
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(list.Write(file));
}

TEST(SplitScanTest, ReferenceDayAndEvents)
{
    // The server lists the events of the day before; only on a Sunday does the scan step back two
    // days, to the Friday. A Monday therefore asks for the Sunday, not for the Friday's events.
    struct Case { const char *name; QDate today; QDate reference; };
    // The rows cross the ends of months and years: Sunday 3 January 2027 less two days is 1
    // January, and the first of March 2028 less one is 29 February. The two clock rows hold the
    // step to calendar days.
    const Case cases[] = {
        {"a Monday", QDate(2026, 12, 14), QDate(2026, 12, 13)},
        {"a Sunday", QDate(2026, 12, 13), QDate(2026, 12, 11)},
        {"a Saturday", QDate(2026, 12, 12), QDate(2026, 12, 11)},
        {"a Wednesday", QDate(2026, 12, 16), QDate(2026, 12, 15)},
        {"New Year's Day, a Friday", QDate(2027, 1, 1), QDate(2026, 12, 31)},
        {"the first Sunday of a year", QDate(2027, 1, 3), QDate(2027, 1, 1)},
        {"a Sunday the first of March", QDate(2026, 3, 1), QDate(2026, 2, 27)},
        {"the first of a leap March", QDate(2028, 3, 1), QDate(2028, 2, 29)},
        {"the Sunday the clocks go forward", QDate(2026, 3, 29), QDate(2026, 3, 27)},
        {"the Monday after the clocks go back", QDate(2026, 10, 26), QDate(2026, 10, 25)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitScan::ReferenceDate(c.today), c.reference) << c.name;
    // The fields are date, a text, then the symbol. The second line has another date and the third
    // stops before the symbol, so both are passed over, and the rest keep their order.
    const QStringList lines{u"20261211|x|AAPL|2:1"_qs, u"20261210|x|MSFT"_qs, u"20261211|short"_qs, u"20261211|y|IBM"_qs};
    EXPECT_EQ(SplitScan::EventSymbols(lines, QDate(2026, 12, 11)), (QStringList{u"AAPL"_qs, u"IBM"_qs}));
}

TEST(SplitScanTest, MarksEveryListButNoSplitOnes)
{
    TestEnvironment env;
    writeList(path(env, u"a.tkh"_qs), u"A"_qs, {{u"Apple"_qs, u"AAPL"_qs}, {u"IBM"_qs, u"IBM"_qs}});
    writeList(path(env, u"b.tkh"_qs), u"B"_qs, {{u"Apple"_qs, u"AAPL"_qs}});
    writeList(path(env, u"no_split.tkh"_qs), u"C"_qs, {{u"Apple"_qs, u"AAPL"_qs}});
    writeList(path(env, u"d.tkh"_qs), u"D"_qs, {{u"Oracle"_qs, u"ORCL"_qs}});
    // The last three must stay unmarked for different reasons: the third holds AAPL but is named
    // no_split, the fourth holds no event symbol, and the fifth does not exist, which must not
    // stop the scan.
    const QStringList lists{path(env, u"a.tkh"_qs), path(env, u"b.tkh"_qs), path(env, u"no_split.tkh"_qs),
                            path(env, u"d.tkh"_qs), path(env, u"missing.tkh"_qs)};
    const SplitScan::Marks marks = SplitScan::MarkLists(lists, {u"AAPL"_qs, u"IBM"_qs});
    EXPECT_EQ(marks.listPaths, lists.mid(0, 2));
    // The report goes list by list and, within a list, symbol by symbol, so AAPL appears twice
    // with different paths.
    EXPECT_EQ(marks.report, u"AAPL - ("_qs + lists.at(0) + u")\r\nIBM - ("_qs + lists.at(0) + u")\r\nAAPL - ("_qs
                                + lists.at(1) + u")\r\n"_qs);
    // The marks stand in header line 7.
    const auto line7 = [](const QString &file) {
        // Reads the raw file, since the mark has to be on disk and not just in memory. value(6)
        // gives an empty text when there are fewer lines, so a bad file fails the comparison
        // instead of ending the test program.
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll()).split(u"\r\n"_qs).value(6);
    };
    // Each symbol is followed by a semicolon, the last one too. This is the header line
    // CSymbolList::Read uses as its filter, so the marks choose what a filtered read keeps.
    EXPECT_EQ(line7(lists.at(0)), u"AAPL;IBM;"_qs);
    EXPECT_EQ(line7(lists.at(1)), u"AAPL;"_qs);
    EXPECT_EQ(line7(lists.at(2)), u"Reserved"_qs);
}

TEST(ExchangeLookupsTest, RowsAndCodes)
{
    struct Case { const char *name; QString line; bool duplicates; bool isin; QList<SymbolListEdits::Row> rows; bool reported; };
    // A line is name, symbol and ISIN. When ISINs are wanted, the ISIN becomes the symbol and the
    // line's symbol stays the download symbol. "N/A" falls back to the symbol, but a field that is
    // absent leaves the symbol empty. A line without a symbol field gives no row.
    const Case cases[] = {
        {"ISIN missing", u"Acme|ACM.DE|N/A"_qs, false, true, {{u"Acme"_qs, u"ACM.DE"_qs, u"ACM.DE"_qs}}, false},
        {"ISIN given", u"Acme|ACM.DE|DE0001234567"_qs, false, true, {{u"Acme"_qs, u"DE0001234567"_qs, u"ACM.DE"_qs}}, false},
        {"ISIN absent", u"Acme|ACM.DE"_qs, false, true, {{u"Acme"_qs, QString(), u"ACM.DE"_qs}}, false},
        {"no ISIN wanted", u"Acme|ACM.DE|DE0001234567"_qs, false, false, {{u"Acme"_qs, u"ACM.DE"_qs, u"ACM.DE"_qs}}, false},
        {"duplicate", u"Old|OLD.DE"_qs, true, false, {}, true},
        {"duplicate unchecked", u"Old|OLD.DE"_qs, false, false, {{u"Old"_qs, u"OLD.DE"_qs, u"OLD.DE"_qs}}, false},
        {"no symbol field", u"Lonely"_qs, false, false, {}, false},
    };
    for (const Case &c : cases) {
        QString report;
        // OLD.DE is the one symbol already known. It matters just when duplicates are checked:
        // then the row is left out and the report says so.
        const QList<SymbolListEdits::Row> rows = ExchangeLookups::ExchangeRows({c.line}, {u"OLD.DE"_qs}, c.duplicates, c.isin, report);
        // Stops the test on different sizes, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(QStringList({rows.at(i).name, rows.at(i).symbol, rows.at(i).downloadSymbol}),
                      QStringList({c.rows.at(i).name, c.rows.at(i).symbol, c.rows.at(i).downloadSymbol}))
                << c.name;
        EXPECT_EQ(report.isEmpty(), !c.reported) << c.name;
    }
    QString report;
    // An empty line in front leaves no rows, although "A|B" behind it has both fields.
    EXPECT_TRUE(ExchangeLookups::ExchangeRows({QString(), u"A|B"_qs}, {}, false, false, report).isEmpty());
    // The number comes first in the query, then the codes, all separated by bars. In the answer,
    // the limit of 2 stops before X3, and an empty code is kept as an empty text instead of being
    // dropped.
    EXPECT_EQ(ExchangeLookups::CodesQuery(0, {u"A"_qs, u"B"_qs, u"C"_qs}), u"0|A|B|C"_qs);
    EXPECT_EQ(ExchangeLookups::CodesOfRows({u"A|X1"_qs, QString(), u"B|"_qs, u"C|X3"_qs}, 2), (QStringList{u"X1"_qs, QString()}));
}

TEST(UpdateCheckTest, VersionAndNotes)
{
    // Any path but the expected one gets a 404, so a wrong address cannot give the version looked
    // for.
    LoopbackServer server([](const QString &requested) -> QByteArray {
        return requested == u"/updates/tkh.txt" ? QByteArray("7.2.0.0\r\nFaster downloads\r\nNew lists\r\n")
                                                : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    const std::optional<UpdateCheck::Latest> latest = UpdateCheck::Fetch(server.base());
    ASSERT_TRUE(latest);
    // The first line is the version. The remaining ones become the notes, with "\r\n" turned into
    // "\n" and a line end after the last.
    EXPECT_EQ(latest->version, u"7.2.0.0"_qs);
    EXPECT_EQ(latest->notes, u"Faster downloads\nNew lists\n"_qs);
    EXPECT_TRUE(latest->IsNewer());
    EXPECT_EQ(server.requests().value(0).userAgent, u"TKH update check"_qs);
    // With nobody listening on the port, the result is an empty optional.
    EXPECT_FALSE(UpdateCheck::Fetch(LoopbackServer::ClosedPortBase()));
}

// Joins an update object to a local server and a log. The handler reads answer when a request
// comes in, so a test sets it before UpdateList. Members are destroyed in reverse order, which
// keeps answer alive longer than the server and the server longer than the update.
class SymbolListUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        update.m_strServer = server.base();
        update.m_strRootDir = path(env, u"lists"_qs);
        // Progress and result share one log line: a call with replaceLast swaps the last line for
        // its final form, which is why the tests expect single lines. The check for an empty log
        // is needed because removeLast must not be called on an empty list.
        update.m_addLine = [this](const QString &line, bool replaceLast) {
            if (replaceLast && !lines.isEmpty())
                lines.removeLast();
            lines << line;
        };
    }
    static QByteArray listFile(const QByteArray &entries)
    {
        // Three line ends make one entry, so "Apple\r\nAAPL\r\nAAPL\r\n" gives a count of 1 and an
        // empty text gives 0. The folder name ServerFolder lets a test see whether the user's own
        // folder survives.
        const QByteArray count = QByteArray::number(entries.count("\r\n") / 3);
        return "Tickhaul V7.1\r\n" + count + "\r\nServerFolder\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\nReserved\r\n"
            + entries;
    }

    TestEnvironment env;
    QByteArray answer;
    LoopbackServer server{[this](const QString &requested) -> QByteArray {
        // The request arrives with its blanks percent-encoded and is decoded before the
        // comparison. Other paths get a 404.
        return QUrl::fromPercentEncoding(requested.toLatin1()) == u"/tkh/symbol lists71/USA/Dow Jones 30 Industrials.txt"
            ? answer
            : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }};
    SymbolListUpdate update;
    QStringList lines;
    const SymbolListUpdate::StandardList dow{u"Dow Jones 30 Industrials"_qs, u"USA"_qs};
};

TEST_F(SymbolListUpdateTest, NewListIsTakenAsItComes)
{
    answer = listFile("Apple\r\nAAPL\r\nAAPL\r\n");
    // There is no list on disk yet, so nothing is compared and no old entries can be lost.
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Created);
    EXPECT_EQ(lines, QStringList{u"Downloading list Dow Jones 30 Industrials... New list created - OK!"_qs});
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(update.ListPath(dow), true, false));
    EXPECT_EQ(list.m_arrSymbols, QStringList{u"AAPL"_qs});
    // Adding or dropping a standard list means changing this number.
    EXPECT_EQ(SymbolListUpdate::StandardLists().size(), 127);
}

TEST_F(SymbolListUpdateTest, ChangesReplaceEntriesKeepFoldersAndDeleteLeavers)
{
    const QString folder = path(env, u"ms"_qs);
    {
        // The inner block ends the writer before the update works on the same folder.
        CMetaStockWriter writer;
        ASSERT_GE(writer.CreateDirectory(folder, false), 0);
        ASSERT_GE(writer.CreateSecurity(u"IBM"_qs, u"IBM"_qs, 1), 0);
        ASSERT_GE(writer.CreateSecurity(u"AAPL"_qs, u"Apple"_qs, 1), 0);
        writer.CloseDirectory();
    }
    writeList(update.ListPath(dow), folder, {{u"Apple"_qs, u"AAPL"_qs}, {u"IBM"_qs, u"IBM"_qs}});
    // Compared with the list on disk, Oracle is new and IBM has left.
    answer = listFile("Apple\r\nAAPL\r\nAAPL\r\nOracle\r\nORCL\r\nORCL\r\n");
    QString confirmed;
    update.m_bConfirmChanges = true;
    // The function keeps a reference to a local variable, so it may be called just while this test
    // runs.
    update.m_confirm = [&confirmed](const QString &changes) {
        confirmed = changes;
        return true;
    };
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Changed);
    // The question starts with the list's name and a blank line, followed by the comparison
    // report, one change per line.
    EXPECT_EQ(confirmed, u"Dow Jones 30 Industrials\r\n\r\nNew security: Oracle (ORCL)\r\nRemoved: IBM (IBM)\r\n"_qs);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(update.ListPath(dow), true, false));
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"AAPL"_qs, u"ORCL"_qs}));
    // The answer names ServerFolder, but the user's folder must stay, or the list would lose touch
    // with its stored data.
    EXPECT_EQ(list.GetMetaStockFolder(false), folder);
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(folder), 0);
    // Removing a leaver takes its data out of the MetaStock folder as well. Apple is in both lists
    // and must not be touched.
    EXPECT_FALSE(reader.HasSymbol(u"IBM"_qs));
    EXPECT_TRUE(reader.HasSymbol(u"AAPL"_qs));
    EXPECT_FALSE(QFile::exists(path(env, u"lists/USA/Dow Jones 30 Industrials.tk_"_qs)));

    // The same answer again changes nothing and leaves no temporary file.
    lines.clear();
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Unchanged);
    EXPECT_EQ(lines, QStringList{u"Inspecting Dow Jones 30 Industrials... No changes."_qs});
    EXPECT_FALSE(QFile::exists(path(env, u"lists/USA/Dow Jones 30 Industrials.tk_"_qs)));
}

// A leaver is removed wherever the list stores it: in the letter's sub-folder of a list split
// by letters, and by its symbol when its name holds brackets of its own.
TEST_F(SymbolListUpdateTest, LeaversAreRemovedFromLetterFoldersAndNamesWithBrackets)
{
    struct Case
    {
        const char *name;
        bool byLetter;
        QString leaverName;
    };
    // The report line reads "Removed: Intl Business Machines (NY) (IBM)". Taking the first
    // brackets would give NY as the symbol and leave IBM in place. The last row combines this with
    // the letter folder.
    const Case cases[] = {
        {"a list split by letters", true, u"IBM"_qs},
        {"a name with brackets", false, u"Intl Business Machines (NY)"_qs},
        {"both", true, u"Intl Business Machines (NY)"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the row's index, so each row gets its own
        // folder, ms_0 to ms_2, and finds nothing left by the one before.
        const QString folder = path(env, u"ms_"_qs + QString::number(&c - cases));
        const QString ibmFolder = c.byLetter ? folder + u"/I"_qs : folder;
        const QString appleFolder = c.byLetter ? folder + u"/A"_qs : folder;
        for (const auto &[where, symbol, name] : {std::tuple{ibmFolder, u"IBM"_qs, c.leaverName},
                                                  std::tuple{appleFolder, u"AAPL"_qs, u"Apple"_qs}}) {
            CMetaStockWriter writer;
            ASSERT_GE(writer.CreateDirectory(where, false), 0);
            ASSERT_GE(writer.CreateSecurity(symbol, name, 1), 0);
            // One record each, so the removal has to deal with stored data and not just with an
            // entry in the folder.
            ASSERT_GE(writer.AppendRecord(20240102, 0, 10.0f, 11.0f, 9.0f, 10.5f, 1000, 0), 0);
            writer.CloseDirectory();
        }
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(folder);
        // This switch is the reason writeList is not used here.
        list.m_bMetaStockSubDirs = c.byLetter ? 1 : 0;
        list.m_arrNames = QStringList{u"Apple"_qs, c.leaverName};
        list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"AAPL"_qs, u"IBM"_qs};
        QDir().mkpath(QFileInfo(update.ListPath(dow)).path());
        ASSERT_TRUE(list.Write(update.ListPath(dow)));
        answer = listFile("Apple\r\nAAPL\r\nAAPL\r\nOracle\r\nORCL\r\nORCL\r\n");

        EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Changed);
        CMetaStockReader reader;
        ASSERT_GE(reader.OpenDirectory(ibmFolder), 0);
        EXPECT_FALSE(reader.HasSymbol(u"IBM"_qs));
        ASSERT_GE(reader.OpenDirectory(appleFolder), 0);
        EXPECT_TRUE(reader.HasSymbol(u"AAPL"_qs));
        TickhaulApp::CSymbolList updated;
        ASSERT_TRUE(updated.Read(update.ListPath(dow), true, false));
        // The answer's header says 0 for sub-folders, yet the user's setting must be kept.
        // Otherwise later runs would look for the data in the wrong folder.
        EXPECT_EQ(updated.m_bMetaStockSubDirs, c.byLetter ? 1 : 0);
    }
}

// A leaver whose data file another writer keeps is left in place, deleted or moved alike, and
// the log names it with the holder instead of passing over it.
TEST_F(SymbolListUpdateTest, ALeaverAnotherWriterKeepsIsLeftAndTheLogSaysSo)
{
    // Stays in scope for the whole test, so both rounds run with the wait of 100 milliseconds.
    const LockWaitFor shortWait(std::chrono::milliseconds(100));
    for (const bool keepDeleted : {false, true}) {
        SCOPED_TRACE(keepDeleted ? "moved aside" : "deleted");
        // The log is counted below, so messages from the first round must not remain.
        lines.clear();
        const QString folder = path(env, keepDeleted ? u"ms_moved"_qs : u"ms_deleted"_qs);
        writeList(update.ListPath(dow), folder, {{u"IBM"_qs, u"IBM"_qs}, {u"Apple"_qs, u"AAPL"_qs}});
        for (const QString &symbol : {u"IBM"_qs, u"AAPL"_qs}) {
            CMetaStockWriter writer;
            // Runs once per symbol on the same folder. The second call must keep the IBM created
            // by the first, which the reader at the end depends on.
            ASSERT_GE(writer.CreateDirectory(folder, false), 0);
            ASSERT_GE(writer.CreateSecurity(symbol, symbol, 1), 0);
            ASSERT_GE(writer.AppendRecord(20240102, 0, 10.0f, 11.0f, 9.0f, 10.5f, 1000, 0), 0);
            writer.CloseDirectory();
        }
        update.m_bStoreDeletedSec = keepDeleted;
        update.m_strDeletedDirectory = path(env, u"deleted"_qs);
        answer = listFile("Apple\r\nAAPL\r\nAAPL\r\n");

        // The order matters: open the folder, select IBM, then hold what is selected. The hold
        // lasts through UpdateList, so removing IBM's data has to fail.
        CMetaStockWriter holder;
        ASSERT_GE(holder.OpenDirectory(folder), 0);
        ASSERT_GE(holder.FindSecurity(u"IBM"_qs), 0);
        ASSERT_EQ(holder.HoldSelected(), 0);
        // The list itself is still renewed, although the leaver's data stays. The outcome tells
        // about the list, the log about the data.
        EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Changed);
        holder.ReleaseSelected();
        holder.CloseDirectory();

        // One message per round, with symbol and folder. The reason after the colon is left open
        // by the comparison.
        EXPECT_EQ(lines.filter(u"Removing IBM from "_qs + folder + u" failed: "_qs).size(), 1) << lines.join(u'|').toStdString();
        CMetaStockReader reader;
        ASSERT_GE(reader.OpenDirectory(folder), 0);
        EXPECT_TRUE(reader.HasSymbol(u"IBM"_qs));
    }
}

TEST_F(SymbolListUpdateTest, DeclinedAndUnreachable)
{
    writeList(update.ListPath(dow), path(env, u"ms"_qs), {{u"IBM"_qs, u"IBM"_qs}});
    answer = listFile("IBM\r\nIBM\r\nIBM\r\nApple\r\nAAPL\r\nAAPL\r\n");
    update.m_bConfirmChanges = true;
    // Refusing keeps the old list on disk: Apple, new in the answer, must not appear in it.
    update.m_confirm = [](const QString &) { return false; };
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Declined);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(update.ListPath(dow), true, false));
    EXPECT_EQ(list.m_arrSymbols, QStringList{u"IBM"_qs});

    lines.clear();
    // Nothing listens on this port. A failed connection gives an outcome and a log line of its
    // own, apart from an answer that is no list.
    update.m_strServer = LoopbackServer::ClosedPortBase();
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::ConnectFailed);
    EXPECT_EQ(lines, QStringList{u"Inspecting Dow Jones 30 Industrials... Failed to connect to the Internet!"_qs});
}

// A captive portal, a proxy notice or a broken transfer answers 200 with something that is no
// symbol list: the list, its MetaStock data and the folder stay exactly as they were.
TEST_F(SymbolListUpdateTest, AnswersThatAreNoListChangeNothing)
{
    const QString folder = path(env, u"ms"_qs);
    {
        CMetaStockWriter writer;
        ASSERT_GE(writer.CreateDirectory(folder, false), 0);
        ASSERT_GE(writer.CreateSecurity(u"IBM"_qs, u"Intl Business Machines"_qs, 1), 0);
        ASSERT_GE(writer.AppendRecord(20240102, 0, 187.15f, 188.44f, 183.89f, 185.64f, 4048492, 0), 0);
        ASSERT_GE(writer.CreateSecurity(u"AAPL"_qs, u"Apple"_qs, 1), 0);
        writer.CloseDirectory();
    }
    writeList(update.ListPath(dow), folder, {{u"Apple"_qs, u"AAPL"_qs}, {u"Intl Business Machines"_qs, u"IBM"_qs}});
    QFile listFileOnDisk(update.ListPath(dow));
    ASSERT_TRUE(listFileOnDisk.open(QIODevice::ReadOnly));
    const QByteArray before = listFileOnDisk.readAll();
    // Closed again because QFile cannot be opened twice at once: the loop below opens the same
    // object each round.
    listFileOnDisk.close();

    // Announces three entries, so a body with fewer of them can be told from a complete one.
    const QByteArray header = "Tickhaul V7.1\r\n3\r\nServerFolder\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\nReserved\r\n";
    struct Case { const char *name; QByteArray body; };
    // The rows go from no list at all to one that looks right. In "entries cut short" three
    // entries are announced, but five lines follow, so the second lacks its download symbol. The
    // last row is well formed but shares no security with the list on disk; taking it would remove
    // all stored data.
    const Case cases[] = {
        {"an HTML page", "<!DOCTYPE html>\r\n<html><head><title>Sign in to the network</title></head>\r\n<body>Accept the terms"
                         "</body></html>\r\n"},
        {"an empty answer", ""},
        {"fewer lines than the header", "Tickhaul V7.1\r\n2\r\nServerFolder\r\n"},
        {"entries cut short", header + "Apple\r\nAAPL\r\nAAPL\r\nIntl Business Machines\r\nIBM\r\n"},
        {"a count of 0", listFile("")},
        {"a count that is no number", QByteArray(header).replace("\r\n3\r\n", "\r\nabc\r\n") + "Apple\r\nAAPL\r\nAAPL\r\n"},
        {"an entry without download symbol", listFile("Apple\r\nAAPL\r\n\r\n")},
        {"every security gone", listFile("Oracle\r\nORCL\r\nORCL\r\nCisco\r\nCSCO\r\nCSCO\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list on disk is written once before the loop. Each round must leave it untouched, or
        // the rounds after it would start from something else.
        answer = c.body;
        lines.clear();
        EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Invalid);
        EXPECT_EQ(lines, QStringList{u"Inspecting Dow Jones 30 Industrials... Invalid symbol list, list kept!"_qs});
        // Compares bytes and not entries, so even rewriting the list with the same content in
        // another form would show.
        ASSERT_TRUE(listFileOnDisk.open(QIODevice::ReadOnly));
        EXPECT_EQ(listFileOnDisk.readAll(), before);
        listFileOnDisk.close();
        EXPECT_FALSE(QFile::exists(path(env, u"lists/USA/Dow Jones 30 Industrials.tk_"_qs)));
        // Both securities must still be there, so the answer has to be rejected before any leaver
        // is removed.
        CMetaStockReader reader;
        ASSERT_GE(reader.OpenDirectory(folder), 0);
        EXPECT_TRUE(reader.HasSymbol(u"IBM"_qs));
        EXPECT_TRUE(reader.HasSymbol(u"AAPL"_qs));
    }

    // A page where a list that is not on disk yet would be created makes no list either.
    QFile::remove(update.ListPath(dow));
    // With the list gone, UpdateList would take the answer as a new list without comparing, so the
    // form has to be checked on this way too.
    answer = cases[0].body;
    EXPECT_EQ(update.UpdateList(dow), SymbolListUpdate::Outcome::Invalid);
    EXPECT_FALSE(QFile::exists(update.ListPath(dow)));
}

} // namespace
