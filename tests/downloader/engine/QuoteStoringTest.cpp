#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/SnapshotLists.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "downloader/quotefiles/TextHelpers.h"

#include "EngineFakes.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/runtime/FileWrites.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The list a stored series came from.
QuoteListFields storedList()
{
    QuoteListFields list;
    list.m_strListFile = u"l.tkh"_qs;
    return list;
}

// A layout of text files several securities share: its file name, and whether its lines say
// whose they are by a symbol or a name column.
struct SharedLayout
{
    const char *name;
    const char *fileName;
    bool symbolColumn;
    bool nameColumn;
    bool Told() const { return symbolColumn || nameColumn; }
};

// The run stores into text files of the layout alone, their columns separated by commas.
void storeTextOnly(CDownloadRun &run, const SharedLayout &layout)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_iDelimeter = 2;
    format.DeriveSeparator();
    format.m_strFileName = QString::fromLatin1(layout.fileName);
    format.m_bSymbol = layout.symbolColumn;
    format.m_strSymbol = u"7"_qs;
    format.m_bName = layout.nameColumn;
    format.m_strName = u"7"_qs;
    run.m_textFile.m_format = format;
    run.m_textFile.m_strSavedStartLine = format.m_strStartLine;
    run.m_bMetaStockFormat = 0;
    run.m_bAsciiFormat = 1;
}

class StoringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run = std::make_unique<CDownloadRun>(view, report, lists);
        run->m_bAsciiFormat = 0;
        run->m_bMetaStockFormat = 1;
        root = env.path() + u"/MS"_qs;
        ASSERT_TRUE(run->m_msStore.OpenEntryFolder(root, false));
        list.m_strMetaStockFolder = root;
        list.m_strListFile = u"test.tkh"_qs;
    }
    void open(const QString &symbol) { ASSERT_GE(run->m_msStore.OpenFolderFor(symbol, symbol), 0); }
    MetaStockColumns stored(const QString &symbol)
    {
        run->m_msStore.FinishSecurity();
        run->m_msStore.Writer().CloseDirectory();
        CMetaStockReader reader;
        reader.OpenDirectory(root);
        reader.FindSecurity(symbol);
        reader.ReadAllRecords(1.0f);
        return reader.GetArrays();
    }
    bool storeLine(const QString &line, const QString &symbol = u"MSFT"_qs)
    {
        return SnapshotLists::StoreAnswerLine(line, root, *run, false, symbol, symbol, list);
    }

    TestEnvironment env;
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    CDownloadList list;
    QString root;
};

TEST_F(StoringTest, SnapshotAnswerLineIsOneRecord)
{
    open(u"MSFT"_qs);
    EXPECT_TRUE(storeLine(u"MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567"_qs));
    const MetaStockColumns c = stored(u"MSFT"_qs);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.dates[0], 20100510);
    EXPECT_FLOAT_EQ(c.open[0], 24.3f);
    EXPECT_FLOAT_EQ(c.high[0], 24.8f);
    EXPECT_FLOAT_EQ(c.low[0], 24.1f);
    EXPECT_FLOAT_EQ(c.close[0], 24.5f);
    EXPECT_FLOAT_EQ(c.volume[0], 51234567.0f);
}

TEST_F(StoringTest, AnswerLineLayoutsAndRejections)
{
    open(u"A"_qs);
    // ";" separators with "," decimals: the six-field layout.
    EXPECT_TRUE(storeLine(u"20100510;1,5;1,6;1,4;1,55;1000"_qs, u"A"_qs));
    EXPECT_FALSE(storeLine(u"\"Missing Symbols List.\",0,N/A,N/A,0,0,0,0,0"_qs));
    EXPECT_FALSE(storeLine(u"BAD,0.00,N/A,N/A,N/A,N/A,N/A,N/A,N/A"_qs));
    EXPECT_FALSE(storeLine(QString()));
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 1003);
    EXPECT_EQ(errors[0].symbol, u"BAD"_qs);
    const MetaStockColumns c = stored(u"A"_qs);
    ASSERT_EQ(c.size(), 1);
    EXPECT_FLOAT_EQ(c.open[0], 1.5f);
    EXPECT_FLOAT_EQ(c.close[0], 1.55f);
}

