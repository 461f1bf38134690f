#include "downloader/app/CSymbolList.h"
#include "downloader/app/CSymbolListFiles.h"
#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgChangePrefix.h"
#include "downloader/app/ui/CDlgImportAsciiFile.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FileLockedElsewhere.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include <unistd.h>

// Its own names: the folder's tests are built together.
namespace {
namespace renaming {

using SharedTextFiles::Days;
using SharedTextFiles::LineOf;
using SharedTextFiles::Security;

// Where the name or symbol of a listed security changes: the editor's Modify, its suffix given
// to every symbol, the errors window's inspection.
enum class Rename { EditorName, EditorSymbol, EditorSuffix, InspectionSymbol };

const char *describe(Rename rename)
{
    switch (rename) {
    case Rename::EditorName:
        return "the editor's name";
    case Rename::EditorSymbol:
        return "the editor's symbol";
    case Rename::EditorSuffix:
        return "the editor's suffix";
    case Rename::InspectionSymbol:
        return "the inspection's symbol";
    }
    return "";
}

// A name change where the lines say whose they are by the name alone, a symbol change where they
// say it by the symbol (the name beside it); the file of a security's own named by what changes.
CTextFormat formatOf(Rename rename, const QString &nameTemplate)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = nameTemplate == u"own"_qs ? (rename == Rename::EditorName ? u"<NAME>.txt"_qs : u"<SYMBOL>.txt"_qs)
                                                     : nameTemplate;
    format.m_iDelimeter = 2;
    format.m_strChars = u","_qs;
    format.DeriveSeparator();
    format.m_bName = 1;
    format.m_strName = u"7"_qs;
    format.m_bSymbol = rename == Rename::EditorName ? 0 : 1;
    format.m_strSymbol = u"8"_qs;
    return format;
}

class SecurityRenameTextFilesTest : public SharedTextFiles::ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, server.base());
        // The editor's note on the lists kept with the program is shown once, before these tests.
        TickhaulProfile::WriteProfileInt(u"DownloadList"_qs, u"MsgDisplayed"_qs, 1);
    }

    void prepare(const QString &folder, const CTextFormat &format) { ListFixture::prepare(folder, format, listed); }

    // The securities as the list on disk holds them.
    QList<Security> securities() const
    {
        TickhaulApp::CSymbolList list;
        EXPECT_TRUE(list.Read(listPath, true, false));
        QList<Security> read;
        for (qsizetype i = 0; i < list.m_arrSymbols.size(); ++i)
            read.append({list.m_arrNames.value(i), list.m_arrSymbols.value(i), list.m_arrDownloadSymbols.value(i)});
        return read;
    }

    // The history of every security of the list stored as a download stores it, of its first days
    // where a count is given; the run's warnings.
    QList<CDownloadErrorLog::Entry> store(const CTextFormat &format, int download, qsizetype dayCount = -1)
    {
        return ListFixture::store(format, securities(), download, dayCount);
    }

    // Each security as "name / symbol / download symbol", to compare lists of them.
    static QStringList texts(const QList<Security> &securities)
    {
        QStringList read;
        for (const Security &security : securities)
            read << security.name + u" / "_qs + security.symbol + u" / "_qs + security.downloadSymbol;
        return read;
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The list's MetaStock folder, holding each listed security with a day.
    QString metaStock() const { return root + u"/MetaStock"_qs; }
    void storeInMetaStock()
    {
        QDir().mkpath(metaStock());
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(metaStock(), false), 0);
        for (const Security &security : listed) {
            ASSERT_EQ(writer.CreateSecurity(security.symbol, security.name, 1), 0);
            ASSERT_EQ(writer.AppendRecord(20240510, 0, 10, 10, 10, 10, 1000, 0), 0);
        }
        writer.CloseDirectory();
    }
    // Each security's name and symbol as the MetaStock folder's index gives them to a reader.
    QStringList inMetaStock() const
    {
        CMetaStockReader reader;
        if (reader.OpenDirectory(metaStock()) < 0)
            return {u"(not opened)"_qs};
        QStringList securities;
        const int total = reader.GetSecurityTotal();
        for (int i = 0; i < total && reader.ReadNextSecurity() >= 0; ++i)
            securities << reader.GetSecurityName() + u" / "_qs + reader.GetSecuritySymbol();
        reader.CloseDirectory();
        return securities;
    }
    const QStringList metaStockBefore{u"Alpha Inc / ALPH"_qs, u"Bravo Corp / BRVO"_qs, u"Charlie Ltd / CHRL"_qs};

    // Each file of the text folder with its lines, sorted.
    QMap<QString, QStringList> stored() const { return SharedTextFiles::SortedLines(text); }

    // Each file the format names with the securities' lines of the download, each day once.
    static QMap<QString, QStringList> expected(const CTextFormat &format, const QList<Security> &securities, int download)
    {
        QMap<QString, QStringList> files;
        const QList<int> dates = Days();
        for (int s = 0; s < securities.size(); ++s) {
            const Security &security = securities.at(s);
            for (int d = 0; d < dates.size(); ++d) {
                const QString &nameTemplate = format.m_strFileName;
                const QString name = nameTemplate == u"<DATE>.txt" ? QString::number(dates.at(d)) + u".TXT"_qs
                                   : nameTemplate == u"<DLLIST>.txt" ? u"banks.TXT"_qs
                                   : nameTemplate == u"<NAME>.txt" ? security.name + u".TXT"_qs
                                   : nameTemplate == u"<SYMBOL>.txt" ? security.symbol + u".TXT"_qs
                                                                      : u"ALL.TXT"_qs;
                // Alpha, Bravo and Charlie keep their prices, whatever they are called.
                const int index = security.name.at(0).unicode() - u'A';
                files[name] << LineOf(format, security, index, dates.at(d), d, download);
            }
        }
        for (QStringList &lines : files)
            lines.sort();
        return files;
    }

    // Modify on the security's row of the symbol-list editor, the name or symbol typed anew,
    // then Save, as a user does; what the editor said.
    QStringList modifyInEditor(const QString &symbol, const QString &newName, const QString &newSymbol)
    {
        return inEditor(symbol, [&newName, &newSymbol](CDlgSymbolListEditor &editor) {
            modifySelected(editor, newName, newSymbol);
            EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
        });
    }

    // Modify on the editor's selected row, its name or symbol typed anew where given.
    static void modifySelected(CDlgSymbolListEditor &editor, const QString &newName, const QString &newSymbol)
    {
        whenModalOf<CDlgAddSecurity>([&newName, &newSymbol](CDlgAddSecurity *modify) {
            if (!newName.isEmpty())
                userRetype(modify->nameEdit(), newName);
            if (!newSymbol.isEmpty())
                userRetype(modify->symbolEdit(), newSymbol);
            EXPECT_TRUE(userClick(modify, u"&Apply changes"_qs));
        });
        EXPECT_TRUE(userClick(&editor, u"&Modify"_qs));
    }
    // The same on the row clicked first.
    static void modifyRow(CDlgSymbolListEditor &editor, int row, const QString &newName, const QString &newSymbol)
    {
        const QTreeWidgetItem *item = editor.table()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(item).center());
        modifySelected(editor, newName, newSymbol);
    }

    // The suffix given to every symbol and download symbol in the open editor.
    static void suffixRows(CDlgSymbolListEditor &editor, const QString &suffix)
    {
        whenModalOf<CDlgChangePrefix>([&suffix](CDlgChangePrefix *change) {
            userRetype(change->affixEdit(), suffix);
            if (!change->symbolsBox()->isChecked())
                QTest::mouseClick(change->symbolsBox(), Qt::LeftButton, {}, QPoint(4, change->symbolsBox()->height() / 2));
            QAbstractButton *ok = change->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, ok->height() / 2));
        });
        EXPECT_TRUE(userClick(&editor, u"Change symbol prefix/suffi&x"_qs));
    }

    // The open editor's ASCII import of one line "name;symbol".
    void importRow(CDlgSymbolListEditor &editor, const QString &line)
    {
        const QString path = root + u"/import.txt"_qs;
        QFile ascii(path);
        ASSERT_TRUE(ascii.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ascii.write(line.toUtf8() + "\r\n");
        ascii.close();
        whenModalOf<CDlgImportAsciiFile>([&path](CDlgImportAsciiFile *import) {
            import->field(u"m_strFileName"_qs)->setText(path);
            import->skipBox()->setChecked(false);
            import->separatorBox()->setCurrentText(u";"_qs);
            EXPECT_TRUE(userClick(import, u"Import"_qs));
        });
        EXPECT_TRUE(userClick(&editor, u"Import ASCII file"_qs));
    }

    // Change symbol prefix/suffix of the symbol-list editor, the suffix given to symbols and
    // download symbols, then Save; what the editor said.
    QStringList suffixInEditor(const QString &suffix)
    {
        messages.clear();
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = listPath;
        editor.show();
        suffixRows(editor, suffix);
        EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
        return messages;
    }

    // Inspect invalid symbols of the download errors window, on the security's error.
    QStringList inspectInErrorsWindow(const QString &downloadSymbol)
    {
        return chooseInErrorsWindow(downloadSymbol, u"&Inspect invalid symbols"_qs);
    }

    // The rename of the case, through its window; the security as it is then listed.
    Security rename(Rename kind, QStringList &said)
    {
        switch (kind) {
        case Rename::EditorName:
            said = modifyInEditor(u"BRVO"_qs, u"Bravo Holdings"_qs, QString());
            return {u"Bravo Holdings"_qs, u"BRVO"_qs, u"BRVO"_qs};
        case Rename::EditorSymbol:
            said = modifyInEditor(u"BRVO"_qs, QString(), u"BRVN"_qs);
            return {u"Bravo Corp"_qs, u"BRVN"_qs, u"BRVO"_qs};
        case Rename::EditorSuffix:
            said = suffixInEditor(u".US"_qs);
            return {u"Bravo Corp"_qs, u"BRVO.US"_qs, u"BRVO.US"_qs};
        case Rename::InspectionSymbol:
            said = inspectInErrorsWindow(u"BRVO"_qs);
            return {u"Bravo Corp"_qs, u"BRVN"_qs, u"BRVN"_qs};
        }
        return {};
    }

    const QList<Security> listed{{u"Alpha Inc"_qs, u"ALPH"_qs, u"ALPH"_qs},
                                 {u"Bravo Corp"_qs, u"BRVO"_qs, u"BRVO"_qs},
                                 {u"Charlie Ltd"_qs, u"CHRL"_qs, u"CHRL"_qs}};
    // The quote server says BRVO has changed to BRVN.
    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (path.contains(u"s=BRVO&"_qs))
            return "\"Ticker symbol has changed to: <a href=/q?s=BRVN>BRVN</a>\"\n";
        return "\"N/A\"\n";
    }};
};

