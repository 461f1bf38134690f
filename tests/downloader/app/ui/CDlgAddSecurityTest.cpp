#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/Launcher.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/LookUpPages.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class CDlgAddSecurityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BusyGuard::install();
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
        Launcher::SetHandler([this](const Launcher::Launch &launch) {
            opened << launch.target;
            return true;
        });
    }
    void TearDown() override
    {
        UiPrompts::SetMessageHandler(nullptr);
        Launcher::SetHandler(nullptr);
    }
    // The dialog on screen and active, as the symbol-list editor's Add leaves it.
    static void showActive(QDialog &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Clicks into the field and types the text over what it holds.
    static void userType(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    TestEnvironment env;
    QStringList messages;
    QStringList opened;
};

// The look-up button's main part opens the Yahoo look-up page, by a click or its Alt key; its
// arrow drops the menu of the look-up services, each opening its own page.
TEST_F(CDlgAddSecurityTest, TheLookUpButtonOpensYahooAndItsArrowTheOtherServicesPages)
{
    CDlgAddSecurity dialog;
    showActive(dialog);
    auto *lookUp = qobject_cast<QToolButton *>(buttonOf(&dialog, u"&Look up..."_qs));
    ASSERT_NE(lookUp, nullptr) << "the look-up is no drop-down button";
    ASSERT_NE(lookUp->menu(), nullptr);
    const QString yahoo = LookUpPages::Yahoo(u"us"_qs);

    userClick(lookUp);
    EXPECT_EQ(opened, QStringList{yahoo});
    opened.clear();
    QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([this] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{yahoo});

    const struct { QString item, page; } items[] = {
        {u"Yahoo"_qs, yahoo},
        {QuoteSources::IntradayWebName, LookUpPages::IntradaySymbolSearch()},
        {u"MSN"_qs, LookUpPages::MsnSymbolFinder()},
    };
    for (const auto &item : items) {
        SCOPED_TRACE(item.item.toStdString());
        opened.clear();
        QAction *action = menuItemNamed(lookUp->menu()->actions(), item.item);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(userChooseDropDownItem(lookUp, action));
        EXPECT_EQ(opened, QStringList{item.page});
        EXPECT_TRUE(dialog.isVisible());
    }
    // A service without a known page is listed but cannot be chosen; the arrow opens no page.
    opened.clear();
    QAction *wallstreet = menuItemNamed(lookUp->menu()->actions(), u"Wallstreetcity"_qs);
    ASSERT_NE(wallstreet, nullptr);
    EXPECT_FALSE(userChooseDropDownItem(lookUp, wallstreet));
    EXPECT_EQ(opened, QStringList());
}

// Add checks the fields in order, each empty one named with the focus put into it, and the
// dialog stays open; with all three filled it closes and keeps its two options.
TEST_F(CDlgAddSecurityTest, AddNamesTheFirstEmptyFieldAndPutsTheFocusThere)
{
    const QString downloadMessage = u"You have to enter a symbol that uses Yahoo to identify a security!\n"
                                    "For symbol lookup click on the \"Look up\" button."_qs;
    const struct { QString name, symbol, downloadSymbol, message; int focus; } cases[] = {
        {{}, u"MSFT"_qs, u"MSFT"_qs, u"You have to enter a security name!"_qs, 0},
        {u"Microsoft"_qs, {}, {}, u"You have to enter a security symbol!"_qs, 1},
        {u"Microsoft"_qs, u"MSFT"_qs, {}, downloadMessage, 2},
        {u"Microsoft"_qs, u"MSFT"_qs, u"MSFT"_qs, {}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages.clear();
        CDlgAddSecurity dialog;
        showActive(dialog);
        QLineEdit *fields[] = {dialog.nameEdit(), dialog.symbolEdit(), dialog.downloadSymbolEdit()};
        userType(fields[0], c.name);
        userType(fields[1], c.symbol);
        userType(fields[2], c.downloadSymbol);
        userClick(dialog.duplicatesBox());
        ASSERT_TRUE(userClick(&dialog, u"&Add"_qs));
        if (c.focus < 0) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.m_strDownloadSymbol, u"MSFT"_qs);
            EXPECT_EQ(TickhaulProfile::GetProfileInt(u"AppendSecurity"_qs, u"m_bCheckForDupRecords"_qs, 0), 1);
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), fields[c.focus]);
            // Nothing is kept before a successful Add.
            EXPECT_EQ(TickhaulProfile::GetProfileInt(u"AppendSecurity"_qs, u"m_bCheckForDupRecords"_qs, 0), 0);
        }
    }
}

