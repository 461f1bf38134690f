#include "downloader/app/CSymbolListFiles.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/CAssSelCountries.h"
#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgChangePrefix.h"
#include "downloader/app/ui/CDlgDefineFilter.h"
#include "downloader/app/ui/CDlgExportToAscii.h"
#include "downloader/app/ui/CDlgImportAsciiFile.h"
#include "downloader/app/ui/CDlgIsinWKN.h"
#include "downloader/app/ui/CDlgSaveSymbolList.h"
#include "downloader/app/ui/CDlgSelectExchange.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/app/ui/CPortfolioTree.h"

#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/engine/ui/CDlgSearchingDirs.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FileLockedElsewhere.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/WhenModal.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QThread>
#include <QMap>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <chrono>
#include <cstdio>

namespace {

class CDlgSymbolListEditorTest : public PortfolioFixture
{
protected:
    void TearDown() override
    {
        UiPrompts::SetFileHandler(nullptr);
        PortfolioFixture::TearDown();
    }
    static QAbstractButton *button(const QWidget *window, const QString &text)
    {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // A click the user could not make fails the test: a button that is not there, or disabled.
    static void click(const QWidget *window, const QString &text)
    {
        QAbstractButton *b = button(window, text);
        if (!b)
            return;
        if (!b->isEnabled()) {
            ADD_FAILURE() << "the button " << text.toStdString() << " is disabled";
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    static void selectRow(CDlgSymbolListEditor &editor, int row)
    {
        editor.table()->clearSelection();
        QTreeWidgetItem *item = editor.table()->topLevelItem(row);
        QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(item).center());
    }
    static QString nameInFolder(const QString &folder, const QString &symbol)
    {
        CMetaStockReader reader;
        if (reader.OpenDirectory(folder) < 0 || reader.FindSecurity(symbol) < 0)
            return {};
        return reader.GetSecurityName();
    }
    // Downloads store text files alone, in the format.
    void downloadTextFilesOnly(const CTextFormat &format)
    {
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
        ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
    }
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
        ASSERT_TRUE(userClick(editor, u"&Add"_qs));
        EXPECT_EQ(messages, QStringList{u"The symbol \"IBM\" already exists!"_qs});
        EXPECT_EQ(editor->table()->topLevelItemCount(), 2);

        // The ASCII import appends new symbols and overwrites a row whose symbol it holds.
        whenModal([this](QWidget *dialog) {
            auto *import = qobject_cast<CDlgImportAsciiFile *>(dialog);
            import->field(u"m_strFileName"_qs)->setText(file(u"import.txt"_qs));
            import->skipBox()->setChecked(true);
            import->field(u"m_strNrRowsToSkip"_qs)->setText(u"1"_qs);
            import->separatorBox()->setCurrentText(u";"_qs);
            ASSERT_TRUE(userClick(import, u"Import"_qs));
        });
        ASSERT_TRUE(userClick(editor, u"Import ASCII file"_qs));
        EXPECT_EQ(column(editor->table(), 0), (QStringList{u"Microsoft Corp"_qs, u"Intl Business Machines"_qs, u"Oracle"_qs}));
        EXPECT_EQ(editor->securitiesBox()->title(), u"Securities (3)"_qs);

        // Suffix ".US" on the download symbols only.
        whenModal([](QWidget *dialog) {
            auto *prefix = qobject_cast<CDlgChangePrefix *>(dialog);
            prefix->affixEdit()->setText(u".US"_qs);
            prefix->accept();
        });
        editor->m_bModified = false;
        ASSERT_TRUE(userClick(editor, u"Change symbol prefix/suffi&x"_qs));
        EXPECT_TRUE(editor->m_bModified);
        EXPECT_EQ(column(editor->table(), 2), (QStringList{u"MSFT.US"_qs, u"IBM.US"_qs, u"ORCL.US"_qs}));
        EXPECT_EQ(column(editor->table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs, u"ORCL"_qs}));

        // Removing only from the list takes the row out.
        editor->table()->topLevelItem(1)->setSelected(true);
        ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(buttonOf(editor, u"&Remove"_qs)),
                                       u"Remove securities only from symbol list"_qs));
        EXPECT_EQ(editor->table()->topLevelItemCount(), 2);

        // Export without line breaks.
        whenModal([this](QWidget *dialog) {
            auto *exportDialog = qobject_cast<CDlgExportToAscii *>(dialog);
            exportDialog->fileEdit()->setText(file(u"export.txt"_qs));
            exportDialog->separatorBox()->setCurrentText(u"|"_qs);
            exportDialog->noLineBreaksBox()->setChecked(true);
            exportDialog->accept();
        });
        ASSERT_TRUE(userClick(editor, u"Export to ASCII file"_qs));
        QFile exported(file(u"export.txt"_qs));
        EXPECT_TRUE(exported.open(QIODevice::ReadOnly));
        EXPECT_EQ(exported.readAll(), QByteArray("Microsoft Corp|MSFT|MSFT.US|Oracle|ORCL|ORCL.US"));

        ASSERT_TRUE(userClick(editor, u"Sa&ve symbol list"_qs));
        EXPECT_EQ(messages.last(), file(u"Dow"_qs) + u".tkh successfully saved!"_qs);
        EXPECT_FALSE(editor->m_bModified);
        for (QPushButton *button : editor->findChildren<QPushButton *>()) {
            if (button->text() == u"&Close")
                button->click();
        }
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdEditList));

    // The list node shows the saved securities.
    ASSERT_EQ(dow->childCount(), 2);
    EXPECT_EQ(dow->child(1)->text(0), u"Oracle (ORCL)"_qs);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrDownloadSymbols, (QStringList{u"MSFT.US"_qs, u"ORCL.US"_qs}));
    EXPECT_EQ(list.GetMetaStockFolder(false), u"USA"_qs);
}

// An empty MetaStock folder means the default folder, as everywhere else: the list is saved with
// it empty, MetaStock files written or not.
TEST_F(CDlgSymbolListEditorTest, SavingWithAnEmptyFolderMeansTheDefaultAndKeepsThePathsCase)
{
    CDlgSymbolListEditor editor;
    editor.m_arrPreloadNames = {u"Apple"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs};
    editor.show();
    EXPECT_TRUE(editor.m_bModified);
    ASSERT_TRUE(editor.Save(file(u"Empty.tkh"_qs)));
    EXPECT_EQ(messages.last(), file(u"Empty.tkh"_qs) + u" successfully saved!"_qs);
    TickhaulApp::CSymbolList empty;
    ASSERT_TRUE(empty.Read(file(u"Empty.tkh"_qs), true, false));
    EXPECT_EQ(empty.GetMetaStockFolder(false), QString());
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
    editor.show();
    // The progress of the look-up comes up first; the choice after it.
    whenModalOf<CDlgSelectExchange>([](CDlgSelectExchange *choice) {
        EXPECT_EQ(choice->exchangeBox()->count(), 2);
        choice->exchangeBox()->setCurrentText(u"Frankfurt"_qs);
        choice->isinBox()->setChecked(true);
        choice->accept();
    });
    ASSERT_TRUE(userClick(&editor, u"Import securities by exchange"_qs));
    EXPECT_TRUE(editor.m_bModified);
    editor.m_bModified = false;
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"DE0001234567"_qs, u"BET.DE"_qs}));
    EXPECT_EQ(column(editor.table(), 2), (QStringList{u"ACM.DE"_qs, u"BET.DE"_qs}));

    whenModalOf<CDlgIsinWKN>([](CDlgIsinWKN *choice) {
        choice->wknChoice()->setChecked(true);
        choice->accept();
    });
    ASSERT_TRUE(userClick(&editor, u"Get &ISIN codes"_qs));
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"123456"_qs, u"BET.DE"_qs}));

    // Without a server the look-ups stop after the caller's message.
    editor.m_requireServer = [&] {
        asked = u"no server"_qs;
        return QString();
    };
    ASSERT_TRUE(userClick(&editor, u"Get &ISIN codes"_qs));
    EXPECT_EQ(asked, u"no server"_qs);
}

