/*
 * Runs clsMovingAverageItems against a real database table and the stored program settings. Test
 * rows go in and are counted by SQL on db, while the list under test works through facade, a
 * connection opened separately, so an expected row count proves that the list really wrote.
 * Settings are checked through General and errors through the reports gathered by presenter. Most
 * list tests call Load first, then change overlays or the list and look at ids, dirty flags and
 * row counts; a second list on the same facade shows what a later session would read back.
 */
#include "charting/chart/annotations/clsMovingAverageItems.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

class clsMovingAverageItemsTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        AnnotationsFixture::SetUp();
        facade = std::make_shared<JetDatabase>();
        ASSERT_FALSE(facade->open(dbPath).has_value());
    }
    // Writes straight to the table, so the list meets a row it did not create itself.
    void insert(int32_t type, int32_t boxes, int32_t color)
    {
        ASSERT_FALSE(db.execute(u"INSERT INTO MovingAverages (nType, nBoxes, nColor) VALUES (?, ?, ?)",
                                {type, boxes, color})
                         .has_value());
    }
    int64_t rows() { return count(QStringLiteral("SELECT COUNT(*) FROM MovingAverages")); }
    // Calling setBoxes marks the overlay as changed, which is what makes Add store it; a freshly
    // made one stays clean and gets no row.
    static std::unique_ptr<clsMovingAverage> overlay(int32_t boxes)
    {
        auto item = std::make_unique<clsMovingAverage>();
        item->setBoxes(boxes);
        return item;
    }

    std::shared_ptr<JetDatabase> facade;
};

TEST_F(clsMovingAverageItemsTest, EmptyTableAndNoSettingsShowEverywhere)
{
    clsMovingAverageItems list(facade);
    // Before Load the switch is off; with no stored setting, Load turns it on.
    EXPECT_FALSE(list.Show());
    list.Load();
    EXPECT_TRUE(list.Items().empty());
    EXPECT_TRUE(list.Show());
    EXPECT_TRUE(list.ShowRS());

    const clsMovingAverage fresh;
    EXPECT_EQ(fresh.AverageType(), 1);
    EXPECT_EQ(fresh.Boxes(), 10);
    EXPECT_EQ(fresh.Color(), 0);
    EXPECT_FALSE(fresh.Dirty());
}

TEST_F(clsMovingAverageItemsTest, AddStoresEveryChangedOverlayOnly)
{
    insert(2, 20, 255);
    clsMovingAverageItems list(facade);
    list.Load();
    ASSERT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.Item(1)->AverageType(), 2);
    EXPECT_EQ(list.Item(1)->Color(), 255);
    EXPECT_FALSE(list.Item(1)->Dirty());

    list.Add(std::make_unique<clsMovingAverage>());   // never assigned: listed, not stored
    EXPECT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(rows(), 1);

    list.Item(1)->setBoxes(20);   // the same value still counts as a change
    EXPECT_TRUE(list.Item(1)->Dirty());
    // Add stores whatever is dirty in the whole list, not just the newcomer: position 1 is updated
    // in place, position 2 is clean and skipped, and position 3 is inserted. The count therefore
    // goes from 1 to 2.
    list.Add(overlay(5));
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(list.Item(1)->Dirty());
    EXPECT_FALSE(list.Item(3)->Dirty());
    EXPECT_NE(list.Item(3)->id(), 0);

    // A second store of the same overlay edits its row.
    list.Item(3)->setColor(0x00FF00);
    list.SaveItems();
    EXPECT_EQ(rows(), 2);
    // 0x00FF00 is 65280 in decimal, and nType is 1 because the overlay kept its initial type.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MovingAverages WHERE nBoxes = 5 AND nColor = 65280 AND nType = 1")),
              1);

    clsMovingAverageItems again(facade);
    again.Load();
    EXPECT_EQ(again.Items().size(), 2u);
}

TEST_F(clsMovingAverageItemsTest, DeleteRemovesTheRowAndClosesUpTheList)
{
    clsMovingAverageItems list(facade);
    list.Load();
    list.Add(overlay(5));
    list.Add(overlay(10));
    list.Add(overlay(15));
    EXPECT_EQ(rows(), 3);
    // Positions count from 1. Removing the second takes out the overlay of 10 boxes, and the one
    // of 15 moves from position 3 to 2.
    list.Delete(2);
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Item(2)->Boxes(), 15);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MovingAverages WHERE nBoxes = 10")), 0);

    // One never stored: only its place goes.
    list.Add(std::make_unique<clsMovingAverage>());
    list.Delete(3);
    EXPECT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(rows(), 2);

    // A position past the end changes nothing in the list and yields one report with the number 9
    // and the method's name.
    list.Delete(7);
    ASSERT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(presenter.reports[0], std::make_pair(9, QStringLiteral("clsMovingAverageItems.Delete")));
    EXPECT_EQ(list.Items().size(), 2u);
}

