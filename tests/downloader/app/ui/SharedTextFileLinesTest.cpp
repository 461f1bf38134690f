#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SharedTextFiles::CloseOf;
using SharedTextFiles::Days;
using SharedTextFiles::LineOf;
using SharedTextFiles::Security;

// Banks whose names share words and hold blanks, a name in Greek letters, and one in Chinese
// letters that holds the separator and quotes.
QList<Security> securitiesFor(const QString &separator)
{
    return {{u"Bank of America"_qs, u"BAC"_qs, u"BAC"_qs},
            {u"Bank of Montreal"_qs, u"BMO"_qs, u"BMO.TO"_qs},
            {u"Τράπεζα Πειραιώς"_qs, u"TPEIR"_qs, u"TPEIR.AT"_qs},
            {u"中国银行"_qs + separator + u"\"股份\" 有限公司"_qs, u"3988"_qs, u"3988.HK"_qs}};
}

enum class Columns { NameOnly, SymbolOnly, NameBeforeSymbol };

struct Case
{
    QString nameTemplate;
    int delimiter;
    QString characters;
    Columns columns;
};

QString describe(const Case &c)
{
    const char *columns[] = {"name only", "symbol only", "name before symbol"};
    return c.nameTemplate + u", delimiter "_qs + QString::number(c.delimiter) + u" \""_qs + c.characters + u"\", "_qs
        + QString::fromLatin1(columns[int(c.columns)]);
}

CTextFormat formatOf(const Case &c)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = c.nameTemplate;
    format.m_iDelimeter = c.delimiter;
    format.m_strChars = c.characters;
    format.DeriveSeparator();
    format.m_bName = c.columns != Columns::SymbolOnly;
    format.m_strName = u"7"_qs;
    format.m_bSymbol = c.columns != Columns::NameOnly;
    format.m_strSymbol = c.columns == Columns::SymbolOnly ? u"7"_qs : u"8"_qs;
    return format;
}