// Cancel of a look-up at the maker's server ends its request at once, as the other requests end:
// the progress window is gone while the server still holds its answer back, and nothing of the
// look-up reaches the list.
TEST_F(CDlgSymbolListEditorTest, CancelEndsALookUpTheServerHoldsBack)
{
    BusyGuard::install();
    // Far more than the second a stop takes, far less than the request's own time-out of 120 s.
    const std::chrono::seconds patience(30);
    // Which request is held: the exchanges, the securities of the exchange chosen from them (the
    // exchanges come at once), or the codes.
    enum class Held { Exchanges, Securities, Codes };
    struct Case
    {
        const char *what;
        Held held;
        QString command;
        QString path;                      // the held request's, up to its query where it varies
    };
    const Case cases[] = {
        {"the exchanges", Held::Exchanges, u"Import securities by exchange"_qs, u"/getexchanges.php"_qs},
        {"the securities of an exchange", Held::Securities, u"Import securities by exchange"_qs,
         u"/tkh/getexchangedata.php?Frankfurt"_qs},
        {"the ISIN codes", Held::Codes, u"Get &ISIN codes"_qs, u"/tkh/getisinwkn.php?"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([](const QString &requested) -> QByteArray {
            const QString path = QUrl::fromPercentEncoding(requested.toLatin1());
            if (path == u"/getexchanges.php")
                return "Frankfurt\n";
            if (path == u"/tkh/getexchangedata.php?Frankfurt")
                return "Acme|ACM.DE|DE0001234567\n";
            return "MSFT|111111\nIBM|222222\n";
        });
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
        editor.m_requireServer = [&server] { return server.base(); };
        editor.show();
        ASSERT_EQ(column(editor.table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs}));
        if (c.held == Held::Securities) {
            whenModalOf<CDlgSelectExchange>([&server](CDlgSelectExchange *choice) {
                server.Hold();
                choice->accept();
            });
        } else {
            server.Hold();
        }
        if (c.held == Held::Codes)
            whenModalOf<CDlgIsinWKN>([](CDlgIsinWKN *choice) { choice->accept(); });

        // Cancel is clicked once the held request has reached the server; should the window stay
        // for the patience, the server lets its answer go.
        bool cancelled = false;
        bool releasedWhileShown = false;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            releasedWhileShown = true;
            server.Release();
        });
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto *popup = qobject_cast<CDlgSearchingDirs *>(QApplication::activeModalWidget());
            if (cancelled || !popup || !popup->isVisible())
                return;
            const QList<LoopbackServer::Request> asked = server.requests();
            if (asked.isEmpty() || !QUrl::fromPercentEncoding(asked.last().path.toLatin1()).startsWith(c.path))
                return;
            cancelled = true;
            QTest::mouseClick(popup->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            bound.start(patience);
        });
        watcher.start(10);
        messages.clear();
        ASSERT_TRUE(userClick(&editor, c.command));
        watcher.stop();
        bound.stop();
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(releasedWhileShown);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(column(editor.table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs}));
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(editor.m_bModified);
        server.Release();
    }
}

// The count over the table follows the rows shown, whichever command changed them: New symbol
// list empties it, rows given before the editor shows are counted, and so is a removal from the
// list only.
TEST_F(CDlgSymbolListEditorTest, TheCountFollowsTheListShown)
{
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.m_arrPreloadNames = {u"Apple"_qs, u"Oracle"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs, u"ORCL"_qs};
    editor.show();
    ASSERT_EQ(editor.table()->topLevelItemCount(), 4);
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (4)"_qs);

    selectRow(editor, 1);
    ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(button(&editor, u"&Remove"_qs)),
                                   u"Remove securities only from symbol list"_qs));
    ASSERT_EQ(editor.table()->topLevelItemCount(), 3);
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (3)"_qs);

    ASSERT_TRUE(userClick(&editor, u"&New symbol list"_qs));
    EXPECT_EQ(editor.table()->topLevelItemCount(), 0);
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (0)"_qs);
    EXPECT_EQ(editor.windowTitle(), u"Symbol List - Untitled"_qs);
}

// A list whose MetaStock folder is relative ("USA") keeps its data below the data-folder root:
// every command that reaches into the data acts there, never below the working folder, and
// says when it could not.
TEST_F(CDlgSymbolListEditorTest, CommandsOfAListWithARelativeFolderReachItsDataFolder)
{
    const QString data = file(u"ms/USA"_qs);
    writeRecords(data, u"IBM"_qs, u"Intl Business Machines"_qs, {{20240102, 163.27f}});
    TickhaulApp::CSymbolList stored;
    ASSERT_TRUE(stored.Read(file(u"Dow.tkh"_qs), true, false));
    stored.SetServerName(u"Yahoo Germany"_qs);
    stored.m_iExtra = 7;
    ASSERT_TRUE(stored.Write(file(u"Dow.tkh"_qs)));

    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.show();
    ASSERT_EQ(column(editor.table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs}));
    ASSERT_EQ(editor.metaStockFolderEdit()->text(), u"USA"_qs);

    // Modify renames the security in the list's data when the list is saved.
    selectRow(editor, 0);
    whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *modify) {
        modify->nameEdit()->setText(u"Microsoft Corp"_qs);
        click(modify, u"&Apply changes"_qs);
    });
    click(&editor, u"&Modify"_qs);
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft"_qs);

    // Only from the MetaStock database: the row stays, the security goes, the index is kept.
    selectRow(editor, 1);
    editor.m_bModified = false;
    ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(button(&editor, u"&Remove"_qs)),
                                   u"Remove securities only from MetaStock database"_qs));
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(editor.table()->topLevelItemCount(), 2);
    EXPECT_EQ(nameInFolder(data, u"IBM"_qs), QString());
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft"_qs);
    EXPECT_TRUE(QFile::exists(data + u"/MASTER_old"_qs) || QFile::exists(data + u"/Master_old"_qs));

    // Remove takes row and, once the list is saved, security.
    selectRow(editor, 0);
    messages.clear();
    click(&editor, u"&Remove"_qs);
    EXPECT_EQ(messages, QStringList{u"Warning: The securities will also be removed from the MetaStock and ASCII directory!\n\n"
                                    "Saving the symbol list deletes:\nMSFT: its records in the MetaStock folder "_qs + data});
    EXPECT_EQ(column(editor.table(), 1), QStringList{u"IBM"_qs});

    // The list's own server and header line 10 survive the save.
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), QString());
    TickhaulApp::CSymbolList saved;
    ASSERT_TRUE(saved.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(saved.GetServerName(), u"Yahoo Germany"_qs);
    EXPECT_EQ(saved.m_iExtra, 7);
    EXPECT_EQ(saved.GetMetaStockFolder(false), u"USA"_qs);

    // A folder that cannot be opened is reported.
    editor.metaStockFolderEdit()->setText(u"Nowhere"_qs);
    selectRow(editor, 0);
    messages.clear();
    ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(button(&editor, u"&Remove"_qs)),
                                   u"Remove securities only from MetaStock database"_qs));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"The MetaStock directory \""_qs + file(u"ms/Nowhere"_qs))) << messages.first().toStdString();
}

// A Save whose rename the MetaStock folder refuses as read-only says so in plain words, not that
// another program holds the folder; folder and list stay as they were.
TEST_F(CDlgSymbolListEditorTest, ASaveIntoAReadOnlyMetaStockFolderCallsItReadOnly)
{
    const QString data = file(u"ms/USA"_qs);
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.show();
    ASSERT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft"_qs);
    selectRow(editor, 0);
    whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *modify) {
        modify->nameEdit()->setText(u"Microsoft Corp"_qs);
        click(modify, u"&Apply changes"_qs);
    });
    click(&editor, u"&Modify"_qs);
    {
        ReadOnlyFolder readOnly(data);
        if (!readOnly.ReadOnly())
            GTEST_SKIP() << readOnly.Reason().toStdString();
        messages.clear();
        click(&editor, u"Sa&ve symbol list"_qs);
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"Failed to change the security MSFT in the MetaStock directory \""_qs + data
                                          + u"\": Access denied! The data directory is read-only."_qs))
        << messages.first().toStdString();
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft"_qs);
    TickhaulApp::CSymbolList after;
    ASSERT_TRUE(after.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(after.m_arrNames.value(0), u"Microsoft"_qs);
}