// With "Enter download symbol only" ticked, the download symbol typed is the name and the symbol
// too, and the two fields cannot be typed into; the choice is kept for the next dialog.
TEST_F(CDlgAddSecurityTest, TheDownloadSymbolAloneFillsNameAndSymbol)
{
    {
        CDlgAddSecurity dialog;
        showActive(dialog);
        EXPECT_TRUE(dialog.nameEdit()->isEnabled());
        userClick(dialog.autoFillBox());
        EXPECT_FALSE(dialog.nameEdit()->isEnabled());
        EXPECT_FALSE(dialog.symbolEdit()->isEnabled());
        userType(dialog.downloadSymbolEdit(), u"BMW.DE"_qs);
        EXPECT_EQ(dialog.nameEdit()->text(), u"BMW.DE"_qs);
        EXPECT_EQ(dialog.symbolEdit()->text(), u"BMW.DE"_qs);
        ASSERT_TRUE(userClick(&dialog, u"&Add"_qs));
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strName, u"BMW.DE"_qs);
        EXPECT_EQ(dialog.m_strSymbol, u"BMW.DE"_qs);
    }
    CDlgAddSecurity again;
    showActive(again);
    EXPECT_TRUE(again.autoFillBox()->isChecked());
    EXPECT_FALSE(again.nameEdit()->isEnabled());
    // Unticked, the name and symbol are the user's own again.
    userClick(again.autoFillBox());
    EXPECT_TRUE(again.nameEdit()->isEnabled());
    userType(again.downloadSymbolEdit(), u"SIE.DE"_qs);
    EXPECT_EQ(again.nameEdit()->text(), QString());
    EXPECT_EQ(again.symbolEdit()->text(), QString());
}

// The dividend scan's question, left alone, answers itself Yes after its fifteen seconds; the
// question that does not confirm itself waits for the user.
TEST_F(CDlgAddSecurityTest, TheRecalculateQuestionConfirmsItselfWhenLeftAlone)
{
    CDlgApplyChanges automatic(u"A dividend was distributed for the symbols below.\r\n"_qs, true);
    EXPECT_EQ(automatic.windowTitle(), u"Recalculate Entire History"_qs);
    QTimer *confirm = automatic.findChild<QTimer *>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->isActive());
    EXPECT_EQ(confirm->interval(), CDlgApplyChanges::AutoConfirmMilliseconds);
    EXPECT_EQ(CDlgApplyChanges::AutoConfirmMilliseconds, 15000);
    // (Its time is shortened, not its way: the timer's own tick ends the dialog.)
    whenModalOf<CDlgApplyChanges>([confirm](CDlgApplyChanges *) { confirm->start(10); });
    EXPECT_EQ(automatic.exec(), QDialog::Accepted);

    CDlgApplyChanges asking(u"Changes"_qs, false);
    EXPECT_EQ(asking.windowTitle(), u"Apply Changes?"_qs);
    EXPECT_EQ(asking.findChild<QTimer *>(), nullptr);
    whenModalOf<CDlgApplyChanges>([](CDlgApplyChanges *question) { ASSERT_TRUE(userClick(question, u"No"_qs)); });
    EXPECT_EQ(asking.exec(), QDialog::Rejected);
}

} // namespace