TEST_F(clsMovingAverageItemsTest, SaveOfARowDeletedElsewhereIsReported)
{
    clsMovingAverageItems list(facade);
    list.Load();
    list.Add(overlay(5));
    // The row vanishes behind the list's back while the overlay keeps its id. The assignment below
    // makes it dirty, so the save tries to edit a missing row; that is reported, and no new row is
    // inserted in its place.
    ASSERT_FALSE(db.execute(u"DELETE FROM MovingAverages").has_value());
    list.Item(1)->setBoxes(6);
    list.SaveItems();
    EXPECT_EQ(rows(), 0);
    ASSERT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(presenter.reports[0].second, QStringLiteral("clsMovingAverageItems.SaveItems"));
}

TEST_F(clsMovingAverageItemsTest, AnOverlayTheDatabaseRefusedIsStoredByTheNextSave)
{
    // The trigger aborts each insert, so the overlay joins the list but keeps id 0 and its dirty
    // flag, which is how the next save knows it must still insert it.
    ASSERT_FALSE(db.execute(u"CREATE TRIGGER Refuse BEFORE INSERT ON MovingAverages "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END")
                     .has_value());
    clsMovingAverageItems list(facade);
    list.Load();
    list.Add(overlay(5));
    ASSERT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(presenter.reports[0].second, QStringLiteral("clsMovingAverageItems.SaveItems"));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(list.Item(1)->id(), 0);
    EXPECT_TRUE(list.Item(1)->Dirty());

    ASSERT_FALSE(db.execute(u"DROP TRIGGER Refuse").has_value());
    list.SaveItems();
    // Still the single report from the failed Add: the second save raised none.
    EXPECT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(rows(), 1);
    EXPECT_NE(list.Item(1)->id(), 0);
    EXPECT_FALSE(list.Item(1)->Dirty());
}

TEST_F(clsMovingAverageItemsTest, SwitchesWriteBothKeysOnEveryAssignment)
{
    clsMovingAverageItems list(facade);
    list.Load();
    // Assigning one switch writes the other as well, which is why Show is found in the settings
    // although it was never set here.
    list.setShowRS(true);   // the value it already has
    EXPECT_EQ(General::ReadIni(QStringLiteral("MovingAverages"), QStringLiteral("Show")), QStringLiteral("True"));
    EXPECT_EQ(General::ReadIni(QStringLiteral("MovingAverages"), QStringLiteral("ShowRS")), QStringLiteral("True"));
    list.setShow(false);
    EXPECT_EQ(General::ReadIni(QStringLiteral("MovingAverages"), QStringLiteral("Show")), QStringLiteral("False"));

    clsMovingAverageItems again(facade);
    again.Load();
    EXPECT_FALSE(again.Show());
    EXPECT_TRUE(again.ShowRS());
}

TEST_F(clsMovingAverageItemsTest, UnreadableSwitchIsReportedAndKeepsItsValue)
{
    // The text is neither True nor False, so Show keeps its value from before Load, which is off,
    // while ShowRS is still read and falls back to on.
    General::WriteIni(QStringLiteral("MovingAverages"), QStringLiteral("Show"), QStringLiteral("perhaps"));
    clsMovingAverageItems list(facade);
    list.Load();
    EXPECT_FALSE(list.Show());
    EXPECT_TRUE(list.ShowRS());
    ASSERT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(presenter.reports[0].first, 13);
}

TEST_F(clsMovingAverageItemsTest, DescriptionNamesBoxesAndType)
{
    QString code = QStringLiteral("0409");
    ASSERT_TRUE(Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code));
    clsMovingAverage item;
    item.setBoxes(20);
    // Type 1 takes its name from string 1171; 2 and 7 share string 1242. Message 1172 joins the
    // name with the box count.
    for (const auto &[type, name] : {std::pair{1, 1171}, {2, 1242}, {7, 1242}}) {
        SCOPED_TRACE(type);
        item.setAverageType(type);
        EXPECT_EQ(item.Description(), Language::GetMessage(1172, {QStringLiteral("20"), Language::GetString(name)}));
    }
    item.setAverageType(1);
    EXPECT_EQ(item.Description(), QStringLiteral("20 box Simple moving average"));
}

} // namespace