// An imported name for a symbol already listed renames the row, and the security in the folder
// when the list is saved: Close asks, and Yes writes the list and renames the security with it.
TEST_F(CDlgSymbolListEditorTest, AnAsciiImportThatRenamesARowMarksTheListChanged)
{
    const QString data = file(u"ms/USA"_qs);
    QFile ascii(file(u"rename.txt"_qs));
    ASSERT_TRUE(ascii.open(QIODevice::WriteOnly));
    ascii.write("Microsoft Corp;MSFT\r\n");
    ascii.close();

    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.show();
    ASSERT_FALSE(editor.m_bModified);
    whenModal([this](QWidget *dialog) {
        auto *import = qobject_cast<CDlgImportAsciiFile *>(dialog);
        ASSERT_NE(import, nullptr);
        import->field(u"m_strFileName"_qs)->setText(file(u"rename.txt"_qs));
        import->skipBox()->setChecked(false);
        import->separatorBox()->setCurrentText(u";"_qs);
        ASSERT_TRUE(userClick(import, u"Import"_qs));
    });
    ASSERT_TRUE(userClick(&editor, u"Import ASCII file"_qs));
    ASSERT_EQ(column(editor.table(), 0), (QStringList{u"Microsoft Corp"_qs, u"Intl Business Machines"_qs}));
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft"_qs);
    EXPECT_TRUE(editor.m_bModified);

    answerMessages(QMessageBox::Yes);
    messages.clear();
    click(&editor, u"&Close"_qs);
    EXPECT_EQ(messages.value(0), u"Do you want to save the changes you have made?"_qs);
    TickhaulApp::CSymbolList saved;
    ASSERT_TRUE(saved.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(saved.m_arrNames, (QStringList{u"Microsoft Corp"_qs, u"Intl Business Machines"_qs}));
    EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), u"Microsoft Corp"_qs);
}

// While the editor has a list open, another Tickhaul (the errors window of a scheduled run)
// removes a security from the list and deletes it from the list's folder. Saving the editor's
// list does not bring the security back without asking: answered No, the file keeps the other
// program's change; answered Yes, the user's list replaces it.
TEST_F(CDlgSymbolListEditorTest, ASaveDoesNotWriteOverAListAnotherTickhaulChangedWithoutAsking)
{
    const char listVariable[] = "TICKHAUL_TEST_LIST_CHANGED_ELSEWHERE";
    if (const QString path = qEnvironmentVariable(listVariable); !path.isEmpty()) {
        // The other Tickhaul.
        CSymbolListFiles files;
        QStringList unreadable, kept, notWritten, filesKept;
        const bool removed = DownloadAgain::RemoveFromSymbolLists({{1004, u"MSFT"_qs, u"No data"_qs, QString(), path}},
                                                                  CTextFormat(), files, unreadable, kept, notWritten, filesKept);
        std::fputs(removed ? "removed\n" : "not removed\n", stdout);
        std::fflush(stdout);
        return;
    }
    const QString path = file(u"Shared.tkh"_qs);
    {
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(file(u"ms/USA"_qs));
        list.m_arrNames = QStringList{u"Microsoft"_qs, u"Intl Business Machines"_qs};
        list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
        ASSERT_TRUE(list.Write(path));
    }
    CDlgSymbolListEditor editor;
    editor.show();
    UiPrompts::SetFileHandler([&path](QWidget *, const QString &, const QString &, const QString &, bool) { return path; });
    click(&editor, u"O&pen symbol list"_qs);
    ASSERT_EQ(column(editor.table(), 2), (QStringList{u"MSFT"_qs, u"IBM"_qs}));

    SecondTestProcess other(listVariable, path);
    ASSERT_TRUE(other.end());
    ASSERT_TRUE(other.saidLine("removed")) << other.said().toStdString();
    EXPECT_EQ(nameInFolder(file(u"ms/USA"_qs), u"MSFT"_qs), QString());
    const auto listed = [&path] {
        TickhaulApp::CSymbolList list;
        list.Read(path, true, false);
        return QStringList(list.m_arrDownloadSymbols);
    };
    ASSERT_EQ(listed(), QStringList{u"IBM"_qs});

    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"was changed by another program since you opened it"_qs))
        << messages.first().toStdString();
    EXPECT_EQ(listed(), QStringList{u"IBM"_qs});

    answerMessages(QMessageBox::Yes);
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(listed(), (QStringList{u"MSFT"_qs, u"IBM"_qs}));
}

TEST_F(CDlgSymbolListEditorTest, AFailedSaveKeepsTheChangesAndCloseStillAsks)
{
    CDlgSymbolListEditor editor;
    editor.m_arrPreloadNames = {u"Apple"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs};
    editor.show();
    editor.metaStockFolderEdit()->setText(u"Tech"_qs);
    // The chosen file lies in a folder that does not exist: nothing can be written.
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
        return file(u"missing/Tech.tkh"_qs);
    });
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_TRUE(messages.last().startsWith(u"Failed to store the file"_qs));

    // Close asks; Yes tries to save again, and as that fails too the editor stays open.
    answerMessages(QMessageBox::Yes);
    messages.clear();
    click(&editor, u"&Close"_qs);
    EXPECT_EQ(messages.value(0), u"Do you want to save the changes you have made?"_qs);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_FALSE(QFile::exists(file(u"missing/Tech.tkh"_qs)));
}

// A save that fails names the file it could not write and why: the folder that is missing, or,
// through a link, the file the link names, in a folder that may not be written.
TEST_F(CDlgSymbolListEditorTest, AFailedSaveNamesTheMissingFolderOrTheFileALinkNames)
{
    CDlgSymbolListEditor editor;
    editor.m_arrPreloadNames = {u"Apple"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs};
    editor.show();
    editor.metaStockFolderEdit()->setText(u"Tech"_qs);
    QString chosen = file(u"missing/sub/x"_qs);
    UiPrompts::SetFileHandler([&chosen](QWidget *, const QString &, const QString &, const QString &, bool) { return chosen; });
    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(messages, QStringList{u"Failed to store the file \""_qs + file(u"missing/sub/x.tkh"_qs) + u"\"! The folder \""_qs
                                    + file(u"missing/sub"_qs) + u"\" does not exist."_qs});
    EXPECT_TRUE(editor.m_bModified);

    ASSERT_TRUE(QDir().mkpath(file(u"real"_qs)));
    ASSERT_TRUE(QDir().mkpath(file(u"lists"_qs)));
    TickhaulApp::CSymbolList real;
    real.SetMetaStockFolder(file(u"ms"_qs));
    real.m_arrNames = real.m_arrSymbols = real.m_arrDownloadSymbols = QStringList{u"IBM"_qs};
    ASSERT_TRUE(real.Write(file(u"real/x.tkh"_qs)));
    ASSERT_TRUE(QFile::link(file(u"real/x.tkh"_qs), file(u"lists/x.tkh"_qs)));
    chosen = file(u"lists/x"_qs);
    {
        ReadOnlyFolder readOnly(file(u"real"_qs));
        if (!readOnly.ReadOnly())
            GTEST_SKIP() << readOnly.Reason().toStdString();
        messages.clear();
        click(&editor, u"Sa&ve symbol list"_qs);
    }
    EXPECT_EQ(messages.filter(u"Failed to store"_qs),
              QStringList{u"Failed to store the file \""_qs + file(u"real/x.tkh"_qs) + u"\" (through the link \""_qs
                          + file(u"lists/x.tkh"_qs) + u"\")! The folder \""_qs + file(u"real"_qs) + u"\" may not be written."_qs});
    EXPECT_TRUE(QFileInfo(file(u"lists/x.tkh"_qs)).isSymLink());
}

