/*
 * Checks how clsFileFormat reads a definition from an INI file, holds it and writes it back. Most
 * tests write a small [Settings] file into the fixture's temporary folder, load it with ReadFile
 * and compare the getters; the save tests also compare the bytes on disk. ReadFile and setPath set
 * the path that Save writes to, so one of them comes before each save. Settings that differ from
 * their defaults also appear in a list of custom settings, which SaveCustomSetting changes and
 * several tests compare.
 */
#include "charting/formats/clsFileFormat.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QFileInfo>
#include <QSettings>

#include <functional>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

using FileFormatDefinitionTest = DataIoTest;

struct KeyCase
{
    const char *name, *lines;
    std::function<void(const clsFileFormat &)> check;
};

// Some keys take either a word or a number: HeaderLine=yes means 1 line, and AmountInCents=y means
// a divisor of 100. Text that is neither falls back to a neutral value, 0 header lines or a
// divisor of 1, and volume units of 0 become 1 so that they can be divided by. The separator words
// are stored in capitals whatever their case in the file.
const KeyCase keyCases[] = {
    {"HeaderLine yes", "HeaderLine=yes", [](const clsFileFormat &f) { EXPECT_EQ(f.HeaderLines(), 1); }},
    {"HeaderLine 3", "HeaderLine=3", [](const clsFileFormat &f) { EXPECT_EQ(f.HeaderLines(), 3); }},
    {"HeaderLine 2.5 rounds to even", "HeaderLine=2.5", [](const clsFileFormat &f) { EXPECT_EQ(f.HeaderLines(), 2); }},
    {"HeaderLine N", "HeaderLine=N", [](const clsFileFormat &f) { EXPECT_EQ(f.HeaderLines(), 0); }},
    {"HeaderLine abc", "HeaderLine=abc", [](const clsFileFormat &f) { EXPECT_EQ(f.HeaderLines(), 0); }},
    {"AmountInCents y", "AmountInCents=y", [](const clsFileFormat &f) {
         EXPECT_EQ(f.amountDivisor(), 100.0f);
         EXPECT_TRUE(f.AmountInCents());
     }},
    {"AmountInCents 10", "AmountInCents=10", [](const clsFileFormat &f) {
         // AmountInCents() is true for a divisor of 100, not for just any scaling; code that needs
         // the actual factor has to ask amountDivisor().
         EXPECT_EQ(f.amountDivisor(), 10.0f);
         EXPECT_FALSE(f.AmountInCents());
     }},
    {"AmountInCents 0", "AmountInCents=0", [](const clsFileFormat &f) { EXPECT_EQ(f.amountDivisor(), 1.0f); }},
    {"AmountInCents abc", "AmountInCents=abc", [](const clsFileFormat &f) { EXPECT_EQ(f.amountDivisor(), 1.0f); }},
    {"FilenameContains date", "FilenameContains=date", [](const clsFileFormat &f) { EXPECT_EQ(f.FilenameContains(), qs("DATE")); }},
    {"FilenameContains Name", "FilenameContains=Name", [](const clsFileFormat &f) { EXPECT_EQ(f.FilenameContains(), QString()); }},
    {"VolumeDisplayedAs 0", "VolumeDisplayedAs=0", [](const clsFileFormat &f) { EXPECT_EQ(f.VolumeUnits(), 1); }},
    {"VolumeDisplayedAs abc", "VolumeDisplayedAs=abc", [](const clsFileFormat &f) { EXPECT_EQ(f.VolumeUnits(), 1); }},
    {"VolumeDisplayedAs 1000", "VolumeDisplayedAs=1000", [](const clsFileFormat &f) { EXPECT_EQ(f.VolumeUnits(), 1000); }},
    {"Separator spaces", "Separator=spaces", [](const clsFileFormat &f) { EXPECT_EQ(f.Separator(), qs("SPACES")); }},
    {"Separator Tab", "Separator=Tab", [](const clsFileFormat &f) { EXPECT_EQ(f.Separator(), qs("TAB")); }},
    {"Separator ;", "Separator=;", [](const clsFileFormat &f) { EXPECT_EQ(f.Separator(), qs(";")); }},
    {"quoted value", "Name=\"  My format \"", [](const clsFileFormat &f) { EXPECT_EQ(f.Name(), qs("  My format ")); }},
    {"ErrorIfIncompleteLine no", "ErrorIfIncompleteLine=no", [](const clsFileFormat &f) {
         // The short form no is stored as No in the list of custom settings, so comparisons there
         // need the full, capitalised word.
         EXPECT_FALSE(f.errorIfIncompleteLine());
         EXPECT_EQ(f.LastCustomSettingName(), qs("ErrorIfIncompleteLine"));
         EXPECT_EQ(f.LastCustomSettingValue(), qs("No"));
     }},
    {"CombineNameAndCode empty", "CombineNameAndCode=", [](const clsFileFormat &f) { EXPECT_FALSE(f.combineNameAndCode()); }},
    {"CombineNameAndCode Y", "CombineNameAndCode=Y", [](const clsFileFormat &f) { EXPECT_TRUE(f.combineNameAndCode()); }},
    {"keys without case", "dateformat=dd/mm/yy", [](const clsFileFormat &f) {
         EXPECT_EQ(f.DateFormat(), qs("dd/mm/yy"));
         EXPECT_EQ(f.altDateFormat(), qs("dd/mm/yyyy"));
     }},
};

