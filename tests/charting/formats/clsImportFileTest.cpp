/*
 * Checks how clsImportFile counts and hands out the lines of text files, reports files it cannot
 * open, takes names apart and reads an Excel workbook through a temporary copy. The reading tests
 * keep one order of calls: SetFile, OpenFile, then NextLine and GetCurLine until FileEOF, then
 * CloseFile. OpenFile returns an empty string on success and a word such as "Error" or "Abort" on
 * failure. The files are written by the fixture, so a test can compare the source afterwards with
 * the bytes it wrote.
 */
#include "charting/formats/clsImportFile.h"

#include "charting/formats/clsFileFormat.h"
#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/platform/spreadsheet/XlsFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// Every current line up to the end, and FileEOF as seen before each step.
QStringList readAll(clsImportFile &file, QList<bool> *eofBefore = nullptr)
{
    QStringList lines;
    // The bound turns a FileEOF that never becomes true into a failed comparison instead of an
    // endless loop. The longest case hands out seven strings, so 100 steps leave ample room.
    for (int guard = 0; guard < 100; ++guard) {
        const bool eof = file.FileEOF();
        // Recorded before the break, so a read that reaches its end leaves exactly one true, as
        // the last entry.
        if (eofBefore)
            eofBefore->append(eof);
        if (eof)
            break;
        // OpenFile leaves no line current; the first NextLine makes the first line of the file
        // current.
        file.NextLine();
        lines.append(file.GetCurLine());
    }
    return lines;
}

using ImportFileTest = DataIoTest;

// The strings handed out and the count from Lines are separate expectations because they need not
// agree: "a\r\nb\r\n" counts 2 but hands out 3 strings, while the last case counts 5 and hands out
// 4.
struct LinesCase
{
    const char *name;
    QByteArray bytes;
    QStringList lines;
    int32_t count;
};

TEST_F(ImportFileTest, HandsOutLinesWhateverTheirEnds)
{
    // The long lines are sized to the reads. After 65535 bytes the CR is byte 65536, the last of a
    // 64 KiB read. After 65530 bytes and a CR LF, four bytes remain, so "abcd" ends one read and
    // "efgh" begins the next. In the last case the CR at index 15 ends a sixteen-byte piece with
    // its LF at 16, and the CR at 31 is followed by another CR at 32.
    const LinesCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {qs("a"), qs("b"), QString()}, 2},
        {"LF", "a\nb\n", {qs("a"), qs("b"), QString()}, 3},
        {"CR", "a\rb\r", {qs("a"), qs("b"), QString()}, 2},
        {"empty line between", "a\r\n\r\nb\r\n", {qs("a"), QString(), qs("b"), QString()}, 3},
        {"no last end", "a\r\nb", {qs("a"), qs("b"), QString()}, 2},
        {"Windows-1252", "caf\xE9\r\n", {qs("café"), QString()}, 1},
        {"UTF-8", "caf\xC3\xA9\r\n", {qs("café"), QString()}, 1},
        // The file is read 64 KiB at a time: the CR ends one read and its LF begins the next.
        {"CR LF split by a read", QByteArray(65535, 'x') + "\r\ny\r\n",
         {QString(65535, u'x'), qs("y"), QString()}, 2},
        // Plain lines are taken from the read as they stand; the others the general way.
        {"plain lines among others", "ab\r\nc\nd\r\ncaf\xE9\r\nlonger line\r\nx\r\n",
         {qs("ab"), qs("c"), qs("d"), qs("café"), qs("longer line"), qs("x"), QString()}, 6},
        {"a line across two reads", QByteArray(65530, 'x') + "\r\nabcdefgh\r\nz\r\n",
         {QString(65530, u'x'), qs("abcdefgh"), qs("z"), QString()}, 3},
        // Counted sixteen bytes at a time: a CR ends one such piece and its LF begins the next.
        {"CR LF across the count's pieces", QByteArray(15, 'x') + "\r\n" + QByteArray(14, 'y') + "\r\r\n\n",
         {QString(15, u'x'), QString(14, u'y'), QString(), QString()}, 5},
    };
    for (const LinesCase &c : cases) {
        SCOPED_TRACE(c.name);
        clsImportFile file;
        file.SetFile(writeFile(qs("data.txt"), c.bytes));
        // Asked before OpenFile, so the count has to come from the path alone and not from an open
        // reader.
        EXPECT_EQ(file.Lines(), c.count);
        ASSERT_EQ(file.OpenFile(), QString());
        QList<bool> eof;
        EXPECT_EQ(readAll(file, &eof), c.lines);
        // One true means the end was reached once, by FileEOF; had the guard run out there would
        // be none.
        EXPECT_EQ(eof.count(true), 1);
        file.CloseFile();
    }
}