// A security renamed in the symbol-list editor (its name or its symbol) or by the errors window's
// inspection (its symbol) takes its text along: in a file of every day, one for all, one per list
// or a file of its own, the history stored again stands each day once under the new texts, and a
// removal then takes every line of it and says it removed the security.
TEST_F(SecurityRenameTextFilesTest, AStoredSecuritysLinesFollowItThroughARename)
{
    int index = 0;
    for (const Rename kind : {Rename::EditorName, Rename::EditorSymbol, Rename::EditorSuffix, Rename::InspectionSymbol}) {
        for (const char *nameTemplate : {"<DATE>.txt", "ALL.txt", "<DLLIST>.txt", "own"}) {
            const CTextFormat format = formatOf(kind, QString::fromLatin1(nameTemplate));
            SCOPED_TRACE(std::string(describe(kind)) + ", " + format.m_strFileName.toStdString());
            prepare(env.path() + u"/case %1"_qs.arg(++index), format);
            EXPECT_EQ(store(format, 1).size(), 0);
            ASSERT_EQ(stored(), expected(format, listed, 1));

            QStringList said;
            const Security renamed = rename(kind, said);
            const QList<Security> now = securities();
            ASSERT_EQ(now.size(), 3) << said.join(u'\n').toStdString();
            EXPECT_EQ(now.at(1).name, renamed.name) << said.join(u'\n').toStdString();
            EXPECT_EQ(now.at(1).symbol, renamed.symbol) << said.join(u'\n').toStdString();
            EXPECT_EQ(now.at(1).downloadSymbol, renamed.downloadSymbol) << said.join(u'\n').toStdString();
            EXPECT_EQ(said.filter(u"stay"_qs).size(), 0) << said.join(u'\n').toStdString();
            if (kind != Rename::EditorName && QString::fromLatin1(nameTemplate) != u"own") {
                // The span of its stored days goes with it.
                EXPECT_FALSE(QFile::exists(text + u"/tk_ld/BRVO.dates"_qs));
                EXPECT_TRUE(QFile::exists(text + u"/tk_ld/"_qs + renamed.symbol + u".dates"_qs));
            }

            EXPECT_EQ(store(format, 2).size(), 0);
            EXPECT_EQ(stored(), expected(format, now, 2));

            const QStringList removed = removeInErrorsWindow(renamed.downloadSymbol);
            EXPECT_EQ(removed.filter(u"The securities have been removed!"_qs).size(), 1) << removed.join(u'\n').toStdString();
            EXPECT_EQ(removed.filter(u"keeps"_qs).size(), 0) << removed.join(u'\n').toStdString();
            EXPECT_EQ(stored(), expected(format, {now.at(0), now.at(2)}, 2));
        }
    }
}

