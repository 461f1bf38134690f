#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/outside/TEXTData.h"
#include "charting/datasources/outside/TEXTRSChartList.h"
#include "charting/datasources/outside/TEXTRSPortfolioList.h"
#include "charting/datasources/outside/TextFolders.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/ProgramFolder.h"
#include "tests/charting/datasources/outside/TextFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Tickhaul's text layout of commas and dates as 12-16-2026, which CorvaneApp ships a definition
// for, from the column numbers Tickhaul's format window starts with.
CTextFormat commaLayout()
{
    CTextFormat format = CTextFormat::EditorDefaults();
    format.m_strDateFormat = u"MM-DD-YYYY"_qs;
    format.m_iDelimeter = 2;
    format.m_strChars = u","_qs;
    format.DeriveSeparator();
    return format;
}

class ChartListTest : public TextFileFixture
{
protected:
    std::unique_ptr<TEXTRSChartList> list(const Variant &portfolio = {}, int32_t chartId = 0,
                                          const QString &format = u"CorvaneApp"_qs, bool trailing = true)
    {
        auto l = std::make_unique<TEXTRSChartList>();
        l->Initialise(t.db(), u"Text Files"_qs, rootText(trailing), format, portfolio, chartId);
        return l;
    }
    static QStringList codes(IRSChart &l)
    {
        QStringList values;
        for (l.MoveFirst(); !l.IsEOF(); l.MoveNext())
            values << l.GetData(3).toString();
        return values;
    }
    // Securities' days stored by Tickhaul's own writer, as a download of a list stores them, into
    // the folder under the file naming of the format; their price levels far apart. The days run
    // from the first day on: an update run is one day stored after the days stored before.
    static constexpr double levels[] = {10, 59, 163, 575};
    static void storeTickhaulList(const QString &folder, const CTextFormat &format, int days = 3, int securities = 4,
                                  int firstDay = 0)
    {
        QuoteListFields quotes;
        quotes.m_strTextFolder = folder;
        quotes.m_strListFile = u"/lists/favourites.tkh"_qs;
        const QStringList symbols{u"AAPL"_qs, u"MSFT"_qs, u"IBM"_qs, u"GE"_qs};
        const QStringList names{u"Apple Inc"_qs, u"Microsoft Corp"_qs, u"IBM Corp"_qs, u"GE Co"_qs};
        quotes.m_storeSymbols = symbols.mid(0, securities);
        quotes.m_storeNames = names.mid(0, securities);
        CQuoteTextFile file{format};
        for (int entry = 0; entry < securities; ++entry) {
            QString error;
            ASSERT_TRUE(file.OpenForList(quotes, entry, error, false)) << error.toStdString();
            for (int day = firstDay; day < firstDay + days; ++day) {
                const double level = levels[entry];
                file.WriteRecord(20261214 + day, {}, 0, {}, level, level + day + 1, level - 1, level + day,
                                 1000 * (entry + 1), names[entry], symbols[entry], 0, 0, 0);
            }
            file.Finish(true);
        }
    }
    // Opens every chart the text source lists under the folder read through the definition, as
    // a chart window does (its message shown, its bars read), and hands each to check, the
    // prompts it showed kept apart; the count of charts opened.
    int openEachChart(const QString &folder, const QString &definition,
                      const std::function<void(IRSChartData &data, const PriceBars &bars)> &check)
    {
        setOptions(folder, definition);
        TEXTData source;
        EXPECT_TRUE(source.Initialise(t.db()));
        auto charts = source.GetCharts({}, Variant(false));
        int opened = 0;
        for (charts->MoveFirst(); !charts->IsEOF(); charts->MoveNext()) {
            const QString code = charts->GetData(3).toString();
            SCOPED_TRACE(code.toStdString());
            ++opened;
            prompts.shown.clear();
            auto data = source.GetChartData(charts->GetData(1).toInt32(), code);
            data->DisplayErrorMessage();
            PriceBars bars;
            data->ReadAllBars(bars);
            check(*data, bars);
        }
        return opened;
    }
    // A.txt, B.csv, X/C.txt, empty E between, hidden .H/D.txt
    void writeTree()
    {
        writeFile(u"A.txt"_qs, {});
        writeFile(u"B.csv"_qs, {});
        makeFolder(u"E"_qs);
        writeFile(u"X/C.txt"_qs, {});
        writeFile(u".H/D.txt"_qs, {});
    }
};

TEST_F(ChartListTest, WalksEveryFileOfTheTreeButHiddenFoldersAndMirrorsThemOnce)
{
    writeTree();
    auto l = list();
    EXPECT_EQ(l->RecordCount(), 3);
    EXPECT_EQ(l->DirectDataSource(), 4);
    EXPECT_EQ(codes(*l), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(chartRows(), 3);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE sTEXTPath = 'X/C.txt'"_qs).toInt(), 1);
    // sCode is the row's own id.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 4 AND sCode <> CAST(nChartID AS TEXT)"_qs)
                  .toInt(),
              0);

    l->MoveFirst();
    const int32_t first = l->GetData(1).toInt32();
    EXPECT_EQ(l->GetData(0).toInt32(), first);
    EXPECT_EQ(l->GetData(6).toString(), u"Text Files"_qs);
    EXPECT_TRUE(l->GetData(2).isNull());
    EXPECT_TRUE(l->GetData(7).isNull());
    EXPECT_TRUE(l->IsHardRecord());

    auto again = list();
    EXPECT_EQ(codes(*again).size(), 3);
    again->MoveFirst();
    EXPECT_EQ(again->GetData(1).toInt32(), first);
    EXPECT_EQ(chartRows(), 3);

    // Past the end every field is Empty, and the status stays at 1.
    for (int i = 0; i < 3; ++i)
        again->MoveNext();
    EXPECT_TRUE(again->IsEOF());
    EXPECT_TRUE(again->GetData(1).isEmpty());
    EXPECT_TRUE(again->GetData(3).isEmpty());
    EXPECT_FALSE(again->IsHardRecord());
    EXPECT_EQ(again->GetStatus(), 1.0f);
}

TEST_F(ChartListTest, ANewRowTakesACodeNoChartHolds)
{
    // Numeric tickers ("7203") are codes of their own: a user's chart holds the next row's id
    // as its code, and a deleted chart the id with the first suffix.
    const int32_t user = t.addChart(u"USER"_qs);
    const int32_t deleted = t.addChart(u"GONE"_qs);
    const QString next = QString::number(deleted + 1);
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET sCode = ? WHERE nChartID = ?"_qs, {next, user}));
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET sCode = ?, bDeleted = 1 WHERE nChartID = ?"_qs,
                                 {next + u"_2"_qs, deleted}));
    writeFile(u"A.txt"_qs, {});
    auto l = list();
    l->MoveFirst();
    const int32_t id = l->GetData(1).toInt32();
    ASSERT_EQ(id, deleted + 1);
    EXPECT_EQ(presenter.locations, QStringList());
    EXPECT_EQ(t.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), next + u"_3"_qs);
    EXPECT_EQ(t.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {user}).toString(), next);
}