// Three lines a pattern of seven bytes: its CR LF falls across reads and across the count's
// pieces at every offset in turn, and the last line has no end.
TEST_F(ImportFileTest, CountsTheLinesOfAFileOfManyReads)
{
    // The text is 280001 bytes long, so it takes five reads of 64 KiB. Sixteen is two patterns and
    // two bytes over, so successive pieces start at pattern offsets 0, 2, 4, 6, 1, 3 and 5, and
    // the one at 3 parts the CR from its LF.
    constexpr int Patterns = 40000;
    QByteArray bytes;
    for (int k = 0; k < Patterns; ++k)
        bytes += "ab\r\nc\n\r";
    bytes += "e";
    clsImportFile file;
    file.SetFile(writeFile(qs("many.txt"), bytes));
    // Each pattern gives "ab", "c" and an empty line, and the unended "e" adds one: 120001.
    EXPECT_EQ(file.Lines(), 3 * Patterns + 1);
}

TEST_F(ImportFileTest, EmptyAndUnopenedFiles)
{
    clsImportFile empty;
    empty.SetFile(writeFile(qs("empty.txt"), ""));
    EXPECT_EQ(empty.Lines(), 0);
    // An empty file is at its end both before and after opening, so a loop on FileEOF takes no
    // step at all.
    EXPECT_TRUE(empty.FileEOF());
    ASSERT_EQ(empty.OpenFile(), QString());
    EXPECT_TRUE(empty.FileEOF());
    empty.CloseFile();

    clsImportFile missing;
    missing.SetFile(path(qs("missing.txt")));
    // Without a callback a failed open returns at once, and the error number stays readable in
    // openError. CloseFile is still called, as a caller that cleans up on every path would do.
    EXPECT_EQ(missing.OpenFile(), qs("Error"));
    EXPECT_EQ(missing.openError().number, 53);
    EXPECT_TRUE(missing.FileEOF());
    missing.CloseFile();
}

TEST_F(ImportFileTest, AsksWhatToDoWhenTheFileCannotBeOpened)
{
    clsImportFile file;
    file.SetFile(path(qs("later.txt")));
    QStringList texts;
    int calls = 0;
    // The callback creates the file and answers Retry, so the second attempt must succeed without
    // asking again. The Abort below only ends the loop if that attempt fails, which then shows in
    // the result and in calls.
    const QString result = file.OpenFile([&](const QString &title, const QString &text) {
        texts << title << text;
        // Retry once the file is there.
        if (++calls == 1) {
            writeFile(qs("later.txt"), "x\r\n");
            return clsImportFile::OpenAnswer::Retry;
        }
        return clsImportFile::OpenAnswer::Abort;
    });
    EXPECT_EQ(result, QString());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(texts.at(0).contains(qs("53")));
    EXPECT_TRUE(texts.at(1).contains(path(qs("later.txt"))));
    file.CloseFile();

    clsImportFile gone;
    gone.SetFile(path(qs("gone.txt")));
    // Both answers give up, but the caller can tell them apart: Abort returns "Abort", while
    // Ignore returns the same "Error" as an open without a callback.
    EXPECT_EQ(gone.OpenFile([](const QString &, const QString &) {
                  return clsImportFile::OpenAnswer::Abort;
              }),
              qs("Abort"));
    EXPECT_EQ(gone.OpenFile([](const QString &, const QString &) {
                  return clsImportFile::OpenAnswer::Ignore;
              }),
              qs("Error"));
}

TEST_F(ImportFileTest, NamesAndExtensions)
{
    clsImportFile file;
    // The only dot belongs to the folder, so it must not be taken for the start of an extension.
    file.SetFile(qs("C:\\dir.old\\data"));
    EXPECT_EQ(file.FileExt(), QString());
    file.SetFile(qs("C:\\dir\\data.prn"));
    EXPECT_EQ(file.FileExt(), qs("prn"));
    // Nothing is written at this path: FileExt works from the text alone, yet FileName is expected
    // empty. The file written below does get its name.
    EXPECT_EQ(file.FileName(), QString());

    file.SetFile(writeFile(qs("data.2003.txt"), "x"));
    EXPECT_EQ(file.FileName(), qs("data.2003.txt"));
    // Only the last dot splits the name, so "2003" stays in it.
    EXPECT_EQ(file.ExtensionlessFileName(), qs("data.2003"));
    EXPECT_EQ(file.FullPath(), path(qs("data.2003.txt")));

    for (const char *name : {"DATA.Xls", "data.xlsx", "data.csv"}) {
        SCOPED_TRACE(name);
        file.SetFile(qs(name));
        // endsWith is case-sensitive here, so the expected value is true for "DATA.Xls" alone:
        // capitals do not matter to IsExcel, and "xlsx" does not count.
        EXPECT_EQ(file.IsExcel(), qs(name).endsWith(qs(".Xls")));
        EXPECT_FALSE(file.UseExcel());
    }
}