// A new list is filled by adding securities, each Add ending its dialog, then saved by naming the
// file and the MetaStock folder in one window.
TEST_F(CDlgSymbolListEditorTest, EachAddEndsItsDialogAndANewListAsksNameAndFolderTogether)
{
    CDlgSymbolListEditor editor;
    editor.show();
    const QStringList rows[] = {{u"Siemens"_qs, u"SIE"_qs, u"SIE.DE"_qs}, {u"BASF"_qs, u"BAS"_qs, u"BAS.DE"_qs}};
    for (const QStringList &row : rows) {
        bool endedByAdd = false;
        whenModalOf<CDlgAddSecurity>([&row, &endedByAdd](CDlgAddSecurity *add) {
            EXPECT_NE(buttonOf(add, u"Ca&ncel"_qs), nullptr);
            QTest::keyClicks(add->nameEdit(), row.at(0));
            QTest::keyClicks(add->symbolEdit(), row.at(1));
            QTest::keyClicks(add->downloadSymbolEdit(), row.at(2));
            click(add, u"&Add"_qs);
            endedByAdd = !add->isVisible() && add->result() == QDialog::Accepted;
            // A dialog still open is closed so the test goes on.
            if (add->isVisible())
                add->reject();
        });
        click(&editor, u"&Add"_qs);
        EXPECT_TRUE(endedByAdd) << row.at(0).toStdString();
    }
    EXPECT_EQ(column(editor.table(), 2), (QStringList{u"SIE.DE"_qs, u"BAS.DE"_qs}));
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (2)"_qs);

    // OK without a name keeps the window open; without a folder the list keeps the default folder.
    whenModalOf<CDlgSaveSymbolList>([this](CDlgSaveSymbolList *save) {
        save->accept();
        EXPECT_TRUE(save->isVisible());
        QTest::keyClicks(save->fileNameEdit(), file(u"DAX.tkh"_qs));
        save->accept();
    });
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_FALSE(editor.m_bModified);
    TickhaulApp::CSymbolList saved;
    ASSERT_TRUE(saved.Read(file(u"DAX.tkh"_qs), true, false));
    EXPECT_EQ(saved.m_arrNames, (QStringList{u"Siemens"_qs, u"BASF"_qs}));
    EXPECT_EQ(saved.GetMetaStockFolder(false), QString());

    // A folder typed there is the list's.
    editor.m_bModified = true;
    whenModalOf<CDlgSaveSymbolList>([this](CDlgSaveSymbolList *save) {
        QTest::keyClicks(save->fileNameEdit(), file(u"DAX2.tkh"_qs));
        QTest::keyClicks(save->metaStockFolderEdit(), u"Germany"_qs);
        save->accept();
    });
    ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(button(&editor, u"Sa&ve symbol list"_qs)), u"Save Symbol List as..."_qs));
    ASSERT_TRUE(saved.Read(file(u"DAX2.tkh"_qs), true, false));
    EXPECT_EQ(saved.GetMetaStockFolder(false), u"Germany"_qs);
    EXPECT_EQ(editor.metaStockFolderEdit()->text(), u"Germany"_qs);
}

// The filter selects the rows whose security's last record lies more days back than asked: 31
// days of 30 are too many, exactly 30 are not. With split folders it searches every sub-folder
// at any depth, not the folder itself.
TEST_F(CDlgSymbolListEditorTest, TheFilterSelectsWhatHadNoRecordForMoreThanTheDays)
{
    const FixedClock clock(QDateTime(QDate(2024, 3, 31), QTime(12, 0)));
    struct Case
    {
        const char *what;
        bool split;
        bool inactivity;
        QStringList selected;
        QString message;
    };
    const QList<Case> cases{
        {"one folder", false, true, {u"OLD"_qs}, u"1 securities found!"_qs},
        {"split folders", true, true, {u"OLD"_qs}, u"1 securities found!"_qs},
        {"without the inactivity check", false, false, {}, u"No securities found that match the criteria."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = file(QString::fromLatin1(c.what));
        // 29 February is 31 days back, 1 March 30.
        const QList<std::pair<QString, int>> lastDays{{u"OLD"_qs, 20240229}, {u"EDGE"_qs, 20240301}, {u"NEW"_qs, 20240329}};
        for (const auto &[symbol, day] : lastDays) {
            const QString sub = c.split ? folder + u'/' + symbol.left(1) + (symbol == u"NEW" ? u"/N1"_qs : QString()) : folder;
            writeRecords(sub, symbol, symbol + u" Inc"_qs, {{20240105, 5.0f}, {day, 6.0f}});
        }
        // A security in the split folder itself is not looked at.
        if (c.split)
            writeRecords(folder, u"TOP"_qs, u"Top Inc"_qs, {{20230105, 5.0f}});
        CDlgSymbolListEditor editor;
        editor.m_arrPreloadNames = {u"New Inc"_qs, u"Old Inc"_qs, u"Edge Inc"_qs, u"Top Inc"_qs, u"None Inc"_qs};
        editor.m_arrPreloadSymbols = {u"NEW"_qs, u"OLD"_qs, u"EDGE"_qs, u"TOP"_qs, u"NONE"_qs};
        editor.show();
        editor.metaStockFolderEdit()->setText(folder);
        userCheck(editor.splitMetaStockBox(), c.split);
        whenModalOf<CDlgDefineFilter>([&c](CDlgDefineFilter *filter) {
            userCheck(filter->inactivityBox(), c.inactivity);
            filter->daysEdit()->selectAll();
            QTest::keyClicks(filter->daysEdit(), u"30"_qs);
            ASSERT_TRUE(userClick(filter, u"OK"_qs));
        });
        messages.clear();
        click(&editor, u"&Filter"_qs);
        QStringList selected;
        for (const QTreeWidgetItem *item : editor.table()->selectedItems())
            selected << item->text(1);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(messages, QStringList{c.message});
    }
}

// Importing a MetaStock folder into a list puts its new securities first, in the folder's order,
// and tells which it left out because the list has their symbols already.
TEST_F(CDlgSymbolListEditorTest, AMetaStockFolderImportPutsTheNewSecuritiesFirst)
{
    const QString folder = file(u"import"_qs);
    for (const auto &[symbol, name] : QList<std::pair<QString, QString>>{
             {u"ZED"_qs, u"Zed Corp"_qs}, {u"MSFT"_qs, u"Microsoft Corp"_qs}, {u"ABC"_qs, u"Abc Corp"_qs}})
        writeRecords(folder, symbol, name, {{20240102, 10.0f}});
    QStringList asked;
    UiPrompts::SetFolderHandler([&asked, folder](const QString &title, QWidget *, const QString &) {
        asked << title;
        return folder;
    });
    answerMessages(QMessageBox::Yes);
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.show();
    ASSERT_FALSE(editor.m_bModified);
    messages.clear();
    ASSERT_TRUE(userClick(&editor, u"Import MetaStock directory"_qs));
    UiPrompts::SetFolderHandler(nullptr);
    EXPECT_EQ(asked, QStringList{u"Select a directory containing MetaStock files!"_qs});
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"ZED"_qs, u"ABC"_qs, u"MSFT"_qs, u"IBM"_qs}));
    EXPECT_EQ(column(editor.table(), 2), (QStringList{u"ZED"_qs, u"ABC"_qs, u"MSFT"_qs, u"IBM"_qs}));
    EXPECT_EQ(column(editor.table(), 0).first(), u"Zed Corp"_qs);
    EXPECT_EQ(messages, (QStringList{u"Do you want to add the new symbols to the existing list?"_qs,
                                     u"Microsoft Corp (MSFT) was not added, because this symbol already exists in this list!\n"_qs}));
    EXPECT_EQ(editor.metaStockFolderEdit()->text(), folder);
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (4)"_qs);
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"DownloadList"_qs, u"ImportDir"_qs, QString()), folder);
}