TEST_F(StoringTest, EightFieldAnswerIsTodaysQuote)
{
    // Symbol, last, time, change, low, high, open, volume: dated the clock's day, even a minute
    // before midnight.
    FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    open(u"OSL"_qs);
    EXPECT_TRUE(storeLine(u"\"STL.OL\",101.5,17h35,+1.5,99.5,102,100,123456"_qs, u"OSL"_qs));
    const MetaStockColumns c = stored(u"OSL"_qs);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.dates[0], 20261231);
    EXPECT_FLOAT_EQ(c.open[0], 100.0f);
    EXPECT_FLOAT_EQ(c.high[0], 102.0f);
    EXPECT_FLOAT_EQ(c.low[0], 99.5f);
    EXPECT_FLOAT_EQ(c.close[0], 101.5f);
    EXPECT_FLOAT_EQ(c.volume[0], 123456.0f);
}

TEST_F(StoringTest, RedownloadOverAShorterStoredHistoryStoresEachDateOnce)
{
    // Stored: 5 to 7 January. Downloaded again: 2 to 7 January, whose first day is not stored.
    open(u"R"_qs);
    for (int day = 5; day <= 7; ++day)
        ASSERT_GE(run->m_msStore.StoreRecord(20090100 + day, 0, 1, 1, 1, 1, 10, 0), 0);
    run->m_msStore.FinishSecurity();
    open(u"R"_qs);
    CQuoteSeries series;
    for (int day = 2; day <= 7; ++day) {
        QuoteRecord record;
        record.strDate = QString::number(20090100 + day);
        record.fOpen = record.fHigh = record.fLow = record.fClose = float(day);
        series.m_records.append(record);
    }
    QuoteStoring::StoreQuoteSeries(series, *run, u"R"_qs, u"R"_qs, u"R"_qs, storedList());
    const MetaStockColumns c = stored(u"R"_qs);
    ASSERT_EQ(c.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.dates[i], 20090102 + i);
        EXPECT_FLOAT_EQ(c.close[i], float(2 + i));
    }
}

TEST_F(StoringTest, OpenOfZeroAndVolumeDivisor)
{
    open(u"B"_qs);
    run->m_bDivideVolume = true;
    run->m_nVolumeDivisor = 1000;
    EXPECT_TRUE(storeLine(u"B,10,5/10/2010,4:00PM,0,0,12,8,1234"_qs, u"B"_qs));
    run->m_msStore.FinishSecurity();
    open(u"B"_qs);
    // The same day again without an open: already stored.
    EXPECT_FALSE(storeLine(u"B,11,5/10/2010,4:00PM,0,0,12,8,1234"_qs, u"B"_qs));
    const MetaStockColumns c = stored(u"B"_qs);
    ASSERT_EQ(c.size(), 1);
    EXPECT_FLOAT_EQ(c.open[0], 10.0f);
    EXPECT_FLOAT_EQ(c.volume[0], 2.0f);
}

TEST_F(StoringTest, SeriesLinesAreConvertedAndRepaired)
{
    struct Case { const char *name, *download, *line; float open, high, low, close; };
    const Case cases[] = {
        {"bond-yield index", "^TNX", "20090105|4.5|4.5|4.5|4.5|0", 45, 45, 45, 45},
        {"German mark before the euro", "BMW.F", "19981230|100|100|100|100|0", 51.13f, 51.13f, 51.13f, 51.13f},
        {"the euro's first day", "BMW.F", "19981231|100|100|100|100|0", 100, 100, 100, 100},
        {"Dutch suffix overrides German", "X.AS", "19980101|10|10|10|10|0", 4.54f, 4.54f, 4.54f, 4.54f},
        {"unconverted prices keep their decimals", "IBM", "19950101|12.0625|12.0625|1.10|12.0625|0", 12.0625f,
         12.0625f, 1.1f, 12.0625f},
        {"converted prices on a cent stay", "X.MC", "19980101|183.0246|183.0246|183.0246|183.0246|0", 1.1f, 1.1f,
         1.1f, 1.1f},
        {"inconsistent bar", "IBM", "20090105|10|9|11|10.5|0", 10, 11, 9, 10.5f},
        {"close above the high", "IBM", "20090105|10|10.2|9.8|10.5|0", 10, 10.5f, 9.8f, 10.5f},
        {"adjusted close", "IBM", "2009-01-05,10,11,9,10,1000,5", 5, 5.5f, 4.5f, 5},
    };
    run->SetSource(u"other"_qs);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = u"S"_qs + QString::number(n++);
        open(symbol);
        CStringArrayEx lines;
        lines.append(QString::fromLatin1(c.line));
        QuoteStoring::StoreSeriesLines(lines, *run, symbol, symbol, QString::fromLatin1(c.download), storedList(),
                                       nullptr);
        run->m_msStore.FinishSecurity();
        const MetaStockColumns stored = [&] {
            CMetaStockReader reader;
            reader.OpenDirectory(root);
            reader.FindSecurity(symbol);
            reader.ReadAllRecords(1.0f);
            return reader.GetArrays();
        }();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_FLOAT_EQ(stored.open[0], c.open);
        EXPECT_FLOAT_EQ(stored.high[0], c.high);
        EXPECT_FLOAT_EQ(stored.low[0], c.low);
        EXPECT_FLOAT_EQ(stored.close[0], c.close);
    }
}

