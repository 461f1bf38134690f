/*
 * Follows chart lines from memory to the ChartLines table and back. AddLine makes an automatic
 * line; saving asks the host for the chart's hard id, finds or adds the chart instance and writes
 * a row with a start date and a column offset; LoadLines turns date and offset back into a column
 * and draws. The flags bAutoLine and bDirty decide what a save writes, and nChartLineID is 0 while
 * a line has no row. Fake host, lookup and view stand around the real database, so tests can
 * change the answers between a save and a load.
 */
#include "charting/chart/annotations/clsChartLines.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

class clsChartLinesTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        AnnotationsFixture::SetUp();
        box = boxSetting(0, 20000, 0);
        // A hard id other than 0 lets the saves go through; the test of refused saves sets it to
        // 0.
        host.hardChartId = 7;
    }
    // Gives a new object on the same database, so a second call acts like opening the chart again:
    // only what was stored carries over. The object keeps using the fixture's view, host and
    // lookup, so changes to those take effect on lines already bound.
    std::unique_ptr<clsChartLines> bound(int32_t chartId = 7, const QVariant &rsChartId = {},
                                         const QVariant &ratio = {})
    {
        auto lines = std::make_unique<clsChartLines>(dbPath, &host);
        lines->Setup(&view, box.get(), chartId, 3, &lookup, rsChartId, ratio, 0);
        return lines;
    }
    int64_t lineRows() { return count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")); }
    // Gives the first column of the first row. No row at all gives an empty value, which isNull()
    // does not tell apart from a stored Null.
    QVariant rowValue(const QString &sql, const QVariantList &values = {})
    {
        JetStatement s(db, sql);
        s.bindAll(values);
        return s.next() ? s.column(0) : QVariant();
    }

    QString readLog()
    {
        // The path and text are taken before the log folder is reset, because the path follows the
        // folder. An unreadable file gives an empty text, so the checks on its content then fail.
        QFile file(LogFile::LogFilePath());
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        LogFile::setLogFolder(QString());
        return text;
    }

    std::unique_ptr<clsBoxSetting> box;
    FakeHost host;
    FakeLookup lookup;
    FakeLineView view;
};

TEST_F(clsChartLinesTest, InstanceWithoutRowsHasNoLines)
{
    auto lines = bound();
    EXPECT_FALSE(lines->SavedLinesExist(box.get(), 7, 3, &lookup, {}, {}));
    lines->LoadLines();
    EXPECT_EQ(lines->TotLines(), 0);
    // Loading draws once even when there is nothing to show.
    EXPECT_EQ(view.draws, 1);
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartLinesTest, AutomaticLinesAreStoredByTheFirstSaveOnlyAndLoadOnTheirColumns)
{
    auto lines = bound();
    lines->AddLine(8, 12.5, 4);
    lines->AddLine(3, 20, -2);    // starts in the margin
    lines->AddLine(30, 15, 3);    // starts past the last column (25)
    ASSERT_EQ(lines->TotLines(), 3);
    const clsChartLine &first = *lines->Line(1);
    EXPECT_TRUE(first.bAutoLine);
    // An automatic line is not dirty: its own flag is enough to get it stored by the first save.
    EXPECT_FALSE(first.bDirty);
    // The single length given to AddLine fills both fields. For a falling line the sign stays in
    // the perpendicular length, as -2 shows after the load below.
    EXPECT_EQ(first.vPerpLen, QVariant(4));
    EXPECT_EQ(first.vColLen, QVariant(4));
    EXPECT_EQ(first.Style(), 2);
    EXPECT_EQ(first.Thickness(), 0.0f);
    EXPECT_EQ(lineRows(), 0);

    lines->SaveLines();
    EXPECT_EQ(lineRows(), 3);
    EXPECT_FALSE(lines->Line(1)->bAutoLine);
    EXPECT_GT(lines->Line(1)->nChartLineID, 0);
    // The first save has cleared the automatic flag and nothing has changed since, so the second
    // must not add the rows again.
    lines->SaveLines();
    EXPECT_EQ(lineRows(), 3);
    // Margin and past-the-end columns keep the first and the last date with an offset.
    EXPECT_EQ(rowValue(QStringLiteral("SELECT nColOffset FROM ChartLines WHERE nChartLineID = ?"),
                       {lines->Line(2)->nChartLineID}),
              QVariant(qlonglong(-3)));
    // The lookup has no date for column 30, so the last dated column, 25, is stored and the offset
    // carries the rest.
    EXPECT_DOUBLE_EQ(rowValue(QStringLiteral("SELECT dteStart FROM ChartLines WHERE nChartLineID = ?"),
                              {lines->Line(3)->nChartLineID})
                         .toDouble(),
                     lookup.dateOf(25));
    EXPECT_TRUE(lines->SavedLinesExist(box.get(), 7, 3, &lookup, {}, {}));

    // New prices add columns at the end: the lines stay on their columns.
    lookup.columns = 30;
    auto again = bound();
    again->LoadLines();
    ASSERT_EQ(again->TotLines(), 3);
    EXPECT_EQ(again->Line(1)->nStartCol, 8);
    EXPECT_EQ(again->Line(2)->nStartCol, 3);
    // The stored date still means column 25 and the offset adds 5, so the line stays at 30
    // although the chart has now grown to that column.
    EXPECT_EQ(again->Line(3)->nStartCol, 30);
    EXPECT_EQ(again->Line(2)->vPerpLen, QVariant(-2));
    EXPECT_FLOAT_EQ(again->Line(1)->sngStartPrice, 12.5f);
    EXPECT_EQ(again->Line(1)->Style(), 2);
    EXPECT_FALSE(again->Line(1)->bDirty);
    EXPECT_NE(again->Line(1)->lneControl, nullptr);   // drawn
}

