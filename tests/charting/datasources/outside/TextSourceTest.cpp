/*
 * Tests how a tree of price text files appears as a data source. TEXTRSPortfolioList turns the
 * folders into Portfolio rows and must find the same rows again on later runs, whatever the length
 * of a path. TEXTData checks the settings in Options, then hands out lists of charts and
 * portfolios and cursors over prices. The last test goes through the CVNDatabase facade, which
 * reaches the text files through the installed services.
 */
#include "charting/core/Language.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "charting/datasources/outside/TEXTData.h"
#include "charting/datasources/outside/TEXTRSPortfolioList.h"
#include "tests/charting/datasources/outside/TextFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QSet>

namespace {

class PortfolioListTest : public TextFileFixture
{
protected:
    // Each call reads the folder tree and the Portfolio table anew, so a second list shows what
    // the first one stored and not what it kept in memory.
    std::unique_ptr<TEXTRSPortfolioList> list()
    {
        auto l = std::make_unique<TEXTRSPortfolioList>();
        l->Initialise(t.db(), u"Text Files"_qs, rootText());
        return l;
    }
};

TEST_F(PortfolioListTest, ListsTheRootAndItsNonHiddenFoldersDepthFirst)
{
    // Making A/A1 also makes A, so the tree has the root, A, A1, A2 and B: five entries. The
    // folder .H is hidden and takes H1 below it out of the list too.
    for (const QString &folder : {u"A/A1"_qs, u"A/A2"_qs, u"B"_qs, u".H/H1"_qs})
        makeFolder(folder);
    auto l = list();
    EXPECT_EQ(l->RecordCount(), 5);
    QStringList names;
    QList<int32_t> ids;
    for (l->MoveFirst(); !l->IsEOF(); l->MoveNext()) {
        names << l->GetData(0).toString();
        ids << l->GetData(2).toInt32();
        EXPECT_EQ(l->GetData(1).toInt32(), ids.last());
        EXPECT_TRUE(l->IsHardRecord());
    }
    // An entry is named by its path below the root, with ", " in place of the separator.
    EXPECT_EQ(names.mid(1), (QStringList{u"A"_qs, u"A, A1"_qs, u"A, A2"_qs, u"B"_qs}));
    // The root's text comes from the language table alone.
    EXPECT_EQ(names[0], Language::GetString(1128, QString()));
    EXPECT_FALSE(l->IsPortfolio(1));
    EXPECT_FALSE(l->IsPortfolio(1000000));
    EXPECT_FALSE(l->CanBeComposite().toBool());

    // A second list finds the same rows.
    auto again = list();
    QList<int32_t> idsAgain;
    for (again->MoveFirst(); !again->IsEOF(); again->MoveNext())
        idsAgain << again->GetData(2).toInt32();
    EXPECT_EQ(idsAgain, ids);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 4"_qs).toInt(), 5);
    // The stored name is just the row's id as text. The name shown comes from the folder's path,
    // so nobody should read sName to label a folder.
    EXPECT_EQ(t.scalar(u"SELECT sName FROM Portfolio WHERE nPortfolioID = ?"_qs, {ids[2]}).toString(),
              QString::number(ids[2]));

    // Find returns to an entry; an unknown id leaves the cursor.
    EXPECT_TRUE(again->Find(u"="_qs, Variant(ids[3])));
    // Depth first, index 3 is A2: the root, A and A1 come before it.
    EXPECT_EQ(again->GetData(0).toString(), u"A, A2"_qs);
    EXPECT_FALSE(again->Find(u"="_qs, Variant(int32_t(987654))));
    EXPECT_EQ(again->GetData(0).toString(), u"A, A2"_qs);

    // The bullish-percent charts are kept in the folder's row.
    again->Edit();
    again->SetData(3, Variant(int32_t(77)));
    // Field 0 comes from the folder, so a value written to it is dropped; the third list still
    // shows "A, A2" next to the stored 77.
    again->SetData(0, Variant(u"ignored"_qs));
    again->Update();
    auto third = list();
    ASSERT_TRUE(third->Find(u"="_qs, Variant(ids[3])));
    EXPECT_EQ(third->GetData(3).toInt32(), 77);
    EXPECT_EQ(third->GetData(0).toString(), u"A, A2"_qs);
}

TEST_F(PortfolioListTest, NamesAndLongPaths)
{
    // The root matches although "/Data/" and "/data/" differ in case, and the closing separator
    // adds no empty part. A path outside the root gives the text "Error".
    EXPECT_EQ(TEXTRSPortfolioList::GetPortfolioName(u"/Data/"_qs, u"/data/Stocks/Tech/"_qs), u"Stocks, Tech"_qs);
    EXPECT_EQ(TEXTRSPortfolioList::GetPortfolioName(u"/Data/"_qs, u"/Other/Tech"_qs), u"Error"_qs);

    // Two folders whose paths share their first 200 characters stay two portfolios, stored whole.
    const QString deep = QString(120, u'a') + u'/' + QString(120, u'b');
    // The root, the two long folders, one and two make five entries. Each needs its own id;
    // matching rows by a shortened path would give one and two the same.
    makeFolder(deep + u"/one"_qs);
    makeFolder(deep + u"/two"_qs);
    auto l = list();
    ASSERT_EQ(l->RecordCount(), 5);
    QList<int32_t> ids;
    for (l->MoveFirst(); !l->IsEOF(); l->MoveNext())
        ids << l->GetData(2).toInt32();
    EXPECT_EQ(QSet<int32_t>(ids.begin(), ids.end()).size(), 5);
    const int32_t one = ids[3];
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Portfolio WHERE nPortfolioID = ?"_qs, {one}).toString(),
              root.path() + u'/' + deep + u"/one"_qs);
    auto again = list();
    EXPECT_TRUE(again->Find(u"="_qs, Variant(one)));
    EXPECT_TRUE(again->GetData(0).toString().endsWith(u", one"_qs));
}

