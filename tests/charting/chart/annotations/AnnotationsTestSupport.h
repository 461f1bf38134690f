/*
 * Provides fakes and a fixture that let annotation tests run against a real database file without
 * a drawing surface or a user. A test hands the fakes to the annotation classes by pointer; they
 * answer from public fields set beforehand, or keep what they were asked so the test can read it
 * afterwards. The fixture installs a locale, a box setting store and an error presenter that reach
 * beyond the test object, and its TearDown takes them out again, so a derived fixture has to call
 * both base methods. Stored rows are checked through a separate connection to the same file.
 */
#pragma once

#include "charting/chart/IChartLookup.h"
#include "charting/chart/annotations/IAnnotationHost.h"
#include "charting/chart/annotations/INoteView.h"
#include "charting/chart/annotations/ITrendLineView.h"
#include "charting/chart/annotations/clsChartLine.h"
#include "charting/chart/annotations/clsChartLines.h"
#include "charting/chart/annotations/clsChartNote.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/core/Errors.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"
#include "tests/support/NewDatabase.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace annotations_test {

// A chart of `columns` data columns from column 6, one week apart from day 40000: the lookup
// as the chart model answers it.
class FakeLookup : public IChartLookup
{
public:
    int32_t columns = 20;
    double firstDate = 40000;
    // The column is not limited to the chart, so a test can also name dates outside it: column 4
    // gives 39986.
    double dateOf(int32_t col) const { return firstDate + 7.0 * (col - 6); }
    // With 20 columns this is 25. Without columns it is 5, which is no data column, so both
    // lookups below test for an empty chart first.
    int32_t lastCol() const { return 5 + columns; }

    int32_t GetCol(double dtePoint) const override
    {
        if (columns == 0)
            return 0;
        // Takes the first column dated on or after the point, so a date between two columns
        // belongs to the later one: 40010 lies between 40007 and 40014 and gives column 8. A date
        // before the chart gives 6, one after it the last column.
        for (int32_t c = 6; c <= lastCol(); ++c) {
            if (dateOf(c) >= dtePoint)
                return c;
        }
        return lastCol();
    }
    // Splits a column into a date on the chart and the distance from it. Of 20 data columns,
    // column 3 gives the date of column 6 with offset -3, and column 27 the date of column 25 with
    // offset 2.
    void GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const override
    {
        // Set before any test, so an empty chart answers 0 and 0, and a column on the chart keeps
        // offset 0.
        rdtePoint = 0;
        rnColOffset = 0;
        if (columns == 0)
            return;
        if (vnCol <= 5) {
            rdtePoint = dateOf(6);
            rnColOffset = vnCol - 6;
        } else if (vnCol <= lastCol()) {
            rdtePoint = dateOf(vnCol);
        } else {
            rdtePoint = dateOf(lastCol());
            rnColOffset = vnCol - lastCol();
        }
    }
};

// Hands out the ids and the start date a test has set. Requests to GetHardRSChartID are kept with
// both arguments, so a test can tell a mere question from one with create set.
class FakeHost : public IAnnotationHost
{
public:
    int32_t hardChartId = 0;
    int32_t hardRSChartId = 0;
    std::optional<QString> startDate;
    std::vector<std::pair<int32_t, bool>> rsAsks;

    int32_t GetHardChartID(bool) override { return hardChartId; }
    int32_t GetHardRSChartID(int32_t index, bool create) override
    {
        rsAsks.emplace_back(index, create);
        return hardRSChartId;
    }
    std::optional<QString> SelectedStartDateText() override { return startDate; }
};

// Surface of 15 twips a unit and squares of 10 units (150 twips), 3000 twips high; square n
// from the bottom is worth n.
class FakeLineView : public ITrendLineView
{
public:
    int draws = 0;
    int unloads = 0;
    int deselects = 0;
    std::vector<int32_t> selected;

    void DrawLines(clsChartLines &lines) override
    {
        ++draws;
        // Lines are numbered from 1. A line that already has an element keeps it, so drawing again
        // does not replace the element.
        for (int32_t i = 1; i <= lines.TotLines(); ++i) {
            if (!lines.Line(i)->lneControl)
                lines.Line(i)->lneControl = std::make_shared<TrendLineElement>();
        }
    }
    void ClearLines(clsChartLines &) override {}
    void UnloadElements() override { ++unloads; }
    void SelectLine(clsChartLines &, int32_t position) override { selected.push_back(position); }
    void DeselectLine() override { ++deselects; }
    void SetProperties(clsChartLine &) override {}
    double TwipsPerUnit() const override { return 15; }
    double SquareSize() const override { return 10; }
    double SurfaceHeight() const override { return 3000; }
    // The small excess makes the value differ from the whole number, so code that compares it has
    // to round: square 3 gives about 3.00004.
    float GetValueFromSquareNo(int32_t n) const override { return static_cast<float>(n) + 0.00004f; }
};

