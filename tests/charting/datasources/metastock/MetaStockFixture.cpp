/*
 * Runs the MS library against a temporary database and a temporary root folder, and writes
 * MetaStock files for it to read. SetUp starts the library and stores the root folder in Options.
 * A test then calls writeFolder, lets the library read the folder, and looks up the resulting ids
 * with chartOf and dirOf.
 */
#include "tests/charting/datasources/metastock/MetaStockFixture.h"

#include "charting/datasources/metastock/MS.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include <QDate>
#include <QDir>

void MetaStockFixture::SetUp()
{
    MS::Initialize();
    MS::SetCVNDatabase(t.db());
    MS::SetSource(1);
    setRoot(rootPath());
}

// Shuts the library down while it still has its database, and takes the database away afterwards.
void MetaStockFixture::TearDown()
{
    MS::ShutDown();
    MS::SetCVNDatabase(nullptr);
}

// Source 5 keeps its root folder in a column of its own; any other source number writes
// sMSRootDir.
void MetaStockFixture::setRoot(const QString &folder, int32_t source)
{
    ASSERT_FALSE(t.db()->execute(source == 5 ? u"UPDATE Options SET sTKHRootDir = ?" : u"UPDATE Options SET sMSRootDir = ?",
                                 {folder}));
}

// Returns the folder's path with a trailing slash, the form the tests pass to dirOf.
QString MetaStockFixture::writeFolder(const QString &relative, const std::vector<TestSecurity> &securities)
{
    const QString folder = rootPath() + relative;
    QDir().mkpath(folder);
    CMetaStockWriter writer;
    EXPECT_EQ(writer.CreateDirectory(folder, false), 0);
    for (const TestSecurity &s : securities) {
        if (s.interval > 0)
            EXPECT_EQ(writer.CreateIntradaySecurity(s.symbol, s.name, s.interval, 0, 0), 0);
        else
            EXPECT_EQ(writer.CreateSecurity(s.symbol, s.name, 1), 0);
        QDate day(2020, 1, 1);
        int minutes = 9 * 60 + 30;
        int ofDay = 0;
        for (int i = 0; i < s.records; ++i) {
            // Dates are packed as yyyymmdd: 2020-01-01 becomes 20200101.
            const int date = day.year() * 10000 + day.month() * 100 + day.day();
            if (s.interval > 0) {
                // Minutes since midnight become hhmmss: 570 gives 9 * 10000 + 30 * 100 = 93000.
                // The close is the record's number from 1, which lets a test see which record it
                // has read.
                writer.AppendRecord(date, (minutes / 60) * 10000 + (minutes % 60) * 100, 1, 2, 0.5f, float(i + 1),
                                    100, 0);
                minutes += s.interval;
                // With perDay 8 and an interval of 30 a day runs from 9:30 to 13:00. With perDay 0
                // the last record is the one before 16:00, here 15:30.
                if (s.perDay > 0 ? ++ofDay == s.perDay : minutes >= 16 * 60) {
                    ofDay = 0;
                    minutes = 9 * 60 + 30;
                    day = day.addDays(1);
                }
            } else {
                writer.AppendRecord(date, 0, 1, 2, 0.5f, float(i + 1), 100, 0);
                day = day.addDays(1);
            }
        }
    }
    writer.CloseDirectory();
    return relative.isEmpty() ? rootPath() : folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/"));
}

// A dirId of 0 searches all folders, so pass one when several folders hold the same symbol. An
// unknown symbol gives 0.
int32_t MetaStockFixture::chartOf(const QString &symbol, int32_t dirId)
{
    if (dirId)
        return scalar(QStringLiteral("SELECT nChartID FROM Charts WHERE sMSSymbol = ? AND nMSDirID = ?"),
                      {symbol, dirId})
            .toInt();
    return scalar(QStringLiteral("SELECT nChartID FROM Charts WHERE sMSSymbol = ?"), {symbol}).toInt();
}

int32_t MetaStockFixture::dirOf(const QString &folder)
{
    return scalar(QStringLiteral("SELECT nMSDirID FROM MetastockDirectory WHERE sDir = ?"), {folder}).toInt();
}