TEST_F(ChartListTest, EmptyRootAndMissingFolders)
{
    auto empty = list();
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->IsEOF());
    EXPECT_EQ(empty->GetStatus(), 0.0f);

    auto missing = std::make_unique<TEXTRSChartList>();
    missing->Initialise(t.db(), u"Text Files"_qs, root.filePath(u"nowhere/"_qs), u"CorvaneApp"_qs, {}, 0);
    EXPECT_TRUE(missing->IsEOF());
    EXPECT_EQ(presenter.locations.value(0), u"TEXTRSChartList.SetupFolders"_qs);

    // A portfolio id without a row lists nothing.
    auto noRow = list(Variant(int32_t(424242)));
    EXPECT_TRUE(noRow->IsEOF());
}

TEST_F(ChartListTest, AFolderPortfolioListsItsSubTree)
{
    writeTree();
    writeFile(u"X/Y/F.txt"_qs, {});
    const int32_t portfolio = t.addPortfolio(u"x"_qs, 4);
    ASSERT_FALSE(t.db()->execute(u"UPDATE Portfolio SET sTEXTPath = ? WHERE nPortfolioID = ?"_qs,
                                 {root.filePath(u"X"_qs), portfolio}));
    auto l = list(Variant(portfolio));
    EXPECT_EQ(l->RecordCount(), 2);
    EXPECT_EQ(codes(*l), (QStringList{u"C"_qs, u"F"_qs}));
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE sTEXTPath = 'X/Y/F.txt'"_qs).toInt(), 1);
}

TEST_F(ChartListTest, OneChartByItsHardId)
{
    writeTree();
    auto all = list();
    all->Find(u"="_qs, Variant());   // no key: nothing moves
    all->MoveFirst();
    all->MoveNext();
    const int32_t b = all->GetData(1).toInt32();

    auto one = list({}, b);
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_FALSE(one->IsEOF());
    EXPECT_EQ(one->GetData(3).toString(), u"B"_qs);
    EXPECT_TRUE(one->Find(u"="_qs, Variant(b)));
    all->MoveFirst();
    EXPECT_FALSE(one->Find(u"="_qs, all->GetData(1)));
    one->MoveNext();
    EXPECT_TRUE(one->IsEOF());
    EXPECT_EQ(one->GetData(3).toString(), u"B"_qs);   // still the chart's values

    auto none = list({}, 999999);
    EXPECT_EQ(none->RecordCount(), 1);
    EXPECT_TRUE(none->IsEOF());
}

TEST_F(ChartListTest, FindStandsOnAChartOfTheWalkOnly)
{
    writeTree();
    auto all = list();
    codes(*all);
    const int32_t portfolio = t.addPortfolio(u"x"_qs, 4);
    ASSERT_FALSE(t.db()->execute(u"UPDATE Portfolio SET sTEXTPath = ? WHERE nPortfolioID = ?"_qs,
                                 {root.filePath(u"X"_qs), portfolio}));
    const int32_t a = t.scalar(u"SELECT nChartID FROM Charts WHERE sTEXTPath = 'A.txt'"_qs).toInt();
    const int32_t c = t.scalar(u"SELECT nChartID FROM Charts WHERE sTEXTPath = 'X/C.txt'"_qs).toInt();

    auto whole = list();
    EXPECT_TRUE(whole->Find(u"="_qs, Variant(c)));
    EXPECT_EQ(whole->GetData(3).toString(), u"C"_qs);
    EXPECT_EQ(whole->GetData(1).toInt32(), c);

    auto x = list(Variant(portfolio));
    EXPECT_FALSE(x->Find(u"="_qs, Variant(a)));
    EXPECT_EQ(x->GetData(3).toString(), u"C"_qs);
}

TEST_F(ChartListTest, ALongFileNameIsStoredWhole)
{
    // A long name is a Linux path like any other and is stored whole.
    writeFile(u"A.txt"_qs, {});
    writeFile(QString(160, u'x') + u".txt"_qs, {});
    auto l = list();
    EXPECT_EQ(l->RecordCount(), 2);
    EXPECT_EQ(l->GetData(3).toString(), u"A"_qs);
    l->MoveNext();
    EXPECT_FALSE(l->GetData(1).isEmpty());
    EXPECT_TRUE(presenter.locations.isEmpty());
    EXPECT_EQ(chartRows(), 2);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE sTEXTPath = ?"_qs, {QString(160, u'x') + u".txt"_qs}).toInt(),
              1);
}

TEST_F(ChartListTest, CodesAndStoredPaths)
{
    const struct
    {
        QString name;
        bool extension;
        QString code;
    } codeCases[] = {{u"BHP.AX.csv"_qs, false, u"BHP"_qs}, {u"BHP.AX.csv"_qs, true, u"BHP.AX.csv"_qs},
                     {u"MSFT"_qs, false, u"MSFT"_qs},      {u".profile"_qs, false, QString()}};
    for (const auto &row : codeCases) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(TEXTRSChartList::GetCode(row.name, row.extension), row.code);
    }
    const struct
    {
        QString root, path, stored;
    } pathCases[] = {{u"/Data"_qs, u"/data/ASX/BHP.txt"_qs, u"/ASX/BHP.txt"_qs},
                     {u"/Data/"_qs, u"/data/ASX/BHP.txt"_qs, u"ASX/BHP.txt"_qs},
                     {u"/Data/"_qs, u"/Other/BHP.txt"_qs, u"/Other/BHP.txt"_qs},
                     {u"/Data/"_qs, u"/Data/"_qs, u"/Data/"_qs}};
    for (const auto &row : pathCases) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(TEXTRSChartList::GetShortenedFilePath(row.root, row.path), row.stored);
    }
}

TEST_F(ChartListTest, TheFormatDecidesWhetherCodesKeepTheExtension)
{
    writeFile(u"BHP.csv"_qs, {});
    writeFile(u"BHP.txt"_qs, {});
    writeFormat(u"DataFormats/Import"_qs, u"Ext.def"_qs, {u"Columns=Code,Date,Close"_qs,
                                                          u"FilenameValueIncludesExtension=Y"_qs});
    EXPECT_EQ(codes(*list()), (QStringList{u"BHP"_qs, u"BHP"_qs}));
    EXPECT_EQ(chartRows(), 2);
    EXPECT_EQ(codes(*list({}, 0, u"Ext.def"_qs)), (QStringList{u"BHP.csv"_qs, u"BHP.txt"_qs}));
    // The root without its trailing "/" is read by the same rule and finds the same hard records.
    codes(*list({}, 0, u"CorvaneApp"_qs, false));
    EXPECT_EQ(chartRows(), 2);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE sTEXTPath = '/BHP.csv'"_qs).toInt(), 0);
}

