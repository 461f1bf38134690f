/*
 * Feeds the import control small files written on the spot, then checks the stored rows, the
 * events raised, the record count and the recorded dates. The fixture fixes the clock, creates a
 * database and opens it on a connection of its own, so that rows are read back independently of
 * the import. Some files are long enough to span several commits, and tests make the disk fail,
 * cancel from a callback or kill a second process part way. The format list, the print layouts,
 * folder imports and the exports of the same control are covered too.
 */
#include "charting/database/DBUpdates.h"
#include "charting/dataio/DataImportEvents.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/ImportExportTexts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/FailingDisk.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

namespace T = ImportExportTexts;

// Every event the control raised, in order, as "Kind: text".
class RecordingEvents : public DataImportEvents
{
public:
    QStringList events;
    QList<float> progress;
    std::function<void()> onStatus;

    // The value is appended before the hook is called, because a hook may read progress.back() to
    // learn how far the run is. The hook runs inside the import's own callback, which lets a test
    // cancel, break the disk or halt the process at a known step.
    void StatusChanged(float status) override
    {
        progress.append(status);
        if (onStatus)
            onStatus();
    }
    void StatusMessage(const QString &m) override { events.append(QStringLiteral("Status: ") + m); }
    // Keeps the file name without its folder, as the temporary folder is no part of what is
    // compared. The empty name raised at the end of a run is recorded as the bare prefix.
    void FileChanged(const QString &f) override { events.append(QStringLiteral("File: ") + QFileInfo(f).fileName()); }
    void WarningMessage(const QString &m) override { events.append(QStringLiteral("Warning: ") + m); }
    void ErrorMessage(const QString &m) override { events.append(QStringLiteral("Error: ") + m); }
    void LogFileError(const QString &m) override { events.append(QStringLiteral("Log: ") + m); }

    // Gives the texts of one kind in the order they came, without the prefix. The 2 added to the
    // length covers the colon and the space, so for Error the first 7 characters go.
    QStringList only(const QString &kind) const
    {
        QStringList out;
        for (const QString &e : events) {
            if (e.startsWith(kind + QStringLiteral(": ")))
                out.append(e.mid(kind.size() + 2));
        }
        return out;
    }
};

// One stored row of prices and volume. Variants are used so that a Null column, which comes back
// as an invalid variant, can be told from a stored 0.
struct Bar
{
    QVariant open, high, low, close, volume;
};

class ctlDataImportTest : public DataIoTest
{
protected:
    void SetUp() override
    {
        DataIoTest::SetUp();
        // A fixed today makes the date checks repeatable: 11 June 2024 is tomorrow in these tests.
        // The clock is set through a static call and not per object, so TearDown has to release it
        // or later tests would still see this date.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        m_dbPath = m_env.path() + QStringLiteral("/CVN.mdb");
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(m_dbPath, &error)) << error.toStdString();
        ASSERT_FALSE(m_db.open(m_dbPath));
        m_ctl.setEvents(&m_events);
        m_ctl.LoadFormats(programDir());
    }
    void TearDown() override
    {
        Clock::setFixed(std::nullopt);
        DataIoTest::TearDown();
    }

    QString programDir() const { return m_env.programDir() + u'/'; }

    // Imports the lines as one file of the given name; answers ImportNew's result.
    bool importText(const QByteArray &text, int16_t formatId = 1, bool recordDates = false,
                    const QString &name = QStringLiteral("prices.CVD"))
    {
        // ImportNew is given the address of this local object, which lives until the call has
        // returned. m_records goes in as well as out: the run adds to the number it finds there.
        clsImportFile file;
        file.SetFile(writeFile(name, text));
        return m_ctl.ImportNew(m_dbPath, {&file}, formatId, recordDates, m_records);
    }

    QVariant chartValue(const QString &code, const char *column)
    {
        // SQL can bind values but not column names, so the column goes into the text and the code
        // is bound. A missing chart gives a marker text, which keeps it apart from a chart whose
        // column is Null.
        JetStatement s(m_db, QStringLiteral("SELECT %1 FROM Charts WHERE sCode = ?").arg(QLatin1String(column)));
        s.bindText(1, code);
        return s.next() ? s.column(0) : QVariant(QStringLiteral("<no chart>"));
    }
    int count(QStringView sql)
    {
        JetStatement s(m_db, sql);
        // A query that gives no row answers -1, a number that count(*) cannot give, so a failed
        // query does not pass for an empty table.
        return s.next() ? int(s.columnInt64(0)) : -1;
    }
    std::optional<Bar> bar(const QString &code, QDate date)
    {
        JetStatement s(m_db, u"SELECT d.sngOpen, d.sngHigh, d.sngLow, d.sngClose, d.sngVolume FROM DataDaily d "
                             u"JOIN Charts c ON c.nChartID = d.nChartID WHERE c.sCode = ? AND d.dteData = ?");
        s.bindText(1, code);
        // Dates are stored as day numbers, so the date is turned into one for the comparison:
        // 45356 for 5 March 2024.
        s.bindDouble(2, OleDate::fromDate(date));
        if (!s.next())
            return std::nullopt;
        return Bar{s.column(0), s.column(1), s.column(2), s.column(3), s.column(4)};
    }
    // A definition file saved through the control with the built-in layout and header lines.
    int16_t formatWithHeader(int32_t headerLines)
    {
        auto format = m_ctl.CreateNewFormat();
        format->CreateCVNFormat();
        format->setName(QStringLiteral("Headed"));
        format->setHeaderLines(headerLines);
        m_ctl.SaveNewFormat(format);
        // Read back from its file, as a definition file and not the built-in format.
        m_ctl.LoadFormats(programDir());
        // Saving has set the path, so its file name leads to the id in the reloaded list. With 0
        // header lines such a format reads the same lines as format 1 but does not count as the
        // built-in one, which some rules depend on, such as marking new charts as indices.
        return int16_t(m_ctl.GetFormatID(QFileInfo(format->Path()).fileName()));
    }

    QString m_dbPath;
    JetDatabase m_db;
    RecordingEvents m_events;
    ctlDataImport m_ctl;
    int32_t m_records = 0;
};

TEST_F(ctlDataImportTest, FormatListHoldsTheBuiltInFormatAndTheDefinitionFiles)
{
    EXPECT_EQ(m_ctl.formatCount(), 1);
    // Ids count from 1, the built-in format being the first. The lookup disregards letter case and
    // answers 0 when nothing matches, for an empty name as well.
    EXPECT_EQ(m_ctl.GetFormatID(QStringLiteral("corvaneAPP")), 1);
    EXPECT_EQ(m_ctl.GetFormatFileName(1), QStringLiteral("CorvaneApp"));
    EXPECT_EQ(m_ctl.GetFilenameExtention(1), QStringLiteral("CVD"));
    EXPECT_EQ(m_ctl.GetFormatID(QStringLiteral("none.def")), 0);
    EXPECT_EQ(m_ctl.GetFormatID(QString()), 0);

    for (const char *folder : {"DataFormats/Import", "DataFormats/Export"}) {
        QDir().mkpath(programDir() + QLatin1String(folder));
        clsFileFormat f;
        f.CreateCVNFormat();
        f.setName(QLatin1String(folder));
        f.setFilenameExtension(QStringLiteral("TXT"));
        // Both folders get a file of the same name, and the format names differ so that the two
        // entries can be told apart.
        f.setPath(programDir() + QLatin1String(folder) + QStringLiteral("/A.DEF"));
        ASSERT_TRUE(f.Save());
    }
    m_ctl.LoadFormats(programDir());
    ASSERT_EQ(m_ctl.formatCount(), 3);
    // Both definition files match a.def; the answer is the first of them, from the Import folder.
    // The list itself counts from 0, so id 2 is found at position 1.
    EXPECT_EQ(m_ctl.GetFormatID(QStringLiteral("a.def")), 2);
    EXPECT_EQ(m_ctl.GetFileFormats().at(1)->Name(), QStringLiteral("DataFormats/Import"));
    EXPECT_EQ(m_ctl.GetFileFormats().at(2)->Name(), QStringLiteral("DataFormats/Export"));
    EXPECT_EQ(m_ctl.GetFilenameExtention(3), QStringLiteral("TXT"));
}

