/*
 * Tests the reading of price text files at two levels: line by line through clsDDSFile and the
 * import parser, and bar by bar through TEXTRSChartData, the cursor a chart uses. A test writes a
 * format definition and a data file, adds a Charts row where the cursor needs one, then compares
 * the values handed out with the lines written. The cursor finds its file by joining the root
 * folder with the path in the chart's row. Failures are checked as texts: an empty text means
 * success, and a kept message reaches the user through a separate call.
 */
#include "charting/datasources/outside/TEXTChartInfo.h"
#include "charting/datasources/outside/TEXTRSChartData.h"
#include "charting/datasources/outside/clsDDSFile.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/clsImportFormat.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/AnsiText.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/datasources/outside/TextFileFixture.h"
#include "tests/support/MetaStockLocks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives dates in the form the reader and the cursor return them, so that a bar's date can be
// compared as a double.
double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

// A format with a time column: one bar per line, several a day.
const QStringList intradayFormat = {u"Columns=Code,Date,Time,Open,High,Low,Close,Volume"_qs, u"Separator=,"_qs,
                                    u"DateFormat=yyyymmdd"_qs, u"TimeFormat=hh:mm"_qs};

class ReaderTest : public TextFileFixture
{
};

TEST_F(ReaderTest, FindsFormatsInTheImportFolderFirstAndNeverLooksUpTheMarker)
{
    // The marker for the built-in format comes back unchanged, with no folder in front, while a
    // name without a definition file gives an empty string.
    EXPECT_EQ(clsDDSFile::FindFormatFile(env.programDir(), u"CorvaneApp"_qs), u"CorvaneApp"_qs);
    EXPECT_TRUE(clsDDSFile::FindFormatFile(env.programDir(), u"Missing.def"_qs).isEmpty());
    // Both.def starts out in DataFormats alone and is found there. Once a copy exists in
    // DataFormats/Import, the same call answers that copy instead. Out.def exists in the Export
    // folder alone, which shows that this folder is searched as well.
    writeFormat(u"DataFormats"_qs, u"Both.def"_qs, {u"Columns=Code,Date,Close"_qs});
    writeFormat(u"DataFormats/Export"_qs, u"Out.def"_qs, {u"Columns=Code,Date,Close"_qs});
    EXPECT_EQ(clsDDSFile::FindFormatFile(env.programDir(), u"Both.def"_qs),
              env.programDir() + u"/DataFormats/Both.def"_qs);
    writeFormat(u"DataFormats/Import"_qs, u"Both.def"_qs, {u"Columns=Code,Date,Close"_qs});
    EXPECT_EQ(clsDDSFile::FindFormatFile(env.programDir(), u"Both.def"_qs),
              env.programDir() + u"/DataFormats/Import/Both.def"_qs);
    EXPECT_EQ(clsDDSFile::FindFormatFile(env.programDir(), u"Out.def"_qs),
              env.programDir() + u"/DataFormats/Export/Out.def"_qs);

    clsDDSFile reader;
    // Initialise answers an error text, so a result that is not empty means the format could not
    // be used.
    EXPECT_FALSE(reader.Initialise(root.filePath(u"x.txt"_qs), u"Missing.def"_qs, env.programDir()).isEmpty());
}

TEST_F(ReaderTest, CodeIncludesExtensionFollowsTheFormatAndIsFalseWithoutOne)
{
    writeFormat(u"DataFormats/Import"_qs, u"Ext.def"_qs, {u"Columns=Code,Date,Close"_qs,
                                                          u"FilenameValueIncludesExtension=yes"_qs});
    writeFormat(u"DataFormats/Import"_qs, u"NoExt.def"_qs, {u"Columns=Code,Date,Close"_qs});
    EXPECT_TRUE(clsDDSFile().CodeIncludesExtension(env.programDir(), u"Ext.def"_qs));
    EXPECT_FALSE(clsDDSFile().CodeIncludesExtension(env.programDir(), u"NoExt.def"_qs));
    // Neither a missing definition nor the built-in marker has a file to hold the setting, so the
    // answer falls back to false.
    EXPECT_FALSE(clsDDSFile().CodeIncludesExtension(env.programDir(), u"Missing.def"_qs));
    EXPECT_FALSE(clsDDSFile().CodeIncludesExtension(env.programDir(), u"CorvaneApp"_qs));
}