TEST_F(ChartListTest, SetValidMarksTheCurrentRowAndTheWatcherIsKeptPerFile)
{
    writeTree();
    auto l = list();
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET bValid = 0"_qs));
    for (l->MoveFirst(); !l->IsEOF(); l->MoveNext())
        if (l->IsHardRecord())
            l->SetValid();
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 4 AND bValid <> 0"_qs).toInt(), 3);

    l->MoveFirst();
    auto info = l->GetChartInfoObject();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(l->GetChartInfoObject(), info);
    l->MoveNext();
    EXPECT_NE(l->GetChartInfoObject(), info);
    EXPECT_GE(l->GetStatus(), 2.0f / 3 - 1e-6f);
}



TEST(TextRootTest, RootsAreCleanedAbsoluteFoldersEndingInASeparator)
{
    const QString home = QDir::homePath();
    const struct
    {
        QString typed;
        QString root;
    } cases[] = {
        {QString(), QString()},
        {u"   "_qs, QString()},
        {u" /data/text "_qs, u"/data/text/"_qs},
        {u"/data//text/./"_qs, u"/data/text/"_qs},
        {u"/data/old/../text"_qs, u"/data/text/"_qs},
        {u"\\data\\text\\"_qs, u"/data/text/"_qs},   // as an older set-up wrote it
        {u"~/data"_qs, home + u"/data/"_qs},
        {u"~"_qs, home + u'/'},
        {u"data"_qs, home + u"/data/"_qs},
        {u"data/../prices/"_qs, home + u"/prices/"_qs},
        {u"/"_qs, u"/"_qs},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(TextFolders::rootFolder(row.typed), row.root);
        // Read again by the same rule, a stored root stays as it is.
        EXPECT_EQ(TextFolders::rootFolder(row.root), row.root);
    }
}

TEST_F(ChartListTest, ARootTypedRelativeToTheHomeFolderFindsItsCharts)
{
    writeFile(u"A.txt"_qs, {});
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFileInfo(root.path()).path().toLocal8Bit());
    const QString relative = QFileInfo(root.path()).fileName();
    for (const QString &typed : {relative, u"~/"_qs + relative, u"./"_qs + relative + u"//"_qs}) {
        SCOPED_TRACE(typed.toStdString());
        TEXTRSChartList l;
        l.Initialise(t.db(), u"Text Files"_qs, typed, QString(), Variant(), 0);
        ASSERT_EQ(l.RecordCount(), 1);
        EXPECT_EQ(l.GetData(3).toString(), u"A"_qs);
    }
    qputenv("HOME", savedHome);
}

// A text file the downloader rewrites gets a new file beside it, named after it with "_new." and
// six letters, that takes its place once written whole; a rewrite stopped half-way leaves it
// holding part of the prices. Such a file is no chart; a name of another form is one.
TEST_F(ChartListTest, ANewFileADownloaderRewriteLeftIsNoChart)
{
    writeFile(u"MSFT.TXT_new.QxWbEr"_qs, {});
    writeFile(u"MSFT.TXT_new.aBcDeF"_qs, {});
    writeFile(u"X/IBM.TXT_new.zzzzzz"_qs, {});
    const QStringList charts = {u"MSFT.TXT"_qs,          u"MSFT.TXT_new"_qs,      u"MSFT.TXT_new.abcde"_qs,
                                u"MSFT.TXT_new.abcdefg"_qs, u"MSFT.TXT_new.abc1ef"_qs, u"MSFT.TXT_new_abcdef"_qs,
                                u"_new.abcdef"_qs,       u"X/IBM.TXT"_qs};
    for (const QString &chart : charts)
        writeFile(chart, {});
    auto l = list();
    EXPECT_EQ(l->RecordCount(), charts.size());
    EXPECT_EQ(codes(*l).size(), charts.size());
    EXPECT_EQ(chartRows(), charts.size());
    for (const QString &chart : charts)
        EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE sTEXTPath = ?"_qs, {chart}).toInt(), 1) << chart.toStdString();
}

// A rename of several securities' files steps a file aside to its name + ".renaming" and a
// number before it takes its new name; a rename stopped there leaves it so. Such a file is no
// chart, nor does Find stand on it through a row an earlier walk made; a name of another form is one.
TEST_F(ChartListTest, AFileARenameStepsAsideIsNoChart)
{
    writeFile(u"X.TXT.renaming1"_qs, {});
    writeFile(u"X/MSFT.TXT.renaming12"_qs, {});
    const QStringList charts = {u"X.TXT"_qs, u"X.TXT.renaming"_qs, u"X.TXT.renamingA"_qs, u"X.renaming1.TXT"_qs,
                                u"X/MSFT.TXT"_qs};
    for (const QString &chart : charts)
        writeFile(chart, {});
    auto l = list();
    EXPECT_EQ(l->RecordCount(), charts.size());
    EXPECT_EQ(codes(*l), (QStringList{u"X"_qs, u"X"_qs, u"X"_qs, u"X"_qs, u"MSFT"_qs}));
    EXPECT_EQ(chartRows(), charts.size());
    EXPECT_FALSE(l->Find(u"="_qs, Variant(addTextChart(u"X.TXT.renaming1"_qs))));
}