TEST_F(ctlDataImportTest, SaveNewFormatCleansTheNameAndNeverOverwrites)
{
    const QString folder = programDir() + QStringLiteral("DataFormats/");
    QStringList expected = {QStringLiteral("MyFormat AB.DEF"), QStringLiteral("MyFormat AB2.DEF"),
                            QStringLiteral("MyFormat AB3.DEF")};
    for (int i = 0; i < expected.size(); ++i) {
        auto format = m_ctl.CreateNewFormat();
        // The slash, colon and comma are dropped and the outer spaces trimmed, while the inner
        // space stays: MyFormat AB. When that name is taken, a number is put after it, first 2 and
        // then 3.
        format->setName(QStringLiteral(" My/Format: A,B "));
        // The answer is the id of the saved format. The built-in one has 1, so the three saves
        // give 2, 3 and 4.
        EXPECT_EQ(m_ctl.SaveNewFormat(format), i + 2);
        EXPECT_EQ(format->Path(), folder + expected[i]);
        EXPECT_TRUE(QFileInfo(folder + expected[i]).isFile());
    }
    auto empty = m_ctl.CreateNewFormat();
    m_ctl.SaveNewFormat(empty);
    // An empty name is saved all the same, as the bare extension, and the next one follows the
    // same numbering.
    EXPECT_EQ(empty->Path(), folder + QStringLiteral(".DEF"));
    auto empty2 = m_ctl.CreateNewFormat();
    m_ctl.SaveNewFormat(empty2);
    EXPECT_EQ(empty2->Path(), folder + QStringLiteral("2.DEF"));

    // Deleting rebuilds the list from the folders.
    m_ctl.DeleteFormat(folder + expected[1]);
    EXPECT_FALSE(QFileInfo::exists(folder + expected[1]));
    // Six formats less the deleted one: the built-in format, two of the three MyFormat files, .DEF
    // and 2.DEF.
    EXPECT_EQ(m_ctl.formatCount(), 5);
    EXPECT_EQ(m_ctl.GetFormatID(expected[1]), 0);
    EXPECT_NE(m_ctl.GetFormatID(expected[2]), 0);
}

TEST_F(ctlDataImportTest, BadFormatIdsAndAnUnloadedListGoToTheErrorHandler)
{
    // Collects what the error handler is told. Each of the three calls must report its own name
    // and then answer an empty value: id 2 lies past the one format loaded, 0 lies below the first
    // id, and the fresh control has not loaded a list.
    AbortingErrorPresenter presenter;
    EXPECT_EQ(m_ctl.GetFormatFileName(2), QString());
    EXPECT_EQ(m_ctl.GetFilenameExtention(0), QString());
    ctlDataImport fresh;
    EXPECT_TRUE(fresh.GetFileFormats().isEmpty());
    ASSERT_EQ(presenter.reports.size(), 3u);
    EXPECT_EQ(presenter.reports[0], std::make_pair(9, QStringLiteral("ctlDataImport.GetFormatFileName")));
    EXPECT_EQ(presenter.reports[1].second, QStringLiteral("ctlDataImport.GetFilenameExtention"));
    EXPECT_EQ(presenter.reports[2].second, QStringLiteral("ctlDataImport.GetFileFormats"));
}

TEST_F(ctlDataImportTest, NewChartAndItsBarAreStoredAndUpdatedOnTheSecondImport)
{
    // Starting from 10 shows that the run adds to the count it is handed. Of the line, the open of
    // 0 is stored as Null and the volume of 1 as 100, since the built-in format counts volumes in
    // hundreds.
    m_records = 10;
    ASSERT_TRUE(importText("ABC,,05/03/2024,0,0,0,5,1\r\n"));
    EXPECT_EQ(m_records, 11);
    EXPECT_EQ(chartValue(QStringLiteral("ABC"), "sChartName"), QVariant());
    EXPECT_EQ(chartValue(QStringLiteral("ABC"), "bPortfolio").toInt(), 0);
    EXPECT_EQ(chartValue(QStringLiteral("ABC"), "bDeleted").toInt(), 0);
    EXPECT_EQ(chartValue(QStringLiteral("ABC"), "bIndex").toInt(), 0);
    auto b = bar(QStringLiteral("ABC"), QDate(2024, 3, 5));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->close.toDouble(), 5.0);
    EXPECT_FALSE(b->open.isValid());
    EXPECT_EQ(b->volume.toDouble(), 100.0);

    // The same line again finds its chart and bar and updates them: the record count goes up to 12
    // while the tables still hold one of each.
    ASSERT_TRUE(importText("ABC,,05/03/2024,0,0,0,5,1\r\n"));
    EXPECT_EQ(m_records, 12);
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode = 'ABC'"), 1);

    const QStringList expected = {QStringLiteral("Status: ") + T::text(T::ImportingData),
                                  QStringLiteral("Status: ") + T::text(T::ProcessingFile) + QStringLiteral("prices.CVD..."),
                                  QStringLiteral("File: prices.CVD"), QStringLiteral("File: ")};
    // The list holds the events of both runs, so only its last four are compared, those of the
    // second. The empty file name at the end says that no file is in progress any more.
    EXPECT_EQ(m_events.events.mid(m_events.events.size() - 4), expected);
}

