#include "charting/app/frmMDI.h"
#include "charting/core/General.h"
#include "charting/database/ui/frmCleanupDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/app/DatabaseFileChecks.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class DatabaseCleanupTest : public MainWindowTest
{
protected:
    // A chart and a portfolio of the Online source mirrored in the database, with a chart
    // instance, a note and the source's folder row.
    void addMirrorRows()
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID, bValid)"
                                " VALUES (900, 'MIR', 'Mirror', 5, 1)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartInstance (nChartID) VALUES (900)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartNotes (nChartID, sNote) VALUES (900, 'kept')"));
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bValid) VALUES ('Mirror', 5, 1)"));
        ASSERT_FALSE(db.execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('/data/online', 5)"));
        ASSERT_FALSE(db.execute(u"UPDATE Options SET nDirectDataSourceID = 5"));
    }
    // A chart of another source's mirror left behind while the own database is the chosen one:
    // the redundant-data step deletes it.
    void addLeftOverMirror()
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        ASSERT_FALSE(db.execute(u"INSERT OR REPLACE INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID, bValid)"
                                " VALUES (901, 'OLD', 'Left over', 5, 1)"));
    }
    int64_t leftOverMirrors()
    {
        return DatabaseFileChecks::count(databasePath(), u"SELECT COUNT(*) FROM Charts WHERE nChartID = 901"_qs);
    }
    ino_t databaseFile() const { return DatabaseFileChecks::fileOf(databasePath()); }
    int64_t mirrorRows()
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(databasePath()));
        JetStatement left(db, u"SELECT (SELECT COUNT(*) FROM Charts WHERE nChartID = 900 AND bValid <> 0)"
                              " + (SELECT COUNT(*) FROM ChartInstance WHERE nChartID = 900)"
                              " + (SELECT COUNT(*) FROM ChartNotes WHERE nChartID = 900)"
                              " + (SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 5 AND bValid <> 0)"
                              " + (SELECT COUNT(*) FROM MetastockDirectory WHERE nDirectDataSourceID = 5)");
        EXPECT_TRUE(left.next());
        return left.columnInt64(0);
    }
};

TEST_F(DatabaseCleanupTest, ASourceNotLoadedKeepsItsMirrorRowsThroughTheCleanup)
{
    addMirrorRows();
    ASSERT_EQ(mirrorRows(), 5);
    // The last run died opening the source; the user is asked whether to load it and is taken
    // as answering no, so this run falls back on the own database.
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("Initialising"), QStringLiteral("1"));
    start();

    // File > Cleanup Database with only Compact ticked, then Begin.
    QString outcome;
    whenModalOf<frmCleanupDatabase>([&](frmCleanupDatabase *dialog) {
        dialog->chkClean->click();
        ASSERT_FALSE(dialog->chkClean->isChecked());
        ASSERT_TRUE(dialog->chkCompact->isChecked());
        // The compaction opens the facade afresh, which tries the source again and says that
        // it finds no folder of it.
        answeringMessageBox([&] { dialog->cmdBegin->click(); });
        outcome = dialog->lblStatus->text();
        dialog->cmdClose->click();
    });
    ASSERT_TRUE(userChooseMenu(window.get(), {u"&File"_qs, u"&Cleanup Database..."_qs}));
    // The reason the step was left out stays in sight with the closing line.
    EXPECT_EQ(outcome, u" The operation has failed. The data source is not open, so no redundant data was "
                       "searched for or deleted."_qs);
    EXPECT_EQ(mirrorRows(), 5);
}

// The redundant-data step and the compaction cannot be stopped: Escape and the window's close
// box, used while either runs, leave both to run to their end. The close waits for that end.
TEST_F(DatabaseCleanupTest, EscapeAndTheCloseBoxDoNotStopTheRedundantDataStepOrTheCompaction)
{
    const struct { const char *what; const char *during; bool closeBox; } cases[] = {
        {"Escape while redundant data is searched", "Searching for redundant data", false},
        {"the close box while redundant data is searched", "Searching for redundant data", true},
        {"Escape while compacting", "Compacting the database", false},
        {"the close box while compacting", "Compacting the database", true},
    };
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        addLeftOverMirror();
        const ino_t before = databaseFile();
        QString outcome;
        std::unique_ptr<WhileWorking> user;
        whenModalOf<frmCleanupDatabase>([&](frmCleanupDatabase *dialog) {
            if (dialog->chkClean->isChecked())
                dialog->chkClean->click();
            ASSERT_TRUE(dialog->chkCompact->isChecked());
            const QPointer<frmCleanupDatabase> shown = dialog;
            user = std::make_unique<WhileWorking>(
                [shown, &c] { return shown && shown->lblStatus->text().contains(QString::fromLatin1(c.during)); },
                [shown, &c] {
                    if (c.closeBox) {
                        // The window system's close, as the title bar's close box sends it.
                        QCloseEvent close;
                        QCoreApplication::sendEvent(shown->windowHandle(), &close);
                    } else {
                        QWidget *focus = QApplication::focusWidget();
                        QTest::keyClick(focus && shown->isAncestorOf(focus) ? focus : shown.data(), Qt::Key_Escape);
                    }
                });
            // The window is left open after the run unless its close was asked for meanwhile;
            // what it says at the end is read before it closes.
            QObject::connect(dialog->cmdBegin, &QPushButton::clicked, dialog, [dialog, &outcome] {
                outcome = dialog->lblStatus->text();
            });
            answeringMessageBox([&] { userClick(dialog->cmdBegin); });
            if (shown && shown->isVisible())
                dialog->cmdClose->click();
        });
        ASSERT_TRUE(userChooseMenu(window.get(), {u"&File"_qs, u"&Cleanup Database..."_qs}));
        ASSERT_TRUE(user && user->done());
        EXPECT_EQ(outcome, u" The operation has completed successfully."_qs);
        EXPECT_EQ(leftOverMirrors(), 0) << "the redundant-data step ran to its end";
        EXPECT_NE(databaseFile(), before) << "the database was compacted";
        EXPECT_FALSE(CorvaneGen::gbAbort);
    }
}

} // namespace