TEST_F(StoringTest, PricesBeyondAStoredSingleAreBadLines)
{
    run->SetSource(u"other"_qs);
    open(u"BIG"_qs);
    CStringArrayEx lines;
    lines << u"20090105|1|1|1|1|0"_qs << u"20090106|1|1e39|1|1|0"_qs << u"20090107|1|1|-1e39|1|0"_qs
          << u"20090108|1|1|1|1|0"_qs;
    QuoteStoring::StoreSeriesLines(lines, *run, u"BIG"_qs, u"BIG"_qs, u"BIG"_qs, storedList(), nullptr);
    EXPECT_EQ(stored(u"BIG"_qs).dates, (QList<int32_t>{20090105, 20090108}));
}

TEST_F(StoringTest, IntradayTimeWindow)
{
    run->SetSource(QuoteSources::Intraday);
    run->m_nSessionStart = 93000;
    run->m_nSessionEnd = 160000;
    run->m_msStore.SetPeriodicity(CMetaStockStore::Intraday, 5);
    open(u"ES"_qs);
    CStringArrayEx lines;
    lines << u"20090105,0930,1,1,1,1,10"_qs << u"20090105,1605,2,2,2,2,10"_qs;
    QuoteStoring::StoreSeriesLines(lines, *run, u"ES"_qs, u"ES"_qs, u"ES"_qs, storedList(), nullptr);
    const MetaStockColumns c = stored(u"ES"_qs);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.times[0], 93000);
}

// A history of a heading without days is no history: the day's quote would carry the security
// past the days it misses, so it waits for them.
TEST_F(StoringTest, NoQuotesSeriesIsLoggedAndTheAnswerLineWaitsForIt)
{
    list.m_bDownload = true;
    list.m_symbols << u"MSFT"_qs;
    list.m_storeSymbols << u"MSFT"_qs;
    list.m_storeNames << u"Microsoft"_qs;
    list.m_answerLines << u"MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567"_qs;
    list.m_results.resize(1);
    list.m_results[0] = std::make_unique<CStringArrayEx>(QStringList{u"No Quotes"_qs});
    QuoteStoring::StoreSymbolResult(*run, list, 0, nullptr);
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 1004);
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 0);
    EXPECT_TRUE(list.m_historyMissing.contains(0));
}

TEST_F(StoringTest, NoQuotesListIsLoggedAndTheNextListStillStored)
{
    for (const char *line : {"No Quotes", "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567"}) {
        auto answered = std::make_unique<CDownloadList>();
        answered->m_strMetaStockFolder = root;
        answered->m_strListFile = QString::fromLatin1(line).left(4) + u".tkh"_qs;
        answered->m_answerLines << QString::fromLatin1(line);
        answered->m_requestSymbols << u"MSFT"_qs;
        answered->m_storeSymbols << u"MSFT"_qs;
        answered->m_storeNames << u"Microsoft"_qs;
        run->m_listFiles << answered->m_strListFile;
        run->m_lists.push_back(std::move(answered));
    }
    run->StoreListAnswers();
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].listFile, u"No Q.tkh"_qs);
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 1);
}