// With split folders Remove deletes a security, once the list is saved, from the sub-folder of
// its first letter, and when that does not hold it from the letter's second folder ("A1"); the
// question names where each one's records are, and a security in neither has none to delete.
TEST_F(CDlgSymbolListEditorTest, RemoveWithSplitFoldersTriesTheLettersSecondFolder)
{
    const QString folder = file(u"split"_qs);
    writeRecords(folder + u"/A"_qs, u"AAPL"_qs, u"Apple"_qs, {{20240102, 10.0f}});
    writeRecords(folder + u"/A1"_qs, u"ABC"_qs, u"Abc Corp"_qs, {{20240102, 10.0f}});
    writeRecords(folder + u"/A1"_qs, u"ADD"_qs, u"Add Corp"_qs, {{20240102, 10.0f}});
    answerMessages(QMessageBox::Ok);
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
        return file(u"Split.tkh"_qs);
    });
    CDlgSymbolListEditor editor;
    editor.m_arrPreloadNames = {u"Apple"_qs, u"Abc Corp"_qs, u"Gone Corp"_qs, u"Add Corp"_qs, u"Zed Corp"_qs};
    editor.m_arrPreloadSymbols = {u"AAPL"_qs, u"ABC"_qs, u"AXX"_qs, u"ADD"_qs, u"ZED"_qs};
    editor.show();
    editor.metaStockFolderEdit()->setText(folder);
    userCheck(editor.splitMetaStockBox(), true);
    selectRow(editor, 0);
    for (const int row : {1, 2, 3}) {
        QTreeWidget *table = editor.table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->visualItemRect(table->topLevelItem(row)).center());
    }
    ASSERT_EQ(editor.table()->selectedItems().size(), 4);
    messages.clear();
    click(&editor, u"&Remove"_qs);
    EXPECT_EQ(messages, QStringList{u"Warning: The securities will also be removed from the MetaStock and ASCII directory!\n\n"
                                    "Saving the symbol list deletes:\nAAPL: its records in the MetaStock folder "_qs
                                    + folder + u"/A\nABC: its records in the MetaStock folder "_qs + folder
                                    + u"/A1\nADD: its records in the MetaStock folder "_qs + folder + u"/A1"_qs});
    EXPECT_EQ(column(editor.table(), 1), QStringList{u"ZED"_qs});
    EXPECT_EQ(editor.securitiesBox()->title(), u"Securities (1)"_qs);
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(nameInFolder(folder + u"/A"_qs, u"AAPL"_qs), u"Apple"_qs);

    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(messages, QStringList{file(u"Split.tkh"_qs) + u" successfully saved!"_qs});
    EXPECT_EQ(nameInFolder(folder + u"/A"_qs, u"AAPL"_qs), QString());
    EXPECT_EQ(nameInFolder(folder + u"/A1"_qs, u"ABC"_qs), QString());
    EXPECT_EQ(nameInFolder(folder + u"/A1"_qs, u"ADD"_qs), QString());
}

} // namespace

namespace {

// Remove deletes the text files the list's downloads stored the security in, of every interval,
// once the list is saved: the list's name in their names, the list's own text sub-folder, not the
// MetaStock folder's.
TEST_F(CDlgSymbolListEditorTest, RemoveDeletesTheTextFilesTheListsDownloadsStored)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DLLIST>_<SYMBOL>_<INTERVAL>.txt"_qs;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    answerMessages(QMessageBox::Ok);
    TickhaulApp::CSymbolList tech;
    tech.SetMetaStockFolder(u"Tech"_qs);
    tech.SetAsciiFolder(file(u"text"_qs));
    tech.m_bAsciiSubDirs = 1;
    tech.m_arrNames = QStringList{u"Apple"_qs, u"Intel"_qs};
    tech.m_arrSymbols = tech.m_arrDownloadSymbols = QStringList{u"AAPL"_qs, u"INTC"_qs};
    ASSERT_TRUE(tech.Write(file(u"Tech.tkh"_qs)));
    QDir().mkpath(file(u"text/T"_qs));
    for (const QString &name : {u"Tech_AAPL_D.TXT"_qs, u"Tech_AAPL_W.TXT"_qs, u"Tech_INTC_W.TXT"_qs}) {
        QFile stored(file(u"text/T/"_qs + name));
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    }
    CDlgSymbolListEditor editor;
    editor.show();
    ASSERT_TRUE(editor.Load(file(u"Tech.tkh"_qs)));
    selectRow(editor, 0);
    click(&editor, u"&Remove"_qs);
    EXPECT_EQ(column(editor.table(), 1), QStringList{u"INTC"_qs});
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(QDir(file(u"text/T"_qs)).entryList(QDir::Files), QStringList{u"Tech_INTC_W.TXT"_qs});
}

// Remove takes a security's data only when the list is saved: closed without saving, the list,
// its MetaStock folder and every text file stay as they were. Saved, the security's lines leave
// the text files it shares with other securities (one for all, one per list, one per day), whose
// own lines stay.
TEST_F(CDlgSymbolListEditorTest, RemoveDeletesTheSecuritysDataOnlyWhenTheListIsSaved)
{
    int index = 0;
    for (const char *nameTemplate : SharedTextFiles::SharedTemplates) {
        SCOPED_TRACE(nameTemplate);
        const QString folder = file(u"case%1"_qs.arg(++index));
        const QString ms = folder + u"/ms"_qs;
        const QString path = folder + u"/usa.tkh"_qs;
        QDir().mkpath(folder);
        const CTextFormat format = SharedTextFiles::Format(QString::fromLatin1(nameTemplate));
        ASSERT_TRUE(format.Save(folder + u"/format.cfg"_qs));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, folder + u"/format.cfg"_qs);
        const QStringList symbols{u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs};
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(ms);
        list.SetAsciiFolder(folder + u"/text"_qs);
        for (const QString &symbol : symbols) {
            writeRecords(ms, symbol, symbol + u" Inc"_qs, {{20240510, 10.0f}});
            list.m_arrNames << symbol + u" Inc"_qs;
        }
        list.m_arrSymbols = list.m_arrDownloadSymbols = symbols;
        ASSERT_TRUE(list.Write(path));
        const QStringList shared = SharedTextFiles::Write(format, folder + u"/text"_qs, path, symbols);
        const bool perDay = shared.size() > 1;
        const QString question = u"Warning: The securities will also be removed from the MetaStock and ASCII directory!\n\n"
                                 "Saving the symbol list deletes:\nBRVO: its records in the MetaStock folder "_qs
                                 + ms + u"; its lines in "_qs + SharedTextFiles::Named(shared) + u" of several securities"_qs;
        for (const bool save : {false, true}) {
            SCOPED_TRACE(save ? "saved" : "closed without saving");
            // The removal is confirmed; the question about unsaved changes at the close answered No.
            UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
                messages << text;
                return text.startsWith(u"Warning"_qs) ? QMessageBox::Ok : QMessageBox::No;
            });
            CDlgSymbolListEditor editor;
            editor.m_strPathToOpen = path;
            editor.show();
            selectRow(editor, 1);
            messages.clear();
            click(&editor, u"&Remove"_qs);
            EXPECT_EQ(messages, QStringList{question});
            EXPECT_EQ(column(editor.table(), 1), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
            EXPECT_EQ(SharedTextFiles::SymbolsIn(shared), SharedTextFiles::Holding(shared, symbols, perDay));
            EXPECT_EQ(nameInFolder(ms, u"BRVO"_qs), u"BRVO Inc"_qs);
            click(&editor, save ? u"Sa&ve symbol list"_qs : u"&Close"_qs);
            const QStringList left = save ? QStringList{u"ALPH"_qs, u"CHRL"_qs} : symbols;
            TickhaulApp::CSymbolList after;
            ASSERT_TRUE(after.Read(path, true, false));
            EXPECT_EQ(after.m_arrSymbols, left);
            EXPECT_EQ(SharedTextFiles::SymbolsIn(shared), SharedTextFiles::Holding(shared, left, perDay));
            EXPECT_EQ(nameInFolder(ms, u"BRVO"_qs), save ? QString() : u"BRVO Inc"_qs);
        }
    }
}

// Escape with a removal pending asks as Close does: Cancel keeps the editor open with the change,
// No closes it leaving list and data as they were, Yes saves the list and the data goes with it.
TEST_F(CDlgSymbolListEditorTest, EscapeAsksAsCloseDoesWhenChangesArePending)
{
    const QString data = file(u"ms/USA"_qs);
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(int(answer));
        UiPrompts::SetMessageHandler([this, answer](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return text.startsWith(u"Warning"_qs) ? QMessageBox::Ok : answer;
        });
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
        editor.show();
        selectRow(editor, 0);
        click(&editor, u"&Remove"_qs);
        ASSERT_EQ(column(editor.table(), 1), QStringList{u"IBM"_qs});
        messages.clear();
        editor.table()->setFocus();
        QTest::keyClick(editor.table(), Qt::Key_Escape);
        EXPECT_EQ(messages.value(0), u"Do you want to save the changes you have made?"_qs);
        EXPECT_EQ(editor.isVisible(), answer == QMessageBox::Cancel);
        EXPECT_EQ(editor.m_bModified, answer != QMessageBox::Yes);
        TickhaulApp::CSymbolList saved;
        ASSERT_TRUE(saved.Read(file(u"Dow.tkh"_qs), true, false));
        EXPECT_EQ(saved.m_arrSymbols, answer == QMessageBox::Yes ? QStringList{u"IBM"_qs} : (QStringList{u"MSFT"_qs, u"IBM"_qs}));
        EXPECT_EQ(nameInFolder(data, u"MSFT"_qs), answer == QMessageBox::Yes ? QString() : u"Microsoft"_qs);
    }
    // Nothing to save: Escape closes without a question.
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = file(u"Dow.tkh"_qs);
    editor.show();
    messages.clear();
    editor.table()->setFocus();
    QTest::keyClick(editor.table(), Qt::Key_Escape);
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(editor.isVisible());
}

