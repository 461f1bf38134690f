/*
 * Feeds single lines of text to a clsFileFormat and checks the fields, error and warning of the
 * ParsedLine that comes back. makeFormat() builds the format from a short layout and parse() runs
 * one line through it; many tests are tables of layout, line and expected result. A format carries
 * state from line to line: parsing can swap its date layouts or switch its cents flag, so the
 * order of lines given to one format matters. NewSourceFile() has to run before the lines when the
 * code or date comes from the file name.
 */
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/FormatMessages.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// A format in short form. Members left out of the braces keep their defaults: a comma between
// fields, and no layout of their own for dates, times and decimals.
struct Layout
{
    const char *columns;
    const char *separator = ",";
    const char *dateFormat = "";
    const char *timeFormat = "";
    const char *decimal = "";
};

// Amounts are not in cents and the volume unit is 1, so numbers come back as they stand in the
// line unless a test changes that. With errorIfIncomplete a line that lacks needed columns is
// refused.
clsFileFormat makeFormat(const Layout &layout, bool errorIfIncomplete = true)
{
    clsFileFormat format;
    format.setColumns(qs(layout.columns));
    format.setSeparator(qs(layout.separator));
    format.setDateFormat(qs(layout.dateFormat));
    format.setTimeFormat(qs(layout.timeFormat));
    format.setDecimalSeparator(qs(layout.decimal));
    format.setAmountInCents(false);
    format.setVolumeUnits(1);
    format.SaveCustomSetting(qs("ErrorIfIncompleteLine"), errorIfIncomplete ? qs("Y") : qs("N"));
    return format;
}

// The format is taken by reference and not const, since a line may change it for the next one. The
// result starts fresh each time, so no field is carried over.
ParsedLine parse(clsFileFormat &format, const char *line)
{
    ParsedLine parsed;
    format.parseText(QString::fromUtf8(line), parsed);
    return parsed;
}

// Adds nothing of its own; the helpers for test files and for the locale come from the base.
class LineParserTest : public DataIoTest
{
};

TEST_F(LineParserTest, ReadsAFullLine)
{
    clsFileFormat format = makeFormat({"Code,Name,Date,Open,High,Low,Close,Volume", ",", "dd/mm/yyyy"});
    format.setVolumeUnits(100);
    // The comma inside the quotes belongs to the name. The volume is multiplied by its unit: 12000
    // * 100 = 1200000.
    const ParsedLine line = parse(format, "XYZ,\"XYZ, Ltd\",15/01/2003,10.5,11,10,10.75,12000");
    EXPECT_EQ(line.code, qs("XYZ"));
    EXPECT_EQ(line.name, qs("XYZ, Ltd"));
    EXPECT_EQ(line.date, QDate(2003, 1, 15));
    EXPECT_EQ(line.open, 10.5f);
    EXPECT_EQ(line.high, 11.0f);
    EXPECT_EQ(line.low, 10.0f);
    EXPECT_EQ(line.close, 10.75f);
    EXPECT_EQ(line.volume, 1200000.0f);
    EXPECT_EQ(line.error, QString());
    EXPECT_EQ(line.warning, QString());

    // A line that ends before the prices its layout reads is refused, naming the first
    // column it lacks; empty fields are given fields.
    const ParsedLine shortLine = parse(format, "XYZ,,15/01/2003");
    EXPECT_EQ(shortLine.errorId, FormatMessages::MissingColumn);
    EXPECT_EQ(shortLine.error, qs("The line ends before column 4 (Open)."));
    const ParsedLine emptyFields = parse(format, "XYZ,,15/01/2003,,,,,");
    EXPECT_EQ(emptyFields.errorId, 0);
    EXPECT_EQ(emptyFields.close, 0.0f);
    EXPECT_EQ(emptyFields.volume, 0.0f);
}

