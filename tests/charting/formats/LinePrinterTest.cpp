/*
 * Checks the exact bytes that clsFileFormat prints for a bar: scaling, separators, empty values,
 * header lines, dates and locale forms. Tests build a format with definition or CreateCVNFormat,
 * pass it with a sample bar to line, and compare the result including its closing CR LF. The
 * fixture sets an English locale before each test, so a test that needs another one switches it
 * first. The last two tests cover units of zero and a device that is not open.
 */
#include "charting/formats/clsFileFormat.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

PrintBar bar(double volume = 12345)
{
    return sampleBar(7, volume);
}

// Volume units of 100 and unscaled prices are the starting point, so the sample volume 12345
// prints as 123.45 unless a test changes them.
clsFileFormat definition(const char *columns, const char *separator, const char *dateFormat)
{
    clsFileFormat format;
    format.setColumns(qs(columns));
    format.setSeparator(qs(separator));
    format.setDateFormat(qs(dateFormat));
    format.setVolumeUnits(100);
    format.setAmountInCents(false);
    return format;
}

// A refused line is recorded as a failure but its text is still returned for the caller's
// comparison. With the default empty isIndex, a format in cents scales the price, so 1.23 prints
// as 123.
QByteArray line(clsFileFormat &format, const PrintBar &b, const IndexChartTest &isIndex = {})
{
    QByteArray out;
    EXPECT_TRUE(format.appendLine(out, b, isIndex));
    return out;
}

using LinePrinterTest = DataIoTest;

TEST_F(LinePrinterTest, WorkedExamples)
{
    clsFileFormat cents = definition("CODE,NAME,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME", ",", "yyyymmdd");
    cents.setAmountInCents(true);
    EXPECT_EQ(line(cents, bar()), QByteArray("XYZ,\"XYZ Ltd\",20240305,123,130,120,125,123.45\r\n"));

    clsFileFormat builtIn;
    builtIn.CreateCVNFormat();
    EXPECT_EQ(line(builtIn, bar(1234500)),
              QByteArray("XYZ,\"XYZ Ltd\",05/03/2024,1.23,1.3,1.2,1.25,12345\r\n"));
}

TEST_F(LinePrinterTest, IndexChartsAreNeverScaled)
{
    clsFileFormat cents = definition("Code,Open,Volume", ",", "");
    cents.setAmountInCents(true);
    int asked = 0;
    // Chart 7 counts as an index, so its open stays 1.23 while chart 8 prints 123; the volume is
    // divided by 100 for both. The counter shows one question for each line.
    const IndexChartTest index = [&](int32_t id) { ++asked; return id == 7; };
    EXPECT_EQ(line(cents, bar(), index), QByteArray("XYZ,1.23,123.45\r\n"));
    PrintBar other = bar();
    other.chartId = 8;
    EXPECT_EQ(line(cents, other, index), QByteArray("XYZ,123,123.45\r\n"));
    EXPECT_EQ(asked, 2);

    clsFileFormat fromFile;
    const QString file = writeFile(qs("ten.def"), "[Settings]\r\nColumns=Code,Open\r\nSeparator=,\r\nAmountInCents=10\r\n");
    // A divisor of 10 prints the price as it stands without asking about the index, so asked stays
    // at 2.
    fromFile.ReadFile(file);
    EXPECT_EQ(line(fromFile, bar(), index), QByteArray("XYZ,1.23\r\n"));
    EXPECT_EQ(asked, 2);
}

struct LayoutCase
{
    const char *name, *columns, *separator;
    int volumeUnits;
    const char *expected;
};

// A time column prints nothing but keeps its place: the separator before it is written even when
// it comes last.
const LayoutCase layoutCases[] = {
    {"volume units 1", "Code,Volume", ",", 1, "XYZ,12345\r\n"},
    {"time column is empty", "Code,Time,Close", ",", 100, "XYZ,,1.25\r\n"},
    {"last column time", "Code,Time", ",", 100, "XYZ,\r\n"},
    {"tab", "Code,Close", "TAB", 100, "XYZ\t1.25\r\n"},
    {"spaces print one blank", "Code,Close", "SPACES", 100, "XYZ 1.25\r\n"},
    {"empty separator", "Code,Close", "", 100, "XYZ1.25\r\n"},
    {"multi-character separator", "Code,Close", "::", 100, "XYZ::1.25\r\n"},
};

TEST_F(LinePrinterTest, Layouts)
{
    for (const LayoutCase &c : layoutCases) {
        SCOPED_TRACE(c.name);
        clsFileFormat format = definition(c.columns, c.separator, "");
        format.setVolumeUnits(c.volumeUnits);
        EXPECT_EQ(line(format, bar()), QByteArray(c.expected));
    }
}