// A rename is carried into the text files and the MetaStock folder only when the list is saved:
// after Modify and Apply the files, the folder and the list on disk are as they were, so that the
// program ending there (a kill, a crash) leaves them agreeing; Escape and No to saving leave them
// so, and the next download stores each day once under the old name. Saved, all take the new one.
TEST_F(SecurityRenameTextFilesTest, ARenameIsCarriedOnlyWhenTheListIsSaved)
{
    for (const char *nameTemplate : {"<DATE>.txt", "own"}) {
        const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(nameTemplate));
        SCOPED_TRACE(format.m_strFileName.toStdString());
        prepare(env.path() + u"/"_qs + QString::fromLatin1(nameTemplate).remove(u'<').remove(u'>'), format);
        EXPECT_EQ(store(format, 1).size(), 0);
        storeInMetaStock();
        const QMap<QString, QStringList> before = stored();
        const QByteArray listBefore = bytesOf(listPath);
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &said, QMessageBox::StandardButtons) {
            messages << said;
            return QMessageBox::No;
        });
        messages.clear();
        {
            CDlgSymbolListEditor editor;
            editor.m_strPathToOpen = listPath;
            editor.show();
            const QTreeWidgetItem *row = editor.table()->topLevelItem(1);
            QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(row).center());
            whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *modify) {
                userRetype(modify->symbolEdit(), u"BRVN"_qs);
                EXPECT_TRUE(userClick(modify, u"&Apply changes"_qs));
            });
            EXPECT_TRUE(userClick(&editor, u"&Modify"_qs));
            EXPECT_EQ(editor.table()->topLevelItem(1)->text(1), u"BRVN"_qs);
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(bytesOf(listPath), listBefore);
            EXPECT_EQ(inMetaStock(), metaStockBefore);
            editor.table()->setFocus();
            QTest::keyClick(editor.table(), Qt::Key_Escape);
            EXPECT_FALSE(editor.isVisible());
        }
        EXPECT_EQ(messages, QStringList{u"Do you want to save the changes you have made?"_qs});
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(bytesOf(listPath), listBefore);
        EXPECT_EQ(inMetaStock(), metaStockBefore);
        EXPECT_EQ(store(format, 2).size(), 0);
        EXPECT_EQ(stored(), expected(format, listed, 2));

        const QStringList said = modifyInEditor(u"BRVO"_qs, QString(), u"BRVN"_qs);
        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_EQ(securities().value(1).symbol, u"BRVN"_qs);
        EXPECT_EQ(inMetaStock(), (QStringList{u"Alpha Inc / ALPH"_qs, u"Bravo Corp / BRVN"_qs, u"Charlie Ltd / CHRL"_qs}));
        EXPECT_EQ(stored(), expected(format, {listed.at(0), {u"Bravo Corp"_qs, u"BRVN"_qs, u"BRVO"_qs}, listed.at(2)}, 2));
    }
}

const char KilledStoreVariable[] = "TICKHAUL_TEST_KILLED_STORE";

