#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgChangePrefix.h"
#include "downloader/app/ui/CDlgExportToAscii.h"
#include "downloader/app/ui/CDlgImportAsciiFile.h"
#include "downloader/app/ui/CDlgIsinWKN.h"
#include "downloader/app/ui/CDlgSelectExchange.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/app/ui/CPortfolioTree.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

class CDlgSymbolListEditorTest : public PortfolioFixture
{
protected:
    static QStringList column(const QTreeWidget *table, int column)
    {
        QStringList texts;
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            texts << table->topLevelItem(i)->text(column);
        return texts;
    }
};

TEST_F(CDlgSymbolListEditorTest, EditsAListFromTheTreeAndRebuildsItsNode)
{
    auto window = openWindow();
    QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
    window->Tree()->setCurrentItem(dow);
    QFile ascii(file(u"import.txt"_qs));
    ASSERT_TRUE(ascii.open(QIODevice::WriteOnly));
    ascii.write("Name;Symbol\r\nOracle;ORCL\r\nMicrosoft Corp;MSFT\r\n");
    ascii.close();

    whenModal([this](QWidget *modal) {
        auto *editor = qobject_cast<CDlgSymbolListEditor *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), u"Symbol List - "_qs + file(u"Dow.tkh"_qs));
        EXPECT_EQ(editor->securitiesBox()->title(), u"Securities (2)"_qs);
        EXPECT_EQ(editor->metaStockFolderEdit()->text(), u"USA"_qs);

        // Add with the duplicate check refuses a symbol that is there already.
        whenModal([](QWidget *dialog) {
            auto *add = qobject_cast<CDlgAddSecurity *>(dialog);
            add->nameEdit()->setText(u"IBM again"_qs);
            add->symbolEdit()->setText(u"IBM"_qs);
            add->downloadSymbolEdit()->setText(u"IBM"_qs);
            add->findChildren<QCheckBox *>().at(1)->setChecked(true);
            add->accept();
        });
        messages.clear();
        editor->OnAdd();
        EXPECT_EQ(messages, QStringList{u"The symbol \"IBM\" already exists!"_qs});
        EXPECT_EQ(editor->table()->topLevelItemCount(), 2);

        // The ASCII import appends new symbols and overwrites a row whose symbol it holds.
        whenModal([this](QWidget *dialog) {
            auto *import = qobject_cast<CDlgImportAsciiFile *>(dialog);
            import->field(u"m_strFileName"_qs)->setText(file(u"import.txt"_qs));
            import->skipBox()->setChecked(true);
            import->field(u"m_strNrRowsToSkip"_qs)->setText(u"1"_qs);
            import->separatorBox()->setCurrentText(u";"_qs);
            import->OnImport();
        });
        editor->OnImportAscii();
        EXPECT_EQ(column(editor->table(), 0), (QStringList{u"Microsoft Corp"_qs, u"Intl Business Machines"_qs, u"Oracle"_qs}));
        EXPECT_EQ(editor->securitiesBox()->title(), u"Securities (3)"_qs);

        // Suffix ".US" on the download symbols only.
        whenModal([](QWidget *dialog) {
            auto *prefix = qobject_cast<CDlgChangePrefix *>(dialog);
            prefix->affixEdit()->setText(u".US"_qs);
            prefix->accept();
        });
        editor->OnChangePrefix();
        EXPECT_EQ(column(editor->table(), 2), (QStringList{u"MSFT.US"_qs, u"IBM.US"_qs, u"ORCL.US"_qs}));
        EXPECT_EQ(column(editor->table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs, u"ORCL"_qs}));

        // Removing only from the list takes the row out.
        editor->table()->topLevelItem(1)->setSelected(true);
        editor->OnRemoveFromListOnly();
        EXPECT_EQ(editor->table()->topLevelItemCount(), 2);

        // Export without line breaks.
        whenModal([this](QWidget *dialog) {
            auto *exportDialog = qobject_cast<CDlgExportToAscii *>(dialog);
            exportDialog->fileEdit()->setText(file(u"export.txt"_qs));
            exportDialog->separatorBox()->setCurrentText(u"|"_qs);
            exportDialog->noLineBreaksBox()->setChecked(true);
            exportDialog->accept();
        });
        editor->OnExport();
        QFile exported(file(u"export.txt"_qs));
        EXPECT_TRUE(exported.open(QIODevice::ReadOnly));
        EXPECT_EQ(exported.readAll(), QByteArray("Microsoft Corp|MSFT|MSFT.US|Oracle|ORCL|ORCL.US"));

        editor->OnSave();
        EXPECT_EQ(messages.last(), file(u"Dow"_qs) + u".tkh successfully saved!"_qs);
        EXPECT_FALSE(editor->m_bModified);
        for (QPushButton *button : editor->findChildren<QPushButton *>()) {
            if (button->text() == u"&Close")
                button->click();
        }
    });
    window->Action(CDlgPortfolio::IdEditList)->trigger();

    // The list node shows the saved securities.
    ASSERT_EQ(dow->childCount(), 2);
    EXPECT_EQ(dow->child(1)->text(0), u"Oracle (ORCL)"_qs);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrDownloadSymbols, (QStringList{u"MSFT.US"_qs, u"ORCL.US"_qs}));
    EXPECT_EQ(list.GetMetaStockFolder(false), u"USA"_qs);
}

