/*
 * Drives the cleanup dialog through its own widgets against a database made anew for each test
 * with three charts, and checks what is deleted, what the status line and bar show and which
 * settings are stored. ScriptedCleanup answers the prompts itself, so a click on cmdBegin has run
 * to its end when it returns. The fixture points the process-wide database path, refresh callback
 * and data facade at its own members and takes them back afterwards.
 */
#include "charting/database/ui/frmCleanupDatabase.h"

#include "charting/core/CorvaneGen.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/database/ScriptedErrors.h"
#include "tests/charting/database/TestSchema.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Replaces the message box and the yes/no question, which would otherwise wait for a user.
// Messages are kept as "title: text", questions by title alone, and each question gets the same
// preset answer.
class ScriptedCleanup : public frmCleanupDatabase
{
public:
    using frmCleanupDatabase::frmCleanupDatabase;
    QStringList messages;
    QStringList questions;
    bool answer = true;
    // Runs inside the cleanup after each status update, so a test can act in the middle of a run.
    std::function<void()> onStatus;

    void SetStatus(float fraction) override
    {
        frmCleanupDatabase::SetStatus(fraction);
        // Calling an empty std::function throws, and a test that needs no callback leaves it
        // empty.
        if (onStatus)
            onStatus();
    }

protected:
    void showMessage(const QString &text, const QString &title, QMessageBox::Icon) override
    {
        messages.append(title + QStringLiteral(": ") + text);
    }
    bool askYesNo(const QString &, const QString &title) override
    {
        questions.append(title);
        return answer;
    }
};

// The program's data facade on the source it opened, here always the own database.
class OpenedSource : public DataFacadeLink
{
public:
    std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t>, std::optional<bool>) override
    {
        return nullptr;
    }
    std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool) override { return nullptr; }
    bool HasDataSource() override { return true; }
    QString ChartCodeFieldName() override { return {}; }
    int32_t DirectDataSource() override { return source; }

    // Stays 0 throughout these tests, even where the Options row names source 5. That difference
    // is what the mirror-row test relies on.
    int32_t source = 0;
};

class CleanupWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gbAbort is a global that outlives the test, so it is cleared here and again in TearDown;
        // a value left by one run must not reach the next.
        CorvaneGen::gbAbort = false;
        path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        DatabaseWindows::setDatabasePath(path);
        // Notes the message number instead of refreshing windows. The lambda holds this fixture's
        // address, so TearDown has to replace it before the fixture is destroyed.
        DatabaseWindows::setRefreshForms([this](int32_t message, QWidget *) { refreshes.append(message); });
        DataFacade::setCurrent(&facade);
        JetDatabase db;
        // These calls return a status that tests false on success, hence ASSERT_FALSE for the good
        // case.
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(createTestSchema(db));
        // The chart counts 3, 2 and 0 expected by the tests all start from these three rows.
        for (int id = 1; id <= 3; ++id) {
            ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO Charts (nChartID, sCode, sChartName) VALUES (?, ?, 'x')"),
                                    {id, QString::number(id)}));
        }
    }
    void TearDown() override
    {
        DatabaseWindows::setDatabasePath(QString());
        DatabaseWindows::setRefreshForms({});
        // The global keeps only the address of a member of this fixture, so it must be cleared
        // before that member goes away.
        DataFacade::setCurrent(nullptr);
        CorvaneGen::gbAbort = false;
    }
    // Counts through a connection of its own, so the result is what the file holds after the run,
    // not what the window reports.
    int64_t charts()
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(path));
        JetStatement st(db, u"SELECT COUNT(*) FROM Charts");
        EXPECT_TRUE(st.next());
        return st.columnInt64(0);
    }

    TestEnvironment env;
    ScriptedErrors errors;
    OpenedSource facade;
    QString path;
    QList<int32_t> refreshes;
};

