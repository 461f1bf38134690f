/*
 * Loads export formats from small definition files and compares the exact bytes they write for a
 * bar, line ends included. load() writes the given keys to a file and reads them through
 * ReadFile(); print() sends one bar to a buffer in memory. The index test passed to print()
 * matters only for amounts in cents, so the other tests pass an empty one.
 */
#include "charting/dataio/clsExportFormat.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// The chart id is 2, the one that CentsOnlyForYes treats as an index.
PrintBar bar()
{
    return sampleBar(2);
}

class ExportFormatTest : public DataIoTest
{
protected:
    clsExportFormat load(const QByteArray &keys)
    {
        clsExportFormat format;
        format.ReadFile(writeFile(qs("e.def"), "[Settings]\r\n" + keys));
        return format;
    }
    static QByteArray print(clsExportFormat &format, const PrintBar &b, const IndexChartTest &isIndex)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(format.PrintLine(buffer, b, isIndex));
        return buffer.data();
    }
};

TEST_F(ExportFormatTest, HeaderLines)
{
    // A number asks for that many header lines, and those after the column names are empty; Y asks
    // for one.
    clsExportFormat two = load("Columns=Code,Close\r\nSeparator=TAB\r\nHeaderLine=2\r\n");
    EXPECT_TRUE(two.ContainsHeaderLine());
    EXPECT_EQ(two.headerText(), QByteArray("Code\tClose\r\n\r\n"));
    clsExportFormat yes = load("Columns=Code,Close\r\nSeparator=SPACES\r\nHeaderLine=Y\r\n");
    EXPECT_EQ(yes.headerText(), QByteArray("Code Close\r\n"));
    EXPECT_FALSE(load("Columns=Code\r\nHeaderLine=N\r\n").ContainsHeaderLine());
    EXPECT_FALSE(load("Columns=Code\r\n").ContainsHeaderLine());
}

TEST_F(ExportFormatTest, ColumnsAreKeptAsRead)
{
    clsExportFormat spaced = load("Columns=Code, Close,Open\r\nSeparator=,\r\n");
    EXPECT_EQ(spaced.columnTokens(), (QStringList{qs("Code"), qs(" Close"), qs("Open")}));
    EXPECT_EQ(spaced.headerText(), QByteArray("Code, Close,Open\r\n"));
    // The blank makes " Close" an unknown column: the header repeats it, but its field stays
    // empty.
    EXPECT_EQ(print(spaced, bar(), {}), QByteArray("XYZ,,1.23\r\n"));

    // The column text is cut after 48 characters: eight names with their commas take 42, "Code,"
    // makes 47, and one letter of the next name is left.
    clsExportFormat cut = load("Columns=Code,Name,Date,Open,High,Low,Close,Volume,Code,Name,Close\r\nSeparator=,\r\n");
    EXPECT_EQ(cut.columnTokens().size(), 10);
    EXPECT_EQ(cut.columnTokens().last(), qs("N"));

    // An empty name ends the list, so Close is lost.
    clsExportFormat stops = load("Columns=Code,,Close\r\nSeparator=,\r\n");
    EXPECT_EQ(stops.columnTokens(), (QStringList{qs("Code")}));
}

TEST_F(ExportFormatTest, CentsOnlyForYes)
{
    const IndexChartTest index = [](int32_t id) { return id == 2; };
    clsExportFormat cents = load("Columns=Code,Open\r\nSeparator=,\r\nAmountInCents=Y\r\n");
    EXPECT_EQ(print(cents, bar(), index), QByteArray("XYZ,1.23\r\n"));
    PrintBar other = bar();
    other.chartId = 3;
    EXPECT_EQ(print(cents, other, index), QByteArray("XYZ,123\r\n"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // PrintLineDo() is given the answer instead of asking the index test, so chart 2 is scaled
    // here too.
    EXPECT_TRUE(cents.PrintLineDo(buffer, bar(), false));
    EXPECT_EQ(buffer.data(), QByteArray("XYZ,123\r\n"));

    // The key takes a yes, not a factor: 100 leaves the price unscaled.
    clsExportFormat hundred = load("Columns=Code,Open\r\nSeparator=,\r\nAmountInCents=100\r\n");
    EXPECT_EQ(print(hundred, other, index), QByteArray("XYZ,1.23\r\n"));
}

TEST_F(ExportFormatTest, MissingKeysAndVolumeUnits)
{
    clsExportFormat bare = load("Columns=Code,Close\r\n");
    EXPECT_EQ(bare.FilenameExtention(), QString());
    EXPECT_EQ(bare.separator(), QString());
    // Without a separator the fields run together.
    EXPECT_EQ(print(bare, bar(), {}), QByteArray("XYZ1.25\r\n"));

    // Units that are zero, not a number or empty become 1, so the volume is never divided by 0.
    for (const char *units : {"0", "abc", ""}) {
        SCOPED_TRACE(units);
        EXPECT_EQ(load(QByteArray("VolumeDisplayedAs=") + units + "\r\n").volumeUnits(), 1);
    }
    clsExportFormat thousand = load("Columns=Volume\r\nVolumeDisplayedAs=1000\r\n");
    // 12345 / 1000 = 12.345.
    EXPECT_EQ(print(thousand, bar(), {}), QByteArray("12.345\r\n"));

    // A file that does not exist leaves the same defaults as missing keys.
    clsExportFormat missing;
    missing.ReadFile(path(qs("none.def")));
    EXPECT_EQ(missing.GetName(), QString());
    EXPECT_EQ(missing.volumeUnits(), 1);
    EXPECT_FALSE(missing.ContainsHeaderLine());
}

TEST_F(ExportFormatTest, BuiltInLayout)
{
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    clsExportFormat format;
    format.CreateCVNFormat();
    EXPECT_EQ(format.path(), QString());
    EXPECT_EQ(format.GetName(), qs("Corvane"));
    EXPECT_EQ(format.FilenameExtention(), qs("CVD"));
    PrintBar b = bar();
    // Written in units of 100: 1234550 / 100 = 12345.5, with a point in spite of the German
    // locale.
    b.volume = 1234550;
    EXPECT_EQ(print(format, b, {}), QByteArray("XYZ,\"XYZ Ltd\",05/03/2024,1.23,1.3,1.2,1.25,12345.5\r\n"));
}

} // namespace
