/*
 * Drives the setup wizard through its pages as a user would, from the choice of lists to the
 * finished portfolio. One path goes over the countries page, which uses installed lists or fetches
 * them from a server; the other scans for MetaStock folders and makes a list for each by rules.
 * Both end with the portfolioCreated signal, whose path the tests collect and read back. Message
 * boxes are answered by a handler that records their text, so a refused step shows as a message
 * and an unchanged page.
 */
#include "downloader/app/AnsiLines.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/CAssDefineRules.h"
#include "downloader/app/ui/CAssSelCountries.h"
#include "downloader/app/ui/CAssSelRootDir.h"
#include "downloader/app/ui/CAssSelectLists.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The handler captures the fixture, so it must be taken out in TearDown, before the messages it
// writes to are destroyed. It answers Ok to everything; a test that needs another answer sets its
// own handler, which TearDown removes as well.
class CAssDLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { UiPrompts::SetMessageHandler(nullptr); }
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    void makeFolder(const QString &folder, const QStringList &symbols)
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (const QString &symbol : symbols)
        {
            // The ASSERT macros return from this helper only, so the calling test runs on after a
            // failure here. They also require the helper to return void.
            ASSERT_EQ(writer.CreateSecurity(symbol, u"Name "_qs + symbol, 1), 0);
            ASSERT_EQ(writer.AppendRecord(20240102, 0, 1, 1, 1, 1, 100, 0), 0);
        }
        writer.CloseDirectory();
    }
    void clickNext(CAssDL &wizard) { QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton); }

    TestEnvironment env;
    QStringList messages;
};

TEST_F(CAssDLTest, StandardListsOfCountries)
{
    // A list already installed in the program folder lets this path finish without a server.
    QDir().mkpath(env.tickhaulDir() + u"/Symbol Lists/USA"_qs);
    QFile(env.tickhaulDir() + u"/Symbol Lists/USA/Dow.tkh"_qs).open(QIODevice::WriteOnly);
    CAssDL wizard(u"Tickhaul"_qs);
    QStringList created;
    QObject::connect(&wizard, &CAssDL::portfolioCreated, [&created](const QString &path) { created << path; });
    // A QWizard has no current page until it is shown; showing it starts it at the first page, so
    // this must come before the first Next.
    wizard.show();
    EXPECT_TRUE(wizard.SelectListsPage()->StandardChoice()->isChecked());
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::SelectCountries);

    CAssSelCountries *page = wizard.CountriesPage();
    clickNext(wizard);
    // value(0) gives an empty string when no message came, so the check fails cleanly where
    // first() would not be allowed.
    EXPECT_EQ(messages.value(0), u"Please select a least one country!"_qs);
    EXPECT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    page->CountryBox(24)->setChecked(true);
    page->NameField()->setText(file(u"Lists/Mine.PFL"_qs));
    QDir().mkpath(file(u"Lists"_qs));
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::Finished);
    ASSERT_EQ(created.size(), 1);
    // The name typed as Mine.PFL is written in lower case, while its folder Lists keeps its
    // spelling.
    EXPECT_EQ(created.first(), file(u"Lists/mine.pfl"_qs));
    QStringList lines;
    ASSERT_TRUE(AnsiLines::ReadLines(created.first(), lines));
    EXPECT_EQ(lines, (QStringList{u"TKH Portfolio file"_qs, u"0;USA;"_qs,
                                  u"\t1;"_qs + env.tickhaulDir() + u"/Symbol Lists/USA/Dow.tkh;"_qs}));
    // The wizard itself is on screen, so an invisible button here means that the last page hides
    // it.
    EXPECT_FALSE(wizard.button(QWizard::BackButton)->isVisible());
}