TEST_F(CleanupWindowTest, FreshSettingsTickCleanAndCompact)
{
    ScriptedCleanup w;
    EXPECT_TRUE(w.chkClean->isChecked());
    EXPECT_TRUE(w.chkCompact->isChecked());
    EXPECT_FALSE(w.chkCleanAll->isChecked());
    // The default period is 24 months; the later tests expect this same value back after a bad
    // entry.
    EXPECT_EQ(w.txtInactivityPeriod->text(), QStringLiteral("24"));
    EXPECT_TRUE(w.txtInactivityPeriod->isEnabled());
    EXPECT_FALSE(w.cmdBegin->isHidden());
    EXPECT_TRUE(w.cmdCancel->isHidden());
}

TEST_F(CleanupWindowTest, CleanAndCleanAllExcludeEachOther)
{
    ScriptedCleanup w;
    // click() emits clicked() as a user's press does, which setChecked() would not.
    w.chkCleanAll->click();
    EXPECT_TRUE(w.chkCleanAll->isChecked());
    EXPECT_FALSE(w.chkClean->isChecked());
    EXPECT_FALSE(w.txtInactivityPeriod->isEnabled());
    w.chkClean->click();
    EXPECT_TRUE(w.chkClean->isChecked());
    EXPECT_FALSE(w.chkCleanAll->isChecked());
}

TEST_F(CleanupWindowTest, PeriodThatIsNoPositiveNumberBecomesTwoYears)
{
    ScriptedCleanup w;
    for (const char *typed : {"0", "-3", "abc"}) {
        SCOPED_TRACE(typed);
        w.txtInactivityPeriod->setText(QString::fromLatin1(typed));
        // setText() alone does not count as leaving the box, and the correction happens only on
        // leaving it.
        userLeave(w.txtInactivityPeriod);
        EXPECT_EQ(w.txtInactivityPeriod->text(), QStringLiteral("24"));
    }
}

TEST_F(CleanupWindowTest, BeginRefusesAPeriodBelowOneMonth)
{
    // Typed and started without leaving the box: nothing is deleted, nothing bad is kept.
    for (const char *typed : {"-1", "0", "1.5", "abc", ""}) {
        SCOPED_TRACE(typed);
        // A new window for each value, so that the message list starts empty and a size of 1 means
        // this value was refused.
        ScriptedCleanup w;
        // "1.5" is refused although it is above one, so a number that is merely large enough does
        // not pass.
        w.txtInactivityPeriod->setText(QString::fromLatin1(typed));
        w.cmdBegin->click();
        ASSERT_EQ(w.messages.size(), 1);
        EXPECT_TRUE(w.questions.isEmpty());
        EXPECT_FALSE(w.isRunning());
        EXPECT_EQ(charts(), 3);
        w.reject();    // Escape saves the settings
        // The last argument is the fallback, so this holds both when 24 was written and when the
        // key is absent. What it rules out is that the refused text was stored.
        EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("CleanupDatabase"),
                                                 QStringLiteral("CleanInactivityPeriod"), QStringLiteral("24")),
                  QStringLiteral("24"));
    }
}

TEST_F(CleanupWindowTest, NothingTickedOnlyTellsTheUser)
{
    ScriptedCleanup w;
    w.chkClean->setChecked(false);
    w.chkCompact->setChecked(false);
    w.cmdBegin->click();
    ASSERT_EQ(w.messages.size(), 1);
    // Recorded messages begin with the title, so startsWith() checks the title without fixing the
    // wording of the text.
    EXPECT_TRUE(w.messages[0].startsWith(QStringLiteral("No Operation Selected")));
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(charts(), 3);
}

TEST_F(CleanupWindowTest, NoToAQuestionDoesNothing)
{
    ScriptedCleanup w;
    w.answer = false;
    w.chkClean->setChecked(false);
    w.chkCleanAll->setChecked(true);
    w.cmdBegin->click();
    EXPECT_EQ(w.questions, QStringList{QStringLiteral("Delete All Charts")});
    EXPECT_EQ(charts(), 3);
    // The question comes before the settings are stored, so after a No not even the Clean key
    // exists.
    EXPECT_FALSE(SettingsStore::corvane().contains(QStringLiteral("CleanupDatabase"), QStringLiteral("Clean")));
}