TEST_F(ctlDataImportTest, EachBarIsStoredWithItsExactValuesTypesAndIdsInLineOrder)
{
    // Prices are singles: 10.1 is kept as the single nearest to it. Day 45356 is 5 March 2024
    // counted from 30 December 1899; volumes count hundreds.
    ASSERT_TRUE(importText("ABC,Alpha,05/03/2024,10.1,12.5,9.75,11,1234\r\n"
                           "ABC,Alpha,06/03/2024,0,12,11,11.5,0\r\n"
                           "XYZ,,05/03/2024,1,1,1,1,1\r\n"));
    struct Row
    {
        const char *code;
        QVariant name;
        double day;
        QVariant open;
        double high, low, close, volume;
    };
    const Row rows[] = {
        {"ABC", QStringLiteral("Alpha"), 45356, 10.1000003814697265625, 12.5, 9.75, 11, 123400},
        {"ABC", QStringLiteral("Alpha"), 45357, QVariant(), 12, 11, 11.5, 0},
        {"XYZ", QVariant(), 45356, 1.0, 1, 1, 1, 100},
    };
    // typeof gives the storage class that SQLite really used, which reading the value through a
    // conversion would hide. Ordered by id, the rows must follow the lines of the file, each id
    // one above the last.
    JetStatement s(m_db, u"SELECT d.nDataDailyID, c.sCode, c.sChartName, typeof(d.dteData), d.dteData, "
                         u"typeof(d.sngOpen), d.sngOpen, typeof(d.sngHigh), d.sngHigh, d.sngLow, d.sngClose, "
                         u"typeof(d.sngVolume), d.sngVolume FROM DataDaily d JOIN Charts c "
                         u"ON c.nChartID = d.nChartID WHERE c.sCode IN ('ABC', 'XYZ') ORDER BY d.nDataDailyID");
    int64_t firstId = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Row &row = rows[k];
        ASSERT_TRUE(s.next());
        if (k == 0)
            firstId = s.columnInt64(0);
        EXPECT_EQ(s.columnInt64(0), firstId + k);
        EXPECT_EQ(s.columnText(1), QLatin1String(row.code));
        EXPECT_EQ(s.column(2), row.name);
        // A date column keeps a whole day as a whole number; the prices are reals.
        EXPECT_EQ(s.columnText(3), QStringLiteral("integer"));
        EXPECT_EQ(s.columnDouble(4), row.day);
        EXPECT_EQ(s.columnText(5), row.open.isValid() ? QStringLiteral("real") : QStringLiteral("null"));
        // The open of the second line was 0 and is stored as Null, so there is no number to
        // compare.
        if (row.open.isValid()) {
            EXPECT_EQ(s.columnDouble(6), row.open.toDouble());
        }
        EXPECT_EQ(s.columnText(7), QStringLiteral("real"));
        EXPECT_EQ(s.columnDouble(8), row.high);
        EXPECT_EQ(s.columnDouble(9), row.low);
        EXPECT_EQ(s.columnDouble(10), row.close);
        EXPECT_EQ(s.columnText(11), QStringLiteral("real"));
        EXPECT_EQ(s.columnDouble(12), row.volume);
    }
    EXPECT_FALSE(s.next());
}

TEST_F(ctlDataImportTest, ZeroPricesLeaveStoredValuesAndVolumeIsAlwaysWritten)
{
    ASSERT_TRUE(importText("BHP,,05/03/2024,10,12,9,10,5\r\n"));
    // For a bar that exists, a price of 0 means not given: high 12 and low 9 stay and the close
    // becomes 11. Volume has no such rule, and its 0 replaces the 500 stored before.
    ASSERT_TRUE(importText("BHP,,05/03/2024,0,0,0,11,0\r\n"));
    auto b = bar(QStringLiteral("BHP"), QDate(2024, 3, 5));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->high.toDouble(), 12.0);
    EXPECT_EQ(b->low.toDouble(), 9.0);
    EXPECT_EQ(b->close.toDouble(), 11.0);
    EXPECT_EQ(b->volume.toDouble(), 0.0);

    // No low, high or close: the new chart is added, no bar, nothing counted.
    m_records = 0;
    // The line gives only an open of 3 and a volume of 7, which is not enough to make a bar.
    ASSERT_TRUE(importText("NEW,,05/03/2024,3,0,0,0,7\r\n"));
    EXPECT_EQ(chartValue(QStringLiteral("NEW"), "bDeleted").toInt(), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily d JOIN Charts c ON c.nChartID = d.nChartID WHERE c.sCode = 'NEW'"), 0);
    EXPECT_EQ(m_records, 0);
}

TEST_F(ctlDataImportTest, VolumesAreStoredExactlyBeyondAFloatsPrecision)
{
    // The built-in format counts volumes in hundreds: 290,954,000 and 3,865,960,000 shares,
    // which a 32-bit float would turn into 290,953,984 and 3,865,959,936.
    ASSERT_TRUE(importText("BIG,,05/03/2024,10,12,9,10,2909540\r\nBIG,,06/03/2024,10,12,9,10,38659600\r\n"));
    const auto first = bar(QStringLiteral("BIG"), QDate(2024, 3, 5));
    const auto second = bar(QStringLiteral("BIG"), QDate(2024, 3, 6));
    ASSERT_TRUE(first && second);
    // In the range of the first volume a 32-bit float moves in steps of 32, and in that of the
    // second in steps of 256, so neither number could come back exact if it had passed through one
    // on its way to the table.
    EXPECT_EQ(first->volume.toDouble(), 290954000.0);
    EXPECT_EQ(second->volume.toDouble(), 3865960000.0);
}

TEST_F(ctlDataImportTest, CodesAndNamesOfLines)
{
    // Without a code the name serves as the code and is kept as the name too. With neither, the
    // line is refused and quoted in the message. The name of 75 letters is cut to 70.
    ASSERT_TRUE(importText(",FifteenCharName,05/03/2024,1,1,1,1,1\r\n"
                           ",,05/03/2024,1,1,1,1,1\r\n"
                           "LONG," + QByteArray(75, 'n') + ",05/03/2024,1,1,1,1,1\r\n"));
    EXPECT_EQ(chartValue(QStringLiteral("FifteenCharName"), "sChartName"), QVariant(QStringLiteral("FifteenCharName")));
    EXPECT_EQ(chartValue(QStringLiteral("LONG"), "sChartName").toString().size(), 70);
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], T::message(T::NoCode, {QStringLiteral(",,05/03/2024,1,1,1,1,1")}));
    EXPECT_EQ(m_events.only(QStringLiteral("Log")), errors);

    // A stored name is rewritten by any different non-empty name, letter case included.
    ASSERT_TRUE(importText("LONG,Long Ltd,06/03/2024,1,1,1,1,1\r\n"
                           "LONG,LONG LTD,07/03/2024,1,1,1,1,1\r\n"
                           "LONG,,08/03/2024,1,1,1,1,1\r\n"));
    // The blank name in the last line left the name of the line before it in place.
    EXPECT_EQ(chartValue(QStringLiteral("LONG"), "sChartName"), QVariant(QStringLiteral("LONG LTD")));
}

TEST_F(ctlDataImportTest, FutureDatesAreRefusedUnlessAllowedAndNotRecorded)
{
    const QByteArray tomorrow = "FUT,,11/06/2024,1,1,1,1,1\r\nFUT,,10/06/2024,1,1,1,1,1\r\n";
    // A line without a code is refused too and its date is not recorded either.
    ASSERT_TRUE(importText(tomorrow + ",,12/06/2024,1,1,1,1,1\r\n,,01/06/2024,1,1,1,1,1\r\n", 1, true));
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 1);
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    // Three refusals: 11 June as a date in the future, and the two lines without a code. Those two
    // lie on either side of 10 June, so each would widen the recorded period if refused lines
    // counted towards it.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], T::message(T::FutureDate, {QStringLiteral("11-Jun-24"),
                                                     QStringLiteral("FUT,,11/06/2024,1,1,1,1,1")}));
    // Only the accepted line's date bounds the automatic update's period.
    EXPECT_EQ(m_ctl.GetMaxDate(), QDate(2024, 6, 10));
    EXPECT_EQ(m_ctl.GetMinDate(), QDate(2024, 6, 10));

    // The control is already set up when the setting is written, so the import has to look it up
    // for the run and not once at the start.
    SettingsStore(QString(), QStringLiteral("CorvaneAppV35"))
        .setValue(QStringLiteral("Import"), QStringLiteral("IgnoreFutureDataErrors"), QStringLiteral("True"));
    ASSERT_TRUE(importText(tomorrow));
    // 11 June is now stored as well, while the 10 June line updates the bar of the first run.
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 2);
    // A run that does not record dates keeps the earlier run's bounds.
    EXPECT_EQ(m_ctl.GetMaxDate(), QDate(2024, 6, 10));
}