TEST_F(ReaderTest, SkipsHeaderLinesAndEndsOnShortFiles)
{
    // HeaderLine=2 makes Initialise pass over h1 and h2. The reader then already stands on the
    // third line, which is why GetData follows without a NextLine call.
    writeFormat(u"DataFormats/Import"_qs, u"Two.def"_qs,
                {u"Columns=Code,Date,Close"_qs, u"Separator=,"_qs, u"HeaderLine=2"_qs, u"DateFormat=dd/mm/yyyy"_qs});
    const QString file = writeFile(u"a.txt"_qs, {u"h1"_qs, u"h2"_qs, u"A,02/01/2020,5"_qs});
    clsDDSFile reader;
    EXPECT_TRUE(reader.Initialise(file, u"Two.def"_qs, env.programDir()).isEmpty());
    EXPECT_FALSE(reader.FileEOF());
    Variant date, time, open, high, low, close, volume;
    reader.GetData(date, time, open, high, low, close, volume);
    // With dd/mm/yyyy the text 02/01/2020 is 2 January, not 1 February.
    EXPECT_EQ(date.toDouble(), day(2020, 1, 2));
    EXPECT_EQ(close.toDouble(), 5.0);
    // The total counts the header lines too: two headers and one bar make 3.
    EXPECT_EQ(reader.TotLines(), 3);

    // A file with no lines at all and one that stops after its two headers must both stand at the
    // end straight away, with no attempt to read a bar. The second pass overwrites short.txt,
    // since opening it for writing empties it.
    for (const QStringList &lines : {QStringList(), QStringList{u"h1"_qs, u"h2"_qs}}) {
        SCOPED_TRACE(lines.size());
        const QString shortFile = writeFile(u"short.txt"_qs, lines);
        clsDDSFile shortReader;
        shortReader.Initialise(shortFile, u"Two.def"_qs, env.programDir());
        EXPECT_TRUE(shortReader.FileEOF());
    }
}

TEST_F(ReaderTest, ZeroValuesArriveAsNullAndRejectedLinesLeaveTheOutputs)
{
    // The first line has a close and a volume of 0, which must arrive as null, while its open of
    // 10 stays a number. The second has a date that cannot be read and so must be rejected as a
    // whole.
    const QString file = writeFile(u"a.txt"_qs, {u"A,A Ltd,02/01/2020,10,11,9,0,0"_qs, u"A,A Ltd,garbage,1,1,1,1,1"_qs});
    clsDDSFile reader;
    QStringList errors, logged;
    reader.onErrorMessage = [&](const QString &text) { errors << text; };
    reader.onLogFileError = [&](const QString &text) { logged << text; };
    ASSERT_TRUE(reader.Initialise(file, u"CorvaneApp"_qs, env.programDir()).isEmpty());
    Variant date, time, open, high, low, close, volume;
    reader.GetData(date, time, open, high, low, close, volume);
    EXPECT_EQ(open.toDouble(), 10.0);
    EXPECT_TRUE(close.isNull());
    EXPECT_TRUE(volume.isNull());
    EXPECT_TRUE(time.isNull());   // midnight
    EXPECT_TRUE(errors.isEmpty());

    // Rejecting a line sends the same text, with the line quoted, to both callbacks. GetData then
    // leaves its outputs alone, so they still hold the bar of 2 January with open 10. A caller
    // that ignores the callbacks would take the old bar for a new one.
    reader.NextLine();
    reader.GetData(date, time, open, high, low, close, volume);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(logged, errors);
    EXPECT_TRUE(errors[0].contains(u"A,A Ltd,garbage"_qs));
    EXPECT_EQ(date.toDouble(), day(2020, 1, 2));   // untouched
    EXPECT_EQ(open.toDouble(), 10.0);
}