// A store killed while a security's days are marked as being stored (its span marked, the file of
// the first of them held by another program, so that none of them is written yet), then the
// security renamed in the editor and saved: its span under the new symbol still marks the days
// being stored, so an update starts before them, and the history stored again stands each day
// once under the new symbol.
TEST_F(SecurityRenameTextFilesTest, DaysAKilledStoreMarkedStayMarkedThroughARename)
{
    const CTextFormat format = formatOf(Rename::EditorSymbol, u"<DATE>.txt"_qs);
    const QList<int> days = Days();
    if (const QString folder = qEnvironmentVariable(KilledStoreVariable); !folder.isEmpty()) {
        // The killed store: held once BRVO's days are marked and it waits for the held file.
        prepare(folder, format);
        const QString span = text + u"/tk_ld/BRVO.dates"_qs;
        LockWaitFor briefly(std::chrono::milliseconds(300));
        MetaStockFile::SetStepHook([&span](MetaStockFile::Step step, const QString &) {
            if (step != MetaStockFile::Step::LockWaitBegins || bytesOf(span).count('\n') < 4)
                return;
            std::fputs("marked\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        store(format, 1);
        MetaStockFile::SetStepHook({});
        return;
    }

    prepare(env.path() + u"/killed"_qs, format);
    EXPECT_EQ(store(format, 1, 5).size(), 0);
    const QString held = text + u"/%1.TXT"_qs.arg(days.at(5));
    QFile(held).open(QIODevice::WriteOnly);
    {
        FileLockedElsewhere program(held);
        ASSERT_TRUE(program.Locked());
        SecondTestProcess killed(KilledStoreVariable, root, SecondTestProcess::Temporary::Own);
        ASSERT_TRUE(killed.waitToSay("marked\n")) << killed.said().toStdString();
        killed.kill();
    }

    const QStringList said = modifyInEditor(u"BRVO"_qs, QString(), u"BRVN"_qs);
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(text + u"/tk_ld/BRVO.dates"_qs));
    // An update starts before the first day the kill left off.
    EXPECT_LT(CQuoteTextFile::StoredThrough(text + u"/tk_ld/BRVN.dates"_qs), days.at(5));
    EXPECT_EQ(store(format, 1).size(), 0);
    EXPECT_EQ(stored(), expected(format, securities(), 1));
}

// A security whose span file was deleted is renamed: its lines, under the new symbol, are looked
// for as they were under the old one, so that the same days stored again stand once, in files of
// one day each and in one file for all.
TEST_F(SecurityRenameTextFilesTest, ARenamedSecurityWithoutItsSpanHasItsDaysLookedFor)
{
    for (const QString &layout : {u"<DATE>.txt"_qs, u"all.txt"_qs}) {
        SCOPED_TRACE(layout.toStdString());
        const CTextFormat format = formatOf(Rename::EditorSymbol, layout);
        prepare(env.path() + u'/' + QString(layout).remove(u'<').remove(u'>'), format);
        EXPECT_EQ(store(format, 1).size(), 0);
        ASSERT_TRUE(QFile::remove(text + u"/tk_ld/BRVO.dates"_qs));
        const QStringList said = modifyInEditor(u"BRVO"_qs, QString(), u"BRVN"_qs);
        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_EQ(store(format, 1).size(), 0);
        EXPECT_EQ(stored(), expected(format, securities(), 1));
    }
}

// A save the rename cannot be carried through changes nothing: a file of several securities that
// another program holds past the wait (the editor says which, and who holds it, in plain words),
// the MetaStock folder's index another program holds, or a list that cannot be written (Save As
// into a folder that is not there, the MetaStock folder's change then undone). The list keeps the
// old name, every file and the MetaStock folder stay as they were, and the next download and a
// removal find the security's lines as before.
TEST_F(SecurityRenameTextFilesTest, ASaveTheRenameCannotBeCarriedThroughChangesNothing)
{
    const CTextFormat format = formatOf(Rename::EditorName, u"<DATE>.txt"_qs);
    prepare(env.path(), format);
    EXPECT_EQ(store(format, 1).size(), 0);
    storeInMetaStock();
    const QMap<QString, QStringList> before = stored();
    ASSERT_EQ(before, expected(format, listed, 1));
    const QByteArray listBefore = bytesOf(listPath);
    const QString held = text + u"/20240508.TXT"_qs;
    {
        LockWaitFor briefly(std::chrono::milliseconds(300));
        FileLockedElsewhere program(held);
        ASSERT_TRUE(program.Locked());
        const QStringList said = modifyInEditor(u"BRVO"_qs, u"Bravo Holdings"_qs, QString());
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(listPath + u" was not saved: it and the text files of BRVO stay as they were. The text file "_qs
                                            + held + u" cannot be changed: 20240508.TXT in the folder "_qs + text
                                            + u" is in use by process %1"_qs.arg(program.Pid())))
            << said.first().toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(bytesOf(listPath), listBefore);
        EXPECT_EQ(inMetaStock(), metaStockBefore);
    }
    {
        LockWaitFor briefly(std::chrono::milliseconds(300));
        FileLockedElsewhere program(metaStock() + u"/MASTER"_qs);
        ASSERT_TRUE(program.Locked());
        const QStringList said = modifyInEditor(u"BRVO"_qs, u"Bravo Holdings"_qs, QString());
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(listPath + u" was not saved: Failed to change the security BRVO in the MetaStock directory \""_qs
                                            + metaStock() + u"\": MASTER in the folder "_qs + metaStock()
                                            + u" is in use by process %1"_qs.arg(program.Pid())))
            << said.first().toStdString();
        EXPECT_TRUE(said.first().endsWith(u"The list, its text files and the MetaStock directory stay as they were."_qs))
            << said.first().toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(bytesOf(listPath), listBefore);
        program.Release();
        EXPECT_EQ(inMetaStock(), metaStockBefore);
    }
    {
        UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
            return root + u"/missing/banks.tkh"_qs;
        });
        const QStringList said = inEditor(u"BRVO"_qs, [](CDlgSymbolListEditor &editor) {
            whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *modify) {
                userRetype(modify->nameEdit(), u"Bravo Holdings"_qs);
                EXPECT_TRUE(userClick(modify, u"&Apply changes"_qs));
            });
            EXPECT_TRUE(userClick(&editor, u"&Modify"_qs));
            EXPECT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(buttonOf(&editor, u"Sa&ve symbol list"_qs)),
                                           u"Save Symbol List as..."_qs));
        });
        UiPrompts::SetFileHandler(nullptr);
        EXPECT_EQ(said.size(), 1);
        EXPECT_TRUE(said.value(0).startsWith(u"Failed to store the file \""_qs + root + u"/missing/banks.tkh\"!"_qs))
            << said.join(u'\n').toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(QFile::exists(root + u"/missing/banks.tkh"_qs));
        EXPECT_EQ(inMetaStock(), metaStockBefore);
    }
    EXPECT_EQ(bytesOf(listPath), listBefore);
    EXPECT_EQ(store(format, 2).size(), 0);
    EXPECT_EQ(stored(), expected(format, listed, 2));
    const QStringList removed = removeInErrorsWindow(u"BRVO"_qs);
    EXPECT_EQ(removed.filter(u"The securities have been removed!"_qs).size(), 1) << removed.join(u'\n').toStdString();
    EXPECT_EQ(stored(), expected(format, {listed.at(0), listed.at(2)}, 2));
}