TEST_F(ctlDataImportTest, DeletedChartsTakeNoLines)
{
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode, bDeleted) VALUES (?, ?)", {QStringLiteral("GONE"), true}));
    m_records = 0;
    // The chart is marked as deleted but keeps its code. Its line is found to belong to it and
    // dropped without an error: no bar, no count, and the name stays Null although the line
    // carries one.
    ASSERT_TRUE(importText("GONE,Gone Ltd,05/03/2024,1,1,1,1,1\r\n"));
    EXPECT_EQ(m_records, 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 0);
    EXPECT_EQ(chartValue(QStringLiteral("GONE"), "sChartName"), QVariant());
    EXPECT_TRUE(m_events.only(QStringLiteral("Error")).isEmpty());
}

TEST_F(ctlDataImportTest, NewChartsOfTheBuiltInFormatAreIndicesByCodeAndClose)
{
    struct Case { const char *code; const char *close; bool index; };
    // The pairs sit on both sides of the limits. A close of 150 makes XAO an index and 100 does
    // not do so for XAP; lower-case xbo is none even at 150. 1AB is one with a close of just 2.
    // Other codes need a close above 1000: 1000.01 is enough and exactly 1000 is not.
    const Case cases[] = {
        {"XAO", "150", true},     {"XAP", "100", false}, {"xbo", "150", false},
        {"1AB", "2", true},       {"ABC", "1000.01", true}, {"ABD", "1000", false},
    };
    QByteArray text;
    for (const Case &c : cases)
        text += QByteArray(c.code) + ",," + "05/03/2024,1,1," + c.close + "," + c.close + ",1\r\n";
    ASSERT_TRUE(importText(text));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(chartValue(QString::fromLatin1(c.code), "bIndex").toInt() != 0, c.index);
    }

    // With any other format nothing is an index.
    const int16_t other = formatWithHeader(0);
    ASSERT_TRUE(importText("XCO,,05/03/2024,1,1,150,150,1\r\n", other));
    EXPECT_EQ(chartValue(QStringLiteral("XCO"), "bIndex").toInt(), 0);
}

TEST_F(ctlDataImportTest, NoDataFilesHeaderLinesAndBlankLinesStoreNothing)
{
    // The first line says no data, here in mixed case, so the rest of the file is passed over and
    // AAA is not stored. The run still succeeds.
    ASSERT_TRUE(importText("no Data\r\nAAA,,05/03/2024,1,1,1,1,1\r\n"));
    // The line of spaces and the empty line are passed over without an error, so BBB is the first
    // line that is read.
    ASSERT_TRUE(importText("   \r\n\r\nBBB,,05/03/2024,1,1,1,1,1\r\nNO DATA\r\n"));
    const int16_t headed = formatWithHeader(2);
    // Header lines are skipped by their number and not by what they contain. With two of them, the
    // CCC line goes as the second header and nothing is left of this file; in the next one DDD is
    // the first line read.
    ASSERT_TRUE(importText("Code,Name\r\nCCC,,05/03/2024,1,1,1,1,1\r\n", headed));
    ASSERT_TRUE(importText("Code,Name\r\nCCC,,05/03/2024,1,1,1,1,1\r\nDDD,,05/03/2024,1,1,1,1,1\r\n", headed));
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode IN ('AAA', 'CCC')"), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode IN ('BBB', 'DDD')"), 2);
    // The later "NO DATA" is an ordinary line the format cannot read.
    EXPECT_EQ(m_events.only(QStringLiteral("Error")).size(), 1);
}

TEST_F(ctlDataImportTest, WarningsAndErrorsOfTheFormat)
{
    // High below low is a warning of a definition file's format; the line is stored.
    const int16_t format = formatWithHeader(0);
    // In the first line the low of 2 is above the high of 1. The second line has a date that
    // cannot be read: an error, after which not even its chart is added. Warning and error both go
    // to the log, hence the 2 entries there.
    ASSERT_TRUE(importText("WRN,,05/03/2024,1,1,2,1,1\r\nBAD,,notadate,1,1,1,1,1\r\n", format));
    const QStringList warnings = m_events.only(QStringLiteral("Warning"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("05-Mar-24"))) << warnings[0].toStdString();
    EXPECT_TRUE(bar(QStringLiteral("WRN"), QDate(2024, 3, 5)).has_value());
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("BAD,,notadate"))) << errors[0].toStdString();
    EXPECT_EQ(m_events.only(QStringLiteral("Log")).size(), 2);
    EXPECT_EQ(chartValue(QStringLiteral("BAD"), "nChartID"), QVariant(QStringLiteral("<no chart>")));
}

TEST_F(ctlDataImportTest, StorageFailuresAreReportedPerLineAndTheRunGoesOn)
{
    // A code longer than the column is refused by the database, not by the run.
    ASSERT_TRUE(importText(QByteArray(30, 'L') + ",,05/03/2024,1,1,1,1,1\r\nOK1,,05/03/2024,1,1,1,1,1\r\n"));
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
    // Compares the message only up to its first bracket. After that come the database's own error
    // number and text.
    EXPECT_TRUE(errors[0].startsWith(T::message(T::StoreFailed, {QString::fromLatin1(QByteArray(30, 'L') + ",,05/03/2024,1,1,1,1,1")}).section(u'(', 0, 0)))
        << errors[0].toStdString();
    EXPECT_TRUE(bar(QStringLiteral("OK1"), QDate(2024, 3, 5)).has_value());
}

TEST_F(ctlDataImportTest, AStorageFailureNamesItsOwnLineAmongTheLinesStoredWithIt)
{
    // Lines of different lengths stored together: each refused one is named whole, no more.
    const QByteArray longCode(30, 'L');
    const QByteArray longer(45, 'M');
    const QByteArray failedFirst = longCode + ",,05/03/2024,1,1,1,1,1";
    const QByteArray failedSecond = longer + ",Name,06/03/2024,2,2,2,2,2";
    // The refused lines stand between good ones and differ from their neighbours in length, so a
    // line remembered with the wrong start or length would show up in the message.
    ASSERT_TRUE(importText("A1,,05/03/2024,1,1,1,1,1\r\n" + failedFirst
                           + "\r\nLONGER2,Second,05/03/2024,1,1,1,1,1\r\n" + failedSecond
                           + "\r\nC3,,05/03/2024,1,1,1,1,1\r\n"));
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    ASSERT_EQ(errors.size(), 2) << errors.join(u'|').toStdString();
    const QByteArray failed[] = {failedFirst, failedSecond};
    for (int k = 0; k < 2; ++k) {
        const QString shown = T::message(T::StoreFailed, {QString::fromLatin1(failed[k])}).section(u'(', 0, 0);
        EXPECT_TRUE(errors[k].startsWith(shown)) << errors[k].toStdString();
        // The bracket must follow the quoted line directly; a remainder of a longer neighbour
        // would stand between the two.
        EXPECT_TRUE(errors[k].mid(shown.size()).startsWith(u"(error ")) << errors[k].toStdString();
    }
    for (const char *code : {"A1", "LONGER2", "C3"})
        EXPECT_TRUE(bar(QString::fromLatin1(code), QDate(2024, 3, 5)).has_value()) << code;
}

