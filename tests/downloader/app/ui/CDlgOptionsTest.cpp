/*
 * Checks the options sheet with its download, connection and preferences pages. A page takes its
 * values from the DownloadOptions section of the profile, and Apply writes them back for the pages
 * that have been shown, after checking them. The tests set profile values before building the
 * sheet, change fields, click Apply and then look at the profile and the recorded messages. The
 * proxy password takes another way and ends in the secret store, which is an in-memory one here.
 */
#include "downloader/app/ui/CDlgDownloadOptions.h"
#include "downloader/app/ui/CDlgInetConSett.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CDlgPreferences.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/secrets/SecretStore.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The secret store and the message handler are global and point into the fixture. TearDown resets
// both before the members are destroyed.
class CDlgOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SecretStore::SetInstance(&secrets);
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        UiPrompts::SetMessageHandler(nullptr);
        SecretStore::SetInstance(nullptr);
    }
    static QString option(const char *name)
    {
        // The default "unset" tells a value that was never written from one that was saved empty.
        return TickhaulProfile::GetProfileString(u"DownloadOptions"_qs, QString::fromLatin1(name), u"unset"_qs);
    }

    TestEnvironment env;
    MemorySecretStore secrets;
    QStringList messages;
};

TEST_F(CDlgOptionsTest, DefaultsAndOnlyShownPagesSaved)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_iMSFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoFillDays"_qs, 0);
    // The two values above have to be in the profile by now, as the page shows them from the
    // start: the format gives the capacity of 2000 symbols, and auto-fill being off leaves the
    // server field disabled.
    CDlgOptions sheet;
    sheet.show();
    CDlgDownloadOptions *page = sheet.DownloadPage();
    EXPECT_TRUE(page->m_metaStock->isChecked());
    EXPECT_FALSE(page->m_ascii->isChecked());
    EXPECT_FALSE(page->m_formatFile->isEnabled());
    EXPECT_EQ(page->m_formatFile->text(), env.tickhaulDir() + u"/aps.cfg"_qs);
    EXPECT_EQ(page->m_dividend->currentText(), u"100"_qs);
    EXPECT_EQ(page->m_capacity->text(), u"(2000 symbols per directory)"_qs);
    EXPECT_FALSE(page->m_server->isEnabled());
    // Clicks on the box itself, near the left edge, since the middle of a wide check box may lie
    // beyond its label.
    QTest::mouseClick(page->m_autoFill, Qt::LeftButton, {}, QPoint(6, page->m_autoFill->height() / 2));
    EXPECT_TRUE(page->m_server->isEnabled());

    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(option("m_bMetaStockFormat"), u"1"_qs);
    EXPECT_EQ(option("m_strRefillDays"), u"3"_qs);
    // The combo's index is saved and not its text: the entry shown as 100 is stored as 1.
    EXPECT_EQ(option("m_iDividend"), u"1"_qs);
    EXPECT_EQ(option("m_bAutoFillDays"), u"1"_qs);
    // Pages never shown write nothing.
    EXPECT_EQ(option("m_strSimDownloads"), u"unset"_qs);
    EXPECT_EQ(option("m_bExpandGroupItems"), u"unset"_qs);
    EXPECT_TRUE(messages.isEmpty());
}

