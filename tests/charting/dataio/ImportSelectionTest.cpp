/*
 * Fills, orders and empties a selection of files to import, and checks which entries remain and in
 * which order. The fixture's temporary folder holds real files, because paths that do not exist on
 * disk must not enter the selection. A test makes its files with touch(), passes their paths on
 * singly, as a list or as a command line, and compares files() or count(). The rules for single
 * texts and names are static functions, checked from tables without filling a selection.
 */
#include "charting/dataio/ImportSelection.h"
#include "charting/formats/clsImportFile.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ImportSelectionTest : public ::testing::Test
{
protected:
    // Makes an empty file, with its parent folders, below the temporary folder and returns its
    // full path. The time is set while the file is still open, because QFile can change it only
    // then; an invalid time leaves the one the system gave.
    QString touch(const QString &name, const QDateTime &modified = {})
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (modified.isValid())
            f.setFileTime(modified, QFileDevice::FileModificationTime);
        return path;
    }

    QTemporaryDir m_dir;
    ImportSelection m_selection;
};

TEST_F(ImportSelectionTest, AddsExistingFilesOnceWhateverTheirCase)
{
    const QString a = touch(QStringLiteral("a.CVD"));
    // One of the five entries may stay: the second differs from the first only in case, the others
    // are a missing file, a folder and an empty path.
    const QStringList added = m_selection.AddToSelectedFiles(
        {a, a.toUpper() == a ? a : QString(a).replace(QStringLiteral("a.CVD"), QStringLiteral("A.cvd")),
         m_dir.filePath(QStringLiteral("missing.CVD")), m_dir.path(), QString()});
    EXPECT_EQ(added, QStringList{a});
    EXPECT_EQ(m_selection.files(), QStringList{a});
    EXPECT_EQ(ImportSelection::listEntry(a), QStringLiteral("a.CVD (") + a + u')');

    // The entry goes stale on disk first; CheckSelectedFiles() must notice that and drop it.
    QFile::remove(a);
    m_selection.CheckSelectedFiles();
    EXPECT_EQ(m_selection.count(), 0);
}

TEST_F(ImportSelectionTest, RemovesMarkedEntriesFromTheLast)
{
    QStringList paths;
    for (const char *n : {"0.txt", "1.txt", "2.txt", "3.txt", "4.txt"})
        paths.append(touch(QString::fromLatin1(n)));
    m_selection.AddToSelectedFiles(paths);
    // Highest index first: taking out 3 leaves entry 1 in its place, so entries 0, 2 and 4 remain.
    m_selection.RemoveSpecifiedFiles({3, 1});
    EXPECT_EQ(m_selection.files(), (QStringList{paths[0], paths[2], paths[4]}));
    m_selection.RemoveAllSelectedFiles();
    EXPECT_EQ(m_selection.count(), 0);
}

TEST_F(ImportSelectionTest, FindsTheBlankThatEndsAToken)
{
    struct Case { const char *text; int start; int expected; };
    // Positions count from 1 and 0 means no blank was found. In "a b" c the quoted blank at 3 is
    // skipped and the one at 6 ends the token.
    const Case cases[] = {
        {"a b", 1, 2},
        {"ab", 1, 0},
        {"\"a b\" c", 1, 6},
        {"\"a b\"x c", 1, 7},        // text after the closing quote belongs to the token
        {"\"a b c", 1, 3},           // a quote never closed protects nothing
        {"a \"b c\"", 1, 2},         // the quote opens after the first blank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImportSelection::GetNextSpacePos(c.start, QString::fromLatin1(c.text)), c.expected);
    }
}