// Tickhaul writes a quote file whose names Windows-1252 cannot hold as UTF-8 behind its mark
// (EF BB BF, then UTF-8 throughout), any other as Windows-1252 bytes. Both are read with the
// names and symbols as written, the mark never part of the first line or its first field, with
// or without a start line, by the parser of the file's lines and by the chart's price cursor.
TEST_F(ReaderTest, QuoteFilesInAnyScriptAreReadWithOrWithoutTheirMark)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    // The name leads the line or follows the prices; the start line is in the names' script.
    const struct
    {
        const char *label;
        bool marked, nameFirst;
        QString startLine, name, symbol;
    } cases[] = {
        {"Greek, marked", true, true, {}, u"Τράπεζα Πειραιώς"_qs, u"ΤΠΕΙΡ"_qs},
        {"Greek, marked, start line", true, true, u"Όνομα,Σύμβολο,Ημερομηνία,Α,Υ,Χ,Κ,Ο"_qs, u"Τράπεζα Πειραιώς"_qs,
         u"ΤΠΕΙΡ"_qs},
        {"Chinese, marked", true, false, {}, u"中国石油天然气"_qs, u"601857"_qs},
        {"Chinese, marked, start line", true, false, u"日期,开盘,最高,最低,收盘,成交量,名称,代码"_qs, u"中国石油天然气"_qs,
         u"601857"_qs},
        {"Windows-1252", false, true, {}, u"Société Générale"_qs, u"GLE"_qs},
        {"Windows-1252, start line", false, false, u"Date,Ouverture,Haut,Bas,Clôture,Volume,Nom,Code"_qs,
         u"Société Générale"_qs, u"GLE"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The name depends on column order and start line, the two things that change the
        // definition. Cases that share a definition therefore write the same file again with the
        // same content.
        const QString format = u"%1%2.def"_qs.arg(c.nameFirst ? u"NameFirst"_qs : u"NameLast"_qs,
                                                   c.startLine.isEmpty() ? QString() : u"Headed"_qs);
        const QString prices = u"Date,Open,High,Low,Close,Volume"_qs;
        writeFormat(u"DataFormats/Import"_qs, format,
                    {u"Columns="_qs + (c.nameFirst ? u"Name,Code,"_qs + prices : prices + u",Name,Code"_qs),
                     u"Separator=,"_qs, u"DateFormat=yyyymmdd"_qs,
                     c.startLine.isEmpty() ? u"HeaderLine=N"_qs : u"HeaderLine=Y"_qs});
        QString text = c.startLine.isEmpty() ? QString() : c.startLine + u"\r\n"_qs;
        // The day is used twice in the bar, at the end of the date and as the close: day 2 gives
        // "20200102,1,2,1,2,100". The closes expected further down are therefore 2 and 3, and a
        // bar with the wrong date also shows a wrong close.
        for (int day = 2; day <= 3; ++day) {
            const QString security = c.name + u',' + c.symbol;
            const QString bar = u"2020010%1,1,2,1,%1,100"_qs.arg(day);
            text += (c.nameFirst ? security + u',' + bar : bar + u',' + security) + u"\r\n"_qs;
        }
        const QString path = root.filePath(QString::fromLatin1(c.label) + u".txt"_qs);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.marked ? mark + text.toUtf8() : AnsiText::encode(text));
        // Closing writes out what is still buffered; the parser and the cursor below open the file
        // by its path and must find both bars in it.
        file.close();

        // First reading, through the parser. The definition is read before the source file is
        // announced to it, because the parser needs the columns and the header setting to deal
        // with that file's lines.
        clsImportFormat parser;
        parser.ReadFile(env.programDir() + u"/DataFormats/Import/"_qs + format);
        clsImportFile lines;
        lines.SetFile(path);
        ASSERT_EQ(lines.OpenFile(), QString());
        QString error;
        parser.NewSourceFile(lines, error);
        // Runs once more than there are header lines: with none, one call steps onto the first
        // bar; with one, the first call lands on the start line and the second on the bar.
        for (int skipped = 0; skipped <= parser.HeaderLines(); ++skipped)
            lines.NextLine();
        for (int day = 2; day <= 3; ++day) {
            ParsedLine line;
            parser.ParseLineNew(lines, line);
            EXPECT_EQ(line.error, QString());
            EXPECT_EQ(line.name, c.name);
            EXPECT_EQ(line.code, c.symbol);
            EXPECT_EQ(line.date, QDate(2020, 1, day));
            lines.NextLine();
        }
        // After two bars the file must be at its end; the line break behind the last bar does not
        // count as a further, empty line.
        EXPECT_TRUE(lines.FileEOF());
        lines.CloseFile();

        // Second reading, through the database: the label serves as file name, a chart row is
        // added for it, and the cursor reads the same bytes with the same definition. Field 5 is
        // the close.
        auto data = std::make_unique<TEXTRSChartData>();
        data->Initialise(t.db(), rootText(), format, addTextChart(QFileInfo(path).fileName()), {}, {});
        EXPECT_EQ(data->errorMessage(), QString());
        std::vector<double> closes;
        for (data->MoveFirst(); !data->IsEOF(); data->MoveNext())
            closes.push_back(data->GetData(5).toDouble());
        EXPECT_EQ(closes, (std::vector<double>{2, 3}));
    }
}

