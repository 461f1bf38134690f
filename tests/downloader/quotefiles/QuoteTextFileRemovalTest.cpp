#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "tests/support/QtPrinters.h"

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
// goes, with its last-date file.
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

    CQuoteTextFile file(format);
    EXPECT_EQ(file.CountSecurityRows(path, u"Berkshire B"_qs, u"BRKB"_qs, u"BRK.B"_qs), 2);
    bool emptied = true;
    EXPECT_EQ(file.RemoveSecurityRows(path, u"Berkshire B"_qs, u"BRKB"_qs, u"BRK.B"_qs, emptied), 2);
    EXPECT_FALSE(emptied);
    EXPECT_EQ(contentOf(path), "Date,Open,High,Low,Close,Volume,Symbol\r\n"
                               "\"20240510\",10.00,11.00,9.00,10.50,1000,\"ALPH\"\r\n"
                               "\"20240513\",10.00,11.00,9.00,10.50,1000,\"CHRL\"\r\nEND\r\n");
    EXPECT_EQ(contentOf(lastDate), lastDateBefore);
    EXPECT_EQ(file.RemoveSecurityRows(path, u"Nope Inc"_qs, u"NOPE"_qs, u"NOPE"_qs, emptied), 0);

    for (const char *symbol : {"ALPH", "CHRL"})
        EXPECT_EQ(CQuoteTextFile(format).RemoveSecurityRows(path, {}, QString::fromLatin1(symbol), QString::fromLatin1(symbol), emptied), 1);
    EXPECT_TRUE(emptied);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(lastDate));
}

} // namespace