// Every row of both tables, ids included, in id order.
QStringList tableRows(JetDatabase &db)
{
    QStringList rows;
    for (const char16_t *sql : {u"SELECT nChartID, sCode, sChartName, bIndex FROM Charts ORDER BY nChartID",
                                u"SELECT nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, "
                                u"sngVolume FROM DataDaily ORDER BY nDataDailyID"}) {
        JetStatement s(db, QStringView(sql));
        while (s.next()) {
            QStringList values;
            for (int c = 0; c < s.columnCount(); ++c)
                values.append(s.isNull(c) ? QStringLiteral("Null") : s.columnText(c));
            rows.append(values.join(u'|'));
        }
    }
    return rows;
}

TEST_F(ctlDataImportTest, BarsWrittenTogetherEqualBarsWrittenOneByOne)
{
    // Edge lines among enough others that bars are written many to a statement: the same day
    // twice in one statement, days out of order, new charts mid-file, a rename, lines without
    // prices, a bad line and one without a code.
    const QList<QByteArray> edges = {
        "AAA,Alpha,05/03/2024,1,2,0.5,1.5,10", "AAA,Alpha,04/03/2024,1,2,0.5,1.4,11",
        "AAA,,05/03/2024,0,0,0,1.6,0",         "BBB,Beta,05/03/2024,3,3,3,3,3",
        "AAA,Alpha Two,06/03/2024,1,1,1,1,1",  "BAD,,notadate,1,1,1,1,1",
        "BBB,,05/03/2024,4,0,0,4,4",           "CCC,,07/03/2024,0,0,0,0,5",
        ",,07/03/2024,1,1,1,1,1",
    };
    // Past several commits, so that bars are also written while later lines are read.
    QList<QByteArray> lines = edges;
    // i % 3 picks the chart and i % 28 the day, so a pair comes round again after 84 lines and
    // later lines update earlier bars. Every fifth line has an open of 0, which must leave a
    // stored open alone. The volume is i itself, so the stored number tells which line wrote last.
    for (int i = 0; i < 450; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        lines.append("G" + QByteArray::number(i % 3) + ",," + day + "/02/2024," + QByteArray::number(i % 5)
                     + ",9,1," + QByteArray::number(1 + i % 7) + "," + QByteArray::number(i));
        if (i == 130 || i == 400)
            lines.append("D" + QByteArray::number(i) + ",Delta,03/01/2024,2,2,2,2,2");
        // The edge lines once more, this time against charts and bars that exist. AAA is renamed
        // from Alpha Two back to Alpha and then to Alpha Two again.
        if (i == 320)
            lines += edges;
    }

    // One file: bars are written together. One file per line: each bar alone.
    m_records = 0;
    ASSERT_TRUE(importText(lines.join("\r\n") + "\r\n", 1, true));
    const QStringList together = tableRows(m_db);
    const int32_t togetherRecords = m_records;
    const QStringList togetherMessages = m_events.only(QStringLiteral("Log"));
    // Taken here because the second run records dates as well and replaces those of the first.
    const QDate minDate = m_ctl.GetMinDate(), maxDate = m_ctl.GetMaxDate();

    const QString alonePath = m_env.path() + QStringLiteral("/Alone.mdb");
    ASSERT_TRUE(DBUpdates::CreateDatabase(alonePath));
    // The vector owns the file objects and the list holds plain pointers to them. The objects sit
    // on the heap, so the pointers stay good while the vector grows, and both last until the
    // import has returned.
    std::vector<std::unique_ptr<clsImportFile>> files;
    QList<clsImportFile *> list;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        files.push_back(std::make_unique<clsImportFile>());
        files.back()->SetFile(writeFile(QStringLiteral("line%1.CVD").arg(i), lines[i] + "\r\n"));
        list.append(files.back().get());
    }
    m_events = RecordingEvents();
    m_records = 0;
    ASSERT_TRUE(m_ctl.ImportNew(alonePath, list, 1, true, m_records));
    JetDatabase alone;
    ASSERT_FALSE(alone.open(alonePath));

    EXPECT_EQ(together, tableRows(alone));
    EXPECT_EQ(togetherRecords, m_records);
    // Only the log is compared, since file and status events depend on the number of files. Its
    // four messages are the unreadable line and the line without a code, each met twice.
    EXPECT_EQ(togetherMessages, m_events.only(QStringLiteral("Log")));
    EXPECT_EQ(togetherMessages.size(), 4);
    EXPECT_EQ(minDate, m_ctl.GetMinDate());
    EXPECT_EQ(maxDate, m_ctl.GetMaxDate());
}