// A folder as the downloader leaves it after text downloads and a split: beside each security's
// file the folder of their last dates (also in a folder by letter), and the copy of the split
// file as it was. Only the securities' files are charts, each once, and the folder of last
// dates is no portfolio.
TEST_F(ChartListTest, TheDownloadersOwnFilesAreNeitherChartsNorPortfolios)
{
    CTextFormat format;
    format.SetDefaults();
    QuoteListFields quotes;
    quotes.m_strTextFolder = root.path();
    const auto download = [&](const QStringList &symbols, bool byLetter) {
        quotes.m_storeSymbols = symbols;
        quotes.m_bTextByLetter = byLetter;
        for (int entry = 0; entry < symbols.size(); ++entry) {
            CQuoteTextFile file{format};
            QString error;
            ASSERT_TRUE(file.OpenForList(quotes, entry, error, false)) << error.toStdString();
            file.WriteRecord(20100510, {}, 0, {}, 10, 10, 10, 10, 100, {}, {}, 0, 0, 0);
            file.WriteRecord(20100511, {}, 0, {}, 12, 12, 12, 12, 100, {}, {}, 0, 0, 0);
            file.Finish(true);
        }
    };
    download({u"AAPL"_qs, u"MSFT"_qs}, false);
    download({u"IBM"_qs}, true);
    CQuoteTextFile splitter{format};
    ASSERT_TRUE(splitter.SplitFile(root.filePath(u"AAPL.TXT"_qs), 1, 2));
    for (const QString &kept : {u"tk_ld/AAPL.TXT.ld"_qs, u"tk_ld/MSFT.TXT.ld"_qs, u"I/tk_ld/IBM.TXT.ld"_qs,
                                u"AAPL.TXT_old"_qs})
        ASSERT_TRUE(QFileInfo::exists(root.filePath(kept))) << kept.toStdString();

    TEXTRSPortfolioList portfolios;
    portfolios.Initialise(t.db(), u"Text Files"_qs, rootText());
    QStringList folders;
    int32_t letterFolder = 0;
    for (portfolios.MoveFirst(); !portfolios.IsEOF(); portfolios.MoveNext()) {
        folders << portfolios.GetData(0).toString();
        letterFolder = portfolios.GetData(2).toInt32();
    }
    EXPECT_EQ(folders.mid(1), QStringList{u"I"_qs});

    auto all = list();
    EXPECT_EQ(all->RecordCount(), 3);
    EXPECT_EQ(codes(*all), (QStringList{u"AAPL"_qs, u"MSFT"_qs, u"IBM"_qs}));
    EXPECT_EQ(codes(*list(Variant(letterFolder))), QStringList{u"IBM"_qs});
    // Nor does Find stand on those files through rows an earlier walk made for them.
    const auto rowOf = [&](const QString &path) {
        const QVariant id = t.scalar(u"SELECT nChartID FROM Charts WHERE nDirectDataSourceID = 4 AND sTEXTPath = ?"_qs,
                                     {path});
        return id.isNull() ? addTextChart(path) : id.toInt();
    };
    EXPECT_FALSE(all->Find(u"="_qs, Variant(rowOf(u"AAPL.TXT_old"_qs))));
    EXPECT_FALSE(all->Find(u"="_qs, Variant(rowOf(u"tk_ld/AAPL.TXT.ld"_qs))));
    EXPECT_TRUE(all->Find(u"="_qs, Variant(rowOf(u"I/IBM.TXT"_qs))));
    EXPECT_EQ(all->GetData(3).toString(), u"IBM"_qs);
}

// A sub-folder that is a link is a portfolio like any other, its files charts read through it; a
// link back into the tree is walked once, and a link whose file is gone is no chart.
TEST_F(ChartListTest, LinkedFoldersAreWalkedOnceAndALinkToNothingIsNoChart)
{
    const QStringList prices{cvnLine(u"X"_qs, u"02/01/2020"_qs, 1), cvnLine(u"X"_qs, u"03/01/2020"_qs, 2)};
    QTemporaryDir outside;
    for (const QString &name : {u"C.txt"_qs, u"D/E.txt"_qs}) {
        ASSERT_TRUE(QDir(outside.path()).mkpath(QFileInfo(name).path()));
        QFile file(outside.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(prices.join(u"\r\n"_qs).toUtf8());
    }
    writeFile(u"A.txt"_qs, prices);
    writeFile(u"Sub/B.txt"_qs, prices);
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(u"Linked"_qs)));
    ASSERT_TRUE(QFile::link(root.path(), root.filePath(u"Sub/Loop"_qs)));
    ASSERT_TRUE(QFile::link(root.filePath(u"removed.txt"_qs), root.filePath(u"Gone.txt"_qs)));

    auto all = list();
    EXPECT_EQ(all->RecordCount(), 4);
    EXPECT_EQ(codes(*all), (QStringList{u"A"_qs, u"C"_qs, u"E"_qs, u"B"_qs}));
    TEXTRSPortfolioList portfolios;
    portfolios.Initialise(t.db(), u"Text Files"_qs, rootText());
    QStringList folders;
    for (portfolios.MoveFirst(); !portfolios.IsEOF(); portfolios.MoveNext())
        folders << portfolios.GetData(0).toString();
    EXPECT_EQ(folders.mid(1), (QStringList{u"Linked"_qs, u"Linked, D"_qs, u"Sub"_qs}));
    const int opened = openEachChart(rootText(), u"CorvaneApp"_qs, [&](IRSChartData &data, const PriceBars &bars) {
        EXPECT_EQ(data.UnreadReason(), QString());
        EXPECT_EQ(bars.size(), 2u);
    });
    EXPECT_EQ(opened, 4);
}

// A folder of the tree reached through a link as well, whether the link sorts before it or after
// it, at the top or below: it is listed under its own path, so its charts keep the ids and rows
// they had before the link was made, and none is listed twice.
TEST_F(ChartListTest, AFolderReachedThroughALinkTooIsListedUnderItsOwnPath)
{
    const QStringList prices{cvnLine(u"X"_qs, u"02/01/2020"_qs, 1), cvnLine(u"X"_qs, u"03/01/2020"_qs, 2)};
    writeFile(u"Mid/Real/C.txt"_qs, prices);
    writeFile(u"Mid/D.txt"_qs, prices);
    const auto idsByPath = [&] {
        QStringList rows;
        auto all = list();
        for (all->MoveFirst(); !all->IsEOF(); all->MoveNext())
            rows << t.scalar(u"SELECT sTEXTPath FROM Charts WHERE nChartID = ?"_qs, {all->GetData(1).toInt32()})
                            .toString()
                        + u'=' + QString::number(all->GetData(1).toInt32());
        return rows;
    };
    const QStringList before = idsByPath();
    ASSERT_EQ(before.size(), 2);
    const int rows = chartRows();
    const struct
    {
        const char *name;
        QString link, target;
    } cases[] = {
        {"a link sorting before the folder", u"Alias"_qs, u"Mid/Real"_qs},
        {"a link sorting after it", u"Zed"_qs, u"Mid/Real"_qs},
        {"a link to its parent, before it", u"Aa"_qs, u"Mid"_qs},
        {"a link below, before it", u"Mid/A"_qs, u"Mid/Real"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::link(root.filePath(c.target), root.filePath(c.link)));
        EXPECT_EQ(idsByPath(), before);
        EXPECT_EQ(chartRows(), rows);
        TEXTRSPortfolioList portfolios;
        portfolios.Initialise(t.db(), u"Text Files"_qs, rootText());
        QStringList folders;
        for (portfolios.MoveFirst(); !portfolios.IsEOF(); portfolios.MoveNext())
            folders << portfolios.GetData(0).toString();
        EXPECT_EQ(folders.mid(1), (QStringList{u"Mid"_qs, u"Mid, Real"_qs}));
        ASSERT_TRUE(QFile::remove(root.filePath(c.link)));
    }
}