TEST_F(StoringTest, AFullDiskIsLoggedAndTheIndexClaimsOnlyWhatIsStored)
{
    // The lines of the download sources and an adjusted series meet a disk that fills after
    // the first day: the error log names the security and why, and the index's last date is
    // the last one stored.
    for (const bool adjusted : {false, true}) {
        SCOPED_TRACE(adjusted ? "adjusted series" : "series lines");
        run->m_errors.Clear();
        const QString symbol = adjusted ? u"ADJ"_qs : u"RAW"_qs;
        run->SetSource(adjusted ? QuoteSources::Yahoo : u"other"_qs);
        run->m_bAdjust = adjusted;
        open(symbol);
        auto store = [&](const QStringList &days) {
            CStringArrayEx lines;
            CQuoteSeries series;
            for (const QString &day : days) {
                lines << day + u"|1|1|1|1|10"_qs;
                QuoteRecord record;
                record.strDate = day;
                record.fOpen = record.fHigh = record.fLow = record.fClose = 1;
                series.m_records << record;
            }
            QuoteStoring::StoreSeriesLines(lines, *run, symbol, symbol, symbol, storedList(), &series);
        };
        store({u"20090105"_qs});
        FileWrites::LimitForTesting(10);
        store({u"20090106"_qs, u"20090107"_qs});
        FileWrites::LimitForTesting(-1);
        const auto errors = run->m_errors.Errors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].code, 1099);
        EXPECT_EQ(errors[0].symbol, symbol);
        EXPECT_EQ(errors[0].reason, MetaStockErrorText(MsError::DiskFull));
        EXPECT_EQ(stored(symbol).dates, QList<int32_t>{20090105});
        CMetaStockReader reader;
        reader.OpenDirectory(root);
        ASSERT_EQ(reader.FindSecurity(symbol), 0);
        EXPECT_EQ(reader.GetLastDateText().toDouble(), 1090105.0);
        ASSERT_TRUE(run->m_msStore.OpenEntryFolder(root, false));
    }
}

TEST(SnapshotBatchesTest, HundredThenNinetyNineSymbolsABatch)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, u"http://us.test"_qs);
    auto symbolCounts = [](int count, const QString &server) {
        CSymbolList symbolList;
        symbolList.m_nServer = 22;
        symbolList.m_strServerName = server;
        for (int i = 0; i < count; ++i)
            symbolList.m_downloadSymbols << u"S"_qs + QString::number(i);
        CStringArrayEx batches;
        EXPECT_TRUE(SnapshotLists::BuildSnapshotBatches(symbolList, batches));
        QList<int> counts;
        for (const QString &url : std::as_const(batches)) {
            const QString symbols = url.section(u"?s="_qs, 1).section(u'&', 0, 0);
            counts << (symbols.isEmpty() ? 0 : int(symbols.count(server == QuoteSources::SwissquoteServer ? u"%7c"_qs : u"+"_qs)) + 1);
        }
        return counts;
    };
    EXPECT_EQ(symbolCounts(250, u"Yahoo USA"_qs), (QList<int>{100, 99, 51}));
    EXPECT_EQ(symbolCounts(99, u"Yahoo USA"_qs), (QList<int>{99}));
    // No request is sent without symbols.
    EXPECT_EQ(symbolCounts(100, u"Yahoo USA"_qs), (QList<int>{100}));
    EXPECT_EQ(symbolCounts(199, u"Yahoo USA"_qs), (QList<int>{100, 99}));
    EXPECT_EQ(symbolCounts(0, u"Yahoo USA"_qs), (QList<int>{}));
    EXPECT_EQ(symbolCounts(2, QuoteSources::SwissquoteServer), (QList<int>{2}));
}

TEST(LegacyCurrencyTest, FactorByDownloadSymbol)
{
    EXPECT_DOUBLE_EQ(QuoteStoring::LegacyCurrencyFactor(u"SIE.DE"_qs), 1.95583);
    EXPECT_DOUBLE_EQ(QuoteStoring::LegacyCurrencyFactor(u"TEF.MC"_qs), 166.386);
    EXPECT_DOUBLE_EQ(QuoteStoring::LegacyCurrencyFactor(u"ENI.MI"_qs), 1936.27);
    EXPECT_DOUBLE_EQ(QuoteStoring::LegacyCurrencyFactor(u"X.BR"_qs), 40.3399);
    EXPECT_DOUBLE_EQ(QuoteStoring::LegacyCurrencyFactor(u"IBM"_qs), 1.0);
}

} // namespace