TEST_F(ctlDataImportTest, BarsTheDatabaseRefusesAmongOthersFailAloneInLineOrder)
{
    // The trigger makes the database itself refuse the bars that close at 13, so a test can place
    // a refusal at a line of its choice while the other bars go through.
    ASSERT_FALSE(m_db.executeScript(QStringLiteral(
        "CREATE TRIGGER Refuse BEFORE INSERT ON DataDaily WHEN NEW.sngClose = 13 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Refused bars before a commit and after it, a bad line between them.
    QByteArray text;
    // The refused bars are at 40 and 260, on either side of the commit after 200 lines, and 230 is
    // unreadable; the messages must keep that order. 40 and 260 both divide by 4, so both belong
    // to R0. As 28 is a multiple of 4, a day goes with the same chart each time, which gives 28
    // bars and not 112.
    for (int i = 1; i <= 300; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        if (i == 230)
            text += "BAD,,notadate,1,1,1,1,1\r\n";
        else
            text += "R" + QByteArray::number(i % 4) + ",," + day + "/01/2024,1,1,1,"
                + (i == 40 || i == 260 ? "13" : "12") + ",1\r\n";
    }
    m_records = 0;
    ASSERT_TRUE(importText(text));
    const QStringList errors = m_events.only(QStringLiteral("Error"));
    ASSERT_EQ(errors.size(), 3) << errors.join(u'|').toStdString();
    // The database's own reason is told, not a duplicate code.
    for (int k : {0, 2}) {
        SCOPED_TRACE(k);
        EXPECT_NE(errors[k], T::message(T::DuplicateCode, {QStringLiteral("R0")}));
        EXPECT_TRUE(errors[k].contains(QStringLiteral("R0,,"))) << errors[k].toStdString();
        EXPECT_TRUE(errors[k].contains(QStringLiteral("3317"))) << errors[k].toStdString();
        EXPECT_TRUE(errors[k].contains(QStringLiteral("refused"))) << errors[k].toStdString();
    }
    EXPECT_TRUE(errors[1].contains(QStringLiteral("BAD,,notadate"))) << errors[1].toStdString();
    // A real duplicate is still told as one.
    ASSERT_FALSE(m_db.executeScript(QStringLiteral("DROP TRIGGER Refuse; "
        "CREATE TRIGGER Renamed BEFORE INSERT ON Charts WHEN NEW.sCode = 'DUP' "
        "BEGIN INSERT INTO Charts (sCode, bPortfolio, bDeleted, bIndex) VALUES ('DUP', 0, 0, 0); END")));
    m_events = RecordingEvents();
    // The new trigger adds a DUP chart just before the import's own insert, which then meets a
    // code that is already there.
    ASSERT_TRUE(importText("DUP,,05/03/2024,1,1,1,1,1\r\n"));
    EXPECT_EQ(m_events.only(QStringLiteral("Error")), QStringList{T::message(T::DuplicateCode, {QStringLiteral("DUP")})});
    // 300 lines less the two refused bars and the unreadable one. The DUP line failed and is not
    // counted either.
    EXPECT_EQ(m_records, 297);
    // Four codes over 28 days: every other line updates a bar of an earlier one.
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 28);
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily WHERE sngClose = 13"), 0);
}

TEST_F(ctlDataImportTest, ACommitTheDiskRefusesIsRetriedIgnoredOrAborted)
{
    // The disk fills while the first 200 lines are committed by the writing thread; the commit
    // and its transaction are lost. The records counted are the bars the database keeps.
    struct Answering : ErrorPresenter
    {
        // Stands in as the presenter for as long as it lives and takes itself out at the end. It
        // is made inside the loop, so the one of a case is gone before the next is put in.
        Answering() { Errors::setPresenter(this); }
        ~Answering() override { Errors::setPresenter(nullptr); }
        ErrorAction answer = ErrorAction::Abort;
        QStringList reports;
        ErrorAction askUser(int number, const QString &, int line, const QString &location) override
        {
            reports << QStringLiteral("%1 %2@%3").arg(location).arg(number).arg(line);
            // Gives the answer of the case to the first question and Abort to a later one, so that
            // a failure that came back would end the run and not be retried without end.
            return std::exchange(answer, ErrorAction::Abort);
        }
        void showOutOfMemory(const QString &, const QString &) override {}
        void exitApplication() override {}
    };
    struct Case
    {
        const char *name;
        ErrorAction answer;
        bool completes;
        int stored;
    };
    // 600 lines make three transactions of 200. Retry stores all three, Ignore gives up the first
    // and keeps the other 400, and Abort ends the run with nothing stored.
    const Case cases[] = {
        {"retry", ErrorAction::Retry, true, 600},
        {"ignore", ErrorAction::Ignore, true, 400},
        {"abort", ErrorAction::Abort, false, 0},
    };
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += "L" + QByteArray::number(i) + ",,05/03/2024,1,1,1,1,1\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_env.path() + QStringLiteral("/%1.mdb").arg(QLatin1String(c.name));
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        Answering presenter;
        presenter.answer = c.answer;
        FailingDisk disk;
        int statuses = 0;
        // Also drops the hook of the previous case, which refers to a counter and a disk that no
        // longer exist.
        m_events = RecordingEvents();
        m_events.onStatus = [&] {
            if (++statuses == 3)
                disk.failLogWrites(1);
        };
        clsImportFile file;
        file.SetFile(writeFile(QStringLiteral("lines.CVD"), text));
        m_records = 0;
        EXPECT_EQ(m_ctl.ImportNew(path, {&file}, 1, false, m_records), c.completes);
        EXPECT_EQ(disk.failures(), 1);
        // One report for each case: even after a retry the user is asked a single time.
        EXPECT_EQ(presenter.reports, QStringList{QStringLiteral("ctlDataImport.ProcessFiles 3026@60")});
        JetDatabase db;
        ASSERT_FALSE(db.open(path));
        JetStatement bars(db, u"SELECT count(*) FROM DataDaily");
        ASSERT_TRUE(bars.next());
        EXPECT_EQ(bars.columnInt64(0), c.stored);
        EXPECT_EQ(m_records, c.stored);
        if (c.completes) {
            // The lines after the failure were stored in a transaction of their own.
            JetStatement last(db, u"SELECT count(*) FROM Charts WHERE sCode = 'L599'");
            ASSERT_TRUE(last.next());
            EXPECT_EQ(last.columnInt64(0), 1);
        }
    }
}

TEST_F(ctlDataImportTest, AnImportKilledPartWayLeavesWholeTransactionsOfTwoHundredLines)
{
    // A bar a line: 100 days of each chart in turn.
    constexpr int Lines = 20000;
    // The run is a process of its own, this program again. It stops at the progress step past
    // this line, says so and waits there to be killed; what it handed on by then is committed.
    constexpr int KilledAfter = 2050;
    // Whole-number division rounds down to the last full transaction: 2050 / 200 is 10, times 200
    // is 2000. The commit after that falls at 2200, past the point where the run halts.
    constexpr int Committed = KilledAfter / 200 * 200;
    // The database and the file of the run to kill, a line each.
    constexpr char Variable[] = "CORVANE_TEST_KILLED_IMPORT";
    // True only in the second process, which gets two lines in the variable. Where it is not set,
    // splitting the empty text gives a single entry. This branch has to come before the process is
    // started below, or the second run would start a third.
    if (const QStringList killed = qEnvironmentVariable(Variable).split(u'\n'); killed.size() == 2) {
        m_events.onStatus = [this] {
            if (m_events.progress.back() * Lines < KilledAfter)
                return;
            // Flushed at once, since output into a pipe is buffered and the first process is
            // waiting for this word. pause returns after a handled signal, which is why it stands
            // in an endless loop.
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        };
        clsImportFile file;
        file.SetFile(killed[1]);
        // Works on the database of the first process, not on the one SetUp made here. The call
        // comes back only if the run was not halted, and the first process then misses the word it
        // waits for.
        m_ctl.ImportNew(killed[0], {&file}, 1, false, m_records);
        return;
    }
    // A line the format cannot read after the last commit before the stop: the lines before it
    // are stored at once, in the transaction the kill leaves open.
    constexpr int Unreadable = Committed + 20;
    QByteArray text;
    const QDate firstDay(2020, 1, 1);
    for (int i = 0; i < Lines; ++i)
        text += i == Unreadable ? QByteArray("BAD,,notadate,1,1,1,1,1\r\n")
                                : "K" + QByteArray::number(i / 100) + ",," + firstDay.addDays(i % 100).toString(u"dd/MM/yyyy").toLatin1()
                                      + ",1,1,1,1,1\r\n";
    // Killed, it cannot remove its temporary folders: they are made in one of the test's.
    SecondTestProcess run(Variable, m_dbPath + u'\n' + writeFile(QStringLiteral("long.CVD"), text),
                          SecondTestProcess::Temporary::Own);
    ASSERT_TRUE(run.waitToSay("stopped\n")) << "the import ended before its step: " << run.said().toStdString();
    // The writing thread commits what was handed to it while the run stands still (a bound
    // against hanging only).
    const QDeadlineTimer bound(std::chrono::minutes(1));
    // Three ways out: the committed lines can be seen, the process has ended, or the time is up.
    // Waiting is needed because the word is sent by the reading side and the last commit may still
    // be on its way.
    while (count(u"SELECT count(*) FROM DataDaily") < Committed && run.running() && !bound.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(run.running()) << "the import ended before it was killed";
    run.kill();

    // Opened afresh, as the next start of the program finds it.
    m_db.close();
    ASSERT_FALSE(m_db.open(m_dbPath));
    const int bars = count(u"SELECT count(*) FROM DataDaily");
    // 2,000 bars make 20 whole charts, K0 to K19. K20 was begun in the transaction left open, so
    // neither the chart nor its first bars may be found.
    EXPECT_EQ(bars, Committed);
    // Whole charts of 100 bars each, none of them without its bars.
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode LIKE 'K%'"), bars / 100);
    EXPECT_EQ(count(u"SELECT count(*) FROM (SELECT nChartID FROM DataDaily GROUP BY nChartID HAVING count(*) = 100)"),
              bars / 100);
}

TEST_F(ctlDataImportTest, ProgressEveryFiftyLinesAndCancelEndsTheRunCommitted)
{
    QByteArray text;
    for (int i = 0; i < 450; ++i)
        text += "P" + QByteArray::number(i) + ",,05/03/2024,1,1,1,1,1\r\n";
    ASSERT_TRUE(importText(text));
    // 450 lines are counted: 9 steps and the final 1.
    ASSERT_EQ(m_events.progress.size(), 10);
    EXPECT_FLOAT_EQ(m_events.progress.front(), float(50.0 / 450));
    EXPECT_FLOAT_EQ(m_events.progress.back(), 1.0f);

    m_events = RecordingEvents();
    // Cancels at the first progress call, after 50 lines. Those 50 stay stored and counted, the
    // other 70 of the file are not stored, and the second file is not begun.
    m_events.onStatus = [this] { m_ctl.Cancel(); };
    clsImportFile first, second;
    QByteArray more;
    for (int i = 0; i < 120; ++i)
        more += "Q" + QByteArray::number(i) + ",,05/03/2024,1,1,1,1,1\r\n";
    first.SetFile(writeFile(QStringLiteral("first.CVD"), more));
    second.SetFile(writeFile(QStringLiteral("second.CVD"), "SECOND,,05/03/2024,1,1,1,1,1\r\n"));
    m_records = 0;
    EXPECT_FALSE(m_ctl.ImportNew(m_dbPath, {&first, &second}, 1, false, m_records));
    EXPECT_EQ(m_records, 50);
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode LIKE 'Q%'"), 50);
    EXPECT_EQ(chartValue(QStringLiteral("SECOND"), "nChartID"), QVariant(QStringLiteral("<no chart>")));
    // A cancelled run ends with the empty file name too, as a completed one does.
    EXPECT_EQ(m_events.only(QStringLiteral("File")).back(), QString());
}

TEST_F(ctlDataImportTest, FilesThatCannotBeOpenedOrReadAreSkipped)
{
    clsImportFile missing, good;
    missing.SetFile(m_env.path() + QStringLiteral("/missing.CVD"));
    good.SetFile(writeFile(QStringLiteral("good.CVD"), "GOOD,,05/03/2024,1,1,1,1,1\r\n"));
    // No failure handler is set yet, so the missing file is reported as an error and the run goes
    // on to the next file and still answers true.
    ASSERT_TRUE(m_ctl.ImportNew(m_dbPath, {&missing, &good}, 1, false, m_records));
    EXPECT_EQ(m_events.only(QStringLiteral("Error")),
              QStringList{T::message(T::FileError, {T::text(T::FileNotOpened)})});
    EXPECT_TRUE(bar(QStringLiteral("GOOD"), QDate(2024, 3, 5)).has_value());

    // The user's Abort on a file ends the run.
    m_ctl.setOpenFailureHandler([](const QString &, const QString &) { return clsImportFile::OpenAnswer::Abort; });
    clsImportFile again, later;
    again.SetFile(m_env.path() + QStringLiteral("/missing.CVD"));
    later.SetFile(writeFile(QStringLiteral("later.CVD"), "LATER,,05/03/2024,1,1,1,1,1\r\n"));
    // With the answer Abort the file after the missing one is left out as well, and the run as a
    // whole fails.
    EXPECT_FALSE(m_ctl.ImportNew(m_dbPath, {&again, &later}, 1, false, m_records));
    EXPECT_EQ(chartValue(QStringLiteral("LATER"), "nChartID"), QVariant(QStringLiteral("<no chart>")));
}

} // namespace

namespace {

TEST_F(ctlDataImportTest, PrintLineWritesTheFixedLayouts)
{
    struct Case { int16_t layout; bool nullHigh; const char *expected; };
    // Layouts 1 and 10 print prices as decimals, while 3 and 7 print whole hundredths: 1.23
    // becomes 123 and 12.5 becomes 1250. Layout 8 has only code, close and date. A missing high
    // leaves its field empty and keeps the commas, so the fields after it do not shift. The volume
    // is printed as given, not in hundreds. Numbers outside the known layouts, 0 and 11, give a
    // bare line end, and the call still answers true.
    const Case cases[] = {
        {1, false, "\"XYZ\",\"XYZ Ltd\",05/03/2024,1.23,1.3,1.2,12.5,12345\r\n"},
        {3, false, "XYZ,20240305,123,130,120,1250,12345\r\n"},
        {3, true, "XYZ,20240305,123,,120,1250,12345\r\n"},
        {7, false, "XYZ 3/05/24 123 130 120 1250 12345\r\n"},
        {8, false, "\"XYZ\",12.5,\"3/05/24\"\r\n"},
        {10, false, "XYZ,\"XYZ Ltd\",05-Mar-2024,1.23,1.3,1.2,12.5,12345\r\n"},
        {0, false, "\r\n"},
        {11, false, "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(m_ctl.PrintLine(out, c.layout, QStringLiteral("XYZ"), QDate(2024, 3, 5),
                                    QStringLiteral("XYZ Ltd"), 1.23f,
                                    c.nullHigh ? std::nullopt : std::optional<float>(1.3f), 1.2f,
                                    12.5f, 12345.0));
        EXPECT_EQ(out.data(), QByteArray(c.expected));
    }
}

} // namespace