class PriceCursorTest : public TextFileFixture
{
protected:
    // Opens a cursor on a chart row with the root folder ending in "/". Empty start and end values
    // leave the date range open. After Initialise the cursor already stands on its first bar, so a
    // test may call GetData without MoveFirst.
    std::unique_ptr<TEXTRSChartData> open(int32_t chart, const QString &format = u"CorvaneApp"_qs,
                                          const Variant &start = {}, const Variant &end = {})
    {
        auto data = std::make_unique<TEXTRSChartData>();
        data->Initialise(t.db(), rootText(), format, chart, start, end);
        return data;
    }
    // Walks from the first bar to the end, wherever the cursor stood before, and leaves it at the
    // end. A test that reads single fields afterwards has to call MoveFirst again.
    std::vector<double> closes(IRSChartData &data)
    {
        std::vector<double> values;
        for (data.MoveFirst(); !data.IsEOF(); data.MoveNext())
            values.push_back(data.GetData(5).toDouble());
        return values;
    }
};

TEST_F(PriceCursorTest, WithoutRowOrFileTheCursorIsEmptyAndSilent)
{
    const int32_t gone = addTextChart(u"gone.txt"_qs);
    // The first id has a row whose file does not exist, the second has no row. Both count as a
    // chart without prices and not as an error, so no message is kept and asking to display one
    // shows no box.
    for (int32_t chart : {gone, 999999}) {
        SCOPED_TRACE(chart);
        auto data = open(chart);
        EXPECT_TRUE(data->IsEOF());
        EXPECT_EQ(data->RecordCount(), 0);
        data->DisplayErrorMessage();
        EXPECT_TRUE(prompts.shown.isEmpty());
    }
}

TEST_F(PriceCursorTest, WalksTheBarsWithinTheDateRangeAndStartsAgain)
{
    writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1), cvnLine(u"A"_qs, u"03/01/2020"_qs, 2),
                            cvnLine(u"A"_qs, u"06/01/2020"_qs, 3), cvnLine(u"A"_qs, u"07/01/2020"_qs, 4)});
    const int32_t chart = addTextChart(u"A.txt"_qs);
    auto all = open(chart);
    EXPECT_EQ(closes(*all), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(all->RecordCount(), 4);
    EXPECT_FALSE(all->IsEditable());
    all->MoveFirst();
    EXPECT_EQ(all->GetData(1).toInt32(), 0);
    // For a daily bar fields 6 and 9 both give the plain date. In a file with times field 9
    // carries the time of day as well, as the intraday tests below check.
    EXPECT_EQ(all->GetData(6).toDouble(), day(2020, 1, 2));
    EXPECT_EQ(all->GetData(9).toDouble(), day(2020, 1, 2));
    // Going back must reread from the first line, so the close is 1 again and not the 2 of the
    // second bar.
    all->MoveNext();
    all->MoveFirst();
    EXPECT_EQ(all->GetData(5).toDouble(), 1.0);

    // Both ends of the range belong to it: from 3 to 6 January keeps the bars on exactly those
    // days, with closes 2 and 3, and drops 2 and 7 January.
    auto range = open(chart, u"CorvaneApp"_qs, Variant::date(day(2020, 1, 3)), Variant::date(day(2020, 1, 6)));
    EXPECT_EQ(closes(*range), (std::vector<double>{2, 3}));
    EXPECT_EQ(range->RecordCount(), 4);   // lines of the file, not bars

    // A range that starts after the last bar leaves the cursor empty without a message: the file
    // was readable, it just has nothing for these dates.
    auto after = open(chart, u"CorvaneApp"_qs, Variant::date(day(2021, 1, 1)));
    EXPECT_TRUE(after->IsEOF());
    EXPECT_TRUE(after->errorMessage().isEmpty());

    // Text files are read through the root folder without a separator of their own.
    auto data = std::make_unique<TEXTRSChartData>();
    // Here the separator comes from the chart's own path: the root without "/" and "/A.txt"
    // together still make the full path of the file.
    data->Initialise(t.db(), rootText(false), u"CorvaneApp"_qs, addTextChart(u"/A.txt"_qs), {}, {});
    EXPECT_EQ(closes(*data).size(), 4u);
}