// A rename whose text cannot be put in place after all is refused whole, in the editor and in the
// errors window's inspection: another program takes the security's file's new name, or holds the
// span of its stored dates, in the moment after the check, when the file's new content is already
// in place. A list that cannot be written once the text is in place (Save As into a folder that is
// not there) puts it back too. The window says which file and why; the list, the MetaStock folder
// and every text file, its span and last date included, stay byte for byte under the old symbol,
// and the next download stores each day once.
TEST_F(SecurityRenameTextFilesTest, ARenameWhoseTextCannotBePutInPlaceChangesNothing)
{
    enum class Failure { NewNameTaken, SpanHeld, SpanHeldInSwap, ListUnwritten };
    const struct { const char *what; Rename rename; const char *nameTemplate; Failure failure; } cases[] = {
        {"the editor, a file of its own whose new name is taken", Rename::EditorSymbol, "own", Failure::NewNameTaken},
        {"the editor, a file of all with the span held", Rename::EditorSymbol, "ALL.txt", Failure::SpanHeld},
        {"the inspection, a file of its own whose new name is taken", Rename::InspectionSymbol, "own", Failure::NewNameTaken},
        {"the inspection, a file of all with the span held", Rename::InspectionSymbol, "ALL.txt", Failure::SpanHeld},
        {"the editor, a swap of symbols in a file of all with a span held", Rename::EditorSymbol, "ALL.txt", Failure::SpanHeldInSwap},
        {"the editor, a file of its own, the list not written", Rename::EditorSymbol, "own", Failure::ListUnwritten},
        {"the editor, a file of all, the list not written", Rename::EditorSymbol, "ALL.txt", Failure::ListUnwritten},
    };
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    // Every file below the text folder with its bytes.
    const auto filesOf = [this] {
        QMap<QString, QByteArray> files;
        for (QDirIterator it(text, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            files[path] = bytesOf(path);
        }
        return files;
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CTextFormat format = formatOf(c.rename, QString::fromLatin1(c.nameTemplate));
        prepare(env.path() + u"/not put %1"_qs.arg(++index), format);
        EXPECT_EQ(store(format, 1).size(), 0);
        storeInMetaStock();
        const QString file = text + (QString::fromLatin1(c.nameTemplate) == u"own" ? u"/BRVO.TXT"_qs : u"/ALL.TXT"_qs);
        // In the swap ALPH and CHRL trade symbols: ALPH's span steps aside, then CHRL's is held.
        const bool swap = c.failure == Failure::SpanHeldInSwap;
        const QString heldSymbol = swap ? u"CHRL"_qs : u"BRVO"_qs;
        const QString span = text + u"/tk_ld/"_qs + heldSymbol + u".dates"_qs;
        const QString taken = text + u"/BRVN.TXT"_qs;
        if (c.failure == Failure::SpanHeld || swap) {
            ASSERT_TRUE(QFile::exists(span));
        }
        const QByteArray listBefore = bytesOf(listPath);
        QMap<QString, QByteArray> before = filesOf();

        // The other program acts once the file's new content has taken its place.
        LockWaitFor briefly(std::chrono::milliseconds(300));
        std::optional<FileLockedElsewhere> program;
        MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
            if (step != MetaStockFile::Step::CopyWritten || path != file || program || QFile::exists(taken))
                return;
            if (c.failure == Failure::SpanHeld || swap)
                program.emplace(span);
            else if (c.failure == Failure::NewNameTaken) {
                QFile theirs(taken);
                ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
                theirs.write("theirs\r\n");
            }
        });
        QStringList said;
        if (c.failure == Failure::ListUnwritten) {
            UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
                return root + u"/missing/banks.tkh"_qs;
            });
            said = inEditor(u"BRVO"_qs, [](CDlgSymbolListEditor &editor) {
                modifySelected(editor, QString(), u"BRVN"_qs);
                EXPECT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(buttonOf(&editor, u"Sa&ve symbol list"_qs)),
                                               u"Save Symbol List as..."_qs));
            });
            UiPrompts::SetFileHandler(nullptr);
        } else if (swap) {
            said = inEditor(u"BRVO"_qs, [](CDlgSymbolListEditor &editor) {
                modifyRow(editor, 0, QString(), u"CHRL"_qs);
                modifyRow(editor, 2, QString(), u"ALPH"_qs);
                EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
            });
        } else {
            rename(c.rename, said);
        }
        MetaStockFile::SetStepHook({});
        const QString shown = said.join(u'\n');
        switch (c.failure) {
        case Failure::NewNameTaken:
            before[taken] = "theirs\r\n";
            EXPECT_TRUE(shown.contains(u"The text file "_qs + file + u" cannot be changed: it could not take its new name "_qs + taken
                                       + u": "_qs))
                << shown.toStdString();
            break;
        case Failure::SpanHeld:
        case Failure::SpanHeldInSwap:
            ASSERT_TRUE(program && program->Locked());
            EXPECT_TRUE(shown.contains(heldSymbol + u": the span of its stored dates in "_qs + text + u" could not be moved: "_qs
                                       + heldSymbol + u".dates in the folder "_qs + text
                                       + u"/tk_ld is in use by process %1"_qs.arg(program->Pid())))
                << shown.toStdString();
            break;
        case Failure::ListUnwritten:
            EXPECT_EQ(said.size(), 1) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(u"Failed to store the file \""_qs + root + u"/missing/banks.tkh\"!"_qs)) << shown.toStdString();
            break;
        }
        if (c.rename == Rename::InspectionSymbol) {
            EXPECT_TRUE(shown.contains(u"BRVO was not renamed to BRVN: The text file"_qs)
                        || shown.contains(u"BRVO was not renamed to BRVN: BRVO: the span"_qs))
                << shown.toStdString();
        } else if (c.failure != Failure::ListUnwritten) {
            EXPECT_TRUE(shown.startsWith(listPath + u" was not saved: it and the text files of "_qs + (swap ? u"ALPH, CHRL"_qs : u"BRVO"_qs)
                                         + u" stay as they were. "_qs))
                << shown.toStdString();
        }
        program.reset();
        EXPECT_EQ(filesOf(), before);
        EXPECT_EQ(bytesOf(listPath), listBefore);
        EXPECT_EQ(inMetaStock(), metaStockBefore);
        if (c.failure == Failure::NewNameTaken)
            QFile::remove(taken);
        EXPECT_EQ(store(format, 2).size(), 0);
        EXPECT_EQ(stored(), expected(format, listed, 2));
    }
}

// A list another program changed while the editor had it open (a download's errors window) is
// written over only when the user says so: while the question is asked, the text files and the
// MetaStock folder are as the list on disk names them; No leaves them so, Yes carries the rename
// into them with the list.
TEST_F(SecurityRenameTextFilesTest, ARenameWaitsUnderTheOldSymbolWhileTheUserDecidesToWriteOverAChangedList)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    int index = 0;
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        for (const char *nameTemplate : {"own", "ALL.txt"}) {
            const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(nameTemplate));
            SCOPED_TRACE(std::string(answer == QMessageBox::Yes ? "Yes, " : "No, ") + format.m_strFileName.toStdString());
            prepare(env.path() + u"/asked %1"_qs.arg(++index), format);
            EXPECT_EQ(store(format, 1).size(), 0);
            storeInMetaStock();
            const QMap<QString, QStringList> before = stored();
            QMap<QString, QStringList> whileAsked;
            QStringList metaStockWhileAsked;
            UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &said, QMessageBox::StandardButtons buttons) {
                messages << said;
                if (!buttons.testFlag(QMessageBox::Yes))
                    return QMessageBox::Ok;
                whileAsked = stored();
                metaStockWhileAsked = inMetaStock();
                return answer;
            });
            const QStringList said = inEditor(u"BRVO"_qs, [this](CDlgSymbolListEditor &editor) {
                modifySelected(editor, QString(), u"BRVN"_qs);
                TickhaulApp::CSymbolList other;
                ASSERT_TRUE(other.Read(listPath, true, false));
                other.SetServerName(u"elsewhere"_qs);
                ASSERT_TRUE(other.Write(listPath));
                EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
            });
            ASSERT_EQ(said.size(), answer == QMessageBox::Yes ? 2 : 1) << said.join(u'\n').toStdString();
            EXPECT_TRUE(said.at(0).contains(u"was changed by another program since you opened it"_qs)) << said.at(0).toStdString();
            EXPECT_EQ(whileAsked, before);
            EXPECT_EQ(metaStockWhileAsked, metaStockBefore);
            if (answer == QMessageBox::No) {
                EXPECT_EQ(texts(securities()), texts(listed));
                EXPECT_EQ(stored(), before);
                EXPECT_EQ(inMetaStock(), metaStockBefore);
                continue;
            }
            EXPECT_EQ(said.at(1), listPath + u" successfully saved!"_qs);
            const QList<Security> now{listed.at(0), {u"Bravo Corp"_qs, u"BRVN"_qs, u"BRVO"_qs}, listed.at(2)};
            EXPECT_EQ(texts(securities()), texts(now));
            EXPECT_EQ(stored(), expected(format, now, 1));
            EXPECT_EQ(inMetaStock(), (QStringList{u"Alpha Inc / ALPH"_qs, u"Bravo Corp / BRVN"_qs, u"Charlie Ltd / CHRL"_qs}));
        }
    }
}