TEST_F(CDlgSymbolListEditorTest, SavingNeedsAMetaStockFolderAndKeepsThePathsCase)
{
    CDlgSymbolListEditor editor;
    editor.m_arrPreloadNames = {u"Apple"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs};
    editor.show();
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_FALSE(editor.Save(file(u"Lists.TKH"_qs)));
    EXPECT_EQ(messages.last(), u"Select a directory where you want to save the MetaStock files!"_qs);
    editor.metaStockFolderEdit()->setText(u"Tech\\"_qs);
    ASSERT_TRUE(editor.Save(file(u"Lists.TKH"_qs)));
    EXPECT_TRUE(QFile::exists(file(u"Lists.tkh"_qs)));
    EXPECT_EQ(editor.CurrentPath(), file(u"Lists.tkh"_qs));
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"Lists.tkh"_qs), true, false));
    EXPECT_EQ(list.GetMetaStockFolder(false), u"Tech"_qs);
    EXPECT_EQ(list.m_arrNames, QStringList{u"Apple"_qs});
}

TEST_F(CDlgSymbolListEditorTest, ExchangeImportAndCodesComeFromTheServer)
{
    LoopbackServer server([](const QString &requested) -> QByteArray {
        const QString path = QUrl::fromPercentEncoding(requested.toLatin1());
        if (path == u"/getexchanges.php")
            return "Xetra\n\nFrankfurt\n";
        if (path == u"/tkh/getexchangedata.php?Frankfurt")
            return "Acme|ACM.DE|DE0001234567\nBeta|BET.DE|N/A\n";
        if (path == u"/tkh/getisinwkn.php?1|ACM.DE|BET.DE")
            return "ACM.DE|123456\nBET.DE|\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    CDlgSymbolListEditor editor;
    QString asked;
    editor.m_requireServer = [&] { return server.base(); };
    whenModal([](QWidget *modal) {
        auto *choice = qobject_cast<CDlgSelectExchange *>(modal);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->exchangeBox()->count(), 2);
        choice->exchangeBox()->setCurrentText(u"Frankfurt"_qs);
        choice->isinBox()->setChecked(true);
        choice->accept();
    });
    editor.OnImportExchange();
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"DE0001234567"_qs, u"BET.DE"_qs}));
    EXPECT_EQ(column(editor.table(), 2), (QStringList{u"ACM.DE"_qs, u"BET.DE"_qs}));

    whenModal([](QWidget *modal) {
        auto *choice = qobject_cast<CDlgIsinWKN *>(modal);
        ASSERT_NE(choice, nullptr);
        choice->wknChoice()->setChecked(true);
        choice->accept();
    });
    editor.OnIsinCodes();
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"123456"_qs, u"BET.DE"_qs}));

    // Without a server the look-ups stop after the caller's message.
    editor.m_requireServer = [&] {
        asked = u"no server"_qs;
        return QString();
    };
    editor.OnIsinCodes();
    EXPECT_EQ(asked, u"no server"_qs);
}

} // namespace