TEST_F(FileFormatDefinitionTest, ReadsEachKeyByItsRule)
{
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(c.name);
        // The same file name is used in each round; opening it for writing empties it, and the new
        // format object below carries nothing over from the case before.
        const QString file = writeFile(qs("key.def"), QByteArray("[Settings]\r\n") + c.lines + "\r\n");
        clsFileFormat format;
        format.ReadFile(file);
        c.check(format);
    }
}

TEST_F(FileFormatDefinitionTest, ValuesOutsideTheEditorsRangesAreRefused)
{
    // A damaged file must not ask for 2 GB of header lines or turn volumes negative.
    struct Case { const char *lines; int32_t headerLines, volumeUnits; };
    // Each case damages one key, and the refused value leaves the default in place: 0 header lines
    // or volume units of 1.
    const Case cases[] = {
        {"HeaderLine=-1", 0, 1},
        {"HeaderLine=2147483647", 0, 1},
        {"HeaderLine=100000000", 0, 1},
        {"VolumeDisplayedAs=-1", 0, 1},
        {"VolumeDisplayedAs=-1000", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        // Created inside the loop, so it starts without reports and is removed again at the end of
        // the round. The single report expected below therefore belongs to this case alone.
        AbortingErrorPresenter errors;
        const QString file = writeFile(qs("hostile.def"), QByteArray("[Settings]\r\n") + c.lines + "\r\n");
        clsFileFormat format;
        format.ReadFile(file);
        EXPECT_EQ(format.HeaderLines(), c.headerLines);
        EXPECT_EQ(format.VolumeUnits(), c.volumeUnits);
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports.front().second, qs("clsFileFormat.ReadFile"));
    }
}

TEST_F(FileFormatDefinitionTest, AbsentKeysGiveTheirDefaults)
{
    const QString file = writeFile(qs("short.def"), "[Settings]\r\nName=Short\r\nColumns=Date,Close\r\n");
    clsFileFormat format;
    format.ReadFile(file);
    EXPECT_EQ(format.Name(), qs("Short"));
    EXPECT_EQ(format.Columns(), qs("Date,Close"));
    EXPECT_EQ(format.Separator(), QString());
    EXPECT_EQ(format.HeaderLines(), 0);
    EXPECT_FALSE(format.AmountInCents());
    EXPECT_EQ(format.amountDivisor(), 1.0f);
    EXPECT_EQ(format.FilenameContains(), QString());
    EXPECT_EQ(format.DateFormat(), QString());
    EXPECT_EQ(format.TimeFormat(), QString());
    EXPECT_EQ(format.yearOffset(), 0);
    EXPECT_EQ(format.VolumeUnits(), 1);
    // Reading a file without this key gives true. A format built in memory behaves differently:
    // the save test below never sets the value and gets ErrorIfIncompleteLine=N.
    EXPECT_TRUE(format.errorIfIncompleteLine());
    EXPECT_EQ(format.DecimalSeparator(), QString());
    EXPECT_FALSE(format.FilenameValueIncludesExtension());
    EXPECT_FALSE(format.combineNameAndCode());
    EXPECT_TRUE(format.CustomSettings().isEmpty());
    EXPECT_FALSE(format.IsCVNFormat());

    clsFileFormat missing;
    // Reading a file that does not exist still applies the defaults for absent keys, and FileName
    // stays empty because nothing is found on disk.
    missing.ReadFile(path(qs("none.def")));
    EXPECT_EQ(missing.VolumeUnits(), 1);
    EXPECT_TRUE(missing.errorIfIncompleteLine());
    EXPECT_EQ(missing.FileName(), QString());
}

