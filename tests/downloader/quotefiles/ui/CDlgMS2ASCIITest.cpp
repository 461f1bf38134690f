/*
 * Drives the conversion of MetaStock folders to text files through its dialog and checks the files
 * written, the message shown and the state of the buttons. SetUp builds the source data in a
 * temporary folder; run() fills in the paths, clicks Start and waits for the conversion thread.
 * Options and dates must be set before run(), because its click starts the conversion. The
 * messages are read back from the prompt script once the run is over.
 */
#include "MetaStockFixture.h"
#include "QfPromptScript.h"

#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace MetaStockFixture;

namespace {

class ConversionTest : public ::testing::Test
{
protected:
    // XYZ lies one folder deeper than ABC, so its text file shows whether the conversion went into
    // subfolders.
    void SetUp() override
    {
        metaStock = env.path() + QStringLiteral("/ms");
        text = env.path() + QStringLiteral("/txt");
        ASSERT_TRUE(addSecurity(metaStock, QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));
        ASSERT_TRUE(addSecurity(metaStock + QStringLiteral("/US"), QStringLiteral("XYZ"), QStringLiteral("Xyz"),
                                plainBars()));
    }

    void run(CDlgMS2ASCII &dialog)
    {
        dialog.field(QStringLiteral("metastock"))->setText(metaStock);
        dialog.field(QStringLiteral("text"))->setText(text);
        dialog.field(QStringLiteral("format"))->setText(env.path() + QStringLiteral("/none.cfg"));
        QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
        // Start and Close stay disabled until the conversion thread has reported back.
        EXPECT_FALSE(dialog.startButton()->isEnabled());
        EXPECT_FALSE(dialog.closeButton()->isEnabled());
        // qWaitFor keeps events flowing, so the thread's report can arrive; after 20 seconds the
        // check fails instead of hanging.
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.IsRunning(); }, 20000));
        EXPECT_TRUE(dialog.startButton()->isEnabled());
        EXPECT_TRUE(dialog.closeButton()->isEnabled());
    }

    // Counts line feeds, so a last line without one does not count. A file that cannot be opened
    // gives -1, which would also pass an upper bound; the reversed range test therefore checks
    // that the file exists first.
    static int lineCount(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return int(file.readAll().count('\n'));
    }

    TestEnvironment env;
    QfPromptScript script;
    QString metaStock, text;
};

TEST_F(ConversionTest, SubFoldersAreMirroredBelowTheTextFolder)
{
    CDlgMS2ASCII dialog;
    dialog.show();
    dialog.check(QStringLiteral("subfolders"))->setChecked(true);
    run(dialog);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Conversion finished successfully!")});
    EXPECT_TRUE(QFile::exists(text + QStringLiteral("/ABC.TXT")));
    EXPECT_TRUE(QFile::exists(text + QStringLiteral("/US/XYZ.TXT")));
    EXPECT_GE(lineCount(text + QStringLiteral("/US/XYZ.TXT")), 3);
}

TEST_F(ConversionTest, ReversedRangeBeginsFilesWithoutRecordsAndSkippedFoldersAreNamed)
{
    QDir().mkpath(metaStock + QStringLiteral("/EMPTY"));
    CDlgMS2ASCII dialog;
    dialog.show();
    dialog.check(QStringLiteral("subfolders"))->setChecked(true);
    dialog.check(QStringLiteral("range"))->setChecked(true);
    // The start lies after the end, so no bar falls into the range.
    dialog.startDate()->setDate(QDate(2024, 2, 1));
    dialog.endDate()->setDate(QDate(2024, 1, 1));
    run(dialog);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(metaStock + QStringLiteral("/EMPTY")));
    EXPECT_FALSE(script.messages.first().contains(QStringLiteral("successfully")));
    EXPECT_TRUE(QFile::exists(text + QStringLiteral("/ABC.TXT")));
    EXPECT_LE(lineCount(text + QStringLiteral("/ABC.TXT")), 1);   // a header line at most
}

TEST_F(ConversionTest, CloseIsRefusedWhileRunning)
{
    CDlgMS2ASCII dialog;
    dialog.show();
    dialog.field(QStringLiteral("metastock"))->setText(metaStock);
    dialog.field(QStringLiteral("text"))->setText(text);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    // No wait comes between the click and this call, so it meets a running conversion; the same
    // call gets through after the wait.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.IsRunning(); }, 20000));
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
