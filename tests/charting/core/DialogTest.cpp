/*
 * Checks the message texts with their "don't show again" flags, and the file list that is filled
 * from a folder and a pattern. A flag belongs to one key, so silencing one message leaves the
 * others alone. The list takes its folder, pattern and kind first, and SetupFilenames then does
 * the search, after which names, TotFiles and FileName give the result. The files are real ones,
 * created below the fixture's own path.
 */
#include "charting/core/Dialog.h"

#include "charting/core/genFileList.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(DialogTest, KeysTextsAndFlags)
{
    CoreFixture f;
    QString text = s(u"keep"), title = s(u"keep");
    // This key finds no text, and the caller's own value stays as it was passed in.
    Dialog::GetMessage(s(u"editgridpaper"), text, title);
    EXPECT_EQ(text, s(u"keep"));
    Dialog::GetMessage(s(u"EditFileFormat"), text, title);
    EXPECT_EQ(title, s(u"Updating File Format"));
    EXPECT_TRUE(text.startsWith(s(u"When you have completed this update")));

    EXPECT_FALSE(Dialog::isSilenced(s(u"EditGridPaper")));
    Dialog::DontShowMessageAgain(s(u"EditGridPaper"));
    EXPECT_TRUE(Dialog::isSilenced(s(u"EditGridPaper")));
    EXPECT_FALSE(Dialog::isSilenced(s(u"EditFileFormat")));
}

void createEmptyFile(const QString &path)
{
    QFile f(path);
    // ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
    // runs on after a failure. The destructor of QFile closes the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileListTest, FilesFoldersAndPatterns)
{
    CoreFixture f;
    const QString dir = f.env.path() + s(u"/data/");
    QDir().mkpath(dir + s(u"sub1"));
    QDir().mkpath(dir + s(u"sub2"));
    createEmptyFile(dir + s(u"a.csv"));
    createEmptyFile(dir + s(u"B.CSV"));
    createEmptyFile(dir + s(u"readme"));
    // The dot file matches *.csv by name, yet must be missing from both that list and the
    // unfiltered one.
    createEmptyFile(dir + s(u".hidden.csv"));

    const auto list = [&](const QString &folder, const QString &spec, bool folders) {
        genFileList files;
        files.setDirectory(folder);
        files.setSpec(spec);
        files.setDirList(folders);
        files.SetupFilenames();
        QStringList names = files.names();
        // Sorting makes the comparison independent of the order the folder is read in. Capitals
        // sort before small letters, so B.CSV precedes a.csv.
        names.sort();
        return names;
    };
    EXPECT_EQ(list(dir, s(u"*.csv"), false), (QStringList{s(u"B.CSV"), s(u"a.csv")}));
    EXPECT_EQ(list(dir, QString(), false), (QStringList{s(u"B.CSV"), s(u"a.csv"), s(u"readme")}));
    EXPECT_EQ(list(dir, QString(), true), (QStringList{s(u"sub1"), s(u"sub2")}));
    EXPECT_EQ(list(dir, s(u"*.txt"), false), QStringList());
    EXPECT_EQ(list(dir + s(u"nowhere/"), QString(), false), QStringList());
    // Without its closing separator the folder's last part starts the names in its parent.
    EXPECT_EQ(list(f.env.path() + s(u"/da"), s(u"*"), true), (QStringList{s(u"data")}));

    genFileList files;
    files.setDirectory(dir);
    files.setSpec(s(u"a.*"));
    files.SetupFilenames();
    ASSERT_EQ(files.TotFiles(), 1);
    // Names count from 1, so with one file index 1 is the last valid one and 2 throws.
    EXPECT_EQ(files.FileName(1), s(u"a.csv"));
    EXPECT_THROW(files.FileName(2), RtException);
}

TEST(FileListTest, ListsBeyondSixteenBits)
{
    CoreFixture f;
    const QString dir = f.env.path() + s(u"/many/");
    QDir().mkpath(dir);
    // 32800 is just above 32767, the largest signed 16-bit number, so a count or index of that
    // width would overflow.
    for (int i = 0; i < 32800; ++i)
        createEmptyFile(dir + QString::number(i) + s(u".txt"));
    genFileList files;
    files.setDirectory(dir);
    files.SetupFilenames();
    EXPECT_EQ(files.TotFiles(), 32800);
}

} // namespace