TEST_F(LinePrinterTest, NamesNullsAndNumbers)
{
    clsFileFormat format = definition("Code,Name,Open,Volume", ",", "");
    PrintBar b = bar();
    b.name = qs("A, \"B\" & Co");
    EXPECT_EQ(line(format, b), QByteArray("XYZ,\"A, \"B\" & Co\",1.23,123.45\r\n"));
    // Missing values leave their columns empty, yet a missing name still prints its pair of
    // quotes.
    b.name.reset();
    b.open.reset();
    b.volume.reset();
    EXPECT_EQ(line(format, b), QByteArray("XYZ,\"\",,\r\n"));
    b.open = 12345678.0f;
    b.volume = 0.00001;
    // Units of 1 leave the volume at 0.00001, printed as 1E-05; with units of 100 it would be
    // divided again. Seven digits turn 12345678 into 1.234568E+07.
    format.setVolumeUnits(1);
    EXPECT_EQ(line(format, b), QByteArray("XYZ,\"\",1.234568E+07,1E-05\r\n"));
    b.open = -0.5f;
    EXPECT_EQ(line(format, b), QByteArray("XYZ,\"\",-0.5,1E-05\r\n"));
}

TEST_F(LinePrinterTest, HeaderBlock)
{
    clsFileFormat format = definition("Code,Date,Close", "TAB", "");
    format.setHeaderLines(3);
    EXPECT_EQ(format.headerText(), QByteArray("Code\tDate\tClose\r\n\r\n\r\n"));
    format.setHeaderLines(1);
    EXPECT_EQ(format.headerText(), QByteArray("Code\tDate\tClose\r\n"));
    // A count of 3 gave the names and two blank lines. With a count of 0, PrintHeader still writes
    // the line of names.
    format.setHeaderLines(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(format.PrintHeader(buffer));
    EXPECT_EQ(buffer.data(), QByteArray("Code\tDate\tClose\r\n"));
}

TEST_F(LinePrinterTest, DatePatterns)
{
    const struct { const char *pattern, *expected; } cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd-mmm-yyyy", "05-Mar-2024"},
        {"mmmm d, yyyy", "March 5, 2024"},
        {"yyyy.mm.dd", "2024.03.05"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        clsFileFormat format = definition("Date", ",", c.pattern);
        EXPECT_EQ(line(format, bar()), QByteArray(c.expected) + "\r\n");
    }
    clsFileFormat empty = definition("Date", ",", "");
    // Without a pattern the date takes the locale's short form, which is asked of QLocale here
    // because its text can differ between Qt versions.
    EXPECT_EQ(line(empty, bar()), QLocale(QLocale::English, QLocale::UnitedStates)
                                      .toString(QDate(2024, 3, 5), QLocale::ShortFormat)
                                      .toLatin1() + "\r\n");
}

TEST_F(LinePrinterTest, LocaleFormsOnlyWhereTheFormatLeavesThemOpen)
{
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    clsFileFormat builtIn;
    builtIn.CreateCVNFormat();
    const QByteArray written = line(builtIn, bar(1234550));
    EXPECT_EQ(written, QByteArray("XYZ,\"XYZ Ltd\",05/03/2024,1.23,1.3,1.2,1.25,12345.5\r\n"));

    // Here the slashes become the German date separator and the price takes a decimal comma,
    // whereas the built-in format keeps its slashes and point. Setting the decimal separator
    // changes the number but not the date.
    clsFileFormat open = definition("Date,Close", ";", "dd/mm/yyyy");
    EXPECT_EQ(line(open, bar()), QByteArray("05.03.2024;1,25\r\n"));
    open.setDecimalSeparator(qs("."));
    EXPECT_EQ(line(open, bar()), QByteArray("05.03.2024;1.25\r\n"));

    // What the built-in format writes on one locale it reads on another.
    useLocale(QLocale(QLocale::French, QLocale::France));
    clsFileFormat reader;
    reader.CreateCVNFormat();
    ParsedLine parsed;
    // chopped(2) drops the CR LF. The printed 12345.5 is multiplied by the units of 100 again,
    // which gives 1234550.
    reader.parseText(QString::fromLatin1(written.chopped(2)), parsed);
    EXPECT_EQ(parsed.errorId, 0);
    EXPECT_EQ(parsed.date, QDate(2024, 3, 5));
    EXPECT_EQ(parsed.close, 1.25f);
    EXPECT_EQ(parsed.volume, 1234550.0f);
}

TEST_F(LinePrinterTest, VolumeUnitsZeroIsReported)
{
    clsFileFormat format = definition("Code,Volume", ",", "");
    format.setVolumeUnits(0);
    QByteArray out;
    // Without an error window the handler answers Ignore: the line is printed without volume.
    EXPECT_TRUE(format.appendLine(out, bar(), {}));
    EXPECT_EQ(out, QByteArray("XYZ,\r\n"));
}

TEST_F(LinePrinterTest, AFileThatIsNotOpenIsReportedAndNothingPrinted)
{
    QBuffer closed;
    AbortingErrorPresenter presenter;
    clsFileFormat format = definition("Code,Close", ",", "");
    EXPECT_FALSE(format.PrintHeader(closed));
    EXPECT_FALSE(format.PrintLine(closed, bar(), {}));
    // A wrong count ends the test here, since the next lines index into the reports.
    ASSERT_EQ(presenter.reports.size(), 2u);
    EXPECT_EQ(presenter.reports[0], (std::pair<int, QString>(52, qs("clsFileFormat.PrintHeader"))));
    EXPECT_EQ(presenter.reports[1], (std::pair<int, QString>(52, qs("clsFileFormat.PrintLine"))));
}

} // namespace