TEST_F(clsChartLinesTest, DataSeriesZeroAndOneShareLinesOtherKeysDoNot)
{
    auto lines = bound();
    lines->AddLine(8, 12.5, 4);
    lines->SaveLines();
    clsCVNOptions options;
    options.nChartDataSeries = 1;
    clsCVNOptions::setCurrent(&options);
    // The line was saved under series 0; asking with series 1 must reach the same instance.
    EXPECT_TRUE(lines->SavedLinesExist(box.get(), 7, 3, &lookup, {}, {}));
    EXPECT_FALSE(lines->SavedLinesExist(box.get(), 7, 2, &lookup, {}, {}));
    EXPECT_FALSE(lines->SavedLinesExist(box.get(), 7, 3, &lookup, 12, 100));
    // Changing the field is enough, since the current options are read through the pointer at each
    // question.
    options.nChartDataSeries = 3;
    EXPECT_FALSE(lines->SavedLinesExist(box.get(), 7, 3, &lookup, {}, {}));
    // The options object is a local, so the pointer must not outlive this body.
    clsCVNOptions::setCurrent(nullptr);
}

TEST_F(clsChartLinesTest, RowsWithNullLookReadTheDefaults)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->SaveLines();
    const QVariant instance = rowValue(QStringLiteral("SELECT nChartInstanceID FROM ChartLines"));
    const double date = lookup.dateOf(10);
    struct Row
    {
        const char *name;
        QVariant colLen, perpLen;
        float start, end;
        int32_t style;
        float thickness;
    };
    // The look expected when a row has no thickness, colour or style. The horizontal, the vertical
    // and the 45-degree row without a column length get style 1 and thickness 0.5; the free line
    // that really slopes, 10 to 14 over 4 columns, gets style 2 and thickness 0.
    const std::vector<Row> rows{
        {"horizontal", 4, {}, 10, 10, 1, 0.5f},
        {"vertical", 0, {}, 10, 14, 1, 0.5f},
        {"old 45-degree without length", {}, 3, 10, 0, 1, 0.5f},
        {"sloping", 4, {}, 10, 14, 2, 0.0f},
    };
    for (const Row &r : rows) {
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartLines (nChartInstanceID, dteStart, nColOffset, nColLen, nPerpLen, "
                                u"sngStartPrice, sngEndPrice) VALUES (?, ?, 0, ?, ?, ?, ?)",
                                {instance, date, r.colLen, r.perpLen, r.start, r.end})
                         .has_value());
    }
    lines->LoadLines();
    ASSERT_EQ(lines->TotLines(), 5);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const clsChartLine &line = *lines->Line(int32_t(i) + 2);
        EXPECT_EQ(line.nStartCol, 10);
        EXPECT_EQ(line.Style(), rows[i].style);
        EXPECT_EQ(line.Thickness(), rows[i].thickness);
        EXPECT_EQ(line.Colour(), 0);
        // Filling in defaults is not an edit; a dirty flag here would make the next save rewrite
        // rows nobody changed.
        EXPECT_FALSE(line.bDirty);
    }
}