// Tickhaul's text files in its two default layouts, its own (a blank between the columns, dates as
// 20261216) and the one of commas and dates as 12-16-2026, open as
// charts through the definition CorvaneApp ships for each: every bar read, no message shown.
TEST_F(ChartListTest, TheDownloadersDefaultLayoutsOpenThroughTheShippedDefinitions)
{
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats"),
                                                   env.programDir() + u"/DataFormats"_qs));
    CTextFormat builtIn;
    builtIn.SetDefaults();
    const CTextFormat commas = commaLayout();
    const struct
    {
        const char *layout;
        const CTextFormat &format;
        QString definition;
    } cases[] = {{"built-in", builtIn, u"Tickhaul text spaces.DEF"_qs},
                 {"commas", commas, u"Tickhaul text commas.DEF"_qs}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.layout);
        const QString folder = root.filePath(QString::fromLatin1(row.layout)) + u'/';
        QuoteListFields quotes;
        quotes.m_strTextFolder = folder;
        quotes.m_storeSymbols = QStringList{u"AAPL"_qs, u"MSFT"_qs};
        quotes.m_storeNames = QStringList{u"Apple Inc"_qs, u"Microsoft Corp"_qs};
        for (int entry = 0; entry < 2; ++entry) {
            CQuoteTextFile file{row.format};
            QString error;
            ASSERT_TRUE(file.OpenForList(quotes, entry, error, false)) << error.toStdString();
            file.WriteRecord(20261215, {}, 0, {}, 10.5 + entry, 11.25, 9.75, 10.25, 123456, {}, {}, 0, 0, 0);
            file.WriteRecord(20261216, {}, 0, {}, 10.75, 12.5, 10.5, 12 + entry, 654321, {}, {}, 0, 0, 0);
            file.Finish(true);
        }

        setOptions(folder, row.definition);
        TEXTData source;
        ASSERT_TRUE(source.Initialise(t.db()));
        auto charts = source.GetCharts({}, Variant(false));
        QStringList opened;
        for (charts->MoveFirst(); !charts->IsEOF(); charts->MoveNext()) {
            const QString code = charts->GetData(3).toString();
            opened << code;
            auto data = source.GetChartData(charts->GetData(1).toInt32(), code);
            data->DisplayErrorMessage();
            EXPECT_EQ(prompts.shown, QStringList()) << code.toStdString();
            PriceBars bars;
            data->ReadAllBars(bars);
            ASSERT_EQ(bars.size(), 2u) << code.toStdString();
            const double entry = code == u"MSFT"_qs ? 1 : 0;
            EXPECT_EQ(bars[0].date, OleDate::fromDate(QDate(2026, 12, 15)));
            EXPECT_EQ(bars[0].open, 10.5 + entry);
            EXPECT_EQ(bars[0].high, 11.25);
            EXPECT_EQ(bars[0].low, 9.75);
            EXPECT_EQ(bars[0].close, 10.25);
            EXPECT_EQ(bars[0].volume, 123456);
            EXPECT_EQ(bars[1].date, OleDate::fromDate(QDate(2026, 12, 16)));
            EXPECT_EQ(bars[1].close, 12 + entry);
            EXPECT_EQ(bars[1].volume, 654321);
        }
        opened.sort();
        EXPECT_EQ(opened, (QStringList{u"AAPL"_qs, u"MSFT"_qs}));
    }
}


// Tickhaul's files that a list's securities share (one for the list, one of a fixed name, one for
// each day), in its two default layouts, which write neither symbol nor name: opened through the
// definition CorvaneApp ships for each layout, no chart holds the bars of two securities, and a
// shared file tells why it shows none. A file of each security's own stays a chart of its bars.
TEST_F(ChartListTest, AFileSeveralSecuritiesShareIsNoChartAndSaysWhy)
{
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats"),
                                                   env.programDir() + u"/DataFormats"_qs));
    CTextFormat builtIn;
    builtIn.SetDefaults();
    const CTextFormat commas = commaLayout();
    const struct
    {
        const char *layout;
        const CTextFormat &format;
        QString definition;
    } layouts[] = {{"built-in", builtIn, u"Tickhaul text spaces.DEF"_qs},
                   {"commas", commas, u"Tickhaul text commas.DEF"_qs}};
    const struct
    {
        const char *name;
        QString fileName;
        bool shared;
    } namings[] = {{"per list", u"<DLLIST>.txt"_qs, true},
                   {"fixed name", u"all.txt"_qs, true},
                   {"per day", u"<DATE>.txt"_qs, true},
                   {"per security", u"<SYMBOL>.txt"_qs, false}};
    const auto securityOf = [&](double close) {
        for (int i = 0; i < 4; ++i)
            if (close >= levels[i] - 1 && close <= levels[i] + 5)
                return i;
        return -1;
    };
    const QString reason = u"Without a code column each date must come once and in order"_qs;
    int folder = 0;
    for (const auto &layout : layouts) {
        for (const auto &naming : namings) {
            SCOPED_TRACE(std::string(layout.layout) + ", " + naming.name);
            const QString path = root.filePath(u"L%1"_qs.arg(++folder)) + u'/';
            CTextFormat format = layout.format;
            format.m_strFileName = naming.fileName;
            storeTickhaulList(path, format);
            const int opened = openEachChart(path, layout.definition, [&](IRSChartData &data, const PriceBars &bars) {
                QSet<int> held;
                for (const PriceBar &bar : bars)
                    held.insert(securityOf(bar.close));
                EXPECT_LE(held.size(), 1);
                if (naming.shared) {
                    EXPECT_TRUE(bars.empty());
                    ASSERT_EQ(prompts.shown.size(), 1);
                    EXPECT_TRUE(prompts.shown[0].contains(reason)) << prompts.shown[0].toStdString();
                    EXPECT_TRUE(data.UnreadReason().contains(reason));
                } else {
                    EXPECT_EQ(bars.size(), 3u);
                    EXPECT_EQ(prompts.shown, QStringList());
                    EXPECT_EQ(data.UnreadReason(), QString());
                }
            });
            EXPECT_EQ(opened, naming.shared ? 1 : 4);
        }
    }
}