namespace {

TEST_F(ctlDataImportTest, FolderImportCopiesAndThenDeletesItsFiles)
{
    const QString in = m_env.path() + QStringLiteral("/in");
    const QString copies = m_env.path() + QStringLiteral("/copies/");
    QDir().mkpath(in);
    QDir().mkpath(copies);
    // A.cvd tries the letter case of the extension, and skip.txt is a file that must be passed
    // over. The content begins with the first letter of the name in upper case, so b.CVD holds a
    // line for BX and A.cvd one for AX.
    for (const char *name : {"b.CVD", "A.cvd", "skip.txt"}) {
        QFile f(in + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(name).left(1).toUpper() + "X,,05/03/2024,1,1,1,1,1\r\n");
    }
    m_ctl.BeginAustralianImport(m_dbPath, in, QStringLiteral("CVD"), 0, 1, true, 1, copies);
    EXPECT_TRUE(bar(QStringLiteral("AX"), QDate(2024, 3, 5)).has_value());
    EXPECT_TRUE(bar(QStringLiteral("BX"), QDate(2024, 3, 5)).has_value());
    // The copy carries the extension as it was given to the call, so A.cvd arrives as A.CVD, while
    // the name before it keeps its own case.
    EXPECT_TRUE(QFileInfo::exists(copies + QStringLiteral("A.CVD")));
    EXPECT_TRUE(QFileInfo::exists(copies + QStringLiteral("b.CVD")));
    // Both imported files are gone from the folder; the one with another extension was neither
    // imported nor deleted.
    EXPECT_EQ(QDir(in).entryList(QDir::Files), QStringList{QStringLiteral("skip.txt")});
    EXPECT_EQ(m_events.only(QStringLiteral("Status")).front(), T::text(T::PreparingImport));

    // A copy that cannot be made: Ignore imports without it, with one message.
    QFile f(in + QStringLiteral("/c.CVD"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CX,,05/03/2024,1,1,1,1,1\r\n");
    // Closed before the import starts, so that the line has left the buffer and can be read from
    // the file. In the loop above the end of the scope does this.
    f.close();
    m_events = RecordingEvents();
    m_ctl.BeginAustralianImport(m_dbPath, in, QStringLiteral("CVD"), 0, 1, true, 1,
                                m_env.path() + QStringLiteral("/no such folder/"));
    EXPECT_EQ(m_events.only(QStringLiteral("Error")), QStringList{T::text(T::UnableToBackup)});
    EXPECT_TRUE(bar(QStringLiteral("CX"), QDate(2024, 3, 5)).has_value());
}

} // namespace

namespace {

TEST_F(ctlDataImportTest, ExportMembersPrintThroughItsOwnFormats)
{
    // The volume of 3 is stored as 300 and printed as 3 again, so the exported line shows the same
    // numbers as the imported one.
    ASSERT_TRUE(importText("EXP,Exp Ltd,05/03/2024,1,2,1,1.5,3\r\n"));
    const int16_t headed = formatWithHeader(1);
    QString name = QStringLiteral("out.CVD");
    m_events = RecordingEvents();
    // The format is given by its id in this control's own list, so the export sees the one header
    // line set in the saved definition and writes a row of column names first.
    ASSERT_TRUE(m_ctl.Export(m_dbPath, -1, {}, {}, headed, 1, false, m_env.path(), name));
    const QByteArray written = DataIoTest::readFile(m_env.path() + QStringLiteral("/out.CVD"));
    EXPECT_TRUE(written.startsWith("Code,Name,Date,Open,High,Low,Close,Volume\r\n")) << written.constData();
    EXPECT_TRUE(written.contains("EXP,\"Exp Ltd\",05/03/2024,1,2,1,1.5,3\r\n")) << written.constData();
    EXPECT_EQ(m_events.only(QStringLiteral("Status")).back(), QStringLiteral("Export has completed successfully"));
    EXPECT_EQ(m_ctl.GetExportFileMethods().size(), 3);

    // No rows: the export stops with its message through this control's events.
    ASSERT_FALSE(m_ctl.Export(m_dbPath, 999, {}, {}, 1, 1, false, m_env.path(), name));
    EXPECT_EQ(m_events.only(QStringLiteral("Error")).back(), T::text(T::ExportAborted));
}

} // namespace

// The definition files the program ships read the layouts the suite writes itself and the common
// header CSV, each file's code taken from its name.
TEST_F(ctlDataImportTest, ShippedDefinitionsReadTheLayoutsTheyAreNamedFor)
{
    const QString shipped = QStringLiteral(CORVANE_SOURCE_DIR "/resources/DataFormats/Import");
    const QString target = programDir() + QStringLiteral("DataFormats/Import");
    // The definitions are copied into the test's own program folder, the one LoadFormats is
    // pointed at. The folder must exist first, as QFile::copy does not create it.
    QDir().mkpath(target);
    for (const QString &name : QDir(shipped).entryList({QStringLiteral("*.DEF")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped + u'/' + name, target + u'/' + name));
    m_ctl.LoadFormats(programDir());

    struct Case
    {
        const char *definition, *file;
        QByteArray text;
        const char *code;
        QDate date;
        double open, high, low, close, volume;
        int bars;
    };
    // The layouts differ in date order, separator and header: 2018-01-02 under a header row with
    // bare line feeds, 20100105 with spaces, and 09-29-2023 with the month first. None has a code
    // column. Volumes are in single shares here, so 118071600 must come back unchanged.
    const Case cases[] = {
        {"CSV with header.DEF", "AAPL.csv",
         "Date,Open,High,Low,Close,Volume\n2018-01-02,40.2794,40.7860,40.0664,40.7765,102223600\n"
         "2018-01-03,40.8404,41.3186,40.7055,40.7694,118071600\n",
         "AAPL", QDate(2018, 1, 3), 40.8404, 41.3186, 40.7055, 40.7694, 118071600, 2},
        {"Tickhaul text spaces.DEF", "SPL.txt",
         "20100105 10.00 11.00 9.00 10.00 200\r\n20100106 10.50 11.25 10.125 11.00 9876543\r\n",
         "SPL", QDate(2010, 1, 6), 10.5, 11.25, 10.125, 11.0, 9876543, 2},
        {"Tickhaul text commas.DEF", "MSFT.TXT", "09-29-2023,316.15,319.47,313.85,315.75,33461900\r\n",
         "MSFT", QDate(2023, 9, 29), 316.15, 319.47, 313.85, 315.75, 33461900, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        // The name the lists show is the whole name the definition gives.
        QFile definition(target + u'/' + QString::fromLatin1(c.definition));
        ASSERT_TRUE(definition.open(QIODevice::ReadOnly));
        // Cuts the name out of the raw file, from Name= up to the carriage return, so the expected
        // value has not passed through the reader being tested.
        const QString named = QString::fromLatin1(definition.readAll()).section(QStringLiteral("Name="), 1).section(u'\r', 0, 0);
        clsFileFormat format;
        format.ReadFile(definition.fileName());
        EXPECT_EQ(format.Name(), named);
        // 0 would mean that the list has no such file; the test stops there, as an import under
        // that id would say nothing about the definition.
        const int16_t id = int16_t(m_ctl.GetFormatID(QString::fromLatin1(c.definition)));
        ASSERT_NE(id, 0);
        ASSERT_TRUE(importText(c.text, id, false, QString::fromLatin1(c.file)));
        EXPECT_TRUE(m_events.only(QStringLiteral("Error")).isEmpty()) << m_events.events.join(u'\n').toStdString();
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DataDaily d JOIN Charts c ON c.nChartID = d.nChartID "
                                       "WHERE c.sCode = '%1'").arg(code)), c.bars);
        const auto b = bar(code, c.date);
        ASSERT_TRUE(b);
        // Prices are kept as singles, so both sides are compared as floats: 40.8404 read back as a
        // double would differ from the constant in its last digits. Volumes are held exactly and
        // compared as doubles.
        EXPECT_FLOAT_EQ(b->open.toFloat(), float(c.open));
        EXPECT_FLOAT_EQ(b->high.toFloat(), float(c.high));
        EXPECT_FLOAT_EQ(b->low.toFloat(), float(c.low));
        EXPECT_FLOAT_EQ(b->close.toFloat(), float(c.close));
        EXPECT_EQ(b->volume.toDouble(), c.volume);
    }
}