TEST_F(PriceCursorTest, FilesThatYieldNoBarsKeepAMessage)
{
    // This definition names no price column, so a data file that is fine in itself yields no bar
    // and the cursor keeps a message.
    writeFormat(u"DataFormats/Import"_qs, u"Wrong.def"_qs,
                {u"Columns=Code,Date,Other"_qs, u"DateFormat=dd/mm/yyyy"_qs});
    writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1)});
    // The unreadable line comes first and a good one follows. A bad first line is taken as a sign
    // that the file does not fit the format: the cursor stays empty although the second line could
    // be read.
    writeFile(u"Bad.txt"_qs, {u"A,A Ltd,garbage,1,1,1,1,1"_qs, cvnLine(u"A"_qs, u"02/01/2020"_qs, 1)});
    writeFile(u"Empty.txt"_qs, {});

    const int32_t a = addTextChart(u"A.txt"_qs);
    auto wrong = open(a, u"Wrong.def"_qs);
    EXPECT_TRUE(wrong->IsEOF());
    EXPECT_FALSE(wrong->errorMessage().isEmpty());

    auto bad = open(addTextChart(u"Bad.txt"_qs));
    EXPECT_TRUE(bad->IsEOF());
    EXPECT_TRUE(bad->errorMessage().contains(u"A,A Ltd,garbage"_qs));
    // The message has several parts, with a blank line between them.
    EXPECT_TRUE(bad->errorMessage().contains(u"\r\n\r\n"_qs));
    // The message is kept until this call. Exactly one box afterwards also proves that opening the
    // two faulty charts above showed none by itself.
    bad->DisplayErrorMessage();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(u"Error Loading Data|"_qs));

    // An empty file is no error, unlike a missing format below: the first has no prices to give,
    // the second makes it impossible to read them.
    auto empty = open(addTextChart(u"Empty.txt"_qs));
    EXPECT_TRUE(empty->IsEOF());
    EXPECT_TRUE(empty->errorMessage().isEmpty());

    auto missingFormat = open(a, u"Missing.def"_qs);
    EXPECT_TRUE(missingFormat->IsEOF());
    EXPECT_FALSE(missingFormat->errorMessage().isEmpty());
}

