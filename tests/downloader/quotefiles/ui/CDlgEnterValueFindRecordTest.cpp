#include "downloader/quotefiles/ui/CDlgEnterValue.h"
#include "downloader/quotefiles/ui/CDlgFindRecord.h"
#include "tests/support/QtPrinters.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(CDlgEnterValueTest, OkTakesTheTextAndCancelKeepsIt)
{
    CDlgEnterValue accepted(QStringLiteral("12.5"));
    accepted.show();
    EXPECT_EQ(accepted.valueEdit()->text(), QStringLiteral("12.5"));
    accepted.valueEdit()->setText(QStringLiteral("13"));
    accepted.accept();
    EXPECT_EQ(accepted.m_strValue, QStringLiteral("13"));

    CDlgEnterValue cancelled(QStringLiteral("12.5"));
    cancelled.show();
    cancelled.valueEdit()->setText(QStringLiteral("13"));
    cancelled.reject();
    EXPECT_EQ(cancelled.m_strValue, QStringLiteral("12.5"));
}

TEST(CDlgFindRecordTest, ModesSwapTheInputAndKeepTheNumber)
{
    CDlgFindRecord dialog;
    dialog.show();
    EXPECT_EQ(dialog.m_nMode, CDlgFindRecord::FindDate);
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("Date to find"));
    EXPECT_TRUE(dialog.datePicker()->isVisible());
    EXPECT_FALSE(dialog.numberEdit()->isVisible());

    QTest::mouseClick(dialog.numberMode(), Qt::LeftButton);
    EXPECT_EQ(dialog.m_nMode, CDlgFindRecord::FindRecordNumber);
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("Record to"));
    EXPECT_FALSE(dialog.datePicker()->isVisible());
    QTest::keyClicks(dialog.numberEdit(), QStringLiteral("42"));
    QTest::mouseClick(dialog.dateMode(), Qt::LeftButton);
    QTest::mouseClick(dialog.numberMode(), Qt::LeftButton);
    EXPECT_EQ(dialog.numberEdit()->text(), QStringLiteral("42"));
}

TEST(CDlgFindRecordTest, ResultDateHasEightDigitsInEveryMode)
{
    for (const bool byNumber : {false, true}) {
        SCOPED_TRACE(byNumber ? "number mode" : "date mode");
        CDlgFindRecord dialog;
        dialog.show();
        if (byNumber)
            dialog.numberMode()->setChecked(true);
        dialog.datePicker()->setDate(QDate(2024, 3, 5));
        dialog.accept();
        EXPECT_EQ(dialog.m_strDate, QStringLiteral("20240305"));
    }
}

} // namespace
