/*
 * Downloads made-up daily quotes from a local server into text files and checks what is on the
 * disk after writes fail or an answer is held up. The server works out each price from the
 * security and the day, so the files can be read back and compared with the same sum. A fault test
 * uses one folder for three runs in turn: cancelled under the fault, run to the end under it, and
 * run again once it is lifted, so later runs meet whatever earlier ones left. The clock test looks
 * at the files while its run is still going.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/QuoteListFields.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// Half of these requests bring the Cancel, and the full disk has room for the files of only some
// of them.
constexpr int Securities = 24;
// These lie inside the range 20100501 to 20100511 that the runs ask for. The index of a day also
// goes into its price.
const int Days[] = {20100503, 20100504, 20100505};

// Pads to two digits, so 3 gives F03; historyAnswer and wholeOnDisk turn the digits back into the
// number.
QString symbolOf(int security)
{
    return u"F%1"_qs.arg(security, 2, 10, QChar(u'0'));
}

// The daily history of the symbol asked for, newest day first, as the history server sends it.
QByteArray historyAnswer(const QString &path)
{
    const QString symbol = QUrlQuery(path.section(u'?', 1)).queryItemValue(u"s"_qs);
    // Any other path or symbol gets an empty answer, without even the header line.
    if (!path.startsWith(u"/x?"_qs) || !symbol.startsWith(u'F'))
        return {};
    const int security = symbol.mid(1).toInt();
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (int day = int(std::size(Days)) - 1; day >= 0; --day) {
        const QByteArray date = QByteArray::number(Days[day]);
        // No two closes are alike: F03 on 20100504 has 3 * 10 + 1 + 1 = 32. All the prices of a
        // line are equal, so checking the close is enough.
        const QByteArray close = QByteArray::number(security * 10 + day + 1);
        text += date.left(4) + '-' + date.mid(4, 2) + '-' + date.mid(6) + ',' + close + ',' + close + ',' + close + ','
                + close + ",1000," + close + '\n';
    }
    return text;
}

// How securities share files: one each, one per day for all, a single fixed one, or one for the
// list.
enum class Layout { OwnFile, DayFiles, FixedName, ListFile };
enum class Fault { FullDisk, ReadOnlyFolder, FolderInPlace };

struct Case
{
    const char *name;
    Layout layout;
    Fault fault;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

CTextFormat formatOf(Layout layout)
{
    CTextFormat format;
    format.SetDefaults();
    // Any layout not tested for falls through to the list's file name, so a new one needs its own
    // branch.
    format.m_strFileName = layout == Layout::OwnFile    ? u"<SYMBOL>.txt"_qs
                           : layout == Layout::DayFiles ? u"<DATE>.txt"_qs
                           : layout == Layout::FixedName ? u"quotes.txt"_qs
                                                        : u"<DLLIST>.txt"_qs;
    // storedDays expects the symbol in the seventh field of a line. Without it, securities that
    // share a file could not be told apart.
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    return format;
}

// Text files only, laid out so.
void storeAsText(const QString &formatPath, Layout layout)
{
    // ASSERT_TRUE returns from the function it stands in, which therefore has to be void.
    ASSERT_TRUE(formatOf(layout).Save(formatPath));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, formatPath);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
}

// A date-range run of the list into the text folder, cancelled once the server has taken
// cancelAfter requests when that is given.
struct ListRun
{
    ListRun(const QString &textFolder, const QString &listPath)
    {
        CSymbolList list;
        list.m_nServer = 22;
        list.m_strAsciiFolder = textFolder;
        for (int s = 0; s < Securities; ++s)
            list.m_names << symbolOf(s);
        list.m_storeSymbols = list.m_downloadSymbols = list.m_names;
        // The securities are given to the fake under the list's path; the list file that the tests
        // make on the disk is empty.
        lists.m_lists.insert(listPath, list);
        run.m_listFiles << listPath;
        run.m_bDateRange = true;
        run.m_strFrom = u"20100501"_qs;
        run.m_strTo = u"20100511"_qs;
    }
    // The run works on other threads once set up, and WaitForRun blocks until it has ended, so a
    // Cancel has to come from another thread.
    void Go()
    {
        run.SetUp();
        run.WaitForRun();
    }
    QStringList TextErrors()
    {
        QStringList errors;
        for (const auto &error : run.m_errors.Errors()) {
            // Errors with other codes are left out, so they cannot pass for a failed text write.
            if (error.code == 1005)
                errors << error.symbol + u": "_qs + error.reason;
        }
        return errors;
    }

    // The run is given the three fakes, so it is declared after them: it is made last and
    // destroyed first.
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    CDownloadRun run{view, report, lists};
};

// Every security's closes by day, as the text folder's files hold them.
QMap<QString, QMap<int, QStringList>> storedDays(const QString &textFolder)
{
    QMap<QString, QMap<int, QStringList>> days;
    QDirIterator files(textFolder, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        for (const QByteArray &line : bytesOf(path).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            // Shorter lines, such as the empty piece after the last line end, are skipped. Closes
            // are appended, not replaced, so a day stored twice shows up as two entries.
            if (fields.size() >= 7)
                days[QString::fromLatin1(fields.at(6))][fields.at(0).toInt()] << QString::fromLatin1(fields.at(4));
        }
    }
    return days;
}

// Whether every day of the security is there, once.
bool wholeOnDisk(const QMap<QString, QMap<int, QStringList>> &days, const QString &symbol)
{
    const QMap<int, QStringList> stored = days.value(symbol);
    // A day too many fails here just as a missing one does.
    if (stored.size() != int(std::size(Days)))
        return false;
    for (int day = 0; day < int(std::size(Days)); ++day) {
        // The list must hold exactly one close: for F03 on 20100504 that is 32.00. A day stored
        // twice gives two entries and does not match.
        const QStringList expected{u"%1.00"_qs.arg(symbol.mid(1).toInt() * 10 + day + 1)};
        if (stored.value(Days[day]) != expected)
            return false;
    }
    return true;
}

// The securities the message of a cancelled run names.
QStringList namedInNote(const QString &note)
{
    const qsizetype at = note.indexOf(u"were stored: "_qs);
    if (at < 0)
        return {};
    // 13 is the length of the text searched for, and the chop takes off the closing character. A
    // note ending in "were stored: F00, F01 and 3 more." gives F00 and F01.
    QString names = note.mid(at + 13);
    names.chop(1);
    names.remove(QRegularExpression(u" and \\d+ more$"_qs));
    return names.split(u", "_qs);
}

// A fault under the text folder while it lives.
class FaultOnDisk
{
public:
    // The text folder has to exist already, and for a full disk it has to lie on that disk.
    // Reason() becomes the system's own text for the error, which the run's message must contain.
    FaultOnDisk(Fault fault, Layout layout, const QString &textFolder, const QString &listPath, SmallDisk &disk)
        : m_disk(disk)
    {
        switch (fault) {
        case Fault::FullDisk: {
            // Room for a few files, not for all.
            QFile reserve(disk.Path() + u"/reserve"_qs);
            // These 24576 bytes are set aside before the rest of the disk is filled, then given
            // back. The first writes therefore succeed and later ones run out of room; filling
            // first would leave no space for the reserve.
            m_ready = reserve.open(QIODevice::WriteOnly) && reserve.write(QByteArray(6 * 4096, 'r')) == 6 * 4096;
            reserve.close();
            m_ready = m_ready && disk.Fill() && reserve.remove();
            m_reason = qt_error_string(ENOSPC);
            break;
        }
        case Fault::ReadOnlyFolder:
            m_readOnly.emplace(textFolder);
            m_ready = m_readOnly->ReadOnly();
            m_skip = m_readOnly->Reason();
            // Permission bits do not stop root, so a folder that is read-only even for root fails
            // as a read-only file system, not with a refused permission.
            m_reason = m_readOnly->ReadOnly() && ::geteuid() == 0 ? qt_error_string(EROFS) : qt_error_string(EACCES);
            break;
        case Fault::FolderInPlace: {
            // The file of the fourth security, or of its second day.
            CQuoteTextFile text(formatOf(layout));
            QuoteListFields list;
            list.m_strTextFolder = textFolder;
            list.m_strListFile = listPath;
            // The path comes from the same format the run uses, so the folder stands just where a
            // file is wanted: that of F03, that of 20100504, or the one shared file.
            m_folder = text.SecurityPath(list, symbolOf(3), symbolOf(3), QString::number(Days[1]));
            // The inner folder keeps the outer one from being empty, so a plain folder removal
            // cannot clear the way.
            m_ready = QDir().mkpath(m_folder + u"/inside"_qs);
            m_reason = qt_error_string(EISDIR);
            break;
        }
        }
    }
    // Lifts the fault also when a failed assertion leaves the test early.
    ~FaultOnDisk() { Lift(); }
    void Lift()
    {
        m_readOnly.reset();
        m_disk.Free();
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
    }
    bool Ready() const { return m_ready; }
    // Filled by the read-only fault alone. A fault that is not ready and has no text here fails
    // the test instead of skipping it.
    QString Skip() const { return m_skip; }
    QString Reason() const { return m_reason; }

private:
    SmallDisk &m_disk;
    std::optional<ReadOnlyFolder> m_readOnly;
    QString m_folder;
    bool m_ready = false;
    QString m_skip;
    QString m_reason;
};

// Four layouts with three faults each give twelve tests; a new layout or fault needs its own rows.
const Case cases[] = {
    {"own file on a full disk", Layout::OwnFile, Fault::FullDisk},
    {"own file in a read-only folder", Layout::OwnFile, Fault::ReadOnlyFolder},
    {"own file that is a folder", Layout::OwnFile, Fault::FolderInPlace},
    {"day files on a full disk", Layout::DayFiles, Fault::FullDisk},
    {"day files in a read-only folder", Layout::DayFiles, Fault::ReadOnlyFolder},
    {"a day file that is a folder", Layout::DayFiles, Fault::FolderInPlace},
    {"fixed name on a full disk", Layout::FixedName, Fault::FullDisk},
    {"fixed name in a read-only folder", Layout::FixedName, Fault::ReadOnlyFolder},
    {"fixed name that is a folder", Layout::FixedName, Fault::FolderInPlace},
    {"list file on a full disk", Layout::ListFile, Fault::FullDisk},
    {"list file in a read-only folder", Layout::ListFile, Fault::ReadOnlyFolder},
    {"list file that is a folder", Layout::ListFile, Fault::FolderInPlace},
};

// Text runs of each layout into a folder with each fault: a run cancelled part-way names only
// securities whose days are all on the disk; a run to its end lists the failed writes (the file
// and the system's reason) and shows its errors; once the fault is gone, a run stores every
// security's every day once.
class FailedTextWritesTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(FailedTextWritesTest, TheRunNamesTheFailureAndTheNextStoresEveryDayOnce)
{
    const Case &c = GetParam();
    TestEnvironment env;
    LoopbackServer server(historyAnswer, 4 * Securities);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, server.base());
    storeAsText(env.path() + u"/text.cfg"_qs, c.layout);
    // One security at a time, so that the Cancel comes half-way.
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
    SmallDisk disk(1024, env.path());
    if (c.fault == Fault::FullDisk)
        SKIP_WITHOUT_SMALL_DISK(disk);
    // Only the full-disk case stores on the small disk; settings and list file stay outside it, so
    // they can still be written.
    const QString textFolder = (c.fault == Fault::FullDisk ? disk.Path() : env.path()) + u"/text"_qs;
    const QString listPath = env.path() + u"/list.tkh"_qs;
    // The folder is made before the fault, which could otherwise keep it from being made at all.
    ASSERT_TRUE(QDir().mkpath(textFolder));
    QFile(listPath).open(QIODevice::WriteOnly);
    FaultOnDisk fault(c.fault, c.layout, textFolder, listPath, disk);
    if (!fault.Ready() && !fault.Skip().isEmpty())
        GTEST_SKIP() << fault.Skip().toStdString();
    ASSERT_TRUE(fault.Ready());

    {
        ListRun cancelled(textFolder, listPath);
        // Go() blocks this thread, so the Cancel comes from a second one once 12 of the 24
        // requests are in, or after 60 seconds at the latest.
        std::thread cancel([&] {
            server.WaitForRequests([](const QList<LoopbackServer::Request> &taken) { return taken.size() >= Securities / 2; },
                                   std::chrono::seconds(60));
            cancelled.run.RequestCancel();
        });
        cancelled.Go();
        // The thread uses the run and the server by reference, so it has to end before this block
        // does.
        cancel.join();
        const QString note = cancelled.run.CancelledNote();
        const auto days = storedDays(textFolder);
        QStringList notOnDisk;
        for (const QString &named : namedInNote(note)) {
            if (!wholeOnDisk(days, named))
                notOnDisk << named;
        }
        // A security named as stored but missing a day, or holding one twice, fails here, with the
        // note shown.
        EXPECT_EQ(notOnDisk, QStringList()) << note.toStdString();
    }
    {
        ListRun whole(textFolder, listPath);
        whole.Go();
        const QStringList errors = whole.TextErrors();
        ASSERT_FALSE(errors.isEmpty());
        // The first error must name a path in the text folder and carry the system's reason for
        // this fault.
        EXPECT_TRUE(errors.first().contains(textFolder) && errors.first().contains(fault.Reason()))
            << errors.first().toStdString();
        EXPECT_TRUE(whole.view.Posted().contains(DownloadControls::MsgDownloadErrors));
        EXPECT_EQ(whole.view.Line(DownloadControls::ListRowStatusBase).Text(), u"Failed!"_qs);
    }

    fault.Lift();
    // This run meets the files the two earlier runs left, so it must fill the gaps without storing
    // a day again.
    ListRun again(textFolder, listPath);
    again.Go();
    EXPECT_EQ(again.run.m_errors.Errors().size(), 0);
    const auto days = storedDays(textFolder);
    QStringList missing;
    for (int s = 0; s < Securities; ++s) {
        if (!wholeOnDisk(days, symbolOf(s)))
            missing << symbolOf(s);
    }
    EXPECT_EQ(missing, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Layouts, FailedTextWritesTest, ::testing::ValuesIn(cases), NamedCases());

// The records of a security waiting for files of one day each are written within a second by
// the clock, while the next security's answer is kept back: they do not wait for it.
TEST(DayRecordClockTest, WaitingRecordsAreWrittenWhileTheNextAnswerIsSlow)
{
    TestEnvironment env;
    // Declared before the server, whose answers use them, so they outlive it.
    std::mutex mutex;
    std::condition_variable written;
    bool release = false;
    LoopbackServer server(
        [&](const QString &path) {
            if (path.contains(u"s=F01"_qs)) {
                std::unique_lock lock(mutex);
                // Returns at once when release is already set; the 60 seconds keep a failing test
                // from hanging.
                written.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
            }
            return historyAnswer(path);
        },
        8);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, server.base());
    storeAsText(env.path() + u"/text.cfg"_qs, Layout::DayFiles);
    const QString textFolder = env.path() + u"/text"_qs;
    const QString listPath = env.path() + u"/list.tkh"_qs;
    ASSERT_TRUE(QDir().mkpath(textFolder));
    QFile(listPath).open(QIODevice::WriteOnly);

    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    CDownloadRun run{view, report, lists};
    CSymbolList list;
    list.m_nServer = 22;
    list.m_strAsciiFolder = textFolder;
    // F00 supplies the records that wait, and F01 the answer that is held back.
    list.m_names = list.m_storeSymbols = list.m_downloadSymbols = QStringList{symbolOf(0), symbolOf(1)};
    lists.m_lists.insert(listPath, list);
    run.m_listFiles << listPath;
    run.m_bDateRange = true;
    run.m_strFrom = u"20100501"_qs;
    run.m_strTo = u"20100511"_qs;
    run.SetUp();

    // Until F01's answer is let go, whatever waits of F00 can only be written by the clock.
    bool onDisk = false;
    // Looks up to 600 times with 50 ms between, about 30 seconds of waiting, and stops as soon as
    // F00 is whole.
    for (int look = 0; look < 600 && !onDisk; ++look) {
        onDisk = wholeOnDisk(storedDays(textFolder), symbolOf(0));
        if (!onDisk)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    {
        // Set under the mutex, so the waiting answer cannot miss the change between its test and
        // its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    written.notify_all();
    run.WaitForRun();
    // Checked only after the run has ended, so a failure does not leave the answer held back.
    EXPECT_TRUE(onDisk);
    EXPECT_TRUE(wholeOnDisk(storedDays(textFolder), symbolOf(1)));
}

} // namespace