// A file of one security is drawn whole, each day once. Where the definition reads a code or a
// name: renamed (one code, then another over later dates), a day or days written again (the later
// line stands, in its place), its code in other letter case and blanks; where every day has
// several lines they are a day's lines without a time column, each a bar; two codes with dates in
// common, or the later's dates first, are drawn as none and named. Where the lines name no
// security each date must come after the line before: the same line again (an overlapping append
// of the same export) is read once, any other line that does not rise refuses the file, naming
// that line, its date and the line it meets again. So are the files Tickhaul's history and update
// runs share for a list, a security added to the list included, whichever the runs and the symbol
// column.
TEST_F(ChartListTest, AFileOfOneSecurityIsDrawnWholeAndAFileOfSeveralNamesTwoOfThem)
{
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats"),
                                                   env.programDir() + u"/DataFormats"_qs));
    const QString prices = u"Date,Open,High,Low,Close,Volume"_qs;
    writeFormat(u"DataFormats/Import"_qs, u"Coded.DEF"_qs,
                {u"Columns=Code,Name,"_qs + prices, u"Separator=,"_qs, u"DateFormat=dd/mm/yyyy"_qs,
                 u"FilenameContains=None"_qs});
    // The same lines, their code and name columns not read.
    writeFormat(u"DataFormats/Import"_qs, u"Uncoded.DEF"_qs,
                {u"Columns=Other,Other,"_qs + prices, u"Separator=,"_qs, u"DateFormat=dd/mm/yyyy"_qs});
    writeFormat(u"DataFormats/Import"_qs, u"Named.DEF"_qs,
                {u"Columns=Name,"_qs + prices, u"Separator=,"_qs, u"DateFormat=dd/mm/yyyy"_qs});
    writeFormat(u"DataFormats/Import"_qs, u"Plain.DEF"_qs,
                {u"Columns="_qs + prices, u"Separator=,"_qs, u"DateFormat=dd/mm/yyyy"_qs});
    writeFormat(u"DataFormats/Import"_qs, u"Tickhaul coded.DEF"_qs,
                {u"Columns="_qs + prices + u",Other,Other,Other,Code"_qs, u"Separator=,"_qs,
                 u"DateFormat=mm-dd-yyyy"_qs, u"FilenameContains=None"_qs});
    // A line of the 1st to 28th of March 2024, its identity columns first.
    const auto line = [](const QString &identity, int day, double close) {
        return u"%1%2/03/2024,%3,%4,%5,%3,1000"_qs.arg(identity).arg(day, 2, 10, QChar(u'0')).arg(close).arg(close + 1).arg(close - 1);
    };
    const auto quoted = [](const QString &text) { return u"\""_qs + text + u"\""_qs; };
    const auto tickhaul = [](const QString &fileName) {
        CTextFormat format;
        format.SetDefaults();
        format.m_strFileName = fileName;
        return format;
    };
    // Tickhaul's layout of commas, its symbol column turned on or not.
    const auto window = [](const QString &fileName, bool symbol) {
        CTextFormat format = commaLayout();
        format.m_strFileName = fileName;
        format.m_bSymbol = symbol ? 1 : 0;
        return format;
    };
    const QString several = u"holds the lines of several securities"_qs;
    const QString inOrder = u"Without a code column each date must come once and in order"_qs;
    struct Bar
    {
        int day;
        double close;
    };
    struct Case
    {
        std::string name;
        QString definition;
        QStringList lines;                 // of F.txt; none: Tickhaul stores its list
        std::optional<CTextFormat> stored; // by Tickhaul's writer, in this layout
        std::vector<Bar> drawn;            // none: drawn as no chart
        QStringList told;                  // what the reason says
        int days = 3;                      // stored by Tickhaul's history run for each security
        int updates = 0;                   // Tickhaul's update runs after it, a day each
        int securities = 4;                // of Tickhaul's list
        int historyOf = 0;                 // of the list's securities, those of the history run; 0: all
    };
    std::vector<Case> cases = {
        {"renamed, name column", u"Named.DEF"_qs,
         {line(u"Alpha Corp,"_qs, 1, 10), line(u"Alpha Corp,"_qs, 2, 11), line(u"Alpha Corp,"_qs, 3, 12),
          line(u"Alpha Holdings,"_qs, 4, 13), line(u"Alpha Holdings,"_qs, 5, 14)},
         {}, {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}}, {}},
        {"renamed, code column", u"Coded.DEF"_qs,
         {line(u"FB,Meta,"_qs, 1, 10), line(u"FB,Meta,"_qs, 2, 11), line(u"META,Meta,"_qs, 3, 12)},
         {}, {{1, 10}, {2, 11}, {3, 12}}, {}},
        {"last day written again", u"Coded.DEF"_qs,
         {line(u"AAA,A,"_qs, 1, 10), line(u"AAA,A,"_qs, 2, 11), line(u"AAA,A,"_qs, 3, 12), line(u"AAA,A,"_qs, 3, 15)},
         {}, {{1, 10}, {2, 11}, {3, 15}}, {}},
        {"an older day written again", u"Coded.DEF"_qs,
         {line(u"AAA,A,"_qs, 1, 10), line(u"AAA,A,"_qs, 2, 11), line(u"AAA,A,"_qs, 3, 12), line(u"AAA,A,"_qs, 2, 16),
          line(u"AAA,A,"_qs, 2, 16)},
         {}, {{1, 10}, {2, 16}, {3, 12}}, {}},
        {"a day written again, no code or name", u"Plain.DEF"_qs,
         {line({}, 1, 10), line({}, 2, 11), line({}, 2, 13), line({}, 3, 12)}, {}, {},
         {inOrder, quoted(line({}, 2, 13)), u"02/03/2024"_qs, quoted(line({}, 2, 11))}},
        {"a day's lines without a time column", u"Coded.DEF"_qs,
         {line(u"AAA,A,"_qs, 1, 10), line(u"AAA,A,"_qs, 1, 11), line(u"AAA,A,"_qs, 2, 12), line(u"AAA,A,"_qs, 2, 13),
          line(u"AAA,A,"_qs, 3, 14), line(u"AAA,A,"_qs, 3, 15)},
         {}, {{1, 10}, {1, 11}, {2, 12}, {2, 13}, {3, 14}, {3, 15}}, {}},
        {"codes in other case and blanks", u"Coded.DEF"_qs,
         {line(u"BRK B,Berkshire,"_qs, 1, 10), line(u"brk  b,Berkshire,"_qs, 2, 11), line(u" Brk B,BERKSHIRE,"_qs, 3, 12),
          line(u"BRK B,Berkshire,"_qs, 4, 13)},
         {}, {{1, 10}, {2, 11}, {3, 12}, {4, 13}}, {}},
        {"two securities appended, code column", u"Coded.DEF"_qs,
         {line(u"AAA,Alpha,"_qs, 1, 10), line(u"AAA,Alpha,"_qs, 2, 11), line(u"AAA,Alpha,"_qs, 3, 12),
          line(u"BBB,Alpha,"_qs, 2, 60), line(u"BBB,Alpha,"_qs, 3, 61), line(u"BBB,Alpha,"_qs, 4, 62)},
         {}, {}, {several, u"\"AAA\" and \"BBB\" have lines of the same dates"_qs}},
        {"two securities appended, name column", u"Named.DEF"_qs,
         {line(u"Alpha Corp,"_qs, 1, 10), line(u"Alpha Corp,"_qs, 2, 11), line(u"Beta Ltd,"_qs, 1, 60),
          line(u"Beta Ltd,"_qs, 2, 61)},
         {}, {}, {several, u"\"Alpha Corp\""_qs, u"\"Beta Ltd\""_qs}},
        {"Tickhaul, per day", u"Tickhaul text spaces.DEF"_qs, {}, tickhaul(u"<DATE>.txt"_qs), {}, {inOrder}},
        {"Tickhaul, per day, one day's update", u"Tickhaul text spaces.DEF"_qs, {}, tickhaul(u"<DATE>.txt"_qs), {},
         {inOrder}, 1},
        {"Tickhaul, fixed name", u"Tickhaul text spaces.DEF"_qs, {}, tickhaul(u"all.txt"_qs), {}, {inOrder}},
        {"Tickhaul, per list", u"Tickhaul text spaces.DEF"_qs, {}, tickhaul(u"<DLLIST>.txt"_qs), {}, {inOrder}},
        {"an older day written again, no code or name", u"Plain.DEF"_qs,
         {line({}, 1, 10), line({}, 2, 11), line({}, 3, 12), line({}, 4, 13), line({}, 2, 16)}, {}, {},
         {inOrder, quoted(line({}, 2, 16)), u"02/03/2024"_qs, quoted(line({}, 2, 11))}},
        {"two securities merged by date, no code or name", u"Plain.DEF"_qs,
         {line({}, 1, 10), line({}, 1, 60), line({}, 2, 11), line({}, 2, 61), line({}, 3, 12), line({}, 3, 62)}, {},
         {}, {inOrder, quoted(line({}, 1, 60)), u"01/03/2024"_qs, quoted(line({}, 1, 10))}},
        {"Tickhaul, fixed name, history and updates", u"Tickhaul text spaces.DEF"_qs, {}, tickhaul(u"all.txt"_qs),
         {}, {inOrder}, 3, 2},
        {"Tickhaul, per list, history and updates, codes read", u"Tickhaul coded.DEF"_qs, {},
         window(u"<DLLIST>.txt"_qs, true), {}, {several, u"\"AAPL\""_qs, u"\"MSFT\""_qs}, 3, 2},
    };
    // A second security's history after the first's.
    QStringList appended;
    for (int day = 1; day <= 20; ++day)
        appended << line({}, day, 10 + day);
    for (int day = 8; day <= 28; ++day)
        appended << line({}, day, 60 + day);
    cases.push_back({"a second security's history after the first's, no code or name", u"Plain.DEF"_qs, appended, {},
                     {}, {inOrder, quoted(line({}, 8, 68)), u"08/03/2024"_qs, quoted(line({}, 8, 18))}});
    // The same lines read through a definition that reads their code and one that does not: each
    // with its bars drawn, or refused with what it says.
    const auto bothWays = [&](const std::string &name, const QStringList &lines, const std::vector<Bar> &coded,
                              const QStringList &codedTold, const QStringList &uncoded) {
        cases.push_back({name + ", code read", u"Coded.DEF"_qs, lines, {}, coded, codedTold});
        cases.push_back({name + ", no code read", u"Uncoded.DEF"_qs, lines, {}, {}, uncoded});
    };
    const QString a = u"AAA,Alpha,"_qs;
    const QString b = u"BBB,Beta,"_qs;
    // Days 1 to 20 of AAA and the bars they draw.
    QStringList history;
    std::vector<Bar> bars;
    for (int day = 1; day <= 20; ++day) {
        history << line(a, day, 10 + day);
        bars.push_back({day, 10.0 + day});
    }
    {
        // One day written again with other prices.
        std::vector<Bar> drawn = bars;
        drawn[4].close = 40;
        bothWays("a day written again", history + QStringList{line(a, 5, 40)}, drawn, {},
                 {inOrder, quoted(line(a, 5, 40)), u"05/03/2024"_qs, quoted(line(a, 5, 15))});
    }
    {
        // A week (days 10 to 16) written again with other prices.
        QStringList week;
        std::vector<Bar> drawn = bars;
        for (int day = 10; day <= 16; ++day) {
            week << line(a, day, 40 + day);
            drawn[day - 1].close = 40 + day;
        }
        bothWays("a week written again", history + week, drawn, {},
                 {inOrder, quoted(line(a, 10, 50)), u"10/03/2024"_qs, quoted(line(a, 10, 20))});
    }
    {
        // An export of days 15 to 25 appended: the same prices, or other prices after an
        // adjustment of the days it shares.
        QStringList same, adjusted;
        std::vector<Bar> drawnSame = bars, drawnAdjusted = bars;
        for (int day = 15; day <= 25; ++day) {
            same << line(a, day, 10 + day);
            adjusted << line(a, day, 5 + day);
            if (day > 20) {
                drawnSame.push_back({day, 10.0 + day});
                drawnAdjusted.push_back({day, 5.0 + day});
            } else {
                drawnAdjusted[day - 1].close = 5 + day;
            }
        }
        cases.push_back({"an overlapping append of the same prices, code read", u"Coded.DEF"_qs, history + same, {},
                         drawnSame, {}});
        cases.push_back({"an overlapping append of the same prices, no code read", u"Uncoded.DEF"_qs, history + same,
                         {}, drawnSame, {}});
        bothWays("an overlapping append of other prices", history + adjusted, drawnAdjusted, {},
                 {inOrder, quoted(line(a, 15, 20)), u"15/03/2024"_qs, quoted(line(a, 15, 25))});
    }
    {
        // Two securities with no common date, the later first.
        QStringList later;
        for (int day = 21; day <= 28; ++day)
            later << line(b, day, 60 + day);
        bothWays("two securities, the later first", later + history, {},
                 {several, u"\"AAA\" has lines dated before those of \"BBB\" above them"_qs},
                 {inOrder, quoted(line(a, 1, 11)), u"01/03/2024"_qs, quoted(line(b, 28, 88))});
    }
    // Tickhaul's update runs alone, each a day for every security of its list, into a file the
    // list shares; or a history run of one security, then a second added to the list and stored
    // by the update runs. Read through the shipped definition, which reads no code, or one that
    // reads the symbol column.
    for (const QString &fileName : {u"all.txt"_qs, u"<DLLIST>.txt"_qs}) {
        for (const bool symbol : {false, true}) {
            for (const int updates : {1, 2, 5}) {
                for (const int securities : {2, 4}) {
                    const std::string name = "Tickhaul, " + fileName.toStdString() + (symbol ? ", symbol column, " : ", ")
                                           + std::to_string(updates) + " updates of " + std::to_string(securities);
                    cases.push_back({name, u"Tickhaul text commas.DEF"_qs, {}, window(fileName, symbol), {}, {inOrder},
                                     0, updates, securities});
                    if (symbol)
                        cases.push_back({name + ", codes read", u"Tickhaul coded.DEF"_qs, {}, window(fileName, symbol),
                                         {}, {several, u"\"AAPL\""_qs, u"\"MSFT\""_qs}, 0, updates, securities});
                }
                const std::string name = "Tickhaul, " + fileName.toStdString() + (symbol ? ", symbol column, " : ", ")
                                       + "a security added, " + std::to_string(updates) + " updates";
                cases.push_back({name, u"Tickhaul text commas.DEF"_qs, {}, window(fileName, symbol), {}, {inOrder}, 10,
                                 updates, 2, 1});
                if (symbol)
                    cases.push_back({name + ", codes read", u"Tickhaul coded.DEF"_qs, {}, window(fileName, symbol), {},
                                     {several, u"\"AAPL\" and \"MSFT\" have lines of the same dates"_qs}, 10, updates,
                                     2, 1});
            }
        }
    }
    int folder = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = root.filePath(u"M%1"_qs.arg(++folder)) + u'/';
        if (!row.stored) {
            writeFile(u"M%1/F.txt"_qs.arg(folder), row.lines);
        } else {
            if (row.days > 0)
                storeTickhaulList(path, *row.stored, row.days, row.historyOf > 0 ? row.historyOf : row.securities);
            for (int run = 0; run < row.updates; ++run)
                storeTickhaulList(path, *row.stored, 1, row.securities, row.days + run);
        }
        const int opened = openEachChart(path, row.definition, [&](IRSChartData &data, const PriceBars &bars) {
            const QString reason = data.UnreadReason();
            if (row.drawn.empty()) {
                EXPECT_TRUE(bars.empty());
                ASSERT_EQ(prompts.shown.size(), 1);
                EXPECT_TRUE(prompts.shown[0].contains(reason));
                EXPECT_FALSE(row.told.isEmpty());
                for (const QString &told : row.told)
                    EXPECT_TRUE(reason.contains(told)) << reason.toStdString() << "\nlacks " << told.toStdString();
                // Without a code the reason names two lines, each as the file holds it.
                if (row.stored && row.told.contains(inOrder)) {
                    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files);
                    ASSERT_EQ(files.size(), 1);
                    QFile file(files[0].filePath());
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    int quotes = 0;
                    for (const QByteArray &held : file.readAll().split('\n'))
                        quotes += !held.trimmed().isEmpty() && reason.contains(quoted(QString::fromLatin1(held.trimmed())));
                    EXPECT_EQ(quotes, 2) << reason.toStdString();
                }
            } else {
                EXPECT_EQ(prompts.shown, QStringList());
                EXPECT_EQ(reason, QString());
                EXPECT_EQ(bars.size(), row.drawn.size());
                for (size_t i = 0; i < std::min(bars.size(), row.drawn.size()); ++i) {
                    EXPECT_EQ(bars[i].date, OleDate::fromDate(QDate(2024, 3, row.drawn[i].day))) << i;
                    EXPECT_EQ(bars[i].close, row.drawn[i].close) << i;
                    EXPECT_EQ(bars[i].high, row.drawn[i].close + 1) << i;
                }
            }
        });
        EXPECT_EQ(opened, 1);
    }
}