// Tickhaul stores a text file under the file's lock: a chart read meanwhile waits for the store and
// meets the file whole, never the line being written; one kept out past the wait says which
// program holds the file.
TEST_F(PriceCursorTest, AFileTickhaulIsStoringIsWaitedForAndReadWhole)
{
    const QString path = writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1), cvnLine(u"A"_qs, u"03/01/2020"_qs, 2)});
    const int32_t chart = addTextChart(u"A.txt"_qs);
    // A store half done: the file locked, its new line half in it.
    MetaStockFile store;
    // Open answers 0 on success. The lock stays with this object until Close, while the bytes are
    // written through a separate QFile.
    ASSERT_EQ(store.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    const QByteArray line = (cvnLine(u"A"_qs, u"06/01/2020"_qs, 3) + u"\r\n"_qs).toUtf8();
    QFile appended(path);
    ASSERT_TRUE(appended.open(QIODevice::Append));
    // The first 12 bytes are "A,A Ltd,06/0", so the line breaks off inside its date. The flush
    // puts them into the file at once; a reader that ignored the lock would meet this fragment.
    appended.write(line.left(12));
    appended.flush();
    {
        // The lock is not released in this block, so the read gives up after 100 milliseconds. The
        // cursor is then empty and its message names the file, the folder and the process holding
        // the lock, which here is the test's own process.
        LockWaitFor brief(std::chrono::milliseconds(100));
        auto held = open(chart);
        EXPECT_TRUE(held->IsEOF());
        const QString named = u"A.txt in the folder %1 is in use by process %2"_qs.arg(root.path()).arg(
            QCoreApplication::applicationPid());
        EXPECT_TRUE(held->errorMessage().contains(named)) << held->errorMessage().toStdString();
        held->DisplayErrorMessage();
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].contains(named)) << prompts.shown[0].toStdString();
    }

    // The store ends while the chart waits for it.
    LockWaitFor patient(std::chrono::minutes(2));
    // Lets the hook finish the store once; a later wait on the same file would otherwise write the
    // rest of the line again.
    bool waited = false;
    // The hook is called when the chart's read starts to wait for the lock on A.txt. Ending the
    // store from there fixes the order of events without a second thread or a sleep: the read has
    // met the lock before the lock goes away.
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &file) {
        if (step != MetaStockFile::Step::LockWaitBegins || !file.endsWith(u"/A.txt"_qs) || waited)
            return;
        waited = true;
        // Continues at byte 12, where the first part ended. The line is completed and the file
        // closed before the lock is released, so the waiting read finds three whole lines.
        appended.write(line.mid(12));
        appended.close();
        store.Close();
    });
    auto data = open(chart);
    // The hook refers to local variables of this test and must be gone before they are.
    MetaStockFile::SetStepHook({});
    // Without this check the test could pass although the read never met the lock.
    EXPECT_TRUE(waited);
    EXPECT_EQ(closes(*data), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(data->errorMessage().isEmpty()) << data->errorMessage().toStdString();
}

TEST_F(PriceCursorTest, LaterBadLinesAreLoggedAndReadingGoesOn)
{
    // The unreadable line is third here, after two good ones. Opening succeeds, unlike with a bad
    // first line, and the walk steps over it to the bar with close 3.
    writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1), cvnLine(u"A"_qs, u"03/01/2020"_qs, 2),
                            u"A,A Ltd,garbage,1,1,1,1,1"_qs, cvnLine(u"A"_qs, u"06/01/2020"_qs, 3)});
    auto data = open(addTextChart(u"A.txt"_qs));
    EXPECT_TRUE(data->errorMessage().isEmpty());
    // The rejected line gives no bar; the one before it is not handed out again.
    EXPECT_EQ(closes(*data), (std::vector<double>{1, 2, 3}));
}

TEST_F(PriceCursorTest, DailyClosesOfAnIntradayFile)
{
    writeFormat(u"DataFormats/Import"_qs, u"Intraday.def"_qs, intradayFormat);
    // Two bars on 2 January, one on 3 January and three on 6 January. The last close of each day
    // is wanted, which gives 2, 3 and 6.
    writeFile(u"I.txt"_qs, {u"I,20200102,10:00,1,1,1,1,1"_qs, u"I,20200102,16:00,2,2,2,2,1"_qs,
                            u"I,20200103,10:00,3,3,3,3,1"_qs, u"I,20200106,10:00,4,4,4,4,1"_qs,
                            u"I,20200106,11:00,5,5,5,5,1"_qs, u"I,20200106,12:00,6,6,6,6,1"_qs});
    auto data = open(addTextChart(u"I.txt"_qs), u"Intraday.def"_qs);
    ASSERT_TRUE(data->errorMessage().isEmpty()) << data->errorMessage().toStdString();
    EXPECT_TRUE(data->IsIntradayData());
    // The time is the fraction of the day behind the date: 10:00 is 10/24.
    EXPECT_EQ(data->GetData(9).toDouble(), day(2020, 1, 2) + 10.0 / 24);
    std::vector<double> daily;
    for (data->MoveFirstDailyClose(); !data->IsEOF(); data->MoveNextDailyClose())
        daily.push_back(data->GetData(5).toDouble());
    EXPECT_EQ(daily, (std::vector<double>{2, 3, 6}));

    // A daily file: the first close is the first line's, whatever was read before.
    writeFile(u"D.txt"_qs, {cvnLine(u"D"_qs, u"02/01/2020"_qs, 1), cvnLine(u"D"_qs, u"03/01/2020"_qs, 2)});
    auto daily2 = open(addTextChart(u"D.txt"_qs));
    EXPECT_FALSE(daily2->IsIntradayData());
    // Moves off the first bar on purpose, so that the next call has to return to the start and not
    // go on from the second line.
    daily2->MoveNext();
    daily2->MoveFirstDailyClose();
    EXPECT_EQ(daily2->GetData(5).toDouble(), 1.0);
}