TEST_F(FileFormatDefinitionTest, ValuesAreCutTo48And198Characters)
{
    const QByteArray name(60, 'n');
    QByteArray columns;
    while (columns.size() < 250)
        columns += "Close,";
    const QString file = writeFile(qs("long.def"),
                                   "[Settings]\r\nName=" + name + "\r\nColumns=" + columns + "\r\n");
    clsFileFormat format;
    format.ReadFile(file);
    EXPECT_EQ(format.Name(), QString(48, u'n'));
    // "Close," has 6 characters, so the cut at 198 falls after exactly 33 of them and leaves a
    // comma at the end. That comma starts no further column and is dropped, hence chopped(1). The
    // cut is made on characters, not on whole column names.
    EXPECT_EQ(format.Columns(), QString::fromLatin1(columns.left(198)).chopped(1));
}

TEST_F(FileFormatDefinitionTest, SavesKeysInOrderAndReadsThemBack)
{
    clsFileFormat format;
    format.setName(qs("My Format"));
    // The setters tidy their input before anything is saved: blanks around the commas go and
    // spaces becomes SPACES, as the expected bytes show.
    format.setColumns(qs("Code , Name,Date"));
    format.setSeparator(qs("spaces"));
    format.setHeaderLines(3);
    format.setAmountInCents(true);
    format.setFilenameContains(qs("CODE"));
    format.setDateFormat(qs("yyyymmdd"));
    format.setTimeFormat(qs("HH:NN"));
    format.setVolumeUnits(100);
    format.setDecimalSeparator(qs(","));
    format.setFilenameExtension(qs("TXT"));
    format.SaveCustomSetting(qs("CombineNameAndCode"), qs("Yes"));
    format.setPath(path(qs("My Format.DEF")));
    ASSERT_TRUE(format.Save());

    // The whole file is compared, so a change in key order, line ends or spelling shows up here.
    // Yes and No are shortened to Y and N, and a false FilenameValueIncludesExtension is written
    // as an empty value. The extension is stored under the key FilenameExtention and read back
    // from it below, so changing that spelling would lose the value in files already saved.
    EXPECT_EQ(readFile(format.Path()),
              QByteArray("[Settings]\r\nName=My Format\r\nColumns=Code,Name,Date\r\nSeparator=SPACES\r\n"
                         "HeaderLine=3\r\nAmountInCents=Y\r\nFilenameContains=CODE\r\nDateFormat=yyyymmdd\r\n"
                         "TimeFormat=HH:NN\r\nYearOffset=0\r\nVolumeDisplayedAs=100\r\n"
                         "ErrorIfIncompleteLine=N\r\nDecimalChar=,\r\nFilenameValueIncludesExtension=\r\n"
                         "FilenameExtention=TXT\r\nCombineNameAndCode=Y\r\n"));

    clsFileFormat back;
    back.ReadFile(format.Path());
    EXPECT_EQ(back.Name(), format.Name());
    EXPECT_EQ(back.Columns(), qs("Code,Name,Date"));
    EXPECT_EQ(back.Separator(), qs("SPACES"));
    EXPECT_EQ(back.HeaderLines(), 3);
    EXPECT_TRUE(back.AmountInCents());
    EXPECT_EQ(back.FilenameContains(), qs("CODE"));
    EXPECT_EQ(back.DateFormat(), qs("yyyymmdd"));
    EXPECT_EQ(back.TimeFormat(), qs("HH:NN"));
    EXPECT_EQ(back.VolumeUnits(), 100);
    EXPECT_EQ(back.DecimalSeparator(), qs(","));
    EXPECT_EQ(back.FilenameExtension(), qs("TXT"));
    EXPECT_TRUE(back.combineNameAndCode());
    EXPECT_FALSE(back.errorIfIncompleteLine());
    // The list holds just the settings that differ from their defaults: YearOffset=0 is in the
    // file but not here, while ErrorIfIncompleteLine=N is listed because the default on reading is
    // true.
    EXPECT_EQ(back.CustomSettings(),
              (QList<clsCustomSetting>{{qs("ErrorIfIncompleteLine"), qs("No")},
                                       {qs("CombineNameAndCode"), qs("Yes")}}));
    EXPECT_EQ(back.FileName(), qs("My Format.DEF"));

    // Other tools read the file as an ordinary INI file.
    const QSettings other(format.Path(), QSettings::IniFormat);
    // QSettings addresses a key as section/key, so these lookups also prove that the [Settings]
    // header is understood.
    EXPECT_EQ(other.value(qs("Settings/Name")).toString(), qs("My Format"));
    EXPECT_EQ(other.value(qs("Settings/DateFormat")).toString(), qs("yyyymmdd"));
    EXPECT_EQ(other.value(qs("Settings/VolumeDisplayedAs")).toString(), qs("100"));

    // A later save changes only the lines whose values changed, the rest of the file kept.
    writeFile(qs("My Format.DEF"), readFile(format.Path()) + "; kept\r\n[Other]\r\nA=1\r\n");
    // back was loaded before the comment and the [Other] section were added to the file. Save
    // therefore has to merge its values into what is on disk now; writing out only what it holds
    // would lose both.
    back.setName(qs("Renamed"));
    back.setAmountInCents(false);
    back.setVolumeUnits(0);
    ASSERT_TRUE(back.Save());
    const QByteArray again = readFile(format.Path());
    EXPECT_TRUE(again.contains("Name=Renamed\r\nColumns=Code,Name,Date\r\n"));
    // false is written as an empty value, not as N, and reads back as a divisor of 1.
    EXPECT_TRUE(again.contains("AmountInCents=\r\n"));
    EXPECT_TRUE(again.endsWith("; kept\r\n[Other]\r\nA=1\r\n"));
    clsFileFormat third;
    third.ReadFile(format.Path());
    // Units of 0 were set before the save, but reading turns them into 1, the same rule as for
    // VolumeDisplayedAs=0.
    EXPECT_EQ(third.VolumeUnits(), 1);
    EXPECT_EQ(third.amountDivisor(), 1.0f);
}