TEST_F(ImportSelectionTest, CommandLineTakesQuotedPathsAndOnePortfolioFile)
{
    const QString one = touch(QStringLiteral("with blank/one file.CVD"));
    const QString two = touch(QStringLiteral("with blank/two.CVD"));
    QString portfolio;
    EXPECT_TRUE(m_selection.ValidCommandLine(u'"' + one + QStringLiteral("\" \"") + two + u'"', portfolio));
    EXPECT_EQ(m_selection.files(), (QStringList{one, two}));
    EXPECT_EQ(portfolio, QString());

    ImportSelection other;
    // Of two portfolio names the last wins, the extension matches in any case, and neither name
    // needs a file on disk.
    EXPECT_TRUE(other.ValidCommandLine(QStringLiteral("first.cvp \"") + two + QStringLiteral("\" second.Cvp"), portfolio));
    EXPECT_EQ(portfolio, QStringLiteral("second.Cvp"));
    EXPECT_EQ(other.files(), QStringList{two});

    ImportSelection none;
    QString nothing;
    EXPECT_FALSE(none.ValidCommandLine(QStringLiteral("-DEBUG nofile.txt"), nothing));
}

TEST_F(ImportSelectionTest, BrowserCacheFolderIsOnePathWithItsBlanks)
{
    const QString cached = touch(QStringLiteral("Temporary Internet Files/prices today.CVD"));
    QString portfolio;
    // No quotes here, yet the blanks in folder and file name must not split the path; only the
    // outer blanks go.
    EXPECT_TRUE(m_selection.ValidCommandLine(QStringLiteral("  ") + cached + QStringLiteral(" "), portfolio));
    EXPECT_EQ(m_selection.files(), QStringList{cached});
}

TEST_F(ImportSelectionTest, SortsByNameWithCapitalsFirstAndEqualNamesReversed)
{
    // Keeps the objects alive while the plain pointers in files are sorted.
    QList<std::shared_ptr<clsImportFile>> owned;
    QList<clsImportFile *> files;
    for (const char *path : {"x/a.txt", "B.TXT", "y/a.txt", "z/a.txt"}) {
        owned.append(std::make_shared<clsImportFile>());
        owned.back()->SetFile(touch(QString::fromLatin1(path)));
        files.append(owned.back().get());
    }
    ImportSelection::sortByName(files);
    QStringList order;
    for (clsImportFile *f : files)
        order.append(QDir(m_dir.path()).relativeFilePath(f->FullPath()));
    // Capital B sorts before small a by character code. The three a.txt went in as x, y, z and
    // come out as z, y, x.
    EXPECT_EQ(order, (QStringList{QStringLiteral("B.TXT"), QStringLiteral("z/a.txt"),
                                  QStringLiteral("y/a.txt"), QStringLiteral("x/a.txt")}));
}

TEST_F(ImportSelectionTest, SortsTheSelectionOldestFirst)
{
    const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
    const QString newest = touch(QStringLiteral("n.txt"), base.addDays(2));
    const QString oldest = touch(QStringLiteral("o.txt"), base);
    const QString middle = touch(QStringLiteral("m.txt"), base.addDays(1));
    // Added as n, o, m, which is neither the order by date (o, m, n) nor by name (m, n, o), so
    // only a sort by date passes.
    m_selection.AddToSelectedFiles({newest, oldest, middle});
    QList<float> steps;
    m_selection.sortByDate([&](float f) { steps.append(f); });
    EXPECT_EQ(m_selection.files(), (QStringList{oldest, middle, newest}));
    // The last progress step must be exactly 1, and back() needs at least one step to have been
    // reported.
    EXPECT_EQ(steps.back(), 1.0f);
}

TEST_F(ImportSelectionTest, MetastockFileNames)
{
    struct Case { const char *name; bool metastock; };
    const Case cases[] = {{"F1.DOP", true}, {"f12.dop", true}, {"MASTER", true}, {"emaster", true},
                          {"FX.DOP", false}, {"F.DOP", false}, {"XMASTER", false}, {"F1.DAT", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportSelection::isMetastockFileName(QString::fromLatin1(c.name)), c.metastock);
    }
    m_selection.AddToSelectedFiles({touch(QStringLiteral("prices.txt"))});
    EXPECT_FALSE(m_selection.hasMetastockFile());
    m_selection.AddToSelectedFiles({touch(QStringLiteral("EMASTER"))});
    EXPECT_TRUE(m_selection.hasMetastockFile());
}

} // namespace