// A row changed in the editor (Modify of its name or symbol, a suffix given to every symbol, an
// ASCII import of a new name) and then removed before Save is removed as the list on disk names
// it: the question names the data stored under its saved name (its MetaStock records, its own
// text file or its lines in a file of all), and Save deletes exactly that; the other rows' changes
// are carried.
TEST_F(SecurityRenameTextFilesTest, ARowChangedAndRemovedBeforeSaveGoesWithItsSavedData)
{
    enum class Change { Name, Symbol, Suffix, AsciiImport };
    const struct { const char *what; Change change; } changes[] = {
        {"Modify of the name", Change::Name},
        {"Modify of the symbol", Change::Symbol},
        {"a suffix", Change::Suffix},
        {"an ASCII import", Change::AsciiImport},
    };
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    int index = 0;
    for (const auto &c : changes) {
        for (const char *nameTemplate : {"own", "ALL.txt"}) {
            const bool byName = c.change == Change::Name || c.change == Change::AsciiImport;
            const CTextFormat format = formatOf(byName ? Rename::EditorName : Rename::EditorSymbol, QString::fromLatin1(nameTemplate));
            SCOPED_TRACE(std::string(c.what) + ", " + format.m_strFileName.toStdString());
            prepare(env.path() + u"/removed %1"_qs.arg(++index), format);
            EXPECT_EQ(store(format, 1).size(), 0);
            storeInMetaStock();

            QList<Security> staying{listed.at(0), listed.at(2)};
            const QStringList said = inEditor(u"BRVO"_qs, [&](CDlgSymbolListEditor &editor) {
                switch (c.change) {
                case Change::Name:
                    modifyRow(editor, 1, u"Bravo Holdings"_qs, QString());
                    break;
                case Change::Symbol:
                    modifyRow(editor, 1, QString(), u"BRVN"_qs);
                    break;
                case Change::Suffix:
                    suffixRows(editor, u".US"_qs);
                    for (Security &security : staying)
                        security.symbol = security.downloadSymbol = security.symbol + u".US"_qs;
                    break;
                case Change::AsciiImport:
                    importRow(editor, u"Bravo Holdings;BRVO"_qs);
                    break;
                }
                const QTreeWidgetItem *row = editor.table()->topLevelItem(1);
                QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(row).center());
                EXPECT_TRUE(userClick(&editor, u"&Remove"_qs));
                EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
            });
            const QString data = QString::fromLatin1(nameTemplate) == u"own"
                                     ? u"its text file "_qs + text + (byName ? u"/Bravo Corp.TXT"_qs : u"/BRVO.TXT"_qs)
                                     : u"its lines in the text file "_qs + text + u"/ALL.TXT of several securities"_qs;
            ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
            EXPECT_EQ(said.at(0), u"Warning: The securities will also be removed from the MetaStock and ASCII directory!\n\n"
                                  "Saving the symbol list deletes:\nBRVO: its records in the MetaStock folder "_qs
                                      + metaStock() + u"; "_qs + data);
            EXPECT_EQ(said.at(1), listPath + u" successfully saved!"_qs);
            EXPECT_EQ(texts(securities()), texts(staying));
            QStringList inFolder;
            for (const Security &security : std::as_const(staying))
                inFolder << security.name + u" / "_qs + security.symbol;
            EXPECT_EQ(inMetaStock(), inFolder);
            EXPECT_EQ(stored(), expected(format, staying, 1));
        }
    }
}

// Renames that depend on each other save in one go, in the MetaStock folder and the text files
// alike: a chain (BRVO becomes DLTA, then ALPH takes BRVO) and a swap (ALPH and CHRL trade
// symbols). Each security keeps its own records and days under its new symbol, and the next
// download stores each day once.
TEST_F(SecurityRenameTextFilesTest, AChainOrSwapOfSymbolsSavesInBothFormats)
{
    const struct { const char *what; QList<std::pair<int, QString>> modify; QStringList symbols; } cases[] = {
        {"chain", {{1, u"DLTA"_qs}, {0, u"BRVO"_qs}}, {u"BRVO"_qs, u"DLTA"_qs, u"CHRL"_qs}},
        {"swap", {{0, u"CHRL"_qs}, {2, u"ALPH"_qs}}, {u"CHRL"_qs, u"BRVO"_qs, u"ALPH"_qs}},
    };
    int index = 0;
    for (const auto &c : cases) {
        for (const char *nameTemplate : {"own", "ALL.txt"}) {
            const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(nameTemplate));
            SCOPED_TRACE(std::string(c.what) + ", " + format.m_strFileName.toStdString());
            prepare(env.path() + u"/ring %1"_qs.arg(++index), format);
            EXPECT_EQ(store(format, 1).size(), 0);
            storeInMetaStock();

            const QStringList said = inEditor(u"BRVO"_qs, [&c](CDlgSymbolListEditor &editor) {
                for (const auto &[row, symbol] : c.modify)
                    modifyRow(editor, row, QString(), symbol);
                EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
            });
            EXPECT_EQ(said, QStringList{listPath + u" successfully saved!"_qs});
            QList<Security> now = listed;
            QStringList inFolder;
            for (qsizetype i = 0; i < now.size(); ++i) {
                now[i].symbol = c.symbols.at(i);
                inFolder << now.at(i).name + u" / "_qs + now.at(i).symbol;
            }
            ASSERT_EQ(texts(securities()), texts(now));
            inFolder.sort();
            QStringList inMetaStockNow = inMetaStock();
            inMetaStockNow.sort();
            EXPECT_EQ(inMetaStockNow, inFolder);
            EXPECT_EQ(stored(), expected(format, now, 1));
            EXPECT_EQ(store(format, 2).size(), 0);
            EXPECT_EQ(stored(), expected(format, now, 2));
        }
    }
}

