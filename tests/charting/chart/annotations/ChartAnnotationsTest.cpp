/*
 * Checks that a chart counts the lines of the annotations it was given, and that ending it clears
 * lines and notes from memory and the view while the database stays as it was.
 */
#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/clsChart.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

using ChartAnnotationsTest = AnnotationsFixture;

TEST_F(ChartAnnotationsTest, TheChartModelCountsAndUnloadsItsLinesAndNotes)
{
    FakeHost host;
    host.hardChartId = 7;
    FakeLookup lookup;
    FakeLineView lineView;
    FakeNoteView noteView;
    auto facade = std::make_shared<JetDatabase>();
    ASSERT_FALSE(facade->open(dbPath).has_value());
    const auto box = boxSetting(0, 20000, 0);

    // The host, lookup, views and box setting are passed as plain pointers, so they are declared
    // first and outlive this object.
    ChartAnnotations annotations(dbPath, facade, &host);
    annotations.mobjLines().Setup(&lineView, box.get(), 7, 3, &lookup, {}, {}, 0);
    annotations.mobjLines().AddLine(8, 10, 2);
    annotations.mobjLines().AddLine(9, 11, -2);
    annotations.mobjNotes().Initialise(&noteView, 7, {}, &lookup, nullptr, 0);
    annotations.mobjNotes().SaveNote(lookup.dateOf(8), 0, 10, -1, QStringLiteral("note"));

    clsChart chart;
    chart.setServices(nullptr, nullptr, &annotations);
    EXPECT_EQ(chart.TotLines(), 2);
    chart.Terminate();
    EXPECT_EQ(annotations.TotLines(), 0);
    EXPECT_EQ(annotations.mobjNotes().NoteCount(), 0);
    EXPECT_TRUE(noteView.markers.empty());
    // Unloading stores and deletes nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartNotes")), 1);
    // The note's row was written by SaveNote, whereas AddLine had only put the two lines in
    // memory.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")), 0);
}

} // namespace
