#include "downloader/quotefiles/ui/CDlgEnterValue.h"
#include "downloader/quotefiles/ui/CDlgFindRecord.h"
#include "downloader/quotefiles/ui/CTypedDateEdit.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog shown and active: keys go to its focused widget, as the user's do.
void showActive(QDialog &dialog)
{
    BusyGuard::install();
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The user clicks into the field and types over its whole text.
void typeInto(QWidget *field, const QString &text)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(field);
    if (!edit)
        edit = field->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    ASSERT_TRUE(field == focused() || field->isAncestorOf(focused()));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), text);
}

// How the user ends a dialog: a click on OK or Cancel, or Return or Escape in the focused field.
enum class End { ClickOk, Return, ClickCancel, Escape };

const char *nameOf(End how)
{
    switch (how) {
    case End::ClickOk: return "click on OK";
    case End::Return: return "Return";
    case End::ClickCancel: return "click on Cancel";
    case End::Escape: return "Escape";
    }
    return "";
}

void end(QDialog &dialog, End how)
{
    if (how == End::ClickOk || how == End::ClickCancel) {
        ASSERT_TRUE(userClick(&dialog, how == End::ClickOk ? u"OK"_qs : u"Cancel"_qs));
        return;
    }
    QTest::keyClick(focused(), how == End::Return ? Qt::Key_Return : Qt::Key_Escape);
}

bool accepts(End how)
{
    return how == End::ClickOk || how == End::Return;
}

TEST(CDlgEnterValueTest, OkTakesTheTypedTextAndCancelKeepsIt)
{
    for (const End how : {End::ClickOk, End::Return, End::ClickCancel, End::Escape}) {
        SCOPED_TRACE(nameOf(how));
        CDlgEnterValue dialog(QStringLiteral("12.5"));
        showActive(dialog);
        // The value opens selected in the focused field: what the user types replaces it.
        ASSERT_EQ(focused(), dialog.valueEdit());
        EXPECT_EQ(dialog.valueEdit()->text(), QStringLiteral("12.5"));
        QTest::keyClicks(focused(), QStringLiteral("13"));
        EXPECT_EQ(dialog.valueEdit()->text(), QStringLiteral("13"));
        end(dialog, how);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(accepts(how) ? QDialog::Accepted : QDialog::Rejected));
        EXPECT_EQ(dialog.m_strValue, accepts(how) ? QStringLiteral("13") : QStringLiteral("12.5"));
    }
}

TEST(CDlgFindRecordTest, ModesSwapTheInputAndKeepTheNumber)
{
    CDlgFindRecord dialog;
    showActive(dialog);
    EXPECT_EQ(dialog.m_nMode, CDlgFindRecord::FindDate);
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("Date to find"));
    EXPECT_TRUE(dialog.datePicker()->isVisible());
    EXPECT_FALSE(dialog.numberEdit()->isVisible());

    userClick(dialog.numberMode());
    EXPECT_EQ(dialog.m_nMode, CDlgFindRecord::FindRecordNumber);
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("Record to"));
    EXPECT_FALSE(dialog.datePicker()->isVisible());
    typeInto(dialog.numberEdit(), QStringLiteral("42"));
    userClick(dialog.dateMode());
    userClick(dialog.numberMode());
    EXPECT_EQ(dialog.numberEdit()->text(), QStringLiteral("42"));
}

// The date typed is the result as YYYYMMDD, also when the user goes on to find a record number;
// Cancel and Escape leave it.
TEST(CDlgFindRecordTest, ResultDateHasEightDigitsInEveryMode)
{
    for (const bool byNumber : {false, true}) {
        for (const End how : {End::ClickOk, End::Return, End::ClickCancel, End::Escape}) {
            SCOPED_TRACE(std::string(byNumber ? "number mode, " : "date mode, ") + nameOf(how));
            CDlgFindRecord dialog;
            showActive(dialog);
            typeInto(dialog.datePicker(), QStringLiteral("5 mar 2024"));
            if (byNumber) {
                userClick(dialog.numberMode());
                typeInto(dialog.numberEdit(), QStringLiteral("42"));
            }
            end(dialog, how);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), int(accepts(how) ? QDialog::Accepted : QDialog::Rejected));
            EXPECT_EQ(dialog.m_strDate, accepts(how) ? QStringLiteral("20240305") : QString());
            EXPECT_EQ(dialog.m_strRecordNumber, accepts(how) && byNumber ? QStringLiteral("42") : QString());
        }
    }
}

} // namespace