namespace {

// A snapshot list asks from the last date of the file its downloads keep its first security in:
// the list's name in the file's name, the list's own text sub-folder. A download again of the list
// (its temporary ".tk" list) finds the same file.
TEST_F(StoringTest, ASnapshotListAsksFromTheLastDateOfItsFirstSecuritysTextFile)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DLLIST>_<SYMBOL>.txt"_qs;
    run->m_textFile.m_format = format;
    run->m_bMetaStockFormat = 0;
    run->m_bAsciiFormat = 1;
    const QString text = env.path() + u"/text"_qs;
    CSymbolList symbols;
    symbols.m_strAsciiFolder = text;
    symbols.m_nTextByLetter = 1;
    symbols.m_nMetaStockByLetter = 0;
    symbols.m_names << u"Microsoft"_qs;
    symbols.m_storeSymbols << u"MSFT"_qs;
    symbols.m_downloadSymbols << u"MSFT"_qs;
    const QString listPath = env.path() + u"/lists/dax.tkh"_qs;

    QuoteListFields downloaded;
    downloaded.m_strTextFolder = text;
    downloaded.m_bTextByLetter = true;
    downloaded.m_strListFile = listPath;
    downloaded.m_storeNames = symbols.m_names;
    downloaded.m_storeSymbols = symbols.m_storeSymbols;
    CQuoteTextFile download(format);
    QString error;
    ASSERT_TRUE(download.OpenForList(downloaded, 0, error, false)) << error.toStdString();
    download.WriteRecord(20240105, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0);
    download.Finish(true);
    ASSERT_TRUE(QFileInfo::exists(text + u"/d/dax_MSFT.TXT"_qs));

    for (const QString &path : {listPath, env.path() + u"/lists/dax.tk"_qs}) {
        SCOPED_TRACE(path.toStdString());
        CDownloadList snapshot;
        SnapshotLists::PrepareSnapshotList(*run, symbols, snapshot, path);
        EXPECT_EQ(snapshot.m_strFrom, u"20240105"_qs);
    }
}

} // namespace

namespace {

// A history stored again into files of one day for every security: each day's file holds each
// security's day once, with the prices stored last, however often the history is downloaded. A
// format with a symbol or a name column tells the securities' lines apart (names with spaces and in
// other scripts too); one without tells a line stored again by the line itself. Records a run
// defers until its end (each security coming back while its first records wait) are written as
// those stored at once are, byte for byte.
TEST_F(StoringTest, AHistoryStoredAgainIntoFilesOfOneDayHoldsEachSecuritysDayOnce)
{
    const SharedLayout layouts[] = {{"symbol column", "<DATE>.txt", true, false},
                                    {"no symbol or name column", "<DATE>.txt", false, false},
                                    {"name column, after the list's name", "<DLLIST>_<DATE>.txt", false, true}};
    const QMap<QString, QString> names{{u"A"_qs, u"Alpha \u03a4\u03c1\u03ac\u03c0\u03b5\u03b6\u03b1"_qs},
                                       {u"B"_qs, u"Bravo \u94f6\u884c Corp"_qs},
                                       {u"C"_qs, u"Charlie Bank"_qs}};
    QMap<QString, QByteArray> written[2];
    for (const bool deferred : {false, true}) {
        for (const auto &layout : layouts) {
            SCOPED_TRACE(layout.name);
            SCOPED_TRACE(deferred ? "deferred" : "at once");
            const bool told = layout.Told();
            storeTextOnly(*run, layout);
            QuoteListFields text = storedList();
            text.m_strTextFolder = env.path() + u"/%1 %2"_qs.arg(QString::fromLatin1(layout.name), deferred ? u"deferred"_qs : u"at once"_qs);
            if (deferred)
                QuoteStoring::DeferDayRecords(*run);
            auto store = [&](const QString &symbol, int firstDay, int lastDay, float close) {
                CQuoteSeries series;
                for (int day = firstDay; day <= lastDay; ++day) {
                    QuoteRecord record;
                    record.strDate = QString::number(20090100 + day);
                    record.fOpen = record.fHigh = record.fLow = record.fClose = close;
                    series.m_records.append(record);
                }
                QuoteStoring::StoreQuoteSeries(series, *run, names.value(symbol), symbol, symbol, text);
            };
            store(u"A"_qs, 5, 7, 1);
            store(u"B"_qs, 5, 7, 2);
            // The longer history, twice.
            for (int again = 0; again < 2; ++again) {
                store(u"A"_qs, 2, 7, 1);
                store(u"B"_qs, 2, 7, 2);
            }
            if (told)
                store(u"B"_qs, 6, 6, 3);
            // A new security after a changed line, its records added to the file that replaces the day's.
            store(u"C"_qs, 6, 7, 4);
            QuoteStoring::FlushDayRecords(*run);
            const QStringList dayFiles = QDir(text.m_strTextFolder).entryList(QDir::Files, QDir::Name);
            ASSERT_EQ(dayFiles.size(), 6) << dayFiles.join(u' ').toStdString();
            for (int day = 2; day <= 7; ++day) {
                SCOPED_TRACE(day);
                const QString dayFile = dayFiles.at(day - 2);
                EXPECT_TRUE(dayFile.contains(u"2009010%1"_qs.arg(day))) << dayFile.toStdString();
                const QByteArray file = bytesOf(text.m_strTextFolder + u'/' + dayFile);
                written[deferred][QString::fromLatin1(layout.name) + u' ' + dayFile] = file;
                const QList<QByteArray> lines = file.trimmed().split('\n');
                auto linesWith = [&lines](const char *close) {
                    return std::count_if(lines.begin(), lines.end(), [close](const QByteArray &l) { return l.contains(close); });
                };
                const bool changed = told && day == 6;
                EXPECT_EQ(lines.size(), day >= 6 ? 3 : 2) << file.toStdString();
                EXPECT_EQ(linesWith(",4.00,"), day >= 6 ? 1 : 0) << file.toStdString();
                EXPECT_EQ(linesWith(",1.00,"), 1) << file.toStdString();
                EXPECT_EQ(linesWith(",2.00,"), changed ? 0 : 1) << file.toStdString();
                EXPECT_EQ(linesWith(",3.00,"), changed ? 1 : 0) << file.toStdString();
            }
        }
    }
    EXPECT_EQ(written[1], written[0]);
}

} // namespace