TEST_F(FileFormatDefinitionTest, OtherDivisorsAreWrittenAsNumbers)
{
    const QString file = writeFile(qs("ten.def"), "[Settings]\r\nAmountInCents=10\r\n");
    clsFileFormat format;
    format.ReadFile(file);
    // No setPath is needed, as ReadFile has kept the path. The divisor of 10 must survive as a
    // number, because writing Y would turn it into 100.
    ASSERT_TRUE(format.Save());
    EXPECT_TRUE(readFile(file).contains("AmountInCents=10\r\n"));
}

TEST_F(FileFormatDefinitionTest, FailedSavesAreReported)
{
    clsFileFormat format;
    format.setName(qs("X"));
    // Save does not create missing folders; it returns false and leaves the reason in lastError().
    format.setPath(path(qs("no/such/folder/X.DEF")));
    EXPECT_FALSE(format.Save());
    EXPECT_EQ(format.lastError().number, 76);

    const QString file = writeFile(qs("ro.def"), "[Settings]\r\nName=Old\r\n");
    // With read permission alone the save must fail, which needs an account that is bound by file
    // permissions; root on Unix is not. The failed save must also leave the old contents whole, as
    // the last check shows.
    QFile::setPermissions(file, QFile::ReadOwner);
    format.setPath(file);
    EXPECT_FALSE(format.Save());
    EXPECT_EQ(format.lastError().number, 70);
    EXPECT_EQ(readFile(file), QByteArray("[Settings]\r\nName=Old\r\n"));
}