// A list that cannot be saved is found out before anything changes: the removed security keeps
// its records and its text file, and the editor keeps the change to save later.
TEST_F(CDlgSymbolListEditorTest, RemoveFromAListThatCannotBeSavedDeletesNothing)
{
    const QString folder = file(u"lists"_qs);
    const QString ms = file(u"ms/Tech"_qs);
    writeRecords(ms, u"AAPL"_qs, u"Apple"_qs, {{20240510, 10.0f}});
    TickhaulApp::CSymbolList tech;
    tech.SetMetaStockFolder(ms);
    tech.SetAsciiFolder(file(u"text"_qs));
    tech.m_arrNames = QStringList{u"Apple"_qs, u"Intel"_qs};
    tech.m_arrSymbols = tech.m_arrDownloadSymbols = QStringList{u"AAPL"_qs, u"INTC"_qs};
    QDir().mkpath(folder);
    ASSERT_TRUE(tech.Write(folder + u"/Tech.tkh"_qs));
    QDir().mkpath(file(u"text"_qs));
    QFile stored(file(u"text/AAPL.TXT"_qs));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.close();
    answerMessages(QMessageBox::Ok);
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = folder + u"/Tech.tkh"_qs;
    editor.show();
    selectRow(editor, 0);
    click(&editor, u"&Remove"_qs);
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.ReadOnly())
            GTEST_SKIP() << readOnly.Reason().toStdString();
        messages.clear();
        click(&editor, u"Sa&ve symbol list"_qs);
    }
    EXPECT_EQ(messages, QStringList{u"Failed to store the file \""_qs + folder + u"/Tech.tkh\"! The folder \""_qs + folder
                                    + u"\" may not be written."_qs});
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(nameInFolder(ms, u"AAPL"_qs), u"Apple"_qs);
    EXPECT_TRUE(QFile::exists(file(u"text/AAPL.TXT"_qs)));
    TickhaulApp::CSymbolList after;
    ASSERT_TRUE(after.Read(folder + u"/Tech.tkh"_qs, true, false));
    EXPECT_EQ(after.m_arrSymbols, (QStringList{u"AAPL"_qs, u"INTC"_qs}));
}

} // namespace