// A fresh program folder has no format file yet: defining one starts from the default format,
// without a message that it could not be loaded.
TEST_F(CDlgOptionsTest, DefiningTheFormatInAFreshFolderStartsFromTheDefault)
{
    CDlgOptions sheet;
    sheet.show();
    ASSERT_FALSE(QFileInfo::exists(sheet.DownloadPage()->m_formatFile->text()));
    bool opened = false;
    QString dateFormat;
    QStringList shownThen;
    // Must be set up before the click, because the click opens a modal dialog and returns only
    // once that is closed. The locals captured by reference are still alive then.
    whenModalOf<CDlgASCIIFileFormat>([&](CDlgASCIIFileFormat *editor) {
        opened = true;
        // Copied while the editor is open, so that a message raised before it appeared can be told
        // from a later one.
        shownThen = messages;
        dateFormat = editor->combo(u"m_strDateFormat"_qs)->currentText();
        EXPECT_TRUE(userClick(editor, u"Cancel"_qs));
    });
    ASSERT_TRUE(userClick(sheet.DownloadPage(), u"De&fine a custom ASCII file format"_qs));
    // Shows that the callback really ran; otherwise the empty list of messages below would prove
    // nothing.
    EXPECT_TRUE(opened);
    EXPECT_EQ(shownThen, QStringList());
    EXPECT_EQ(dateFormat, u"YYYYMMDD"_qs);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CDlgOptionsTest, NoFormatIsRefused)
{
    CDlgOptions sheet;
    sheet.show();
    sheet.DownloadPage()->m_metaStock->setChecked(false);
    sheet.accept();
    EXPECT_EQ(messages, QStringList{u"Please select a file format!"_qs});
    // The refusal also ticks MetaStock again, so the sheet stays open with a valid choice.
    EXPECT_TRUE(sheet.DownloadPage()->m_metaStock->isChecked());
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(CDlgOptionsTest, ConnectionChecks)
{
    CDlgOptions sheet;
    sheet.show();
    // Turning to the page is what loads it, and only then do its fields hold values to check.
    sheet.Pages()->setCurrentIndex(1);
    CDlgInetConSett *page = sheet.ConnectionPage();
    ASSERT_TRUE(page->IsLoaded());
    EXPECT_EQ(page->m_simDownloads->text(), u"20"_qs);
    EXPECT_EQ(page->m_timeOutInterval->currentText(), u"60"_qs);
    EXPECT_FALSE(page->m_proxyName->isEnabled());

    struct Row { const char *downloads; const char *message; };
    // The allowed range is 1 to 20: the values just outside it, 0 and 21, are refused with a
    // message each, and 20 passes. A null message means that none may come.
    const Row rows[] = {{"0", "The number of simultaneous downloads must be greater than 0!"},
                        {"21", "The number of simultaneous downloads cannot be greater than 20!"},
                        {"20", nullptr}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.downloads);
        messages.clear();
        page->m_simDownloads->setText(QString::fromLatin1(row.downloads));
        ASSERT_TRUE(userClick(&sheet, u"Apply"_qs));
        EXPECT_EQ(messages.value(0), row.message ? QString::fromLatin1(row.message) : QString());
    }
    EXPECT_EQ(option("m_strSimDownloads"), u"20"_qs);
    EXPECT_EQ(option("m_strInitDelay"), u"0"_qs);

    messages.clear();
    // A proxy needs a name only once it is switched on; the rows above were applied with the name
    // field disabled.
    page->m_proxy->setChecked(true);
    page->m_proxyName->clear();
    page->m_proxyUser->setText(u"joe"_qs);
    ASSERT_TRUE(userClick(&sheet, u"Apply"_qs));
    EXPECT_EQ(messages.value(0), u"You have to enter a proxy server name!"_qs);
    EXPECT_EQ(sheet.Pages()->currentIndex(), 1);

    page->m_proxyName->setText(u"proxy.example"_qs);
    page->m_proxyPassword->setText(u"s3cret"_qs);
    messages.clear();
    ASSERT_TRUE(userClick(&sheet, u"Apply"_qs));
    EXPECT_EQ(messages, QStringList());
    // The password goes to the secret store, never to the settings.
    EXPECT_EQ(option("m_strProxyPassword"), u"unset"_qs);
    // The store's key is the profile section and the value's name, joined by a slash. A missing
    // entry reads as empty text and fails the comparison.
    EXPECT_EQ(secrets.Read(u"DownloadOptions/m_strProxyPassword"_qs).value_or(QString()), u"s3cret"_qs);
    EXPECT_EQ(option("m_strProxyName"), u"proxy.example"_qs);

    messages.clear();
    page->m_dialUp->setChecked(true);
    // Index -1 leaves the combo without a selection, which is refused once dial-up is switched on.
    page->m_connection->setCurrentIndex(-1);
    ASSERT_TRUE(userClick(&sheet, u"Apply"_qs));
    EXPECT_EQ(messages.value(0), u"Please select a valid dial-up connection!"_qs);
}

TEST_F(CDlgOptionsTest, PreferencesStoreComboIndex)
{
    // Index 0 must show as 1 second: the profile holds the position in the list, which starts at
    // 1.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, 0);
    CDlgOptions sheet;
    sheet.show();
    sheet.Pages()->setCurrentIndex(2);
    CDlgPreferences *page = sheet.PreferencesPage();
    EXPECT_EQ(page->m_seconds->currentText(), u"1"_qs);
    EXPECT_EQ(page->m_chartProgram->currentText(), u"Glintchart"_qs);
    EXPECT_EQ(page->m_daysAgo->currentText(), u"10"_qs);
    page->m_seconds->setCurrentText(u"31"_qs);
    messages.clear();
    ASSERT_TRUE(userClick(&sheet, u"Apply"_qs));
    EXPECT_EQ(messages, QStringList());
    // The entry 31 stands at index 30, and that index is what is saved.
    EXPECT_EQ(option("m_iSecondsStart"), u"30"_qs);
    EXPECT_EQ(option("m_bExpandGroupItems"), u"1"_qs);
}

} // namespace