TEST_F(PortfolioListTest, ARowCutByAnEarlierVersionIsFoundAndStoredWhole)
{
    // The folder's path passes the cut and its parent's does not, wherever the root is: a parent
    // past the cut would read as the cut row itself.
    const QString base = root.path() + u'/';
    // The parent's full path ends 10 characters before the cut. With a separator and 100 more
    // characters the deep folder ends 91 beyond it, so the cut falls inside the last folder's
    // name.
    const QString parent = QString(TEXTRSPortfolioList::CutPathLength - base.size() - 10, u'a');
    const QString deep = parent + u'/' + QString(100, u'b');
    makeFolder(deep);
    const QString whole = base + deep;
    ASSERT_LT((base + parent).size(), TEXTRSPortfolioList::CutPathLength);
    // Stands for a row whose path was stored cut to the limit. Its id must survive, since other
    // data may refer to it: the list has to take over this row and complete its path.
    const int32_t cutRow = t.addPortfolio(u"old"_qs, 4);
    ASSERT_FALSE(t.db()->execute(u"UPDATE Portfolio SET sTEXTPath = ? WHERE nPortfolioID = ?"_qs,
                                 {whole.left(TEXTRSPortfolioList::CutPathLength), cutRow}));
    auto l = list();
    EXPECT_TRUE(l->Find(u"="_qs, Variant(cutRow)));
    EXPECT_EQ(l->GetData(2).toInt32(), cutRow);
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Portfolio WHERE nPortfolioID = ?"_qs, {cutRow}).toString(), whole);
    // No second row was made for the deep folder.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 4 AND length(sTEXTPath) > 200"_qs)
                  .toInt(),
              1);
}

TEST_F(PortfolioListTest, AFolderWhosePathHasTheCutLengthKeepsItsOwnRow)
{
    // A folder of exactly the cut length, a sibling one longer and a folder below it: each
    // longer path cut to the length reads as the first folder's path.
    const QString base = root.path() + u'/';
    // Fills up whatever the temporary root leaves free, so that the full path has exactly the cut
    // length on each machine.
    const QString name = QString(TEXTRSPortfolioList::CutPathLength - base.size(), u'e');
    makeFolder(name);
    makeFolder(name + u'x');
    makeFolder(name + u"/deep"_qs);
    const QString exact = base + name;
    ASSERT_EQ(exact.size(), TEXTRSPortfolioList::CutPathLength);
    // The first pass creates the rows, the second has to find them again. Taking the exact path
    // for a cut one would give this row to a longer neighbour, and then ids would repeat or rows
    // would be added.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto l = list();
        ASSERT_EQ(l->RecordCount(), 4);
        QSet<int32_t> ids;
        for (l->MoveFirst(); !l->IsEOF(); l->MoveNext())
            ids.insert(l->GetData(2).toInt32());
        EXPECT_EQ(ids.size(), 4);
        EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 4"_qs).toInt(), 4);
    }
    // Looks the row up by its full path, which also shows that neither the sibling nor the folder
    // below has overwritten it.
    const int32_t own = t.scalar(u"SELECT nPortfolioID FROM Portfolio WHERE sTEXTPath = ?"_qs, {exact}).toInt();
    ASSERT_NE(own, 0);
    auto l = list();
    ASSERT_TRUE(l->Find(u"="_qs, Variant(own)));
    EXPECT_EQ(l->GetData(2).toInt32(), own);
    EXPECT_EQ(l->GetData(0).toString(), name);
}

class SourceTest : public TextFileFixture
{
};