namespace {

// The set-up wizard installs standard lists that name no folders: their downloads store in the
// default folders of the Data Folders settings. The editor's Remove finds a security's data
// there and its Save deletes it; a list of a layout of text files alone is saved without a
// MetaStock folder, one that writes MetaStock files once the folder is typed.
TEST_F(CDlgSymbolListEditorTest, RemoveAndSaveOfAWizardsListFindTheDataInTheDefaultFolders)
{
    const QByteArray standardList = "Tickhaul V7.1\r\n3\r\n\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\n"
                                    "Reserved\r\nALPH Inc\r\nALPH\r\nALPH\r\nBRVO Inc\r\nBRVO\r\nBRVO\r\nCHRL Inc\r\nCHRL\r\nCHRL\r\n";
    LoopbackServer server([&standardList](const QString &requested) -> QByteArray {
        if (QUrl::fromPercentEncoding(requested.toLatin1()) == u"/tkh/symbol lists71/USA/Nasdaq 100.txt")
            return standardList;
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    // Every question answered Yes: the wizard's lists that did come make the portfolio, removals go on.
    answerMessages(QMessageBox::Yes);
    {
        CAssDL wizard(u"Symbol Lists"_qs);
        wizard.show();
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(wizard.currentId(), CAssDL::SelectCountries);
        userCheck(wizard.CountriesPage()->CountryBox(24), true);
        wizard.CountriesPage()->NameField()->setText(file(u"usa"_qs));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(wizard.currentId(), CAssDL::Finished);
        QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
    }
    const QString list = env.tickhaulDir() + u"/Symbol Lists/USA/Nasdaq 100.tkh"_qs;
    const QByteArray installed = [&list] {
        QFile file(list);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(installed.isEmpty());
    const QStringList symbols{u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs};

    struct Case
    {
        const char *what;
        const char *nameTemplate;
        bool metaStock;
    };
    const Case cases[] = {{"text files alone, one for all", "ALL.txt", false},
                          {"MetaStock and text files of their own", "<SYMBOL>.txt", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list as the wizard made it, its securities' data where their downloads stored it.
        QFile rewritten(list);
        ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly));
        rewritten.write(installed);
        rewritten.close();
        QDir(file(u"ms"_qs)).removeRecursively();
        QDir(file(u"text"_qs)).removeRecursively();
        const CTextFormat format = SharedTextFiles::Format(QString::fromLatin1(c.nameTemplate));
        ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, c.metaStock ? 1 : 0);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
        for (const QString &symbol : symbols)
            writeRecords(file(u"ms"_qs), symbol, symbol + u" Inc"_qs, {{20240510, 10.0f}});
        const QStringList stored = SharedTextFiles::Write(format, file(u"text"_qs), list, symbols);
        const QString brvo = c.metaStock ? file(u"text/BRVO.TXT"_qs) : QString();

        CDlgSymbolListEditor editor;
        editor.show();
        UiPrompts::SetFileHandler([&list](QWidget *, const QString &, const QString &, const QString &, bool) { return list; });
        ASSERT_TRUE(userClick(&editor, u"O&pen symbol list"_qs));
        ASSERT_EQ(column(editor.table(), 1), symbols);
        ASSERT_EQ(editor.metaStockFolderEdit()->text(), QString());
        ASSERT_EQ(editor.asciiFolderEdit()->text(), QString());
        selectRow(editor, 1);
        messages.clear();
        click(&editor, u"&Remove"_qs);
        const QString deletes = c.metaStock
            ? u"BRVO: its records in the MetaStock folder "_qs + file(u"ms"_qs) + u"; its text file "_qs + brvo
            : u"BRVO: its lines in "_qs + SharedTextFiles::Named(stored) + u" of several securities"_qs;
        EXPECT_EQ(messages, QStringList{u"Warning: The securities will also be removed from the MetaStock and ASCII "
                                        "directory!\n\nSaving the symbol list deletes:\n"_qs + deletes});

        // Empty folder fields mean the default folders, MetaStock files written or not.
        messages.clear();
        click(&editor, u"Sa&ve symbol list"_qs);
        EXPECT_EQ(messages, QStringList{list + u" successfully saved!"_qs});
        EXPECT_FALSE(editor.m_bModified);
        TickhaulApp::CSymbolList saved;
        ASSERT_TRUE(saved.Read(list, true, false));
        EXPECT_EQ(saved.m_arrSymbols, (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
        EXPECT_EQ(saved.GetAsciiFolder(false), QString());
        EXPECT_EQ(saved.GetMetaStockFolder(false), QString());
        EXPECT_EQ(nameInFolder(file(u"ms"_qs), u"BRVO"_qs), c.metaStock ? QString() : u"BRVO Inc"_qs);
        if (c.metaStock) {
            EXPECT_FALSE(QFile::exists(brvo));
            EXPECT_TRUE(QFile::exists(file(u"text/ALPH.TXT"_qs)));
        } else {
            EXPECT_EQ(SharedTextFiles::SymbolsIn(stored), SharedTextFiles::Holding(stored, {u"ALPH"_qs, u"CHRL"_qs}, false));
        }
        UiPrompts::SetFileHandler(nullptr);
    }
}

// A case of a security "abc" whose files are one per security: its list (list.tkh) and another
// list (other.tkh) writing to the same text folder, each holding securities named "<symbol> Inc",
// and files of the folder, each with a line naming it and its last-date file. The other list is
// one of the open portfolio's, or of another portfolio.
struct CapitalsCase
{
    const char *what;
    QStringList listed;
    QStringList otherList;   // of another list, writing to the same folder
    QStringList files;
    QStringList own;         // of the files, those a removal of abc takes, asking first; a rename,
                             // which asks nothing, takes those of them named in abc's own case
    bool otherPortfolio = false;
};

const CapitalsCase capitalsCases[] = {
    {"ABC listed beside it", {u"abc"_qs, u"ABC"_qs}, {}, {u"ABC.TXT"_qs, u"abc.TXT"_qs}, {u"abc.TXT"_qs}},
    {"ABC listed, abc without a file of its case", {u"abc"_qs, u"ABC"_qs}, {}, {u"ABC.TXT"_qs}, {}},
    {"ABC in another list of the folder", {u"abc"_qs, u"XYZ"_qs}, {u"ABC"_qs}, {u"ABC.TXT"_qs, u"XYZ.TXT"_qs}, {}},
    {"ABC in another list, a file of each", {u"abc"_qs, u"XYZ"_qs}, {u"ABC"_qs}, {u"ABC.TXT"_qs, u"abc.TXT"_qs}, {u"abc.TXT"_qs}},
    {"no other security named so", {u"abc"_qs, u"XYZ"_qs}, {}, {u"ABC.TXT"_qs, u"XYZ.TXT"_qs}, {u"ABC.TXT"_qs}},
    {"abc never stored, ABC with its file in a list of another portfolio", {u"abc"_qs, u"XYZ"_qs}, {u"ABC"_qs},
     {u"ABC.TXT"_qs, u"XYZ.TXT"_qs}, {u"ABC.TXT"_qs}, true},
};

// The case's lists, portfolio (the one the program has open) and files in folder; the text folder.
QString writeCapitalsCase(const QString &folder, const CapitalsCase &c)
{
    const QString ascii = folder + u"/ascii"_qs;
    QDir().mkpath(ascii + u"/tk_ld"_qs);
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(folder + u"/ms"_qs);
    list.SetAsciiFolder(ascii);
    for (const QString &symbol : c.listed)
        list.m_arrNames << symbol + u" Inc"_qs;
    list.m_arrSymbols = list.m_arrDownloadSymbols = c.listed;
    EXPECT_TRUE(list.Write(folder + u"/list.tkh"_qs));
    list.m_arrNames.clear();
    for (const QString &symbol : c.otherList)
        list.m_arrNames << symbol + u" Inc"_qs;
    list.m_arrSymbols = list.m_arrDownloadSymbols = c.otherList;
    EXPECT_TRUE(list.Write(folder + u"/other.tkh"_qs));
    QFile portfolio(folder + u"/main.pfl"_qs);
    EXPECT_TRUE(portfolio.open(QIODevice::WriteOnly));
    portfolio.write(QByteArray("TKH Portfolio file\r\n0;USA;US groups\r\n\t1;") + folder.toUtf8() + "/list.tkh;List\r\n");
    if (!c.otherPortfolio)
        portfolio.write(QByteArray("\t1;") + folder.toUtf8() + "/other.tkh;Other\r\n");
    portfolio.close();
    if (c.otherPortfolio) {
        QFile elsewhere(folder + u"/elsewhere.pfl"_qs);
        EXPECT_TRUE(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.write(QByteArray("TKH Portfolio file\r\n0;USA;US groups\r\n\t1;") + folder.toUtf8() + "/other.tkh;Other\r\n");
    }
    TickhaulProfile::WriteProfileString(u"Directories"_qs, u"IntradayDLList"_qs, folder + u"/main.pfl"_qs);
    for (const QString &name : c.files) {
        QFile stored(ascii + u'/' + name);
        EXPECT_TRUE(stored.open(QIODevice::WriteOnly));
        stored.write((u"20240510 10.00 11.00 9.00 10.50 1000 "_qs + name + u"\r\n"_qs).toLatin1());
        QFile lastDate(SharedTextFiles::LastDateFile(ascii + u'/' + name));
        EXPECT_TRUE(lastDate.open(QIODevice::WriteOnly));
        lastDate.write("20240510\r\n0\r\n0\r\n");
    }
    return ascii;
}

// Each file of the folder with its content, the last-date files by "tk_ld/" and their names.
QMap<QString, QByteArray> filesOf(const QString &ascii)
{
    QMap<QString, QByteArray> files;
    for (const QString &sub : {QString(), u"tk_ld/"_qs}) {
        for (const QString &name : QDir(ascii + u'/' + sub).entryList(QDir::Files)) {
            QFile file(ascii + u'/' + sub + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[sub + name] = file.readAll();
        }
    }
    return files;
}

// With one file per security a file whose name differs from the security's only in case goes with
// it only where no other security of a list writing to that folder has that name: removing "abc"
// keeps ABC.TXT while ABC is listed there, in its list or another of the portfolio, and takes it
// (a file from a disk that kept other capitals) while it is not.
TEST_F(CDlgSymbolListEditorTest, RemoveTakesAFileNamedInOtherCapitalsOnlyWhenNoOtherSecurityHasThatName)
{
    downloadTextFilesOnly(SharedTextFiles::Format(u"<SYMBOL>.txt"_qs));
    answerMessages(QMessageBox::Ok);
    int index = 0;
    for (const CapitalsCase &c : capitalsCases) {
        SCOPED_TRACE(c.what);
        const QString folder = file(u"case%1"_qs.arg(++index));
        const QString ascii = writeCapitalsCase(folder, c);
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = folder + u"/list.tkh"_qs;
        editor.show();
        selectRow(editor, 0);
        messages.clear();
        click(&editor, u"&Remove"_qs);
        const QString warning = u"Warning: The securities will also be removed from the MetaStock and ASCII directory!"_qs;
        QStringList named;
        for (const QString &name : c.own)
            named << ascii + u'/' + name;
        EXPECT_EQ(messages, c.own.isEmpty() ? QStringList()
                                            : QStringList{warning + u"\n\nSaving the symbol list deletes:\nabc: its text file "_qs
                                                          + named.join(u", "_qs)});
        click(&editor, u"Sa&ve symbol list"_qs);
        QStringList left = c.files;
        for (const QString &name : c.own)
            left.removeAll(name);
        left.sort();
        EXPECT_EQ(QDir(ascii).entryList(QDir::Files, QDir::Name), left);
    }
}

// A rename, which asks nothing, takes only what is surely abc's: Modify "abc" to "xyz" and Save
// takes abc.TXT and its last date to xyz's names, and leaves ABC.TXT, with its last date, as it
// is: it may be the file of an ABC of a list the editor does not know of (of another portfolio),
// and a never stored abc moves nothing. Where both files are there, xyz.TXT is not "taken".
TEST_F(CDlgSymbolListEditorTest, RenameTakesAFileNamedInOtherCapitalsOnlyWhenNoOtherSecurityHasThatName)
{
    downloadTextFilesOnly(SharedTextFiles::Format(u"<SYMBOL>.txt"_qs));
    answerMessages(QMessageBox::Ok);
    int index = 0;
    for (const CapitalsCase &c : capitalsCases) {
        SCOPED_TRACE(c.what);
        const QString folder = file(u"case%1"_qs.arg(++index));
        const QString ascii = writeCapitalsCase(folder, c);
        QMap<QString, QByteArray> expected = filesOf(ascii);
        for (const QString &name : c.own) {
            if (!name.startsWith(u"abc."_qs))
                continue;
            expected[u"xyz.TXT"_qs] = expected.take(name);
            expected[u"tk_ld/xyz.TXT.ld"_qs] = expected.take(u"tk_ld/"_qs + name + u".ld"_qs);
        }
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = folder + u"/list.tkh"_qs;
        editor.show();
        selectRow(editor, 0);
        whenModalOf<CDlgAddSecurity>([](CDlgAddSecurity *modify) {
            userRetype(modify->symbolEdit(), u"xyz"_qs);
            EXPECT_TRUE(userClick(modify, u"&Apply changes"_qs));
        });
        click(&editor, u"&Modify"_qs);
        messages.clear();
        click(&editor, u"Sa&ve symbol list"_qs);
        EXPECT_EQ(messages, QStringList{folder + u"/list.tkh successfully saved!"_qs});
        EXPECT_EQ(filesOf(ascii), expected);
    }
}

// Cancel in the progress of a removal the Save carries out leaves the list as it was, the
// security in its place, and every file as it was; the message says the removal was cancelled
// and does not call the save a success.
TEST_F(CDlgSymbolListEditorTest, CancelOfTheRemovalAtSaveLeavesTheListAsItWas)
{
    const CTextFormat format = SharedTextFiles::Format(u"<DATE>.txt"_qs);
    downloadTextFilesOnly(format);
    const QString ascii = file(u"ascii"_qs);
    const QString path = file(u"Days.tkh"_qs);
    const QStringList symbols{u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs};
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(file(u"ms"_qs));
    list.SetAsciiFolder(ascii);
    for (const QString &symbol : symbols)
        list.m_arrNames << symbol + u" Inc"_qs;
    list.m_arrSymbols = list.m_arrDownloadSymbols = symbols;
    ASSERT_TRUE(list.Write(path));
    const QStringList days = SharedTextFiles::Write(format, ascii, path, symbols);
    const QMap<QString, QStringList> daysBefore = SharedTextFiles::SymbolsIn(days);
    QFile listFile(path);
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
    const QByteArray listBefore = listFile.readAll();
    listFile.close();
    answerMessages(QMessageBox::Ok);
    // Cancel is clicked in the progress window as the removal reads its first file.
    bool cancelled = false;
    CQuoteTextFile::SetReadHook([&cancelled](const QString &) {
        if (std::exchange(cancelled, true))
            return;
        QMetaObject::invokeMethod(qApp, [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<CDlgProgress *>(window);
                if (progress && progress->isVisible()) {
                    EXPECT_TRUE(userClick(progress, u"Cancel"_qs));
                }
            }
        }, QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    });
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = path;
    editor.show();
    selectRow(editor, 1);
    click(&editor, u"&Remove"_qs);
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    CQuoteTextFile::SetReadHook({});
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(messages, QStringList{u"The removal was cancelled: "_qs + path
                                    + u" still lists the securities it did not remove, their data as it was.\nBRVO stays in the "
                                      "list: The removal was stopped: its files are as they were."_qs});
    EXPECT_EQ(column(editor.table(), 1), symbols);
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(listFile.readAll(), listBefore);
    EXPECT_EQ(SharedTextFiles::SymbolsIn(days), daysBefore);
    EXPECT_FALSE(editor.m_bModified);
}

// A removal that finds files of an earlier file-name layout (days of all securities, before files
// of their own) names them in its question as files it does not search; they stay as they are.
TEST_F(CDlgSymbolListEditorTest, RemoveNamesTheFilesOfAnEarlierLayoutItDoesNotSearch)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    const QString ascii = file(u"ascii"_qs);
    const QString path = file(u"Layouts.tkh"_qs);
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(file(u"ms"_qs));
    list.SetAsciiFolder(ascii);
    list.m_arrNames = QStringList{u"Golf Inc"_qs, u"Hotel Inc"_qs};
    list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"GOLF"_qs, u"HOTL"_qs};
    ASSERT_TRUE(list.Write(path));
    // Written first one file a day, then one file a security.
    const QStringList days = SharedTextFiles::Write(SharedTextFiles::Format(u"<DATE>.txt"_qs), ascii, path, {u"GOLF"_qs, u"HOTL"_qs});
    const CTextFormat format = SharedTextFiles::Format(u"<SYMBOL>.txt"_qs);
    const QStringList own = SharedTextFiles::Write(format, ascii, path, {u"GOLF"_qs, u"HOTL"_qs});
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
    const QMap<QString, QStringList> daysBefore = SharedTextFiles::SymbolsIn(days);
    answerMessages(QMessageBox::Ok);
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = path;
    editor.show();
    selectRow(editor, 0);
    messages.clear();
    click(&editor, u"&Remove"_qs);
    EXPECT_EQ(messages, QStringList{u"Warning: The securities will also be removed from the MetaStock and ASCII directory!"
                                    "\n\nSaving the symbol list deletes:\nGOLF: its text file "_qs
                                    + ascii + u"/GOLF.TXT\n\nThese stay as they are:\nGOLF: "_qs + SharedTextFiles::Named(days)
                                    + u" named as an earlier file-name layout names them: only the current layout's files "
                                      "are searched"_qs});
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_FALSE(QFile::exists(ascii + u"/GOLF.TXT"_qs));
    EXPECT_TRUE(QFile::exists(ascii + u"/HOTL.TXT"_qs));
    EXPECT_EQ(SharedTextFiles::SymbolsIn(days), daysBefore);
}

// A removed security whose text file another program keeps returns to the list before Save
// writes it; when that write finds the list changed by another Tickhaul meanwhile, the user is
// asked, and a No leaves the editor unsaved, asking at Close, never telling the list saved.
TEST_F(CDlgSymbolListEditorTest, AListTheEditorCouldNotWriteAgainStaysUnsaved)
{
    const QString path = file(u"Held.tkh"_qs);
    {
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(file(u"ms/USA"_qs));
        list.SetAsciiFolder(file(u"text"_qs));
        list.m_arrNames = QStringList{u"Microsoft"_qs, u"Intl Business Machines"_qs};
        list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
        ASSERT_TRUE(list.Write(path));
    }
    QDir().mkpath(file(u"text"_qs));
    const QString msftText = file(u"text/MSFT.TXT"_qs);
    QFile text(msftText);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("20240102 10.50\r\n");
    text.close();
    UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        messages << text;
        return text.startsWith(u"Do you want to save"_qs) ? QMessageBox::Cancel : QMessageBox::Ok;
    });
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = path;
    editor.show();
    selectRow(editor, 0);
    click(&editor, u"&Remove"_qs);
    ASSERT_EQ(column(editor.table(), 1), QStringList{u"IBM"_qs});

    // Another program holds the text file; while the removal waits for it, another Tickhaul
    // adds a security to the list.
    FileLockedElsewhere held(msftText);
    ASSERT_TRUE(held.Locked());
    const LockWaitFor briefly(std::chrono::milliseconds(300));
    bool changed = false;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &locked) {
        if (step != MetaStockFile::Step::LockWaitBegins || locked != msftText || changed)
            return;
        TickhaulApp::CSymbolList other;
        other.Read(path, true, false);
        other.m_arrNames.Add(u"Oracle"_qs);
        other.m_arrSymbols.Add(u"ORCL"_qs);
        other.m_arrDownloadSymbols.Add(u"ORCL"_qs);
        changed = other.Write(path);
    });
    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    MetaStockFile::SetStepHook({});
    ASSERT_TRUE(changed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(path + u" was changed by another program since you opened it"_qs))
        << messages.first().toStdString();
    // It returns to the row it had.
    EXPECT_EQ(column(editor.table(), 1), (QStringList{u"MSFT"_qs, u"IBM"_qs}));
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(nameInFolder(file(u"ms/USA"_qs), u"MSFT"_qs), u"Microsoft"_qs);
    EXPECT_TRUE(QFile::exists(msftText));
    messages.clear();
    click(&editor, u"&Close"_qs);
    EXPECT_EQ(messages, QStringList{u"Do you want to save the changes you have made?"_qs});
    EXPECT_TRUE(editor.isVisible());
}