// Hiding and unloading are recorded apart: a hidden index stays in its set, an unloaded one leaves
// it. The text of an unloaded box stays in texts.
class FakeNoteView : public INoteView
{
public:
    std::set<int32_t> markers, textBoxes;
    std::vector<int32_t> hiddenMarkers, hiddenTextBoxes, shownTextBoxes, movedTextBoxes;
    int32_t resizing = 0;
    // Held between BeginResize and EndResize. A test plays the user's resize by changing geometry,
    // which all text boxes share, and calling this.
    std::function<void()> onResized;
    std::map<int32_t, QString> texts;
    QRectF geometry{1500, 600, 900, 450};

    bool DrawNote(clsChartNote &note, int32_t index) override
    {
        // Drawing succeeds for every note here, and the index written back is what ties the note
        // to its elements.
        note.ControlIndex = index;
        markers.insert(index);
        textBoxes.insert(index);
        texts[index] = note.NoteText;
        return true;
    }
    void HideMarker(int32_t index) override { hiddenMarkers.push_back(index); }
    void UnloadMarker(int32_t index) override { markers.erase(index); }
    void HideTextBox(int32_t index) override { hiddenTextBoxes.push_back(index); }
    void UnloadTextBox(int32_t index) override { textBoxes.erase(index); }
    void SetNoteText(int32_t index, const QString &text) override { texts[index] = text; }
    void ShowTextBox(int32_t index, bool) override { shownTextBoxes.push_back(index); }
    void TextBoxMoved(int32_t index) override { movedTextBoxes.push_back(index); }
    void BeginResize(int32_t index, std::function<void()> resized) override
    {
        resizing = index;
        onResized = std::move(resized);
    }
    void EndResize() override
    {
        resizing = 0;
        onResized = {};
    }
    QRectF TextBoxGeometry(int32_t) const override { return geometry; }
    QRectF MarkerGeometry(int32_t) const override { return {}; }
    // Returns the text unwrapped. The count test keeps at() from throwing for an index without
    // text.
    QString WrappedText(int32_t index) const override { return texts.count(index) ? texts.at(index) : QString(); }
    double SurfaceWidth() const override { return 15000; }
    double SurfaceHeight() const override { return 3000; }
    double HorizontalExtent() const override { return 1000; }
    double VerticalExtent() const override { return 200; }
    int32_t GetBoxColumnOld(float x) const override { return static_cast<int32_t>(x / 10); }
    double GetBoxValue(float y) const override { return 100 - y / 10; }
};

// Answers every error report with one action and keeps the reports.
class RecordingPresenter : public ErrorPresenter
{
public:
    ErrorAction answer = ErrorAction::Ignore;
    std::vector<std::pair<int, QString>> reports;   // number, location
    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        reports.emplace_back(number, location);
        return answer;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
};

// A copy of the new database in a fresh program folder, box settings over a store whose
// default is 1 %, and the error reports recorded.
class AnnotationsFixture : public ::testing::Test
{
protected:
    // A failed ASSERT leaves this method early; the test body is then skipped but TearDown still
    // runs, so TearDown must not rely on anything having been installed.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dbPath = env.path() + QStringLiteral("/CVN.mdb");
        ASSERT_TRUE(NewDatabase::copyTo(dbPath));
        store = std::make_shared<FakeBoxScaleStore>();
        store->options[QStringLiteral("nBoxGridPaperID")] = 0;
        store->options[QStringLiteral("nBoxValue")] = 0;
        store->options[QStringLiteral("nBoxLogValue")] = 10000;
        BoxScaleStore::setCurrent(store);
        // The presenter is a member of this fixture, so TearDown has to withdraw the pointer
        // before the object goes.
        Errors::setPresenter(&presenter);
        ASSERT_FALSE(db.open(dbPath).has_value());
    }
    void TearDown() override
    {
        Errors::setPresenter(nullptr);
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }

    // A primary setting with its own triple (all 0: the default of 1 %).
    static std::unique_ptr<clsBoxSetting> boxSetting(int32_t gridPaper, int32_t boxValue, int32_t logValue)
    {
        auto setting = std::make_unique<clsBoxSetting>();
        setting->InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        // An in-memory row in place of a database record. A column that was not filled would read
        // as an invalid QVariant, so all three are set, zeros included.
        struct Row : BoxSettingRow
        {
            QHash<QString, QVariant> values;
            QVariant value(const QString &column) const override { return values.value(column); }
            void setValue(const QString &column, const QVariant &value) override { values[column] = value; }
        } row;
        row.values[QStringLiteral("nBoxGridPaperID")] = gridPaper;
        row.values[QStringLiteral("nBoxValue")] = boxValue;
        row.values[QStringLiteral("nBoxLogValue")] = logValue;
        setting->LoadValue(row);
        return setting;
    }

    // Opens the file anew instead of using db, so the result shows what was stored and not what an
    // object holds. -1 means the query gave no row, which keeps it apart from a count of 0.
    int64_t count(const QString &sql, const QVariantList &values = {})
    {
        JetDatabase check;
        EXPECT_FALSE(check.open(dbPath).has_value());
        JetStatement s(check, sql);
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        return s.next() ? s.columnInt64(0) : -1;
    }

    // Members are destroyed in reverse order, so db goes before the environment whose folder holds
    // its file.
    TestEnvironment env;
    QString dbPath;
    std::shared_ptr<FakeBoxScaleStore> store;
    RecordingPresenter presenter;
    JetDatabase db;
};

} // namespace annotations_test