TEST_F(FileFormatDefinitionTest, CustomSettings)
{
    clsFileFormat fresh;
    EXPECT_EQ(fresh.LastCustomSettingName(), QString());
    fresh.SaveCustomSetting(qs("YearOffset"), qs("-1"));
    EXPECT_EQ(fresh.yearOffset(), -1);
    ASSERT_FALSE(fresh.CustomSettings().isEmpty());
    EXPECT_EQ(fresh.CustomSettings().first(), (clsCustomSetting{qs("YearOffset"), qs("-1")}));

    // Names given to SaveCustomSetting must match in case, unlike the keys in a file, so this call
    // changes nothing and the offset stays at -1.
    fresh.SaveCustomSetting(qs("yearoffset"), qs("5"));
    EXPECT_EQ(fresh.yearOffset(), -1);

    fresh.SaveCustomSetting(qs("YearOffset"), qs("2"));
    // An empty value counts as Yes here, whereas an empty CombineNameAndCode= in a file reads as
    // false.
    fresh.SaveCustomSetting(qs("CombineNameAndCode"), QString());
    EXPECT_TRUE(fresh.combineNameAndCode());
    EXPECT_EQ(fresh.LastCustomSettingName(), qs("CombineNameAndCode"));
    EXPECT_EQ(fresh.LastCustomSettingValue(), qs("Yes"));

    // Setting a value back to its default takes it out of the list. After these three calls no
    // setting differs any more, so the list is empty and the last value is an empty string.
    fresh.SaveCustomSetting(qs("ErrorIfIncompleteLine"), qs("yes"));
    fresh.SaveCustomSetting(qs("CombineNameAndCode"), qs("no"));
    fresh.SaveCustomSetting(qs("YearOffset"), qs("0"));
    EXPECT_TRUE(fresh.CustomSettings().isEmpty());
    EXPECT_EQ(fresh.LastCustomSettingValue(), QString());
}

TEST_F(FileFormatDefinitionTest, DateFormatsColumnsAndIntradayTest)
{
    clsFileFormat format;
    format.setDateFormat(qs("dd/mm/yy"));
    // The alternative pattern swaps the length of the year, so that dates written with two or four
    // digits can both be matched: yy becomes yyyy, and YYYYMMDD becomes YYMMDD.
    EXPECT_EQ(format.altDateFormat(), qs("dd/mm/yyyy"));
    format.setDateFormat(qs("YYYYMMDD"));
    EXPECT_EQ(format.altDateFormat(), qs("YYMMDD"));
    format.setDateFormat(qs("mm/dd/y"));
    // The same object is used throughout: after mm/dd/y the alternative reads YYMMDD, just as it
    // did after the call before.
    EXPECT_EQ(format.altDateFormat(), qs("YYMMDD"));
    EXPECT_EQ(format.DateFormat(), qs("mm/dd/y"));

    format.setColumns(qs(" Code ,  Name , Date "));
    EXPECT_EQ(format.columnTokens(), (QStringList{qs("Code"), qs("Name"), qs("Date")}));
    EXPECT_EQ(format.Columns(), qs("Code,Name,Date"));
    EXPECT_FALSE(format.IsIntradayData());
    format.setColumns(qs("Date,Time,Close"));
    EXPECT_TRUE(format.IsIntradayData());
    // Intraday data is recognised by a column named Time as a whole; a name that merely contains
    // the word does not count.
    format.setColumns(qs("DateAndTime,Close"));
    EXPECT_FALSE(format.IsIntradayData());
}

TEST_F(FileFormatDefinitionTest, BuiltInFormat)
{
    clsFileFormat format;
    format.CreateCVNFormat();
    // The built-in format has a fixed name here although no file was read or saved, unlike the
    // formats above, whose name depends on the file on disk.
    EXPECT_EQ(format.FileName(), qs("CorvaneApp"));
    EXPECT_TRUE(format.IsCVNFormat());
    EXPECT_EQ(format.Name(), qs("Corvane"));
    EXPECT_EQ(format.Columns(), qs("Code,Name,Date,Open,High,Low,Close,Volume"));
    EXPECT_EQ(format.Separator(), qs(","));
    EXPECT_FALSE(format.AmountInCents());
    EXPECT_EQ(format.VolumeUnits(), 100);
    EXPECT_EQ(format.FilenameExtension(), qs("CVD"));
    EXPECT_EQ(format.DateFormat(), qs("dd/mm/yyyy"));
    EXPECT_EQ(format.altDateFormat(), QString());
    EXPECT_EQ(format.DecimalSeparator(), qs("."));
    EXPECT_EQ(format.CustomSettings(),
              (QList<clsCustomSetting>{{qs("ErrorIfIncompleteLine"), qs("No")}}));
}

TEST_F(FileFormatDefinitionTest, FileNameOfADeletedFileIsEmpty)
{
    const QString file = writeFile(qs("Gone.DEF"), "[Settings]\r\nName=Gone\r\n");
    clsFileFormat format;
    format.ReadFile(file);
    EXPECT_EQ(format.FileName(), qs("Gone.DEF"));
    QFile::remove(file);
    // FileName looks at the disk on each call, so the same object answers differently once its
    // file is gone.
    EXPECT_EQ(format.FileName(), QString());
}

} // namespace
