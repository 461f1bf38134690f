/*
 * Checks that a prompt appears as a modal message box with the given title, text and matching
 * icon, and that its OK button closes it.
 */
#include "charting/setup/WindowedOutsidePrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

TEST(WindowedOutsidePromptsTest, ShowsAnOkBoxWithTheIcon)
{
    struct Row { OutsidePrompts::Icon icon; QMessageBox::Icon shown; };
    const Row rows[] = {{OutsidePrompts::Icon::Critical, QMessageBox::Critical},
                        {OutsidePrompts::Icon::Exclamation, QMessageBox::Warning}};
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.icon));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Queued before notify(), which blocks until the box is closed: the lambda runs in the
        // box's own event loop, copies what it shows and clicks OK.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        WindowedOutsidePrompts prompts;
        prompts.notify(u"Title"_qs, u"Text"_qs, row.icon);
        EXPECT_EQ(title, u"Title"_qs);
        EXPECT_EQ(text, u"Text"_qs);
        EXPECT_EQ(icon, row.shown);
    }
}