TEST_F(CAssDLTest, CountriesWithoutListsSayWhyAndCreateNoPortfolio)
{
    // No list installed and no server to fetch them from: the page says so and stays.
    CAssDL wizard(u"Tickhaul"_qs);
    QStringList created;
    QObject::connect(&wizard, &CAssDL::portfolioCreated, [&created](const QString &path) { created << path; });
    wizard.show();
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    CAssSelCountries *page = wizard.CountriesPage();
    page->CountryBox(24)->setChecked(true);
    page->NameField()->setText(file(u"Mine.pfl"_qs));
    clickNext(wizard);
    // One click must give one message, with the reason and the missing lists together in it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"No symbol list could be installed for USA: no server for symbol lists is set."_qs))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(u"Download > Options > URL Properties"_qs));
    EXPECT_TRUE(messages.first().contains(u"Missing lists: "_qs));
    EXPECT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(QFile::exists(file(u"Mine.pfl"_qs)));

    // A server that does not answer with the lists: the same, naming it.
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, u"http://127.0.0.1:9"_qs);
    // Without this the message of the first attempt would still be counted below.
    messages.clear();
    clickNext(wizard);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"the server http://127.0.0.1:9 did not send them"_qs)) << messages.first().toStdString();
    EXPECT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    EXPECT_TRUE(created.isEmpty());
}

// A server that has only some of a country's lists: the missing ones are named and the user
// decides whether the portfolio is made of the others; No leaves no portfolio.
TEST_F(CAssDLTest, AServerWithOnlySomeListsIsNoSilentSuccess)
{
    // The list's name contains spaces, which arrive percent-encoded, so the path is decoded before
    // it is compared. One list is answered with its text, every other request with a complete 404
    // response.
    LoopbackServer server([](const QString &requested) -> QByteArray {
        if (QUrl::fromPercentEncoding(requested.toLatin1()) == u"/tkh/symbol lists71/USA/Nasdaq 100.txt")
            return "Tickhaul V7.1\r\n1\r\nServerFolder\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\n"
                   "Reserved\r\nApple\r\nAAPL\r\nAAPL\r\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    CAssDL wizard(u"Tickhaul"_qs);
    QStringList created;
    QObject::connect(&wizard, &CAssDL::portfolioCreated, [&created](const QString &path) { created << path; });
    wizard.show();
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    CAssSelCountries *page = wizard.CountriesPage();
    page->CountryBox(24)->setChecked(true);
    page->NameField()->setText(file(u"Mine.pfl"_qs));
    clickNext(wizard);      // answered Ok, which is no Yes
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"Not every standard symbol list could be installed: the server "_qs))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(u"Dow Jones 30 Industrials"_qs));
    // The list that did arrive must not be named among the missing ones; the comma makes the
    // search look for an entry of that enumeration.
    EXPECT_FALSE(messages.first().contains(u"Nasdaq 100,"_qs));
    EXPECT_EQ(wizard.currentId(), CAssDL::SelectCountries);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(QFile::exists(file(u"Mine.pfl"_qs)));

    // The same page is tried again with Yes as the answer, and only then may the portfolio be
    // written.
    UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        messages << text;
        return QMessageBox::Yes;
    });
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::Finished);
    ASSERT_EQ(created.size(), 1);
    QStringList lines;
    ASSERT_TRUE(AnsiLines::ReadLines(created.first(), lines));
    // The portfolio names only the list that could be installed. It was served as .txt and is
    // stored as .tkh.
    EXPECT_EQ(lines, (QStringList{u"TKH Portfolio file"_qs, u"0;USA;"_qs,
                                  u"\t1;"_qs + env.tickhaulDir() + u"/Symbol Lists/USA/Nasdaq 100.tkh;"_qs}));
}