TEST_F(clsChartLinesTest, RowsFromBeforeInstancesLoadAtTheirColumnAndAreRewritten)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->SaveLines();
    const QVariant instance = rowValue(QStringLiteral("SELECT nChartInstanceID FROM ChartLines"));
    // With a Null date the offset is the column itself: 12 has to load as column 12 and then be
    // replaced by that column's date.
    ASSERT_FALSE(db.execute(u"INSERT INTO ChartLines (nChartInstanceID, dteStart, nColOffset, nColLen, sngStartPrice, "
                            u"sngEndPrice, sngThickness, nColour, nStyle) VALUES (?, NULL, 12, 3, 11, 11, 1, 255, 1)",
                            {instance})
                     .has_value());
    const QVariant oldId = rowValue(QStringLiteral("SELECT MAX(nChartLineID) FROM ChartLines"));

    // Shown from a start date: neither loaded nor rewritten.
    host.startDate = QStringLiteral("01/02/2015");
    auto restricted = bound();
    EXPECT_TRUE(restricted->DateRestricted());
    restricted->LoadLines();
    EXPECT_EQ(restricted->TotLines(), 1);
    // In a chart that begins at a later date, column 12 falls on another day. Storing a date now
    // would tie the line to the wrong place for good.
    EXPECT_TRUE(rowValue(QStringLiteral("SELECT dteStart FROM ChartLines WHERE nChartLineID = ?"), {oldId}).isNull());

    // "(None)" in any case is the whole history.
    host.startDate = Language::GetString(435, QStringLiteral("(None)")).toUpper();
    auto whole = bound();
    EXPECT_FALSE(whole->DateRestricted());
    whole->LoadLines();
    ASSERT_EQ(whole->TotLines(), 2);
    EXPECT_EQ(whole->Line(2)->nStartCol, 12);
    EXPECT_EQ(whole->Line(2)->Colour(), 255);
    EXPECT_DOUBLE_EQ(rowValue(QStringLiteral("SELECT dteStart FROM ChartLines WHERE nChartLineID = ?"), {oldId}).toDouble(),
                     lookup.dateOf(12));
    // The old row was updated in place: one row from the save and the old one, no third.
    EXPECT_EQ(lineRows(), 2);
}

TEST_F(clsChartLinesTest, RowsThatFindNoColumnStayUntouched)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->SaveLines();
    const QVariant instance = rowValue(QStringLiteral("SELECT nChartInstanceID FROM ChartLines"));
    // The date is 0 rather than Null, so the row does not count as one with a bare column number.
    // It names a date the chart does not have.
    ASSERT_FALSE(db.execute(u"INSERT INTO ChartLines (nChartInstanceID, dteStart, nColOffset, sngStartPrice, "
                            u"sngEndPrice) VALUES (?, 0, 1, 5, 5)",
                            {instance})
                     .has_value());
    lines->LoadLines();
    EXPECT_EQ(lines->TotLines(), 1);
    lookup.columns = 0;   // a chart without points
    lines->LoadLines();
    EXPECT_EQ(lines->TotLines(), 0);
    // Both rows are still there: a line that cannot be placed is left out of the chart, not
    // deleted, and can appear again once its column exists.
    EXPECT_EQ(lineRows(), 2);
}

