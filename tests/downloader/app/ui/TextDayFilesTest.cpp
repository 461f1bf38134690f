#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QDirIterator>
#include <QMap>
#include <QTreeWidget>

namespace {

// The Dow list of the test portfolio downloaded into text files of one day for all its
// securities, each line naming its symbol; the quote server answers the same week for each.
class TextDayFilesTest : public PortfolioFixture
{
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        CTextFormat format;
        format.SetDefaults();
        format.m_strFileName = u"<DATE>.txt"_qs;
        format.m_bSymbol = 1;
        format.m_strSymbol = u"7"_qs;
        ASSERT_TRUE(format.Save(file(u"aps.cfg"_qs)));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"aps.cfg"_qs));
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
        TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
        UnattendedTickhaul::UseServer(server);
    }

    // Get Quotes on the Dow list, the download window closed when the run is done.
    void download(CDlgPortfolio &window)
    {
        downloadThroughMenu(window, window.Tree()->topLevelItem(0)->child(0));
    }

    // Each day file of the text folders with the symbols of its lines, sorted (the securities are
    // stored in the order their answers come).
    QMap<QString, QStringList> dayFiles() const
    {
        QMap<QString, QStringList> files;
        for (QDirIterator it(file(u"text"_qs), {u"*.TXT"_qs}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.contains(u"/tk_ld/"_qs))
                continue;
            QFile day(path);
            EXPECT_TRUE(day.open(QIODevice::ReadOnly));
            QStringList &symbols = files[QFileInfo(path).fileName()];
            for (const QByteArray &line : day.readAll().split('\n')) {
                if (!line.trimmed().isEmpty())
                    symbols << QString::fromLatin1(line.trimmed()).section(u' ', 6, 6);
            }
            symbols.sort();
        }
        return files;
    }
    // The folders of the last-date files and spans beside the day files.
    QStringList spanFolders() const
    {
        QStringList folders;
        for (QDirIterator it(file(u"text"_qs), {u"tk_ld"_qs}, QDir::Dirs | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            folders << it.next();
        return folders;
    }

    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (!path.startsWith(u"/x?"_qs))
            return {};
        return "Date,Open,High,Low,Close,Volume,Adj Close\n"
               "2024-05-10,24.50,25.80,24.40,25.50,41234567,25.50\n"
               "2024-05-09,24.30,24.80,24.10,24.50,51234567,24.50\n"
               "2024-05-08,24.10,24.60,23.90,24.20,31234567,24.20\n"
               "2024-05-07,23.80,24.30,23.70,24.00,21234567,24.00\n"
               "2024-05-06,23.50,24.00,23.40,23.90,11234567,23.90\n";
    }};
};

// The same week stored again after the folder of the spans and last dates was deleted (as when
// the day files are copied from another machine): each security's day stands once in each file.
TEST_F(TextDayFilesTest, AWeekStoredAgainWithoutItsSpansStandsOnce)
{
    auto window = openWindow();
    download(*window);
    const QMap<QString, QStringList> first = dayFiles();
    ASSERT_EQ(first.size(), 5) << messages.join(u'\n').toStdString();
    for (const QStringList &symbols : first)
        EXPECT_EQ(symbols, (QStringList{u"IBM"_qs, u"MSFT"_qs}));

    const QStringList folders = spanFolders();
    ASSERT_FALSE(folders.isEmpty());
    for (const QString &folder : folders)
        ASSERT_TRUE(QDir(folder).removeRecursively());
    download(*window);
    EXPECT_EQ(dayFiles(), first);
    // And once more, the spans kept again.
    download(*window);
    EXPECT_EQ(dayFiles(), first);
}

// A security's span file deleted, then every span file and their marks with the last-date files
// kept (as in a folder written before spans were kept): the same week stored again stands once
// in each file, each time.
TEST_F(TextDayFilesTest, AWeekStoredAgainWithoutSpanFilesStandsOnce)
{
    auto window = openWindow();
    download(*window);
    const QMap<QString, QStringList> first = dayFiles();
    ASSERT_EQ(first.size(), 5) << messages.join(u'\n').toStdString();

    const auto deleteSpans = [this](const QString &pattern) {
        int deleted = 0;
        for (QDirIterator it(file(u"text"_qs), {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            deleted += QFile::remove(it.next()) ? 1 : 0;
        return deleted;
    };
    ASSERT_EQ(deleteSpans(u"IBM.dates"_qs), 1);
    download(*window);
    EXPECT_EQ(dayFiles(), first);

    ASSERT_EQ(deleteSpans(u"*.dates"_qs), 2);
    ASSERT_EQ(deleteSpans(u"*.kept"_qs), 3);
    for (const QString &folder : spanFolders())
        EXPECT_FALSE(QDir(folder).entryList({u"*.ld"_qs}, QDir::Files | QDir::Hidden).isEmpty());
    download(*window);
    EXPECT_EQ(dayFiles(), first);
    download(*window);
    EXPECT_EQ(dayFiles(), first);
}

} // namespace