TEST_F(CAssDLTest, ListsFromMetaStockFolders)
{
    makeFolder(file(u"ms/Stocks"_qs), {u"BARC"_qs, u"VOD"_qs});
    makeFolder(file(u"ms/Funds"_qs), {u"FND"_qs});
    // Has to be written before the wizard is built; the first test shows that without it the
    // standard lists are chosen.
    TickhaulProfile::WriteProfileInt(u"Wizard"_qs, u"m_List"_qs, 0);
    CAssDL wizard(u"Symbol Lists"_qs);
    QStringList created;
    QObject::connect(&wizard, &CAssDL::portfolioCreated, [&created](const QString &path) { created << path; });
    wizard.show();
    EXPECT_TRUE(wizard.SelectListsPage()->MetaStockChoice()->isChecked());
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::SelectRootDir);

    CAssSelRootDir *root = wizard.RootDirPage();
    root->DirectoryField()->setText(file(u"ms"_qs));
    // A cancelled scan leaves no partial result and no message.
    WorkerProgress::SetCancelHook([] { return true; });
    ASSERT_TRUE(userClick(root, u"&Start scan"_qs));
    WorkerProgress::SetCancelHook(nullptr);
    EXPECT_EQ(root->FolderList()->topLevelItemCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(userClick(root, u"&Start scan"_qs));
    // The folder ms holds no securities itself, so only its two subfolders are listed.
    ASSERT_EQ(root->FolderList()->topLevelItemCount(), 2);
    clickNext(wizard);
    EXPECT_EQ(messages.value(0), u"Select at least one MetaStock directory!"_qs);
    // A check box reacts only on its box and label, and its widget can be wider than both.
    // Clicking 6 pixels from the left edge at half height hits the box itself.
    QTest::mouseClick(root->SelectAllBox(), Qt::LeftButton, {}, QPoint(6, root->SelectAllBox()->height() / 2));
    EXPECT_TRUE(root->SelectAllBox()->isChecked());
    EXPECT_EQ(root->FolderList()->topLevelItem(0)->checkState(0), Qt::Checked);
    clickNext(wizard);
    // Still the one message from before: with the folders ticked, Next raised no new one.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    ASSERT_EQ(wizard.currentId(), CAssDL::DefineRules);

    CAssDefineRules *rules = wizard.RulesPage();
    ASSERT_EQ(rules->m_directories.size(), 2);
    rules->SuffixField()->setText(u".L"_qs);
    ASSERT_TRUE(rules->ShowFirstSymbols(file(u"ms/Stocks"_qs)));
    // The preview already applies the suffix, before any list has been made.
    EXPECT_EQ(rules->PreviewLabel()->text(), u"VOD.L"_qs);
    // With folders left, Next starts the page again at the first folder.
    clickNext(wizard);
    EXPECT_TRUE(messages.last().startsWith(u"You did not create a symbol list"_qs));
    EXPECT_EQ(rules->m_currentDirectory, 0);
    // One click makes the lists of every remaining folder.
    rules->ApplyToAllBox()->setChecked(true);
    QTest::mouseClick(rules->CreateButton(), Qt::LeftButton);
    // Both folders were used up by the one click, so there is nothing left to create and Next can
    // go on.
    EXPECT_EQ(rules->DirectoryLabel()->text(), u"No directories left!"_qs);
    EXPECT_FALSE(rules->CreateButton()->isEnabled());
    clickNext(wizard);
    ASSERT_EQ(wizard.currentId(), CAssDL::Finished);
    ASSERT_EQ(created, QStringList{env.tickhaulDir() + u"/default.pfl"_qs});
    QStringList lines;
    ASSERT_TRUE(AnsiLines::ReadLines(created.first(), lines));
    // Each list lies in its own folder and carries that folder's name. The order of the entries is
    // left open.
    EXPECT_TRUE(lines.contains(u"1;"_qs + file(u"ms/Stocks/Stocks.tkh"_qs) + u';'));
    EXPECT_TRUE(lines.contains(u"1;"_qs + file(u"ms/Funds/Funds.tkh"_qs) + u';'));
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"Wizard"_qs, u"m_bSelAll"_qs, 0), 1);
}

TEST_F(CAssDLTest, EmptyRangeIsRefused)
{
    CAssDL wizard(u"Symbol Lists"_qs);
    CAssDefineRules *rules = wizard.RulesPage();
    // The page is driven without the wizard being shown, so the folders that the scan page would
    // hand over are set by hand, before initializePage starts on them.
    rules->m_directories = {file(u"none"_qs)};
    rules->initializePage();
    rules->CloseBox()->setChecked(true);
    rules->CloseToField()->clear();
    // The folder does not exist, yet the range is the only complaint: the rules are checked before
    // a list is attempted.
    rules->CreateSymbolList();
    EXPECT_EQ(messages, QStringList{u"Enter valid range values!"_qs});
    EXPECT_TRUE(rules->m_createdLists.isEmpty());
}

} // namespace