// Lines the removal could not take out (the layout's lines do not say whose they are) are told in
// the one message of the save, which does not leave it at "successfully saved".
TEST_F(CDlgSymbolListEditorTest, ASaveThatLeftLinesSaysSoInItsMessage)
{
    CTextFormat format = SharedTextFiles::Format(u"ALL.txt"_qs);
    format.m_bSymbol = 0;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    const QString path = file(u"Lines.tkh"_qs);
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(file(u"ms/USA"_qs));
    list.SetAsciiFolder(file(u"text"_qs));
    list.m_arrNames = QStringList{u"Microsoft"_qs, u"Intl Business Machines"_qs};
    list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
    ASSERT_TRUE(list.Write(path));
    const QStringList shared = SharedTextFiles::Write(format, file(u"text"_qs), path, {u"MSFT"_qs, u"IBM"_qs});
    answerMessages(QMessageBox::Ok);
    CDlgSymbolListEditor editor;
    editor.m_strPathToOpen = path;
    editor.show();
    selectRow(editor, 0);
    click(&editor, u"&Remove"_qs);
    messages.clear();
    click(&editor, u"Sa&ve symbol list"_qs);
    EXPECT_EQ(messages, QStringList{path + u" successfully saved!\n\nNot all the data of the securities you "
                                           "removed has been deleted:\nMSFT: "_qs
                                    + shared.value(0) + u" keeps its lines: they do not say whose they are."_qs});
    EXPECT_FALSE(editor.m_bModified);
}

} // namespace