TEST_F(clsChartLinesTest, RefusedSavesStoreNothingAndClearTheFlags)
{
    host.hardChartId = 0;
    auto lines = bound(0);
    lines->AddLine(8, 10, 2);
    lines->SaveLines();
    EXPECT_EQ(lineRows(), 0);
    // A save refused for want of an id still clears the flag, so the line is not tried again by
    // every later save. This differs from a refusal by the database, after which the flags stay.
    EXPECT_FALSE(lines->Line(1)->bAutoLine);
    EXPECT_EQ(lines->Line(1)->nChartLineID, 0);

    // A relative-strength chart whose market average gets no hard id.
    host.hardChartId = 7;
    // The -1 marks a market average without a hard id, and the host has none to give here, so the
    // save stops before anything is written.
    auto rs = bound(7, -1, 100);
    rs->AddLine(8, 10, 2);
    rs->SaveLines();
    EXPECT_EQ(lineRows(), 0);
    ASSERT_EQ(host.rsAsks.size(), 1u);
    EXPECT_EQ(host.rsAsks[0], std::make_pair(0, true));

    // The start column has no date (a chart without points).
    lookup.columns = 0;
    auto empty = bound();
    empty->AddLine(8, 10, 2);
    empty->SaveLines();
    EXPECT_EQ(lineRows(), 0);
    EXPECT_EQ(empty->Line(1)->nChartLineID, 0);
    // None of the three refusals is an error to the user; they pass without a report.
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartLinesTest, ALineTheDatabaseRefusesIsToldAndStoredOnceByTheNextSave)
{
    // The stored result must be the same whichever answer the error report gets.
    for (const ErrorAction answer : {ErrorAction::Abort, ErrorAction::Ignore}) {
        SCOPED_TRACE(int(answer));
        // Both passes share one database, so rows and reports of the first must go before the
        // counts below can hold.
        ASSERT_FALSE(db.execute(u"DELETE FROM ChartLines").has_value());
        presenter.reports.clear();
        presenter.answer = answer;
        auto lines = bound();
        lines->AddLine(8, 10, 2);
        lines->AddLine(12, 10, 2);
        lines->SaveLines();
        clsChartLine &stored = *lines->Line(1);
        ASSERT_GT(stored.nChartLineID, 0);

        // A new line and a change of a stored one, both refused.
        ASSERT_FALSE(db.executeScript(QStringLiteral(
            "CREATE TRIGGER RefuseAdd BEFORE INSERT ON ChartLines BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER RefuseChange BEFORE UPDATE ON ChartLines BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                         .has_value());
        lines->AddLine(16, 10, 2);
        stored.setColour(0x0000FF);
        lines->SaveLines();
        // One report for the refused insert and one for the refused update: the first failure does
        // not stop the other line from being tried.
        EXPECT_EQ(presenter.reports.size(), 2u);
        EXPECT_EQ(lineRows(), 2);
        EXPECT_EQ(lines->Line(3)->nChartLineID, 0);
        // The flags survive the failure, and they are what makes the next save try both lines
        // again.
        EXPECT_TRUE(lines->Line(3)->bAutoLine);
        EXPECT_TRUE(stored.bDirty);
        EXPECT_EQ(rowValue(QStringLiteral("SELECT nColour FROM ChartLines WHERE nChartLineID = ?"), {stored.nChartLineID}),
                  QVariant(qlonglong(0)));

        // The database takes them again: each is stored once, as it is now.
        ASSERT_FALSE(db.executeScript(QStringLiteral("DROP TRIGGER RefuseAdd; DROP TRIGGER RefuseChange")).has_value());
        lines->SaveLines();
        // Saved twice on purpose: the first call writes the waiting lines, the second must find
        // nothing left to do.
        lines->SaveLines();
        EXPECT_EQ(presenter.reports.size(), 2u);
        EXPECT_EQ(lineRows(), 3);
        EXPECT_GT(lines->Line(3)->nChartLineID, 0);
        EXPECT_EQ(rowValue(QStringLiteral("SELECT nColour FROM ChartLines WHERE nChartLineID = ?"), {stored.nChartLineID}),
                  QVariant(qlonglong(0xFF)));
    }
}

TEST_F(clsChartLinesTest, RelativeStrengthLinesAreStoredUnderTheMarketAveragesNewId)
{
    host.hardRSChartId = 33;
    auto rs = bound(7, -1, 100);
    rs->AddLine(8, 10, 2);
    rs->SaveLines();
    EXPECT_EQ(lineRows(), 1);
    // The instance is stored with the id the host gave, 33, and not with the -1 the chart was
    // bound with.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartInstance WHERE nRSChartID = 33 AND nRSRatioMultiplier = 100")),
              1);
    EXPECT_TRUE(rs->SavedLinesExist(box.get(), 7, 3, &lookup, 33, 100));
    rs->LoadLines();   // the binding keeps the new id
    EXPECT_EQ(rs->TotLines(), 1);
}

TEST_F(clsChartLinesTest, EditsRewriteTheLinesOwnRow)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->AddLine(12, 10, 2);
    lines->SaveLines();
    clsChartLine &second = *lines->Line(2);
    second.setColour(0x0000FF);
    EXPECT_TRUE(second.bDirty);
    // Saving through the line itself must do the same as a save through the collection and clear
    // its flag.
    second.Save();
    EXPECT_FALSE(second.bDirty);
    EXPECT_EQ(lineRows(), 2);
    EXPECT_EQ(rowValue(QStringLiteral("SELECT nColour FROM ChartLines WHERE nChartLineID = ?"), {second.nChartLineID}),
              QVariant(qlonglong(0xFF)));
    // The update is limited to the line's own id, so the neighbour keeps colour 0.
    EXPECT_EQ(rowValue(QStringLiteral("SELECT nColour FROM ChartLines WHERE nChartLineID = ?"),
                       {lines->Line(1)->nChartLineID}),
              QVariant(qlonglong(0)));

    // A row deleted elsewhere: no other row is touched, the next change adds it again.
    ASSERT_FALSE(db.execute(u"DELETE FROM ChartLines WHERE nChartLineID = ?", {second.nChartLineID}).has_value());
    second.setThickness(1.5f);
    lines->SaveLines();
    EXPECT_EQ(lineRows(), 1);
    // The update met no row, so the line falls back to id 0. That makes the next save after a
    // change insert it, instead of updating a missing row once more.
    EXPECT_EQ(second.nChartLineID, 0);
    second.setThickness(1.0f);
    lines->SaveLines();
    EXPECT_EQ(lineRows(), 2);
    EXPECT_GT(second.nChartLineID, 0);
}

TEST_F(clsChartLinesTest, SaveLineOutsideTheLinesOnlyLogs)
{
    LogFile::setLogFolder(env.path() + QStringLiteral("/"));
    auto lines = bound();
    // Valid numbers run from 1 to the count of lines; 0 and count + 1 are the two nearest misses.
    lines->SaveLine(0);
    lines->AddLine(8, 10, 2);
    lines->SaveLine(2);
    // The one line that exists is also still unsaved: a wrong number must not fall back to another
    // line.
    EXPECT_EQ(lineRows(), 0);
    EXPECT_TRUE(presenter.reports.empty());
    const QString log = readLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Subscript out of range error in clsChartLines.SaveLine. nLineNo = 0. "
                                            "Count of collection is: 0. mnSelectedLine is: 0")));
    EXPECT_TRUE(log.contains(QStringLiteral("nLineNo = 2. Count of collection is: 1. mnSelectedLine is: 0")));
}