namespace {

// A list behind by a few days, stored into files of one day for every security: each security's
// history comes with the line of today's quote the list asked for first, which takes the place of
// the history's day. A run that lets the histories wait to be written with others' keeps that
// order for the day of the answer: the files are as those of a run writing each at once.
TEST_F(StoringTest, TodaysAnswerTakesThePlaceOfTheHistorysDayWhetherTheHistoryWaitsOrNot)
{
    const FixedClock clock(QDateTime(QDate(2010, 5, 10), QTime(18, 0)));
    QMap<QString, QByteArray> written[2];
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        CTextFormat format;
        format.SetDefaults();
        format.m_strFileName = u"<DATE>.txt"_qs;
        format.m_bSymbol = 1;
        format.m_strSymbol = u"7"_qs;
        run->m_textFile.m_format = format;
        run->m_bMetaStockFormat = 0;
        run->m_bAsciiFormat = 1;
        run->m_bAdjust = false;
        run->SetSource(QuoteSources::Yahoo);
        CDownloadList behind;
        behind.m_strListFile = u"behind.tkh"_qs;
        behind.m_strTextFolder = env.path() + (deferred ? u"/deferred"_qs : u"/atOnce"_qs);
        behind.m_bDownload = true;
        behind.m_symbols = behind.m_storeSymbols = behind.m_storeNames = QStringList{u"MSFT"_qs, u"IBM"_qs};
        behind.m_answerLines << u"MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567"_qs
                             << u"IBM,130.25,5/10/2010,4:00PM,+0.12,129.00,131.00,128.50,4234567"_qs;
        behind.m_results.resize(2);
        if (deferred)
            QuoteStoring::DeferDayRecords(*run);
        for (int entry = 0; entry < 2; ++entry) {
            behind.m_results[size_t(entry)] = std::make_unique<CStringArrayEx>(QStringList{
                u"2010-05-07,9,10,8,9.5,2000,9.5"_qs, u"2010-05-10,10,11,9,10.5,1000,10.5"_qs});
            QuoteStoring::StoreSymbolResult(*run, behind, entry, nullptr);
        }
        QuoteStoring::FlushDayRecords(*run);
        for (const QString &day : {u"20100507.TXT"_qs, u"20100510.TXT"_qs})
            written[deferred][day] = bytesOf(behind.m_strTextFolder + u'/' + day);
        const QList<QByteArray> today = written[deferred][u"20100510.TXT"_qs].trimmed().split('\n');
        ASSERT_EQ(today.size(), 2) << written[deferred][u"20100510.TXT"_qs].toStdString();
        EXPECT_TRUE(today.first().contains(" 24.50 ")) << today.first().toStdString();
        EXPECT_TRUE(today.last().contains(" 130.25 ")) << today.last().toStdString();
        EXPECT_EQ(written[deferred][u"20100507.TXT"_qs].trimmed().split('\n').size(), 2);
    }
    EXPECT_EQ(written[1], written[0]);
}

} // namespace