// A name is taken while any data holds it: CHRL removed from the list only keeps its days (and its
// MetaStock records), and ALPH then renamed to CHRL (or Alpha Inc to Charlie Ltd, where the lines
// say whose they are by the name) is refused, naming the text file that holds them, in a file of
// its own, of every day, of all and of the list, with MetaStock off and on. The list, every text
// file and the MetaStock folder stay as they were, and CHRL's days are still CHRL's.
TEST_F(SecurityRenameTextFilesTest, ARenameOntoTheNameOfARemovedSecuritysDataIsRefused)
{
    int index = 0;
    for (const Rename kind : {Rename::EditorSymbol, Rename::EditorName}) {
        for (const char *nameTemplate : {"own", "<DATE>.txt", "ALL.txt", "<DLLIST>.txt"}) {
            for (const bool metaStockOn : {false, true}) {
                const CTextFormat format = formatOf(kind, QString::fromLatin1(nameTemplate));
                SCOPED_TRACE(std::string(describe(kind)) + ", " + format.m_strFileName.toStdString()
                             + (metaStockOn ? ", MetaStock on" : ", MetaStock off"));
                TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, metaStockOn ? 1 : 0);
                prepare(env.path() + u"/taken %1"_qs.arg(++index), format);
                EXPECT_EQ(store(format, 1).size(), 0);
                if (metaStockOn)
                    storeInMetaStock();
                const QMap<QString, QStringList> before = stored();
                ASSERT_EQ(before, expected(format, listed, 1));

                const bool bySymbol = kind == Rename::EditorSymbol;
                const QString newText = bySymbol ? u"CHRL"_qs : u"Charlie Ltd"_qs;
                const QStringList said = inEditor(u"CHRL"_qs, [&](CDlgSymbolListEditor &editor) {
                    ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(buttonOf(&editor, u"&Remove"_qs)),
                                                   u"Remove securities only from symbol list"_qs));
                    ASSERT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
                    modifyRow(editor, 0, bySymbol ? QString() : newText, bySymbol ? newText : QString());
                    EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
                });
                const QList<Security> kept{listed.at(0), listed.at(1)};
                ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
                EXPECT_EQ(said.at(0), listPath + u" successfully saved!"_qs);
                const QString heldIn = QString::fromLatin1(nameTemplate) == u"own"
                                           ? text + u'/' + newText + u".TXT"_qs
                                           : text + u'/' + expected(format, {listed.at(2)}, 1).firstKey();
                EXPECT_TRUE(said.at(1).startsWith(listPath + u" was not saved: it and the text files of ALPH stay as they were. "_qs
                                                  + (bySymbol ? u"ALPH cannot take the symbol CHRL: "_qs
                                                              : u"Alpha Inc cannot take the name Charlie Ltd: "_qs)))
                    << said.at(1).toStdString();
                EXPECT_TRUE(said.at(1).contains(heldIn)) << said.at(1).toStdString();
                EXPECT_TRUE(said.at(1).contains(u" the quotes of "_qs + newText + u'.')) << said.at(1).toStdString();
                EXPECT_EQ(texts(securities()), texts(kept));
                EXPECT_EQ(stored(), before);
                EXPECT_EQ(inMetaStock(), metaStockOn ? metaStockBefore : QStringList{u"(not opened)"_qs});
                EXPECT_EQ(store(format, 2).size(), 0);
                QMap<QString, QStringList> now = expected(format, kept, 2);
                const QMap<QString, QStringList> charlie = expected(format, {listed.at(2)}, 1);
                for (auto file = charlie.cbegin(); file != charlie.cend(); ++file) {
                    now[file.key()] << file.value();
                    now[file.key()].sort();
                }
                EXPECT_EQ(stored(), now);
            }
        }
    }
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
}

// The removal's question names what Save will delete. After Modify of ALPH to XRAY, a new row that
// takes the symbol ALPH and is removed before Save has no data: the rename carries Alpha's records
// and text to XRAY first, so nothing is named and nothing deleted, in a file of its own and one of
// all. A removal through a link names the file the link names, which goes, and the link, which
// stays for the next download.
TEST_F(SecurityRenameTextFilesTest, TheRemovalQuestionNamesWhatSaveDeletes)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    int index = 0;
    for (const char *nameTemplate : {"own", "ALL.txt"}) {
        const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(nameTemplate));
        SCOPED_TRACE(format.m_strFileName.toStdString());
        prepare(env.path() + u"/asked %1"_qs.arg(++index), format);
        EXPECT_EQ(store(format, 1).size(), 0);
        storeInMetaStock();
        const QStringList said = inEditor(u"ALPH"_qs, [](CDlgSymbolListEditor &editor) {
            modifySelected(editor, QString(), u"XRAY"_qs);
            whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *add) {
                userRetype(add->nameEdit(), u"Another Alpha"_qs);
                userRetype(add->symbolEdit(), u"ALPH"_qs);
                userRetype(add->downloadSymbolEdit(), u"ALPH"_qs);
                EXPECT_TRUE(userClick(add, u"&Add"_qs));
            });
            EXPECT_TRUE(userClick(&editor, u"&Add"_qs));
            ASSERT_EQ(editor.table()->topLevelItemCount(), 4);
            const QTreeWidgetItem *added = editor.table()->topLevelItem(3);
            QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(added).center());
            EXPECT_TRUE(userClick(&editor, u"&Remove"_qs));
            EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
        });
        EXPECT_EQ(said, QStringList{listPath + u" successfully saved!"_qs});
        const QList<Security> now{{u"Alpha Inc"_qs, u"XRAY"_qs, u"ALPH"_qs}, listed.at(1), listed.at(2)};
        EXPECT_EQ(texts(securities()), texts(now));
        EXPECT_EQ(inMetaStock(), (QStringList{u"Alpha Inc / XRAY"_qs, u"Bravo Corp / BRVO"_qs, u"Charlie Ltd / CHRL"_qs}));
        EXPECT_EQ(stored(), expected(format, now, 1));
    }

    const CTextFormat format = formatOf(Rename::EditorSymbol, u"own"_qs);
    prepare(env.path() + u"/through a link"_qs, format);
    EXPECT_EQ(store(format, 1).size(), 0);
    storeInMetaStock();
    const QString far = root + u"/far"_qs;
    QDir().mkpath(far);
    const QString link = text + u"/BRVO.TXT"_qs;
    ASSERT_TRUE(QFile::rename(link, far + u"/BRVO.TXT"_qs));
    ASSERT_TRUE(QFile::link(u"../far/BRVO.TXT"_qs, link));
    const QStringList said = inEditor(u"BRVO"_qs, [](CDlgSymbolListEditor &editor) {
        EXPECT_TRUE(userClick(&editor, u"&Remove"_qs));
        EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
    });
    ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.at(0), u"Warning: The securities will also be removed from the MetaStock and ASCII directory!\n\n"
                          "Saving the symbol list deletes:\nBRVO: its records in the MetaStock folder "_qs
                              + metaStock() + u"; its text file "_qs + far + u"/BRVO.TXT (through the link "_qs + link
                              + u", which stays for the next download to write through)"_qs);
    EXPECT_EQ(said.at(1), listPath + u" successfully saved!"_qs);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFile::exists(far + u"/BRVO.TXT"_qs));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
}