TEST_F(LineParserTest, ALineLackingAPriceOfItsLayoutIsRefused)
{
    // An empty error text marks a line that must be accepted. Columns count from 1 in the message.
    // Under SPACES a blank at the end does not supply an empty field: after date, 10, 11 and 9 the
    // line still lacks column 5.
    const struct { Layout layout; const char *line; const char *error; float close; } cases[] = {
        // The shipped header-CSV layout and a line without low, close and volume.
        {{"Date,Open,High,Low,Close,Volume", ",", "yyyy-mm-dd"}, "2023-09-27,10,11",
         "The line ends before column 4 (Low).", 0},
        {{"Date,Open,High,Low,Close,Volume", "SPACES", "yyyymmdd"}, "20230927 10 11 9 ",
         "The line ends before column 5 (Close).", 0},
        {{"Date,Open,High,Low,Close,Volume", ",", "yyyy-mm-dd"}, "2023-09-27,10,11,9,10.5,", "",
         10.5f},
        // What follows the prices may be left off: an index has no volume, and open interest
        // is a column the format does not read.
        {{"Date,Open,High,Low,Close,Volume", ",", "yyyy-mm-dd"}, "2023-09-27,10,11,9,10.5", "",
         10.5f},
        {{"Code,Date,Close,Volume,Skip", ",", "yyyymmdd"}, "XAO,20230927,7000", "", 7000},
        {{"Date,Close,Skip", ",", "yyyy-mm-dd"}, "2023-09-27,10", "", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        clsFileFormat format = makeFormat(c.layout);
        const ParsedLine line = parse(format, c.line);
        EXPECT_EQ(line.error, qs(c.error));
        EXPECT_EQ(line.errorId, *c.error ? FormatMessages::MissingColumn : 0);
        EXPECT_EQ(line.warningId, 0);
        EXPECT_EQ(line.close, c.close);
        EXPECT_EQ(line.volume, 0.0f);
        // Without the incomplete-line rule the line is read as far as it goes.
        clsFileFormat lenient = makeFormat(c.layout, false);
        EXPECT_EQ(parse(lenient, c.line).errorId, 0);
    }
}

// name labels the case in the output, while name2 is the name expected from the line. An errorId
// of 0 means the line is accepted.
struct FieldCase
{
    const char *name;
    Layout layout;
    const char *line;
    const char *code, *name2;
    float open, close;
    int errorId;
};

// Under SPACES a run of blanks separates once, but a leading blank still ends an empty first
// field, so " A 1.5" puts A into Name. Apostrophes in fields become backquotes. A quote without an
// end takes the rest of the line: Name is B,1 and Open stays 0. A price that fails to read leaves
// the code before it filled.
const FieldCase fieldCases[] = {
    {"empty line", {"Code,Open"}, "", "", "", 0, 0, 941},
    {"no separator", {"Code,Open"}, "XYZ", "", "", 0, 0, 941},
    {"spaces: tab is a blank", {"Code,Open", "SPACES"}, "A\t1.5", "A", "", 1.5f, 0, 0},
    {"spaces: a run counts once", {"Code,Open", "SPACES"}, "A   1.5", "A", "", 1.5f, 0, 0},
    {"spaces: leading blank", {"Code,Name,Open", "SPACES"}, " A 1.5", "", "A", 1.5f, 0, 0},
    {"trailing separator", {"Code,Open,Close"}, "A,1.5,", "A", "", 1.5f, 0, 0},
    {"empty middle field", {"Code,Open,Close"}, "A,,1.5", "A", "", 0, 1.5f, 0},
    {"apostrophe", {"Code,Name"}, "O'Neil, Bob's", "O`Neil", "Bob`s", 0, 0, 0},
    {"unknown column ignored", {"Code,Skip,Open"}, "A,x,2", "A", "", 2, 0, 0},
    {"bad price", {"Code,Open"}, "A,1x", "A", "", 0, 0, 943},
    {"quote without end", {"Code,Name,Open"}, "A,\"B,1", "A", "B,1", 0, 0, 0},
    {"format decimal comma", {"Code,Open", ";", "", "", ","}, "A;10,50", "A", "", 10.5f, 0, 0},
    {"thousands separator", {"Code,Open", ";", "", "", "."}, "A;1,234.50", "A", "", 1234.5f, 0, 0},
    {"fields beyond the columns", {"Code"}, "A,1,2", "A", "", 0, 0, 0},
};

TEST_F(LineParserTest, SplitsFieldsByTheFormat)
{
    for (const FieldCase &c : fieldCases) {
        SCOPED_TRACE(c.name);
        clsFileFormat format = makeFormat(c.layout);
        const ParsedLine line = parse(format, c.line);
        EXPECT_EQ(line.code, qs(c.code));
        EXPECT_EQ(line.name, qs(c.name2));
        EXPECT_EQ(line.open, c.open);
        EXPECT_EQ(line.close, c.close);
        EXPECT_EQ(line.errorId, c.errorId);
        // The text and the number of an error come together: neither may be set without the other.
        EXPECT_EQ(line.error.isEmpty(), c.errorId == 0);
    }
}

TEST_F(LineParserTest, MessagesOfRejectedLinesNameTheField)
{
    // The message shows the text as it was when the check failed. The decimal comma has been
    // turned into a point by then, so 1,5x appears as 1.5x. A missing separator is named itself,
    // here the semicolon.
    const struct { Layout layout; const char *line; int id; const char *shows; } cases[] = {
        {{"Code,Date", ",", "dd/mm/yyyy"}, "A,31/13/2003", 939, "31/13/2003"},
        {{"Code,Open", ";", "", "", ","}, "A;1,5x", 943, "1.5x"},
        {{"Code,Open", ";"}, "A,1", 941, ";"},
        {{"DateCode,Close", ",", "yyyymmdd"}, "2003,1", 940, "2003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        clsFileFormat format = makeFormat(c.layout);
        const ParsedLine line = parse(format, c.line);
        EXPECT_EQ(line.errorId, c.id);
        EXPECT_TRUE(line.error.contains(qs(c.shows))) << line.error.toStdString();
    }
}

TEST_F(LineParserTest, ShortLineWithoutTheIncompleteRuleIsNoError)
{
    // The same line gives error 941 when the rule is on. With it off there is no error, but the
    // code stays empty too, so a caller cannot take errorId 0 as proof that fields were read.
    clsFileFormat format = makeFormat({"Code,Open"}, false);
    const ParsedLine line = parse(format, "XYZ");
    EXPECT_EQ(line.errorId, 0);
    EXPECT_EQ(line.code, QString());
}

struct DateCase
{
    const char *dateFormat;
    const char *field;
    QDate expected;   // invalid: error 939
};

// dd and mm want two digits, so 1/2/2003 fails there but reads under d/m/yyyy, which takes two
// digits as well. Month names match in any case, a day the month does not have is refused, and the
// two-digit year 03 becomes 2003.
const DateCase dateCases[] = {
    {"dd/mm/yyyy", "15/01/2003", QDate(2003, 1, 15)},
    {"dd/mm/yyyy", "1/2/2003", QDate()},
    {"d/m/yyyy", "1/2/2003", QDate(2003, 2, 1)},
    {"d/m/yyyy", "12/11/2003", QDate(2003, 11, 12)},
    {"yyyymmdd", "20030115", QDate(2003, 1, 15)},
    {"dd-mmm-yyyy", "15-Jan-2003", QDate(2003, 1, 15)},
    {"dd-mmm-yyyy", "15-JAN-2003", QDate(2003, 1, 15)},
    {"dd/mm/yyyy", "31/02/2003", QDate()},
    {"mm/dd/yy", "01/15/03", QDate(2003, 1, 15)},
};

TEST_F(LineParserTest, LinesWithoutADateAreRefused)
{
    // With and without a date layout: a date column that is empty or missing is the line's
    // date error, never a line stored on day 0.
    struct Case { const char *columns, *dateFormat, *line; };
    const Case cases[] = {
        {"Code,Date,Close", "", "ABC,1/2/0003,1.5"},
        {"Code,Date,Close", "", "ABC,0003-01-02,1.5"},
        {"Code,Date,Close", "", "ABC,,1.5"},
        {"Code,Date,Close", "dd/mm/yyyy", "ABC,,1.5"},
        {"Code,Close,Date", "", "ABC,1.5"},
        {"Code,DateAndTime,Close", "", "ABC,,1.5"},
        {"DateCode,Close", "", ",1.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.columns) + " [" + c.dateFormat + "] " + c.line);
        // The incomplete-line rule is off, so the refusal comes from the date check alone, even
        // for ABC,1.5, which ends before its date column. A year such as 0003 is refused too,
        // though the date is otherwise complete.
        clsFileFormat format = makeFormat({c.columns, ",", c.dateFormat}, false);
        const ParsedLine line = parse(format, c.line);
        EXPECT_FALSE(line.date.isValid());
        EXPECT_EQ(line.errorId, FormatMessages::InvalidDate);
    }
    // Without a layout the locale's dates and ISO dates read; a layout without a date column
    // reads as before.
    clsFileFormat general = makeFormat({"Code,Date,Close", ","});
    // Expecting 2 January means the locale in force here puts the month first; the built-in format
    // reads the day first instead.
    EXPECT_EQ(parse(general, "ABC,1/2/2003,1.5").date, QDate(2003, 1, 2));
    EXPECT_EQ(parse(general, "ABC,2003-01-02,1.5").date, QDate(2003, 1, 2));
    clsFileFormat names = makeFormat({"Code,Name", ","});
    EXPECT_EQ(parse(names, "ABC,Alpha").errorId, 0);
}

TEST_F(LineParserTest, ReadsDatesByTheirLayout)
{
    for (const DateCase &c : dateCases) {
        SCOPED_TRACE(std::string(c.dateFormat) + " " + c.field);
        clsFileFormat format = makeFormat({"Date,Close", ",", c.dateFormat});
        // The joined string is a temporary that lives to the end of this statement, long enough
        // for parse() to copy it into a QString.
        const ParsedLine line = parse(format, (std::string(c.field) + ",1").c_str());
        EXPECT_EQ(line.date, c.expected);
        EXPECT_EQ(line.errorId, c.expected.isValid() ? 0 : 939);
    }
}

TEST_F(LineParserTest, FallsBackToTheOtherYearWidthAndKeepsIt)
{
    clsFileFormat format = makeFormat({"Date,Close", ",", "yyyymmdd"});
    EXPECT_EQ(parse(format, "030115,1").date, QDate(2003, 1, 15));
    // Six digits do not fit yyyymmdd, so the line was read by the short form, which then became
    // the current layout while the old one moved to the alternative. The eight digits of the next
    // line are read through that alternative.
    EXPECT_EQ(format.DateFormat(), qs("yymmdd"));
    EXPECT_EQ(format.altDateFormat(), qs("yyyymmdd"));
    EXPECT_EQ(parse(format, "20030115,1").date, QDate(2003, 1, 15));
}

TEST_F(LineParserTest, YearOffset)
{
    clsFileFormat format = makeFormat({"Date,Close", ",", "yyymmdd"});
    format.SaveCustomSetting(qs("YearOffset"), qs("1900"));
    // Three year digits give 103, and 103 + 1900 = 2003.
    EXPECT_EQ(parse(format, "1030115,1").date, QDate(2003, 1, 15));
    format.setDateFormat(qs("yymmdd"));
    // A two-digit year has already become 2003 when the offset is added: 2003 + 1900 = 3903.
    EXPECT_EQ(parse(format, "030115,1").date, QDate(3903, 1, 15));
}

TEST_F(LineParserTest, BuiltInFormatDates)
{
    clsFileFormat format;
    format.CreateCVNFormat();
    // Day, month, year, with surplus carried over: day 32 of January is 1 February, day 0 of March
    // is the last of February, and month 13 is January of the next year. Fractions are cut off, so
    // 5.4 counts as 5. Dashes are not accepted, and neither is a year as large as 40000. An empty
    // year counts as 0, which gives 2000.
    const struct { const char *field; QDate expected; } cases[] = {
        {"32/01/2003", QDate(2003, 2, 1)},
        {"0/3/2024", QDate(2024, 2, 29)},
        {"05/13/2024", QDate(2025, 1, 5)},
        {" 5/3/2024", QDate(2024, 3, 5)},
        {"5.4/3/2024", QDate(2024, 3, 5)},
        {"5/3/2024/7", QDate(2000, 3, 5)},   // a year that is no number counts 0
        {"15-01-2003", QDate()},
        {"1/1/40000", QDate()},
        {"1/1/", QDate(2000, 1, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // The date is the third column of the built-in format; the name before it is left empty.
        const ParsedLine line = parse(format, (std::string("X,,") + c.field).c_str());
        EXPECT_EQ(line.date, c.expected);
        EXPECT_EQ(line.errorId, c.expected.isValid() ? 0 : 939);
    }
    // A short line is no error under the built-in format.
    EXPECT_EQ(parse(format, "X").errorId, 0);
}

struct TimeCase
{
    const char *timeFormat, *field;
    QTime expected;
};

// PM adds 12 except at 12 itself, and 12 AM is hour 0: 02:30 PM gives 14:30 and 12:15 AM gives
// 0:15. The last two layouts yield midnight and no error, so a layout that is not understood
// cannot be told from a real time of 0:00.
const TimeCase timeCases[] = {
    {"HH:NN:SS", "09:30:00", QTime(9, 30)},
    {"HH:NN:SS", "02:30:00 PM", QTime(14, 30)},
    {"HH:NN:SS", "02:30:00 pm", QTime(14, 30)},
    {"HH:NN:SS", "12:15:00 PM", QTime(12, 15)},
    {"HH:NN:SS", "12:15:00 AM", QTime(0, 15)},
    {"HH:NN:SS", "11:59:59 am", QTime(11, 59, 59)},
    {"HH:NN", "09:30", QTime(0, 0)},
    {"HH:MM:SS", "09:30:15", QTime(0, 0)},
};

TEST_F(LineParserTest, ReadsTimes)
{
    for (const TimeCase &c : timeCases) {
        SCOPED_TRACE(std::string(c.timeFormat) + " " + c.field);
        clsFileFormat format = makeFormat({"Time,Close", ",", "", c.timeFormat});
        const ParsedLine line = parse(format, (std::string(c.field) + ",1").c_str());
        EXPECT_EQ(line.time, c.expected);
        EXPECT_EQ(line.errorId, 0);
    }
}

TEST_F(LineParserTest, DateCodeAndDateAndTime)
{
    clsFileFormat dateCode = makeFormat({"DateCode,Close", ",", "yyyymmdd"});
    // The layout is eight characters long, so the first eight are the date and what follows is the
    // code.
    const ParsedLine good = parse(dateCode, "20030115XYZ,1");
    EXPECT_EQ(good.date, QDate(2003, 1, 15));
    EXPECT_EQ(good.code, qs("XYZ"));
    // With nothing left after the date the code is missing, which is error 940; characters that
    // form no date give 939.
    EXPECT_EQ(parse(dateCode, "20030115,1").errorId, 940);
    EXPECT_EQ(parse(dateCode, "2003x115XYZ,1").errorId, 939);

    clsFileFormat dateTime = makeFormat({"DateAndTime,Close", ",", "dd/mm/yyyy", "HH:NN:SS"});
    const ParsedLine both = parse(dateTime, "15/01/2003 09:30:00,1");
    EXPECT_EQ(both.date, QDate(2003, 1, 15));
    EXPECT_EQ(both.time, QTime(9, 30));
    EXPECT_EQ(both.errorId, 0);
    // A field without its time part is refused as a date and also sets a warning, so both numbers
    // have to be looked at.
    const ParsedLine dateOnly = parse(dateTime, "15/01/2003,1");
    EXPECT_EQ(dateOnly.errorId, 939);
    EXPECT_EQ(dateOnly.warningId, 1056);
}

TEST_F(LineParserTest, StexTypeIdSetsTheDivisor)
{
    clsFileFormat format = makeFormat({"STEXTYPEID,Open"});
    // The type in the line picks the divisor for its prices: 1 gives 1050 / 100, -1 gives 105 /
    // 10, and 0 leaves 10.5 as it is.
    EXPECT_EQ(parse(format, "1,1050").open, 10.5f);
    // makeFormat() had set this to false; the line just read switched it on in the format itself.
    EXPECT_TRUE(format.AmountInCents());
    EXPECT_EQ(parse(format, "-1,105").open, 10.5f);
    EXPECT_EQ(parse(format, "0,10.5").open, 10.5f);
    EXPECT_EQ(format.amountDivisor(), 0.0f);   // the format's own divisor, here never set from a file
    EXPECT_EQ(parse(format, "99999,1").warningId, 1055);
}

TEST_F(LineParserTest, HighBelowLowAndJoinedNames)
{
    clsFileFormat format = makeFormat({"Code,Name,High,Low"});
    format.SaveCustomSetting(qs("CombineNameAndCode"), qs("Y"));
    // High lies below low, which warns without refusing the line. The code stays plain although
    // joining is on.
    const ParsedLine doubtful = parse(format, "XYZ,XYZ Ltd,9,10");
    EXPECT_EQ(doubtful.warningId, 478);
    EXPECT_TRUE(doubtful.warning.contains(qs("9")));
    EXPECT_EQ(doubtful.code, qs("XYZ"));
    EXPECT_EQ(doubtful.errorId, 0);

    const ParsedLine joined = parse(format, "XYZ,XYZ Ltd,10,9");
    EXPECT_EQ(joined.code, qs("XYZ - XYZ Ltd"));
    EXPECT_EQ(joined.name, qs("XYZ - XYZ Ltd"));
    // With no code to join, the name alone fills both fields, without the dash.
    const ParsedLine nameOnly = parse(format, ",X,10,9");
    EXPECT_EQ(nameOnly.code, qs("X"));
    EXPECT_EQ(nameOnly.name, qs("X"));
}

TEST_F(LineParserTest, DecimalCharacterAndCents)
{
    clsFileFormat comma = makeFormat({"Code,Open", ";", "", "", ","});
    EXPECT_EQ(parse(comma, "A;10,50").open, 10.5f);
    clsFileFormat cents = makeFormat({"Code,Open"});
    cents.setAmountInCents(true);
    EXPECT_EQ(parse(cents, "A,1050").open, 10.5f);
}

TEST_F(LineParserTest, BuiltInFormatReadsTheSameOnEveryLocale)
{
    // German writes a decimal comma, yet the built-in format has to go on reading points. Its
    // volume unit is 100: 12345.5 * 100 = 1234550.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    clsFileFormat format;
    format.CreateCVNFormat();
    const ParsedLine line = parse(format, "XYZ,\"XYZ Ltd\",05/03/2024,1.23,1.3,1.2,1.25,12345.5");
    EXPECT_EQ(line.date, QDate(2024, 3, 5));
    EXPECT_EQ(line.open, 1.23f);
    EXPECT_EQ(line.close, 1.25f);
    EXPECT_EQ(line.volume, 1234550.0f);
    EXPECT_EQ(line.errorId, 0);

    // A definition that leaves the decimal open reads the locale's form.
    clsFileFormat open = makeFormat({"Code,Open", ";"});
    EXPECT_EQ(parse(open, "A;1.234,5").open, 1234.5f);
}

TEST_F(LineParserTest, TakesCodeOrDateFromTheFileName)
{
    const QString codeFile = writeFile(qs("XY'Z.TXT"), "1\r\n");
    clsImportFile file;
    file.SetFile(codeFile);
    clsFileFormat format = makeFormat({"Open,Close"});
    format.setFilenameContains(qs("CODE"));
    QString error;
    EXPECT_TRUE(format.NewSourceFile(file, error));
    // A code from the file name keeps its apostrophe, unlike a code read from a line.
    EXPECT_EQ(parse(format, "1,2").code, qs("XY'Z"));
    format.SaveCustomSetting(qs("FilenameValueIncludesExtension"), qs("Y"));
    // The file is announced again after the setting has changed; the code of the next line then
    // includes the extension.
    format.NewSourceFile(file, error);
    EXPECT_EQ(parse(format, "1,2").code, qs("XY'Z.TXT"));

    // The date layout of the columns also reads the file name, here for a layout with no date
    // column at all.
    clsFileFormat dated = makeFormat({"Code,Close", ",", "yyyymmdd"});
    dated.setFilenameContains(qs("DATE"));
    clsImportFile dateFile;
    dateFile.SetFile(writeFile(qs("20030115.csv"), "A,1\r\n"));
    EXPECT_TRUE(dated.NewSourceFile(dateFile, error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(parse(dated, "A,1").date, QDate(2003, 1, 15));

    clsImportFile badFile;
    badFile.SetFile(writeFile(qs("prices.csv"), "A,1\r\n"));
    // A name that is no date fails before any line is read, with the reason in error.
    EXPECT_FALSE(dated.NewSourceFile(badFile, error));
    EXPECT_EQ(error, qs("The filename is invalid. A valid date is expected for this data format."));
}

} // namespace
