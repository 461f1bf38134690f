#include "charting/app/frmMDI.h"
#include "charting/core/General.h"
#include "charting/database/ui/frmCleanupDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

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
    EXPECT_EQ(outcome, u" The operation has failed."_qs);
    EXPECT_EQ(mirrorRows(), 5);
}

} // namespace