namespace {

// Histories stored again, one security after another, into one file for all securities or one
// for the list, as answer lines and as adjusted series: the file holds each security's day once,
// with the prices stored last. A format with a symbol or a name column tells the securities'
// lines apart; one without tells a line stored again by the line itself. The histories are long
// enough that their records are looked for in an index of the file, read once; a record added
// to the file is found there by the next one of its day.
TEST_F(StoringTest, AHistoryStoredAgainIntoOneSharedFileHoldsEachSecuritysDayOnce)
{
    const SharedLayout layouts[] = {{"one file, symbol column", "all.txt", true, false},
                                    {"one file per list, name column", "<DLLIST>.txt", false, true},
                                    {"one file, no symbol or name column", "all.txt", false, false}};
    const QDate firstDay(2009, 1, 1);
    for (const bool bySeries : {false, true}) {
        for (const auto &layout : layouts) {
            SCOPED_TRACE(layout.name);
            SCOPED_TRACE(bySeries ? "adjusted series" : "answer lines");
            const bool told = layout.Told();
            storeTextOnly(*run, layout);
            run->m_bAdjust = bySeries;
            run->SetSource(QuoteSources::Yahoo);
            CDownloadList shared;
            shared.m_strListFile = u"shared.tkh"_qs;
            shared.m_strTextFolder = env.path() + u"/%1 %2"_qs.arg(QString::fromLatin1(layout.name), bySeries ? u"series"_qs : u"lines"_qs);
            shared.m_bDownload = true;
            shared.m_symbols = shared.m_storeSymbols = QStringList{u"A"_qs, u"B"_qs, u"C"_qs};
            shared.m_storeNames = QStringList{u"Alpha \u03a4\u03c1\u03ac\u03c0\u03b5\u03b6\u03b1"_qs, u"Bravo Corp"_qs, u"Charlie Bank"_qs};
            shared.m_results.resize(3);
            // The security's days from first to last (days after firstDay), closing at close.
            auto store = [&](int entry, int first, int last, int close, bool lastTwice = false) {
                CQuoteSeries series;
                QStringList lines;
                for (int day = first; day <= last + int(lastTwice); ++day) {
                    const QDate date = firstDay.addDays(std::min(day, last));
                    QuoteRecord record;
                    record.strDate = date.toString(u"yyyyMMdd"_qs);
                    record.fOpen = record.fHigh = record.fLow = record.fClose = float(close);
                    series.m_records.append(record);
                    lines << u"%1,%2,%2,%2,%2,1000,%2"_qs.arg(date.toString(Qt::ISODate)).arg(close);
                }
                shared.m_results[size_t(entry)] = std::make_unique<CStringArrayEx>(lines);
                QuoteStoring::StoreSymbolResult(*run, shared, entry, bySeries ? &series : nullptr);
            };
            store(0, 20, 59, 1);
            store(1, 20, 59, 2);
            // Older days below the stored ones, then the whole history again, twice.
            store(0, 0, 59, 1);
            for (int again = 0; again < 2; ++again)
                store(1, 0, 59, 2);
            if (told)
                store(1, 30, 44, 3);
            store(2, 50, 59, 4);
            // Stored again with newer days after it, the last of them twice.
            store(0, 0, 69, 1, true);
            const QStringList files = QDir(shared.m_strTextFolder).entryList(QDir::Files);
            ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
            const QByteArray file = bytesOf(shared.m_strTextFolder + u'/' + files.first());
            const QList<QByteArray> lines = file.trimmed().split('\n');
            auto linesWith = [&lines](const char *close) {
                return std::count_if(lines.begin(), lines.end(), [close](const QByteArray &l) { return l.contains(close); });
            };
            EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size()) << file.toStdString();
            EXPECT_EQ(lines.size(), 70 + 60 + 10) << file.toStdString();
            EXPECT_EQ(linesWith(",1.00,"), 70);
            EXPECT_EQ(linesWith(",2.00,"), told ? 45 : 60);
            EXPECT_EQ(linesWith(",3.00,"), told ? 15 : 0);
            EXPECT_EQ(linesWith(",4.00,"), 10);
        }
    }
}

} // namespace
