#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgSaveSymbolList.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/app/ui/CPortfolioTree.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QDirIterator>
#include <QTreeWidget>

#include <atomic>

namespace {

// Folders, a list and a security named in scripts Western European text cannot hold.
const QString Folder = u"\u0142ukasz/\u043a\u0432\u043e\u0442\u044b"_qs;
const QString ListName = u"\u03bb\u03af\u03c3\u03c4\u03b1.tkh"_qs;
const QString SecurityName = u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8"_qs;

// A portfolio that names the list before it exists; the user makes it in the symbol-list editor.
class NamesInAnyScriptTest : public PortfolioFixture
{
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(file(Folder)));
        QFile portfolio(file(u"main.pfl"_qs));
        ASSERT_TRUE(portfolio.open(QIODevice::WriteOnly));
        portfolio.write("TKH Portfolio file\r\n0;Europe;\r\n\t1;" + listPath().toUtf8() + ";\r\n");
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
        TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    }
    QString listPath() const { return file(Folder + u'/' + ListName); }
    QTreeWidgetItem *listNode(CDlgPortfolio &window) const { return window.Tree()->topLevelItem(0)->child(0); }

    // Get Quotes on the list, the download window closed when the run is done.
    void download(CDlgPortfolio &window)
    {
        downloadThroughMenu(window, listNode(window));
    }
};

// The list made in the editor keeps its folders and the security's name through a save, the
// program's end and two downloads: both store into the one folder the user typed, and no file
// or folder is made with "?" in place of a letter.
TEST_F(NamesInAnyScriptTest, AListTypedInTheEditorKeepsItsNamesThroughSavesExitsAndDownloads)
{
    std::atomic<int> run{0};
    LoopbackServer server([&run](const QString &path) -> QByteArray {
        if (path.startsWith(u"/x?"_qs))
            return QByteArray("Date,Open,High,Low,Close,Volume,Adj Close\n")
                   + (run == 1 ? "" : "2010-05-11,24.50,25.80,24.40,25.50,41234567,25.50\n")
                   + "2010-05-10,24.30,24.80,24.10,24.50,51234567,24.50\n";
        return {};
    });
    UnattendedTickhaul::UseServer(server);
    const QString metaStockFolder = file(Folder + u"/ms"_qs);
    const QString textFolder = file(Folder + u"/text"_qs);

    auto window = openWindow();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0));
    bool saved = false;
    whenModalOf<CDlgSymbolListEditor>([&](CDlgSymbolListEditor *editor) {
        whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *add) {
            userType(add->nameEdit(), SecurityName);
            userType(add->symbolEdit(), u"OMG"_qs);
            userType(add->downloadSymbolEdit(), u"OMG"_qs);
            EXPECT_TRUE(userClick(add, u"&Add"_qs));
        });
        EXPECT_TRUE(userClick(editor, u"&Add"_qs));
        userType(editor->asciiFolderEdit(), textFolder);
        whenModalOf<CDlgSaveSymbolList>([&](CDlgSaveSymbolList *save) {
            userType(save->fileNameEdit(), listPath());
            userType(save->metaStockFolderEdit(), metaStockFolder);
            EXPECT_TRUE(userClick(save, u"OK"_qs));
        });
        EXPECT_TRUE(userClick(editor, u"Sa&ve symbol list"_qs));
        saved = !editor->m_bModified;
        EXPECT_TRUE(userClick(editor, u"&Close"_qs));
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdEditList));
    ASSERT_TRUE(saved) << messages.join(u'\n').toStdString();

    // The program ends and starts again for each download.
    for (int day = 1; day <= 2; ++day) {
        SCOPED_TRACE(day);
        userCloseBox(window.get());
        window = openWindow();
        ASSERT_EQ(listNode(*window)->childCount(), 1);
        EXPECT_EQ(listNode(*window)->child(0)->text(0), SecurityName + u" (OMG)"_qs);
        run = day;
        download(*window);
    }
    userCloseBox(window.get());

    QStringList questionMarks;
    for (QDirIterator it(env.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains(u'?'))
            questionMarks << path;
    }
    EXPECT_EQ(questionMarks, QStringList());

    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(listPath(), true, false));
    EXPECT_EQ(list.m_arrNames, QStringList{SecurityName});
    EXPECT_EQ(list.GetMetaStockFolder(false), metaStockFolder);
    EXPECT_EQ(list.GetAsciiFolder(false), textFolder);
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(metaStockFolder), 0);
    ASSERT_EQ(reader.FindSecurity(u"OMG"_qs), 0);
    reader.ReadAllRecords(1.0f);
    EXPECT_EQ(reader.GetArrays().dates, (QList<int>{20100510, 20100511}));
    reader.CloseDirectory();
    EXPECT_TRUE(QFile::exists(textFolder + u"/OMG.TXT"_qs));
}

} // namespace