// A text file that is a symbolic link to a file elsewhere is written through: storing the same
// days again, a rename in the editor and a removal in the errors window change the file the link
// names and keep the link, for a security's own file, a file of all securities and a text folder
// that is itself a link. A removal that takes a linked file of its own deletes the file the link
// names; the link stays for the next download to write through.
TEST_F(SecurityRenameTextFilesTest, ALinkedFileIsWrittenThrough)
{
    enum class Linked { OwnFile, SharedFile, Folder };
    const struct { const char *what; Linked linked; const char *nameTemplate; } cases[] = {
        {"a security's own file", Linked::OwnFile, "own"},
        {"a file of all securities", Linked::SharedFile, "ALL.txt"},
        {"the text folder", Linked::Folder, "ALL.txt"},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(c.nameTemplate));
        prepare(env.path() + u"/linked %1"_qs.arg(++index), format);
        EXPECT_EQ(store(format, 1).size(), 0);
        // The file (or the folder) moves elsewhere; a link relative to its folder takes its place.
        const QString far = root + u"/far"_qs;
        QDir().mkpath(far);
        QString link, target;
        if (c.linked == Linked::Folder) {
            link = text;
            target = far + u"/Text Files"_qs;
            ASSERT_TRUE(QDir().rename(text, target));
            ASSERT_TRUE(QFile::link(u"far/Text Files"_qs, link));
        } else {
            const QString name = c.linked == Linked::OwnFile ? u"BRVO.TXT"_qs : u"ALL.TXT"_qs;
            link = text + u'/' + name;
            target = far + u'/' + name;
            ASSERT_TRUE(QFile::rename(link, target));
            ASSERT_TRUE(QFile::link(u"../far/"_qs + name, link));
        }
        // What the folder holds through the link, and that the link is still one.
        const auto linkKept = [&link] { return QFileInfo(link).isSymLink(); };

        EXPECT_EQ(store(format, 2).size(), 0);
        EXPECT_EQ(stored(), expected(format, listed, 2));
        EXPECT_TRUE(linkKept());

        QStringList said;
        const Security renamed = rename(Rename::EditorSymbol, said);
        const QList<Security> now{listed.at(0), renamed, listed.at(2)};
        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_EQ(stored(), expected(format, now, 2));
        if (c.linked == Linked::OwnFile) {
            // The link took the new name; the file it names keeps its own.
            EXPECT_FALSE(QFileInfo(link).exists() || QFileInfo(link).isSymLink());
            link = text + u"/BRVN.TXT"_qs;
        }
        EXPECT_TRUE(linkKept());

        const QStringList removed = removeInErrorsWindow(u"BRVO"_qs);
        EXPECT_EQ(removed.filter(u"The securities have been removed!"_qs).size(), 1) << removed.join(u'\n').toStdString();
        EXPECT_EQ(stored(), expected(format, {now.at(0), now.at(2)}, 2));
        EXPECT_TRUE(linkKept());
        if (c.linked == Linked::OwnFile)
            EXPECT_FALSE(QFile::exists(target));
        else
            EXPECT_EQ(SharedTextFiles::SortedLines(c.linked == Linked::Folder ? target : far).value(u"ALL.TXT"_qs),
                      expected(format, {now.at(0), now.at(2)}, 2).value(u"ALL.TXT"_qs));
    }
}

// A removal through a link deletes the file the link names and keeps the link, which it names in
// its question for a security's own file: such a file, and a file of all securities that the
// removal empties. The name is then
// stored again through the link, which makes the file it names anew; a removal before that finds
// the security by its link alone.
TEST_F(SecurityRenameTextFilesTest, ANameWhoseLinkedFileARemovalDeletedIsStoredAgain)
{
    const struct { const char *what; const char *nameTemplate; QString file; } cases[] = {
        {"a security's own file", "own", u"BRVO.TXT"_qs},
        {"a file of all securities", "ALL.txt", u"ALL.TXT"_qs},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CTextFormat format = formatOf(Rename::EditorSymbol, QString::fromLatin1(c.nameTemplate));
        prepare(env.path() + u"/relinked %1"_qs.arg(++index), format);
        // BRVO alone is stored, so that its removal empties a file of all.
        EXPECT_EQ(ListFixture::store(format, {listed.at(1)}, 1).size(), 0);
        const QString far = root + u"/far"_qs;
        QDir().mkpath(far);
        const QString link = text + u'/' + c.file;
        const QString target = far + u'/' + c.file;
        ASSERT_TRUE(QFile::rename(link, target));
        ASSERT_TRUE(QFile::link(u"../far/"_qs + c.file, link));

        const QStringList removed = removeInErrorsWindow(u"BRVO"_qs);
        EXPECT_EQ(removed.filter(u"The securities have been removed!"_qs).size(), 1) << removed.join(u'\n').toStdString();
        // Of its own file the question names the file the link names, which goes, and the link, which stays.
        const bool own = c.file == u"BRVO.TXT";
        EXPECT_EQ(removed.filter(u"its text file "_qs + target + u" (through the link "_qs + link + u", which stays"_qs).size(),
                  own ? 1 : 0)
            << removed.join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(QFile::exists(target));

        // Listed again, it is found by its link alone.
        ListFixture::prepare(root, format, listed);
        const QStringList found = removeInErrorsWindow(u"BRVO"_qs);
        EXPECT_EQ(found.filter(link).size(), 1) << found.join(u'\n').toStdString();
        EXPECT_EQ(found.filter(u"The securities have been removed!"_qs).size(), 1) << found.join(u'\n').toStdString();

        ListFixture::prepare(root, format, listed);
        EXPECT_EQ(ListFixture::store(format, listed, 2).size(), 0);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_EQ(stored(), expected(format, listed, 2));
    }
}

} // namespace renaming
} // namespace
