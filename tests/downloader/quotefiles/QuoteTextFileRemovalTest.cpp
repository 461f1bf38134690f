#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/FileReplacements.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A file of several securities keeps its start and end lines and the other securities' lines as
// they stand when one security's lines are taken out, and its last date; the lines are found by
// the symbol the writer put in (the download symbol with "-" for "."). A file left without lines
// goes, with its last-date file. Nothing changes before the changes are put in place together.
TEST(QuoteTextFileRemovalTest, ASecuritysLinesLeaveASharedFileWhoseOtherLinesStayAsTheyStand)
{
    QTemporaryDir dir;
    CTextFormat format;
    format.SetDefaults();
    format.m_iDelimeter = 2;
    format.DeriveSeparator();
    format.m_strFileName = u"ALL.txt"_qs;
    format.m_strStartLine = u"Date,Open,High,Low,Close,Volume,Symbol"_qs;
    format.m_strEndLine = u"END"_qs;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    format.m_bEnclose = 1;
    format.m_bUseHyphens = true;
    const QString path = dir.filePath(u"ALL.TXT"_qs);
    const struct { const char *symbol; const char *downloadSymbol; int date; } stored[] = {
        {"BRKB", "BRK.B", 20240510}, {"ALPH", "ALPH", 20240510}, {"BRKB", "BRK.B", 20240513}, {"CHRL", "CHRL", 20240513}};
    for (const auto &record : stored) {
        CQuoteTextFile writer(format);
        ASSERT_TRUE(writer.OpenForSymbol(path));
        writer.WriteRecord(record.date, {}, 0, {}, 10, 11, 9, 10.5, 1000, {},
                           QString::fromLatin1(record.symbol) + u'|' + QString::fromLatin1(record.downloadSymbol), 0, 0, 0);
        writer.Finish(true);
    }
    const QString lastDate = CQuoteTextFile::LastDateFileOf(path);
    const QByteArray lastDateBefore = contentOf(lastDate);
    ASSERT_EQ(contentOf(path), "Date,Open,High,Low,Close,Volume,Symbol\r\n"
                               "\"20240510\",10.00,11.00,9.00,10.50,1000,\"BRK-B\"\r\n"
                               "\"20240510\",10.00,11.00,9.00,10.50,1000,\"ALPH\"\r\n"
                               "\"20240513\",10.00,11.00,9.00,10.50,1000,\"BRK-B\"\r\n"
                               "\"20240513\",10.00,11.00,9.00,10.50,1000,\"CHRL\"\r\nEND\r\n");

    // Nothing changes until the changes prepared are put in place; those not put in place go.
    const QByteArray storedBytes = contentOf(path);
    const auto without = [&format](const char *symbol, const char *downloadSymbol) {
        return [format, symbol, downloadSymbol](const QString &source, const QString &target, QString &fresh) {
            CQuoteTextFile file(format);
            return file.WriteWithoutSecurityRows(source, target, QString(), QString::fromLatin1(symbol),
                                                 QString::fromLatin1(downloadSymbol), fresh);
        };
    };
    EXPECT_EQ(CQuoteTextFile(format).CountSecurityRows(path, u"Berkshire B"_qs, u"BRKB"_qs, u"BRK.B"_qs), 2);
    {
        FileReplacements abandoned;
        EXPECT_EQ(abandoned.Prepare(path, without("BRKB", "BRK.B"), {lastDate}), 2);
        EXPECT_FALSE(abandoned.IsEmpty());
    }
    EXPECT_EQ(contentOf(path), storedBytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"ALL.TXT"_qs});

    FileReplacements replacements;
    EXPECT_EQ(replacements.Prepare(path, without("BRKB", "BRK.B"), {lastDate}), 2);
    EXPECT_EQ(replacements.Prepare(path, without("NOPE", "NOPE"), {lastDate}), 0);
    EXPECT_EQ(contentOf(path), storedBytes);
    EXPECT_TRUE(replacements.Commit().isEmpty());
    EXPECT_EQ(contentOf(path), "Date,Open,High,Low,Close,Volume,Symbol\r\n"
                               "\"20240510\",10.00,11.00,9.00,10.50,1000,\"ALPH\"\r\n"
                               "\"20240513\",10.00,11.00,9.00,10.50,1000,\"CHRL\"\r\nEND\r\n");
    EXPECT_EQ(contentOf(lastDate), lastDateBefore);

    // Changes of one file prepared one after the other each take what the one before left.
    EXPECT_EQ(replacements.Prepare(path, without("ALPH", "ALPH"), {lastDate}), 1);
    EXPECT_EQ(replacements.Prepare(path, without("CHRL", "CHRL"), {lastDate}), 1);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(replacements.Commit().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(lastDate));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file another writer changed after its new content was prepared is changed again, at Commit,
// from what it holds then: the other writer's line stays.
TEST(QuoteTextFileRemovalTest, AFileWrittenAfterItsChangeWasPreparedIsChangedFromWhatItHoldsThen)
{
    QTemporaryDir dir;
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DATE>.txt"_qs;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    const QString path = dir.filePath(u"20240510.TXT"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("20240510 10.00 11.00 9.00 10.50 1000 ALPH\r\n20240510 10.00 11.00 9.00 10.50 1000 BRVO\r\n");
    file.close();
    FileReplacements replacements;
    EXPECT_EQ(replacements.Prepare(path, [&format](const QString &source, const QString &target, QString &fresh) {
        return CQuoteTextFile(format).WriteWithoutSecurityRows(source, target, {}, u"BRVO"_qs, u"BRVO"_qs, fresh);
    }), 1);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("20240510 10.00 11.00 9.00 10.50 1000 CHRL\r\n");
    file.close();
    EXPECT_TRUE(replacements.Commit().isEmpty());
    EXPECT_EQ(contentOf(path), "20240510 10.00 11.00 9.00 10.50 1000 ALPH\r\n20240510 10.00 11.00 9.00 10.50 1000 CHRL\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"20240510.TXT"_qs});
}

} // namespace