// Ticks stamped to the minute, two in some minutes: every line is a bar, in the file's order,
// so the day's high and low that share a minute with a later tick are drawn; with or without a
// code column.
TEST_F(PriceCursorTest, EveryLineOfAnIntradayFileIsABarInItsOrder)
{
    // Two ticks share 10:01, with closes 53 and 51, and two share 10:02, with 47 and 49. Keeping
    // one bar per minute, or the last of each, would lose the day's high of 53 and its low of 47.
    const QStringList ticks = {u"20200102,10:00,50,50,50,50,1"_qs, u"20200102,10:01,53,53,53,53,1"_qs,
                               u"20200102,10:01,51,51,51,51,1"_qs, u"20200102,10:02,47,47,47,47,1"_qs,
                               u"20200102,10:02,49,49,49,49,1"_qs, u"20200102,10:03,50,50,50,50,1"_qs};
    const std::vector<double> closes{50, 53, 51, 47, 49, 50};
    const std::vector<int> minutes{0, 1, 1, 2, 2, 3};
    writeFormat(u"DataFormats/Import"_qs, u"Intraday.def"_qs, intradayFormat);
    writeFormat(u"DataFormats/Import"_qs, u"Ticks.def"_qs,
                {u"Columns=Date,Time,Open,High,Low,Close,Volume"_qs, u"Separator=,"_qs, u"DateFormat=yyyymmdd"_qs,
                 u"TimeFormat=hh:mm"_qs});
    // Both passes read the same ticks and expect the same bars. The first puts "I," before each
    // line to fit the definition with a code column, the second uses the lines as they are.
    for (const bool coded : {true, false}) {
        SCOPED_TRACE(coded ? "code column" : "no code column");
        QStringList lines = ticks;
        if (coded)
            for (QString &line : lines)
                line.prepend(u"I,"_qs);
        const QString name = coded ? u"I.txt"_qs : u"T.txt"_qs;
        writeFile(name, lines);
        auto data = open(addTextChart(name), coded ? u"Intraday.def"_qs : u"Ticks.def"_qs);
        ASSERT_TRUE(data->errorMessage().isEmpty()) << data->errorMessage().toStdString();
        std::vector<double> read;
        std::vector<int> readMinutes;
        for (data->MoveFirst(); !data->IsEOF(); data->MoveNext()) {
            read.push_back(data->GetData(5).toDouble());
            // Turns the fraction of the day into minutes after 10:00: 10:01 is 601 minutes after
            // midnight, less 600 leaves 1. Rounding removes the small error of storing a minute as
            // a fraction.
            readMinutes.push_back(qRound((data->GetData(9).toDouble() - day(2020, 1, 2)) * 24 * 60) - 600);
        }
        EXPECT_EQ(read, closes);
        EXPECT_EQ(readMinutes, minutes);
    }
}

TEST_F(PriceCursorTest, ChartInfoAnswersTheFileTime)
{
    const QString path = writeFile(u"A.txt"_qs, {cvnLine(u"A"_qs, u"02/01/2020"_qs, 1)});
    // ReadWrite keeps the content, and setFileTime needs the file open. A fixed time in the past
    // cannot be confused with the moment the test wrote the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    TEXTChartInfo info;
    info.Initialise(path);
    // The unit is days, so the tolerance of 1e-6 is about 0.09 seconds, far below the one second
    // that would make the time wrong.
    EXPECT_NEAR(info.LastModified(), OleDate::fromDateTime(stamp), 1e-6);
}

} // namespace
