/*
 * Runs DeleteFolderFiles on a temporary tree that has its own home, working and linked folders, so
 * a deletion that reaches too far shows as a missing marker file. Refusals are tried first, then a
 * link, then an ordinary folder.
 */
#include "downloader/quotefiles/MetaStockMaintenance.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Parent folders are made first because QFile does not create them.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Deleting a MetaStock folder's files takes that folder's tree and nothing else: not the working
// folder for an empty name, not the root or the home folder, not what a linked folder points to.
TEST(MetaStockMaintenanceTest, DeleteFolderFilesKeepsToTheFolderNamed)
{
    QTemporaryDir dir;
    // HOME and the current folder belong to the whole process, so they are kept here and put back
    // before the marker files are looked at.
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    const QString home = dir.filePath(u"home"_qs);
    qputenv("HOME", home.toUtf8());
    writeFile(home + u"/lists/Dow.tkh"_qs);
    const QString working = dir.filePath(u"working"_qs);
    writeFile(working + u"/keep.dat"_qs);
    ASSERT_TRUE(QDir::setCurrent(working));
    const QString real = dir.filePath(u"real"_qs);
    writeFile(real + u"/F1.DAT"_qs);
    const QString linked = dir.filePath(u"linked"_qs);
    ASSERT_TRUE(QFile::link(real, linked));

    // The last name resolves to the home folder itself, and "lists" is relative.
    for (const QString &folder : {QString(), u"/"_qs, home, home + u'/', u"."_qs, u"lists"_qs, home + u"/lists/.."_qs}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(DeleteFolderFiles(folder));
    }
    // Success here means that the link is gone while its target keeps F1.DAT.
    EXPECT_TRUE(DeleteFolderFiles(linked));
    EXPECT_FALSE(QFileInfo(linked).isSymLink());

    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    EXPECT_TRUE(QFileInfo::exists(home + u"/lists/Dow.tkh"_qs));
    EXPECT_TRUE(QFileInfo::exists(working + u"/keep.dat"_qs));
    EXPECT_TRUE(QFileInfo::exists(real + u"/F1.DAT"_qs));

    const QString folder = dir.filePath(u"ms"_qs);
    writeFile(folder + u"/MASTER"_qs);
    writeFile(folder + u"/A/F1.DAT"_qs);
    EXPECT_TRUE(DeleteFolderFiles(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Deleting a folder that no longer exists counts as success.
    EXPECT_TRUE(DeleteFolderFiles(folder));
}

} // namespace