// Real daily prices read through the shipped header CSV definition, which reads no code: each
// sample file is drawn whole, and so is one with an overlapping export of the same prices
// appended. Corrections appended, two securities' files merged by date or one appended after
// the other, and a file whose later half comes first, are drawn as none, naming the line that
// does not come after the one before.
TEST_F(ChartListTest, RealDailyFilesAreDrawnWholeWhileTheirDatesRise)
{
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats"),
                                                   env.programDir() + u"/DataFormats"_qs));
    const auto sample = [](const QString &name) {
        QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/resources/samples/") + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList apple = sample(u"AAPL.csv"_qs);
    const QStringList microsoft = sample(u"MSFT.csv"_qs);
    const QStringList index = sample(u"SP500.csv"_qs);
    ASSERT_EQ(apple.size(), 1447);
    ASSERT_EQ(microsoft.size(), 1447);
    ASSERT_EQ(index.size(), 1447);
    const auto again = [&](int line, int price) {
        return apple[line].section(u',', 0, 0) + u",%1,%1,%1,%1,1000"_qs.arg(price);
    };
    QStringList merged{apple[0]};
    for (int line = 1; line < apple.size(); ++line)
        merged << apple[line] << microsoft[line];
    const struct
    {
        const char *name;
        QStringList lines;
        const QStringList *drawn;   // the sample whose bars are drawn; none: refused
        QString line, met;          // of a refusal: the line that does not rise, and the one it meets
    } cases[] = {{"Apple", apple, &apple, {}, {}},
                 {"Microsoft", microsoft, &microsoft, {}, {}},
                 {"S&P 500", index, &index, {}, {}},
                 {"the same prices appended again", apple + apple.mid(1000), &apple, {}, {}},
                 {"corrected", apple + QStringList{again(1446, 200), again(100, 100)}, nullptr, again(1446, 200),
                  apple[1446]},
                 {"merged by date", merged, nullptr, microsoft[1], apple[1]},
                 {"appended", apple + microsoft.mid(1), nullptr, microsoft[1], apple[1]},
                 {"the later half first", apple.mid(0, 1) + apple.mid(700) + apple.mid(1, 699), nullptr, apple[1],
                  apple[1446]}};
    int folder = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = root.filePath(u"R%1"_qs.arg(++folder)) + u'/';
        writeFile(u"R%1/AAPL.csv"_qs.arg(folder), row.lines);
        const int opened = openEachChart(path, u"CSV with header.DEF"_qs, [&](IRSChartData &data, const PriceBars &bars) {
            if (!row.drawn) {
                EXPECT_TRUE(bars.empty());
                const QString reason = data.UnreadReason();
                for (const QString &told : {u"\""_qs + row.line + u"\""_qs, u"\""_qs + row.met + u"\""_qs,
                                            u"each date must come once and in order"_qs})
                    EXPECT_TRUE(reason.contains(told)) << reason.toStdString() << "\nlacks " << told.toStdString();
                return;
            }
            EXPECT_EQ(prompts.shown, QStringList());
            ASSERT_EQ(bars.size(), 1446u);
            for (size_t i = 0; i < bars.size(); ++i) {
                const QStringList fields = row.drawn->at(int(i) + 1).split(u',');
                ASSERT_EQ(bars[i].date, OleDate::fromDate(QDate::fromString(fields[0], Qt::ISODate))) << i;
                ASSERT_EQ(float(bars[i].close), fields[4].toFloat()) << i;
            }
        });
        EXPECT_EQ(opened, 1);
    }
}

} // namespace