TEST_F(clsChartLinesTest, DebugLoggingTracesSavesAndLoads)
{
    LogFile::setLogFolder(env.path() + QStringLiteral("/"));
    // The second switch turns the tracing on. The switches are shared by the whole program, so
    // they are set back before the checks, where a failed ASSERT would leave the body early.
    ChartModelOptions::setSwitches(false, true);
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->SaveLines();
    lines->Line(1)->setStyle(1);
    lines->SaveLines();
    lines->LoadLines();
    ChartModelOptions::setSwitches(false, false);
    // What the traced saves and load did: one row, its new style, the line drawn again from it.
    EXPECT_EQ(lineRows(), 1);
    ASSERT_EQ(lines->TotLines(), 1);
    EXPECT_EQ(rowValue(QStringLiteral("SELECT nStyle FROM ChartLines WHERE nChartLineID = ?"),
                       {lines->Line(1)->nChartLineID}).toInt(),
              1);
    EXPECT_EQ(lines->Line(1)->Style(), 1);
    const QString log = readLog();
    // The key as the trace prints it, with blanks for the two missing relative-strength parts.
    // mid(1) takes off the leading comma where the text follows a colon directly.
    const QString tail = QStringLiteral(", ") + box->Text() + QStringLiteral(", 3, 0, , ");
    for (const QString &expected :
         {QStringLiteral("Saving Chart Line - SaveLine - GetHardChartID: nChartLineID = 0, nChartID = 7, "
                         "bRSError = False, nRSChartID = 0"),
          QStringLiteral("Saving Chart Line - SaveLine - GetChartInstanceID: nChartInstanceID = 1, Other stuff:") + tail.mid(1),
          QStringLiteral("Saving Chart Line - SaveLine - Update: Details:"),
          QStringLiteral("Saving Chart Line - SaveLine - Edit: nChartLineID = "),
          QStringLiteral("Load Chart Lines - LoadLines - GetChartInstanceID: nChartInstanceID = 1, Other stuff:") + tail.mid(1),
          QStringLiteral("Load Chart Lines - LoadLines - AddLineDo: Stuff: ")}) {
        SCOPED_TRACE(expected.toStdString());
        EXPECT_TRUE(log.contains(expected));
    }
}

