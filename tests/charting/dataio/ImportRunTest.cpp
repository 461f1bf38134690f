/*
 * Runs imports from the selection to the stored data, on a database created for each test.
 * Archives are unpacked into a scratch folder, their files join the plain ones in a run list, and
 * the import may be followed by a BullishP calculation and the deletion of archives. RecordingHost
 * takes the place of the window and keeps what the run reports. The steps depend on their order:
 * SetupProcessFiles fills the scratch folder, DeleteImportedFiles judges each archive by what is
 * left there, and only then may ClearFolder remove it.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/database/DBUpdates.h"
#include "charting/dataio/ImportRun.h"
#include "charting/dataio/ImportRunHost.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/ImportExportTexts.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ZipMember.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

namespace T = ImportExportTexts;

// Receives the calls a run makes to its window. Status and error lines go into one list with the
// prefix "S: " or "E: ", so a test can check their order as well as their text.
class RecordingHost : public ImportRunHost
{
public:
    QStringList log;
    QStringList files;
    int errors = 0;
    int refreshes = 0;
    QList<AutoBullishPRequest> requests;
    // What calculateBullishP() answers. A test sets it to Cancelled to play a calculation that was
    // stopped.
    BullishPOutcome outcome = BullishPOutcome::Completed;
    bool stoppedAtEnd = false;
    QString mainStatusText;

    void setMainStatusText(const QString &text) override { mainStatusText = text; }
    void LogClear() override { log.clear(); }
    void LogStatus(const QString &t) override { log.append(QStringLiteral("S: ") + t); }
    void LogError(const QString &t) override { log.append(QStringLiteral("E: ") + t); }
    void SetStatusText(const QString &) override {}
    // The error count lives in the host, not in the run, so this has to return what
    // IncrementErrors() has added.
    int32_t TotalErrors() override { return errors; }
    void IncrementErrors() override { ++errors; }
    void setRunning(bool running, bool stopped) override
    {
        // The flag is taken only when running turns false, so a call that starts a run cannot
        // overwrite how the last one ended.
        if (!running)
            stoppedAtEnd = stopped;
    }
    void showFiles(const QStringList &names) override { files = names; }
    void refreshCharts() override { ++refreshes; }
    BullishPOutcome calculateBullishP(const AutoBullishPRequest &request) override
    {
        requests.append(request);
        return outcome;
    }
};

class ImportRunTest : public DataIoTest
{
protected:
    void SetUp() override
    {
        // The base class sets the locale first, so reading the data files does not depend on the
        // machine's settings.
        DataIoTest::SetUp();
        // Makes 10 June 2024 today, so that a line dated 20 June 2024 lies in the future.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        m_program = m_env.programDir() + u'/';
        m_db = m_program + QStringLiteral("CVN.mdb");
        ASSERT_TRUE(DBUpdates::CreateDatabase(m_db));
        m_ctl.LoadFormats(m_program);
    }
    void TearDown() override
    {
        Clock::setFixed(std::nullopt);
        DataIoTest::TearDown();
    }

    // The file is closed when f goes out of scope on return, so its bytes are on disk before a run
    // opens the path.
    QString dataFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_env.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString archive(const QString &name, const std::vector<std::pair<const char *, QByteArray>> &entries)
    {
        const QString path = m_env.path() + u'/' + name;
        EXPECT_TRUE(writeZip(path, entries));
        return path;
    }

    QString m_program;
    QString m_db;
    ctlDataImport m_ctl;
    ImportSelection m_selection;
    RecordingHost m_host;
};

TEST_F(ImportRunTest, ImportsFilesAndArchivesAndReportsTheTotals)
{
    // A plain file, an archive whose extension is in mixed case, and a file that only claims to be
    // an archive. The entries are stored as b, then A, so the sorted list cannot come out right by
    // chance.
    m_selection.AddToSelectedFiles(
        {dataFile(QStringLiteral("plain.CVD"), "PLN,,05/03/2024,1,1,1,1,1\r\n"),
         archive(QStringLiteral("two.Zip"), {{"b.CVD", "BBB,,05/03/2024,1,1,1,1,1\r\n"},
                                            {"A.CVD", "AAA,,05/03/2024,1,1,1,1,1\r\n"}}),
         dataFile(QStringLiteral("broken.zip"), "not an archive")});
    ImportRun run(m_ctl, m_selection, m_host);
    run.Begin(1, m_program, m_db, {});

    // Each archive sorts the run list built so far by name.
    EXPECT_EQ(m_host.files, (QStringList{QStringLiteral("A.CVD"), QStringLiteral("b.CVD"), QStringLiteral("plain.CVD")}));
    // One record from the plain file and one from each of the two archive entries; the broken
    // archive adds none.
    EXPECT_EQ(run.records(), 3);
    EXPECT_EQ(m_host.refreshes, 1);
    EXPECT_EQ(m_host.errors, 1);
    // The setup line, the error for broken.zip and the closing total, with no further line for the
    // files that imported well.
    ASSERT_EQ(m_host.log.size(), 3);
    EXPECT_EQ(m_host.log[0], QStringLiteral("S: ") + T::text(T::SettingUpFiles));
    EXPECT_TRUE(m_host.log[1].startsWith(QStringLiteral("E: "))) << m_host.log[1].toStdString();
    EXPECT_TRUE(m_host.log[1].contains(QStringLiteral("broken.zip")));
    EXPECT_EQ(m_host.log[2], QStringLiteral("S: ") + T::message(T::ImportErrors, {QStringLiteral("1")}));
    // Begin() clears its scratch folder itself, even when one of the archives failed.
    EXPECT_FALSE(QFileInfo::exists(m_program + QStringLiteral("TempZip")));
    EXPECT_FALSE(m_host.stoppedAtEnd);
    EXPECT_TRUE(m_host.requests.isEmpty());
    // The main window's status line does not go on saying the files are being unpacked.
    EXPECT_EQ(m_host.mainStatusText, QString());
}

TEST_F(ImportRunTest, OnlyFailedArchivesImportNothingAndSendNoRefresh)
{
    m_selection.AddToSelectedFiles({dataFile(QStringLiteral("a.zip"), "x"), dataFile(QStringLiteral("b.ZIP"), "y")});
    ImportRun run(m_ctl, m_selection, m_host);
    run.Begin(1, m_program, m_db, {});
    // Both archives fail, which makes two errors, and as nothing was imported the charts need no
    // refresh. The extension .ZIP is recognised as well as .zip.
    EXPECT_EQ(m_host.refreshes, 0);
    EXPECT_EQ(m_host.log.back(), QStringLiteral("S: ") + T::message(T::ImportErrors, {QStringLiteral("2")}));
}

TEST_F(ImportRunTest, CleanlyImportedArchivesAreDeletedButNotFailedOnes)
{
    const QString cleaned = archive(QStringLiteral("clean.zip"), {{"c.CVD", "CCC,,05/03/2024,1,1,1,1,1\r\n"}});
    const QString kept = archive(QStringLiteral("kept.zip"), {{"k.CVD", "KKK,,05/03/2024,1,1,1,1,1\r\n"}});
    const QString failed = dataFile(QStringLiteral("failed.zip"), "x");
    m_selection.AddToSelectedFiles({cleaned, kept, failed});
    ImportRun run(m_ctl, m_selection, m_host);
    const QString scratch = m_program + QStringLiteral("TempZip/");
    run.SetupProcessFiles(scratch);
    // The import window deletes each file that imported without a message.
    QFile::remove(scratch + QStringLiteral("1/c.CVD"));
    // An archive is deleted once its unpacked files are gone. Folder 1 has been emptied, k.CVD is
    // still in place, and failed.zip never gave any files, so only clean.zip goes.
    run.DeleteImportedFiles(scratch);
    EXPECT_FALSE(QFileInfo::exists(cleaned));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(failed));
    // Removes the folder itself along with its content.
    ImportRun::ClearFolder(scratch);
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

TEST_F(ImportRunTest, AnArchiveWithFilesInSubFoldersIsKept)
{
    // Its top-level file imports cleanly; the file in its sub-folder is never imported.
    const QString mixed = archive(QStringLiteral("mixed.zip"), {{"top.CVD", "TOP,,05/03/2024,1,1,1,1,1\r\n"},
                                                                {"sub/deep.CVD", "DEEP,,05/03/2024,1,1,1,1,1\r\n"}});
    m_selection.AddToSelectedFiles({mixed});
    ImportRun run(m_ctl, m_selection, m_host);
    const QString scratch = m_program + QStringLiteral("TempZip/");
    run.SetupProcessFiles(scratch);
    // The file is unpacked together with its sub-folder. If it were missing here, the archive
    // would be kept for some other reason and the test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(scratch + QStringLiteral("1/sub/deep.CVD")));
    ASSERT_TRUE(QFile::remove(scratch + QStringLiteral("1/top.CVD")));
    run.DeleteImportedFiles(scratch);
    EXPECT_TRUE(QFileInfo::exists(mixed));
    ImportRun::ClearFolder(scratch);
}

TEST_F(ImportRunTest, AutomaticUpdatePeriod)
{
    struct Case { const char *name, *last; QDate start, end; };
    // The start is the earlier of the first imported day and the day after the last update.
    // 10-Jan-24 gives 11 January, which lies before the 20th and closes the gap; 30-Jan-24 would
    // give the 31st, so the 20th stays. The end is the last imported day in each row.
    const Case cases[] = {
        {"no earlier update",     "",          QDate(2024, 1, 20), QDate(2024, 1, 25)},
        {"earlier update before", "10-Jan-24", QDate(2024, 1, 11), QDate(2024, 1, 25)},
        {"earlier update after",  "30-Jan-24", QDate(2024, 1, 20), QDate(2024, 1, 25)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto period = ImportRun::autoCalcPeriod(QDate(2024, 1, 20), QDate(2024, 1, 25), QString::fromLatin1(c.last));
        ASSERT_TRUE(period);
        EXPECT_EQ(period->first, c.start);
        EXPECT_EQ(period->second, c.end);
    }
    // Null dates give no period, even though an earlier update is known.
    EXPECT_FALSE(ImportRun::autoCalcPeriod(QDate(), QDate(), QStringLiteral("10-Jan-24")));
}

TEST_F(ImportRunTest, AutomaticUpdateRunsAfterTheImportAndRemembersItsEnd)
{
    SettingsStore settings = SettingsStore::corvane();
    settings.setValue(QStringLiteral("CalcBullishP"), QStringLiteral("BoxSetting"), QStringLiteral("2%"));
    settings.setValue(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QStringLiteral("77"));
    // The dates are read day first; these two lines span 20 to 25 January, which becomes the
    // period of the calculation.
    m_selection.AddToSelectedFiles({dataFile(QStringLiteral("p.CVD"),
                                             "AAA,,20/01/2024,1,1,1,1,1\r\nAAA,,25/01/2024,1,1,1,1,1\r\n")});
    ImportRunOptions options;
    options.autoCalcBullishP = true;
    options.bpFrequency = 2;
    options.bpDOW = 6;

    m_host.outcome = ImportRunHost::BullishPOutcome::Cancelled;
    ImportRun(m_ctl, m_selection, m_host).Begin(1, m_program, m_db, options);
    ASSERT_EQ(m_host.requests.size(), 1);
    // A cancelled calculation stores no end date. The next run therefore asks for the full period
    // from 20 January again and does not treat it as done.
    EXPECT_EQ(settings.value(QStringLiteral("BullishP"), QStringLiteral("LastAutoCalc")), QString());

    m_host.outcome = ImportRunHost::BullishPOutcome::Completed;
    // Imports the same file a second time; the days count towards the period although they are
    // already in the database.
    ImportRun(m_ctl, m_selection, m_host).Begin(1, m_program, m_db, options);
    ASSERT_EQ(m_host.requests.size(), 2);
    const AutoBullishPRequest &r = m_host.requests.back();
    EXPECT_EQ(r.start, QDate(2024, 1, 20));
    EXPECT_EQ(r.end, QDate(2024, 1, 25));
    EXPECT_EQ(r.frequency, 2);
    EXPECT_EQ(r.dayOfWeek, 6);
    EXPECT_EQ(r.boxSetting, QStringLiteral("2%"));
    EXPECT_EQ(r.reversalBoxes, -2);
    EXPECT_EQ(r.marketAverageId, 77);
    // Stored in the same day-month-year form that autoCalcPeriod() reads as the last update.
    EXPECT_EQ(settings.value(QStringLiteral("BullishP"), QStringLiteral("LastAutoCalc")), QStringLiteral("25-Jan-24"));

    // A refused line dated after today widens nothing: the period ends at the last stored day.
    m_selection.RemoveAllSelectedFiles();
    m_selection.AddToSelectedFiles({dataFile(QStringLiteral("q.CVD"),
                                             "AAA,,07/06/2024,1,1,1,1,1\r\nAAA,,20/06/2024,1,1,1,1,1\r\n")});
    ImportRun(m_ctl, m_selection, m_host).Begin(1, m_program, m_db, options);
    ASSERT_EQ(m_host.requests.size(), 3);
    // With today fixed at 10 June the line for 20 June is refused, which leaves 7 June as the end,
    // and the same day is then remembered.
    EXPECT_EQ(m_host.requests.back().end, QDate(2024, 6, 7));
    EXPECT_EQ(settings.value(QStringLiteral("BullishP"), QStringLiteral("LastAutoCalc")), QStringLiteral("07-Jun-24"));
}

TEST_F(ImportRunTest, ArchivesThatGaveNothingToImportAreKept)
{
    // An archive without entries: only its end record (libzip writes no such file).
    const QString empty = dataFile(QStringLiteral("empty.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    const QString nested = archive(QStringLiteral("nested.zip"), {{"sub/n.CVD", "NNN,,05/03/2024,1,1,1,1,1\r\n"}});
    // The second name leads out of the folder the archive is unpacked into. The good entry before
    // it must not be imported either, so records() has to stay 0.
    const QString escaping = archive(QStringLiteral("escaping.zip"), {{"good.CVD", "GGG,,05/03/2024,1,1,1,1,1\r\n"},
                                                                      {"../bad.CVD", "BAD,,05/03/2024,1,1,1,1,1\r\n"}});
    m_selection.AddToSelectedFiles({empty, nested, escaping});
    ImportRunOptions options;
    // Deletion is switched on, since otherwise the archives would be kept whatever the run
    // decided.
    options.deleteImportFile = true;
    ImportRun run(m_ctl, m_selection, m_host);
    run.Begin(1, m_program, m_db, options);
    EXPECT_EQ(run.records(), 0);
    EXPECT_TRUE(m_host.files.isEmpty());
    for (const QString &kept : {empty, nested, escaping})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    // The escaping archive is refused whole with message 508, one error.
    EXPECT_EQ(m_host.errors, 1);
    ASSERT_GE(m_host.log.size(), 2);
    EXPECT_TRUE(m_host.log[1].startsWith(QStringLiteral("E: ")));
    EXPECT_TRUE(m_host.log[1].contains(QStringLiteral("escaping.zip")));
    EXPECT_FALSE(QFileInfo::exists(m_env.path() + QStringLiteral("/bad.CVD")));
}

} // namespace