TEST_F(SourceTest, InitialiseWantsBothSettings)
{
    // Both settings must be there; a null format, an empty one or a null root is refused with a
    // message. Whether the folder exists is not checked here, so the last case succeeds.
    const struct
    {
        QVariant root, format;
        bool ok;
    } cases[] = {{u"/x/"_qs, QVariant(), false},
                 {u"/x/"_qs, u""_qs, false},
                 {QVariant(), u"CorvaneApp"_qs, false},
                 {QVariant(), QVariant(), false},
                 {u"/does/not/exist/"_qs, u"CorvaneApp"_qs, true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.root.toString().toStdString() + "|" + row.format.toString().toStdString());
        // The prompts collect boxes over the whole test; without clearing, the count of one would
        // fail from the second refused case on.
        prompts.shown.clear();
        setOptions(row.root, row.format);
        TEXTData source;
        EXPECT_EQ(source.Initialise(t.db()), row.ok);
        if (row.ok) {
            EXPECT_TRUE(prompts.shown.isEmpty());
            EXPECT_EQ(source.formatName(), u"CorvaneApp"_qs);
        } else {
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_TRUE(prompts.shown[0].startsWith(u"Error Loading Text File Data|Your text file data source"_qs));
        }
    }
    // With no Options row there are no settings to judge, which leads to a different message from
    // the one for settings left empty.
    ASSERT_FALSE(t.db()->execute(u"DELETE FROM Options"_qs));
    prompts.shown.clear();
    TEXTData source;
    EXPECT_FALSE(source.Initialise(t.db()));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains(u"An error has occurred"_qs));
    EXPECT_TRUE(presenter.locations.isEmpty());
}

TEST_F(SourceTest, HandsOutListsAndCursorsOverTheTree)
{
    writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1)});
    writeFile(u"X/C.txt"_qs, {cvnLine(u"C"_qs, u"02/01/2020"_qs, 3), cvnLine(u"C"_qs, u"03/01/2020"_qs, 4)});
    setOptions(rootText(), u"CorvaneApp"_qs);
    TEXTData source;
    ASSERT_TRUE(source.Initialise(t.db()));
    EXPECT_EQ(source.SourceID(), 4);
    EXPECT_EQ(source.SourceName(), u"Text Files"_qs);
    EXPECT_EQ(source.ChartIDFieldName(), u"nChartID"_qs);
    EXPECT_TRUE(source.ChartCodeFieldName().isEmpty());

    // The count of 2 takes in the file in the root and the one in folder X.
    auto top = source.GetCharts({}, Variant(true));
    EXPECT_EQ(top->RecordCount(), 2);
    // Id 0 asks for all charts from the beginning. The code passed along has no effect, as the
    // calls with "WRONG" below show: the id alone decides which chart is found.
    auto all = source.GetChartsFromChartID(0, u"ignored"_qs);
    EXPECT_EQ(all->RecordCount(), 2);
    all->MoveNext();
    const int32_t c = all->GetData(1).toInt32();
    auto one = source.GetChartsFromChartID(c, u"WRONG"_qs);
    EXPECT_EQ(one->GetData(3).toString(), u"C"_qs);
    auto bars = source.GetChartData(c, u"WRONG"_qs);
    PriceBars read;
    bars->ReadAllBars(read);
    EXPECT_EQ(read.size(), 2u);
    auto portfolios = source.GetPortfolios();
    EXPECT_EQ(portfolios->RecordCount(), 2);
    EXPECT_EQ(portfolios->GetData(5).toString(), u"Text Files"_qs);
}

// The data facade with the text-file services installed: its composite source sends ids from
// 10,000,000 on to the text files.
TEST_F(SourceTest, TheCompositeRoutesOutsideIdsToTheTextFiles)
{
    writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1), cvnLine(u"A"_qs, u"03/01/2020"_qs, 2)});
    writeFile(u"X/C.txt"_qs, {cvnLine(u"C"_qs, u"02/01/2020"_qs, 3)});
    setOptions(rootText(), u"CorvaneApp"_qs);
    // Source 4 is the text files; the facade picks its outside source by this setting, so it must
    // be stored before Initialise.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nDirectDataSourceID = 4"_qs));
    OutsideServices services;
    // The installed pointer refers to a local object. The facade lives in its own block so that it
    // is destroyed first, then the services are taken out, and only then does the object itself
    // go.
    DataSourceServices::install(&services);
    {
        CVNDatabase facade;
        ASSERT_TRUE(facade.Initialise(t.path(), u"CorvaneApp"_qs, u"CorvaneAppV40"_qs, env.programDir(), QString()));
        ASSERT_NE(facade.DirectDataSourceObject(), nullptr);
        auto list = facade.GetChartList();
        // Stays 0 if chart A is not in the list, and then the check against the offset fails
        // before any prices are asked for.
        int32_t shownId = 0;
        for (; !list->IsEOF(); list->MoveNext()) {
            if (list->GetData(3).toString() == u"A"_qs)
                shownId = list->GetData(1).toInt32();
        }
        // The list shows outside charts with ids from the offset on. This shown id, not the one in
        // the Charts table, is what GetChartData needs to route the request to the text files.
        ASSERT_GE(shownId, DataSourceIds::CompositeOffset);
        auto bars = facade.GetChartData(shownId, QString());
        ASSERT_NE(bars, nullptr);
        PriceBars read;
        bars->ReadAllBars(read);
        EXPECT_EQ(read.size(), 2u);
    }
    DataSourceServices::install(nullptr);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'\n').toStdString();
}

} // namespace
