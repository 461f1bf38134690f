/*
 * Checks that a set of file changes in one folder happens as a whole or not at all. Put names a
 * file, the copy its new content is first written to, the new content and the old; no new content
 * removes the file, no old content means there was none. Apply then carries out what was put.
 */
#include "platform/metastock/MetaStockFolderUpdate.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Every plain file is listed, so a copy left behind shows up as an extra name when two maps
    // are compared. Folders are not listed.
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(MetaStockFolderUpdateTest, AFailedRenameUndoesTheStepsTaken)
{
    // Three steps: one file replaced, one made, one removed. Whichever rename fails, the folder
    // is left as it was and no copy stays behind; with none failing every change is in place.
    for (int failing : {0, 1, 2, -1}) {
        SCOPED_TRACE(failing);
        QTemporaryDir dir;
        const QString folder = dir.path();
        writeFile(folder + u"/A"_qs, "old a");
        writeFile(folder + u"/C"_qs, "old c");
        const QMap<QString, QByteArray> before = filesOf(folder);

        MetaStockFolderUpdate update(folder);
        update.Put(u"A"_qs, u"A_"_qs, QByteArray("new a"), QByteArray("old a"));
        update.Put(u"B"_qs, u"B_"_qs, QByteArray("new b"), std::nullopt);
        update.Put(u"C"_qs, u"C_"_qs, std::nullopt, QByteArray("old c"));
        update.Put(u"D"_qs, u"D_"_qs, QByteArray("new d"), std::nullopt);
        int renames = 0;
        update.renameFile = [&](const QString &from, const QString &to) {
            // Renames count from 0 in each round. The chosen one fails without touching the disk,
            // and those after it, undoing included, are real again; -1 matches no count, so none
            // fails.
            return renames++ != failing && MetaStockFolderUpdate::Rename(from, to);
        };
        const bool applied = update.Apply();
        if (failing < 0) {
            EXPECT_TRUE(applied);
            EXPECT_EQ(filesOf(folder), (QMap<QString, QByteArray>{{u"A"_qs, "new a"}, {u"B"_qs, "new b"},
                                                                   {u"D"_qs, "new d"}}));
        } else {
            EXPECT_FALSE(applied);
            EXPECT_EQ(filesOf(folder), before);
        }
    }
}

TEST(MetaStockFolderUpdateTest, ACopyThatCannotBeWrittenChangesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    writeFile(folder + u"/A"_qs, "old a");
    // A folder already bears the name of the copy for B, so that copy cannot be opened for
    // writing. A comes first and could be written, yet neither its new content nor its copy may
    // remain.
    ASSERT_TRUE(QDir(folder).mkdir(u"B_"_qs));
    MetaStockFolderUpdate update(folder);
    update.Put(u"A"_qs, u"A_"_qs, QByteArray("new a"), QByteArray("old a"));
    update.Put(u"B"_qs, u"B_"_qs, QByteArray("new b"), std::nullopt);
    EXPECT_FALSE(update.Apply());
    EXPECT_EQ(filesOf(folder), (QMap<QString, QByteArray>{{u"A"_qs, "old a"}}));
}

} // namespace