TEST_F(clsChartLinesTest, ElementEndsBecomeAFreeLineFromTheLeftEnd)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->DrawLines();
    clsChartLine &line = *lines->Line(1);
    ASSERT_NE(line.lneControl, nullptr);
    // Column width 150 twips, 3000 twips high: the right end is given first.
    *line.lneControl = TrendLineElement{1, 1800.4, 1500, 900, 2250, true, 0, 1, 1, {}};
    // The ends are put in order by x, so the left end, given second, becomes the start and brings
    // its own y with it: 2250 gives the start price and 1500 the end price.
    lines->SaveLineSettings(line);
    EXPECT_EQ(line.nStartCol, 7);              // 900 / 150 + 0.5 = 6.5 -> 6, + 1
    EXPECT_EQ(line.vColLen, QVariant(6));      // 1800 / 150 + 0.5 = 12.5 -> 12, + 1 = 13
    // A Null perpendicular length makes it a free line, whose end price counts from now on.
    EXPECT_TRUE(line.vPerpLen.isNull());
    EXPECT_FLOAT_EQ(line.sngStartPrice, 5.0f); // (3000 - 2250) / 150 + 0.5 -> square 5
    // (3000 - 1500) / 150 + 0.5 = 10.5, so square 10.
    EXPECT_FLOAT_EQ(line.sngEndPrice, 10.0f);
    EXPECT_FALSE(line.bDirty);
    // Whole twips, halves to even: 1874.5 becomes 1874, which still rounds to column 13.
    line.lneControl->X1 = 1874.5;
    lines->SaveLineSettings(line);
    EXPECT_EQ(line.vColLen, QVariant(6));
    line.lneControl->X1 = 1875.5;   // 1876 / 150 + 0.5 = 13.006 -> column 14
    lines->SaveLineSettings(line);
    EXPECT_EQ(line.vColLen, QVariant(7));
}

TEST_F(clsChartLinesTest, UnloadEmptiesTheLinesAndTheirElements)
{
    auto lines = bound();
    lines->AddLine(8, 10, 2);
    lines->DrawLines();
    lines->mnSelectedLine = 1;
    // Earlier steps may have unloaded the view too, so only the difference is checked.
    const int before = view.unloads;
    lines->UnloadLines();
    EXPECT_EQ(lines->TotLines(), 0);
    EXPECT_EQ(lines->mnSelectedLine, 0);
    EXPECT_EQ(view.unloads, before + 1);
    EXPECT_EQ(lines->SelectedLine(), nullptr);
}

} // namespace