class SharedTextFileLinesTest : public SharedTextFiles::ListFixture
{
protected:
    // Each file of the text folder with its lines; a file in UTF-8 must begin with the mark.
    QMap<QString, QStringList> stored() const
    {
        QMap<QString, QStringList> files;
        for (const QString &name : QDir(text).entryList(QDir::Files)) {
            QFile file(text + u'/' + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
            const QString content = utf8 ? QString::fromUtf8(bytes.mid(3)) : QString::fromLatin1(bytes);
            QStringList lines = content.split(u"\r\n"_qs, Qt::SkipEmptyParts);
            lines.sort();
            files[name] = lines;
        }
        return files;
    }

    // Each file the template gives with the lines of the securities kept, the last download's.
    QMap<QString, QStringList> expected(const CTextFormat &format, const QList<Security> &securities,
                                        const QList<int> &kept) const
    {
        QMap<QString, QStringList> files;
        const QList<int> dates = Days();
        for (int s : kept) {
            for (int d = 0; d < dates.size(); ++d) {
                const QString name = format.m_strFileName == u"<DATE>.txt" ? QString::number(dates.at(d)) + u".TXT"_qs
                                   : format.m_strFileName == u"<DLLIST>.txt" ? u"banks.TXT"_qs
                                                                             : u"ALL.TXT"_qs;
                files[name] << LineOf(format, securities.at(s), s, dates.at(d), d, 2);
            }
        }
        for (QStringList &lines : files)
            lines.sort();
        return files;
    }

    // Remove on the security's row in the symbol-list editor, then Save, as a user does; what
    // the editor said.
    QStringList removeInEditor(const QString &symbol)
    {
        return inEditor(symbol, [](CDlgSymbolListEditor &editor) {
            // The buttons drop a menu down from their arrow; their face runs the command.
            for (const QString &caption : {u"&Remove"_qs, u"Sa&ve symbol list"_qs}) {
                QAbstractButton *button = buttonOf(&editor, caption);
                EXPECT_NE(button, nullptr) << caption.toStdString();
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            }
        });
    }
};

// Stored twice into a file of every day, one for all and one per list, with every separator the
// format offers and with the name, the symbol or both in the lines, each security's every day
// stands once with its own prices, whatever its name holds; a security removed in the symbol-list
// editor or in the download errors window takes its own lines along and no other, and the window
// asks naming the files its lines may stand in, then names nothing as kept.
TEST_F(SharedTextFileLinesTest, EachSecuritysDaysStandOnceAndLeaveWithItAlone)
{
    struct Separator { int delimiter; QString characters; QString text; };
    const Separator separators[] = {{1, {}, u" "_qs}, {0, {}, u"\t"_qs}, {2, u","_qs, u","_qs}, {2, u";"_qs, u";"_qs}};
    int index = 0;
    for (const char *nameTemplate : {"<DATE>.txt", "ALL.txt", "<DLLIST>.txt"}) {
        for (const Separator &separator : separators) {
            for (const Columns columns : {Columns::NameOnly, Columns::SymbolOnly, Columns::NameBeforeSymbol}) {
                const Case c{QString::fromLatin1(nameTemplate), separator.delimiter, separator.characters, columns};
                SCOPED_TRACE(describe(c).toStdString());
                const CTextFormat format = formatOf(c);
                const QList<Security> securities = securitiesFor(separator.text);
                prepare(env.path() + u"/case %1"_qs.arg(++index), format, securities);
                EXPECT_EQ(store(format, securities, 1).size(), 0);
                EXPECT_EQ(store(format, securities, 2).size(), 0);
                const QMap<QString, QStringList> files = stored();
                EXPECT_EQ(files, expected(format, securities, {0, 1, 2, 3}));
                // Greek and Chinese names are kept: the files hold them in UTF-8 behind its mark;
                // files of symbols alone keep their Windows-1252 bytes.
                for (const QString &name : files.keys()) {
                    QFile file(text + u'/' + name);
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    EXPECT_EQ(file.read(3) == "\xEF\xBB\xBF", format.m_bName == 1) << name.toStdString();
                }

                const QStringList editorSaid = removeInEditor(u"BAC"_qs);
                // The question names the files that may hold its lines; what follows names only what stayed.
                EXPECT_EQ(editorSaid.filter(u"BAC: its lines in the "_qs).size(), 1)
                    << editorSaid.join(u'\n').toStdString();
                EXPECT_EQ(editorSaid.filter(u"successfully saved"_qs).size(), 1) << editorSaid.join(u'\n').toStdString();
                EXPECT_EQ(editorSaid.filter(u"keeps its lines"_qs).size(), 0) << editorSaid.join(u'\n').toStdString();
                EXPECT_EQ(stored(), expected(format, securities, {1, 2, 3}));

                const QStringList windowSaid = removeInErrorsWindow(u"TPEIR.AT"_qs);
                EXPECT_EQ(windowSaid.filter(u"TPEIR.AT: its lines in the "_qs).size(), 1)
                    << windowSaid.join(u'\n').toStdString();
                EXPECT_EQ(windowSaid.filter(u"keeps its lines"_qs).size(), 0) << windowSaid.join(u'\n').toStdString();
                EXPECT_EQ(windowSaid.filter(u"The securities have been removed!"_qs).size(), 1) << windowSaid.join(u'\n').toStdString();
                EXPECT_EQ(stored(), expected(format, securities, {1, 3}));
                TickhaulApp::CSymbolList list;
                ASSERT_TRUE(list.Read(listPath, true, false));
                EXPECT_EQ(list.m_arrSymbols, (QStringList{u"BMO"_qs, u"3988"_qs}));
            }
        }
    }
}

// Two securities of a list whose lines are written alike (the same name, no symbol column) keep
// every line each download adds with other prices rather than take each other's: the download's
// error log says so for both, and a removal keeps the lines and names the other security.
TEST_F(SharedTextFileLinesTest, SecuritiesWrittenAlikeKeepEveryLineAndAreToldOf)
{
    const Case c{u"ALL.txt"_qs, 1, {}, Columns::NameOnly};
    const CTextFormat format = formatOf(c);
    const QList<Security> securities{{u"Global Fund"_qs, u"GFA"_qs, u"GFA"_qs},
                                     {u"Global Fund"_qs, u"GFB"_qs, u"GFB"_qs},
                                     {u"Other Fund"_qs, u"OTH"_qs, u"OTH"_qs}};
    prepare(env.path(), format, securities);
    EXPECT_EQ(store(format, securities, 1).size(), 2);
    const QList<CDownloadErrorLog::Entry> warnings = store(format, securities, 2);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings.at(0).symbol, u"GFA"_qs);
    EXPECT_TRUE(warnings.at(0).reason.contains(u"cannot be told from those of GFB"_qs)) << warnings.at(0).reason.toStdString();
    EXPECT_EQ(warnings.at(1).symbol, u"GFB"_qs);

    // The second download's other prices of both funds are added; the other security's days
    // stand once.
    const QList<int> dates = Days();
    QStringList all;
    for (int s : {0, 1}) {
        for (int d = 0; d < dates.size(); ++d) {
            all << LineOf(format, securities.at(s), s, dates.at(d), d, 1);
            if (CloseOf(s, d, 2) != CloseOf(s, d, 1))
                all << LineOf(format, securities.at(s), s, dates.at(d), d, 2);
        }
    }
    for (int d = 0; d < dates.size(); ++d)
        all << LineOf(format, securities.at(2), 2, dates.at(d), d, 2);
    all.sort();
    EXPECT_EQ(stored(), (QMap<QString, QStringList>{{u"ALL.TXT"_qs, all}}));

    const QStringList said = removeInErrorsWindow(u"GFA"_qs);
    EXPECT_EQ(said.filter(u"cannot be told from those of GFB"_qs).size(), 2) << said.join(u'\n').toStdString();
    EXPECT_EQ(stored(), (QMap<QString, QStringList>{{u"ALL.TXT"_qs, all}}));
}

} // namespace