TEST_F(ImportFileTest, ReadsAWorkbookThroughATemporaryCopy)
{
    QDir(m_dir.path()).mkdir(qs("in"));
    QDir(m_dir.path()).mkdir(qs("tmp"));
    const QByteArray workbook = makeXlsWorkbook({
        {qs("Code"), qs("Date"), qs("Close"), qs("Volume")},
        {qs("XYZ"), qs("15/01/2003"), 10.5, 12000.0},
        {qs("ABC"), qs("16/01/2003"), 0.25, 300.0},
    });
    const QString source = writeFile(qs("in/prices.xls"), workbook);

    clsImportFile file;
    // Set before OpenFile, which puts the copy there and makes FullPath point to it.
    file.setTempFolder(path(qs("tmp")));
    file.SetFile(source);
    EXPECT_TRUE(file.IsExcel());
    // A workbook has no lines to count until it is opened; afterwards the header and two data rows
    // make 3.
    EXPECT_EQ(file.Lines(), 0);
    ASSERT_EQ(file.OpenFile(), QString());
    EXPECT_EQ(file.Lines(), 3);
    EXPECT_EQ(file.FullPath(), path(qs("tmp/prices.xls")));
    EXPECT_TRUE(QFile::exists(file.FullPath()));

    clsFileFormat format;
    format.setColumns(qs("Code,Date,Close,Volume"));
    format.setSeparator(qs(","));
    format.setDateFormat(qs("dd/mm/yyyy"));
    // Units of 1 and amounts not in cents leave the figures unscaled, so the values below are
    // those in the cells.
    format.setVolumeUnits(1);
    format.setAmountInCents(false);
    file.NextLine();   // the header row
    QList<ParsedLine> parsed;
    while (!file.FileEOF()) {
        file.NextLine();
        // An empty line, such as the one text files hand out after their last line end, would
        // otherwise be parsed and spoil the count of two.
        if (file.GetCurLine().isEmpty())
            continue;
        ParsedLine line;
        format.ParseLine(file, line);
        parsed.append(line);
    }
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].code, qs("XYZ"));
    EXPECT_EQ(parsed[0].date, QDate(2003, 1, 15));
    // 10.5 and 0.25 are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(parsed[0].close, 10.5f);
    EXPECT_EQ(parsed[0].volume, 12000.0f);
    EXPECT_EQ(parsed[1].close, 0.25f);

    // Taken before CloseFile, which deletes the copy, so that its absence can be checked by name.
    const QString copy = file.FullPath();
    file.CloseFile();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(readFile(source), workbook);
}

TEST_F(ImportFileTest, AWorkbookInTheTemporaryFolderIsNeverReplaced)
{
    const QByteArray workbook = makeXlsWorkbook({{qs("A"), 1.0}});
    const QString source = writeFile(qs("prices.xls"), workbook);
    clsImportFile file;
    // The source already lies in the temporary folder, so a copy under the same name would
    // overwrite it, and closing would then delete it.
    file.setTempFolder(m_dir.path());
    file.SetFile(source);
    ASSERT_EQ(file.OpenFile(), QString());
    EXPECT_NE(file.FullPath(), source);
    file.NextLine();
    // The cells of a row are joined by commas, and 1.0 is written without a fraction.
    EXPECT_EQ(file.GetCurLine(), qs("A,1"));
    file.CloseFile();
    EXPECT_EQ(readFile(source), workbook);

    clsImportFile broken;
    broken.setTempFolder(path(qs("tmp")));
    broken.SetFile(writeFile(qs("broken.xls"), "not a workbook"));
    // The right extension with the wrong content fails like a file that cannot be opened, and a
    // callback is asked in the same way. Closing afterwards must leave the source in place.
    EXPECT_EQ(broken.OpenFile(), qs("Error"));
    EXPECT_EQ(broken.OpenFile([](const QString &, const QString &) {
                  return clsImportFile::OpenAnswer::Abort;
              }),
              qs("Abort"));
    broken.CloseFile();
    EXPECT_TRUE(QFile::exists(path(qs("broken.xls"))));
}

} // namespace