TEST_F(CleanupWindowTest, CompactOnlyAsksNothingAndSucceeds)
{
    ScriptedCleanup w;
    w.chkClean->setChecked(false);
    w.cmdBegin->click();
    EXPECT_TRUE(w.questions.isEmpty());
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral(" The operation has completed successfully."));
    EXPECT_EQ(w.pgbStatus->value(), w.pgbStatus->maximum());
    EXPECT_EQ(charts(), 3);
    EXPECT_FALSE(w.isRunning());
    // The run itself stores the settings, as the window has not been closed yet. An unticked box
    // is kept as "0", not left out.
    EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("CleanupDatabase"), QStringLiteral("Clean")), QStringLiteral("0"));
}

TEST_F(CleanupWindowTest, DeletingAllChartsThenCompacting)
{
    ScriptedCleanup w;
    w.chkCleanAll->click();
    w.cmdBegin->click();
    EXPECT_EQ(charts(), 0);
    // One refresh with message 3 for the whole run, although three charts were deleted.
    EXPECT_EQ(refreshes, QList<int32_t>{3});
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral(" The operation has completed successfully."));
}

TEST_F(CleanupWindowTest, CancelWhileDeletingSkipsTheCompaction)
{
    ScriptedCleanup w;
    w.chkCleanAll->click();
    // Presses Cancel from inside the run, once the label reports chart 1 of 3. The isRunning()
    // test matters because the closing text of a cancelled run contains "1 of" as well.
    w.onStatus = [&] {
        if (w.isRunning() && w.lblStatus->text().contains(QStringLiteral("1 of")))
            w.cmdCancel->click();
    };
    w.cmdBegin->click();
    // The cancel takes effect between two charts: the first is gone, so 3 - 1 = 2 remain.
    EXPECT_EQ(charts(), 2);
    // Cancelled, not failed: how far the deletion got.
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral(" Operation Aborted. 1 of 3 charts were worked before the Cancel."));
    EXPECT_EQ(w.pgbStatus->value(), 0);
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(CleanupWindowTest, ASourceThatDidNotOpenKeepsItsMirrorRows)
{
    // The options name source 5; it did not open, so the program runs on the own database.
    {
        // The block closes this connection before the window starts to work on the same file.
        JetDatabase db;
        ASSERT_FALSE(db.open(path));
        ASSERT_FALSE(db.execute(u"INSERT INTO Options (nDirectDataSourceID) VALUES (5)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID, bValid)"
                                " VALUES (4, 'M', 'mirror', 5, 1)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartInstance (nChartInstanceID, nChartID) VALUES (4, 4)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (nPortfolioID, sName, nDirectDataSourceID, bValid)"
                                " VALUES (10, 'mirror', 5, 1)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('a', 5)"));
    }
    ScriptedCleanup w;
    // Only the compaction stays ticked. It still fails, because the search for redundant data that
    // belongs to it will not run without the source.
    w.chkClean->setChecked(false);
    w.cmdBegin->click();
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral(" The operation has failed. The data source is not open, so no "
                                                  "redundant data was searched for or deleted."));
    EXPECT_EQ(w.pgbStatus->value(), 0);
    EXPECT_FALSE(w.isRunning());
    JetDatabase db;
    ASSERT_FALSE(db.open(path));
    // Adds up four counts of one row each, 1 + 1 + 1 + 1 = 4. A deleted row or a bValid set to 0
    // would lower the sum; the fixture's own three charts do not carry source 5 and are not
    // counted.
    JetStatement left(db, u"SELECT (SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 5 AND bValid <> 0)"
                          " + (SELECT COUNT(*) FROM ChartInstance)"
                          " + (SELECT COUNT(*) FROM Portfolio WHERE bValid <> 0)"
                          " + (SELECT COUNT(*) FROM MetastockDirectory)");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.columnInt64(0), 4);
}

} // namespace
