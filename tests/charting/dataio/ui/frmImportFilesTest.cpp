/*
 * Drives the window for choosing import files with real clicks and keys, and checks what the user
 * sees against the shared selection and the saved settings. Each test starts from a fresh folder
 * holding three small files, whose path is saved in the settings before the window is built. The
 * window reports outward through callbacks; the fixture answers them by counting closes, recording
 * the format ids it is asked to import with and giving a preset answer to the file check. Message
 * boxes block a click, so their answer has to be queued before the click is made.
 */
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/dataio/ui/frmImportFiles.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/MdiHost.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Holds one window together with the control, selection and settings behind it, so a test can
// close the window and open another on the same state.
class frmImportFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_program = m_env.programDir() + u'/';
        m_data = m_env.path() + QStringLiteral("/data");
        QDir().mkpath(m_data);
        // Written out of alphabetical order, so a list that reads a, b, c must have been sorted.
        // The .txt file shows that the list is not limited to one extension.
        for (const char *name : {"b.CVD", "a.CVD", "c.txt"})
            write(QString::fromLatin1(name));
        // Has to come before open(): the window is expected to start in this folder, and the tests
        // never choose it by hand.
        SettingsStore::corvane().setValue(QStringLiteral("Import"), QStringLiteral("Directory"), m_data);
        open();
    }
    // Called by SetUp and again by a test that reopens the window. The new window is built before
    // the assignment destroys the old one; the control and the selection carry over.
    void open()
    {
        frmImportFiles::Callbacks callbacks;
        // Emptying the selection here lets a test see from the selection itself that a close went
        // through this callback.
        callbacks.closeForms = [this] { ++m_closeForms; m_selection.RemoveAllSelectedFiles(); };
        callbacks.beginImport = [this](int16_t formatId) { m_begun.append(formatId); };
        callbacks.doMetastockFileCheck = [this] { return m_metastockAnswer; };
        m_window = std::make_unique<frmImportFiles>(m_ctl, m_selection, m_program, callbacks);
        m_host.show(m_window.get());
    }
    // A failed ASSERT_TRUE leaves just this helper and the caller goes on, so look here first when
    // a later check misses a file.
    void write(const QString &name)
    {
        QFile f(m_data + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Sets every row on or off by its whole text, so nothing stays selected from an earlier step.
    // A text that is not in the list is passed over without an error.
    void selectFiles(QListWidget *list, const QStringList &texts)
    {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(texts.contains(list->item(i)->text()));
    }
    QStringList entries(QListWidget *list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    QString path(const char *name) const { return m_data + u'/' + QString::fromLatin1(name); }
    // Answers the next message box with OK and records its title.
    void answerNextMessage()
    {
        // The zero timer fires once an event loop runs, which is the message box's own loop while
        // the click is still blocked. If no message box is active at that moment, nothing is
        // recorded or closed.
        QTimer::singleShot(0, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_messageTitles.append(box->windowTitle());
                box->accept();
            }
        });
    }

    TestEnvironment m_env;
    QString m_program;
    QString m_data;
    ctlDataImport m_ctl;
    ImportSelection m_selection;
    MdiHost m_host;
    // Declared after the control, selection and host, so it is destroyed before them.
    std::unique_ptr<frmImportFiles> m_window;
    int m_closeForms = 0;
    QList<int16_t> m_begun;
    bool m_metastockAnswer = true;
    QStringList m_messageTitles;
};

TEST_F(frmImportFilesTest, AddAndRemoveMirrorTheSelection)
{
    EXPECT_EQ(m_window->folder(), QDir::cleanPath(m_data));
    EXPECT_EQ(entries(m_window->fileList()), (QStringList{QStringLiteral("a.CVD"), QStringLiteral("b.CVD"), QStringLiteral("c.txt")}));

    // Nothing selected: nothing added.
    QTest::mouseClick(m_window->cmdAdd(), Qt::LeftButton);
    EXPECT_EQ(m_selection.count(), 0);

    // Adding b first makes the expected order b, a, c, which differs from the list's own a, b, c.
    // A selection that was merely sorted would fail.
    selectFiles(m_window->fileList(), {QStringLiteral("b.CVD")});
    QTest::mouseClick(m_window->cmdAdd(), Qt::LeftButton);
    // Add all twice: each file once, the new ones at the end in the list's order.
    QTest::mouseClick(m_window->cmdAddAll(), Qt::LeftButton);
    QTest::mouseClick(m_window->cmdAddAll(), Qt::LeftButton);
    EXPECT_EQ(m_selection.files(), (QStringList{path("b.CVD"), path("a.CVD"), path("c.txt")}));
    EXPECT_EQ(entries(m_window->selectedList()).first(), QStringLiteral("b.CVD (") + path("b.CVD") + u')');

    // A file gone from disk after the list was read (when the user came back to the window)
    // is skipped.
    write(QStringLiteral("late.CVD"));
    // The list is read again on return to the window, which is how late.CVD gets in. Its removal
    // below is not followed by another return, so the list still shows a file that no longer
    // exists.
    m_host.comeBackTo(m_window.get());
    ASSERT_TRUE(entries(m_window->fileList()).contains(QStringLiteral("late.CVD")));
    QFile::remove(path("late.CVD"));
    selectFiles(m_window->fileList(), {QStringLiteral("late.CVD")});
    QTest::mouseClick(m_window->cmdAdd(), Qt::LeftButton);
    EXPECT_EQ(m_selection.count(), 3);

    // Two entries apart are removed with Delete; the rest keep their order.
    selectFiles(m_window->selectedList(), {entries(m_window->selectedList())[0], entries(m_window->selectedList())[2]});
    // Rows 0 and 2 of b, a, c go, leaving a. Removal row by row has to allow for shifting: once
    // row 0 is gone, c has moved from row 2 to row 1.
    QTest::keyClick(m_window->selectedList(), Qt::Key_Delete);
    EXPECT_EQ(m_selection.files(), QStringList{path("a.CVD")});
    EXPECT_EQ(m_window->selectedList()->count(), 1);

    QTest::mouseClick(m_window->cmdRemoveAll(), Qt::LeftButton);
    EXPECT_EQ(m_selection.count(), 0);
    EXPECT_EQ(m_window->selectedList()->count(), 0);
}

TEST_F(frmImportFilesTest, FolderListShowsTheFolderListedAndItsWayUp)
{
    // The open folders from the root down, the one listed current, then its sub-folders.
    QDir().mkpath(m_data + QStringLiteral("/sub"));
    // The sub-folder was made after SetUp opened the window, so the list has to be read again to
    // show it.
    m_host.comeBackTo(m_window.get());
    QListWidget *folders = m_window->folderList();
    ASSERT_NE(folders->currentItem(), nullptr);
    EXPECT_EQ(folders->currentItem()->data(Qt::UserRole).toString(), QDir::cleanPath(m_data));
    EXPECT_EQ(folders->currentItem()->text().trimmed(), QStringLiteral("data"));
    EXPECT_EQ(folders->item(0)->text(), QStringLiteral("/"));
    const int current = folders->currentRow();
    // Rows 0 to current are the open folders, which makes current + 1 of them, and the one
    // sub-folder adds the last row.
    ASSERT_EQ(folders->count(), current + 2);
    EXPECT_EQ(folders->item(current + 1)->text().trimmed(), QStringLiteral("sub"));
    // The names are indented by depth, so the first letter of "sub" stands further right than that
    // of "data". This is also why the texts are trimmed above.
    EXPECT_GT(folders->item(current + 1)->text().indexOf(u's'), folders->currentItem()->text().indexOf(u'd'));

    // Enter on an open folder above goes up to it; on a sub-folder, down into it.
    folders->setFocus();
    folders->setCurrentRow(current - 1);
    QTest::keyClick(folders, Qt::Key_Return);
    EXPECT_EQ(m_window->folder(), QDir::cleanPath(m_env.path()));
    EXPECT_EQ(folders->currentItem()->data(Qt::UserRole).toString(), QDir::cleanPath(m_env.path()));
    // The data files lie one level below the parent, so their absence shows that the file list
    // followed the move.
    EXPECT_FALSE(entries(m_window->fileList()).contains(QStringLiteral("a.CVD")));
}

TEST_F(frmImportFilesTest, BeginChecksFilesThenFormatAndPassesTheChosenId)
{
    // Saved while the window is already open and different from the id chosen below, so a Begin
    // that read the settings would pass 7 instead of 1.
    SettingsStore::corvane().setValue(QStringLiteral("Import"), QStringLiteral("FileFormatID"), QStringLiteral("7"));
    ASSERT_GE(m_window->formatCombo()->count(), 1);
    const QString builtIn = m_window->formatCombo()->itemText(m_window->formatCombo()->findData(1));

    // No files: the files message comes first, even without a format.
    m_window->formatCombo()->setCurrentIndex(-1);
    answerNextMessage();
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    // Comparing the whole list also shows that the missing format brought up no second message.
    EXPECT_EQ(m_messageTitles, QStringList{QStringLiteral("No Data Files Selected")});

    QTest::mouseClick(m_window->cmdAddAll(), Qt::LeftButton);
    answerNextMessage();
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(m_messageTitles.last(), QStringLiteral("No File Format Selected"));
    EXPECT_TRUE(m_begun.isEmpty());

    // A name typed in, whatever its case, counts as chosen; the stored id does not matter.
    m_window->formatCombo()->setEditText(builtIn.toUpper());
    // A false answer from the file check stops Begin after both other checks have passed. The same
    // click with true then goes through.
    m_metastockAnswer = false;
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_TRUE(m_begun.isEmpty());
    m_metastockAnswer = true;
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(m_begun, QList<int16_t>{1});
    // Begin leaves the selection alone, as the import still has to read it.
    EXPECT_EQ(m_selection.count(), 3);
}

TEST_F(frmImportFilesTest, FormatAndFolderAreRememberedAndRefreshKeepsTheFormat)
{
    auto *combo = m_window->formatCombo();
    const int index = combo->findData(1);
    userChoose(combo, combo->itemText(index));
    ASSERT_EQ(combo->currentIndex(), index);
    const SettingsStore store = SettingsStore::corvane();
    // Read before the window closes: the choice is saved at once, as both id and name.
    EXPECT_EQ(store.value(QStringLiteral("Import"), QStringLiteral("FileFormatID")), QStringLiteral("1"));
    const QString name = store.value(QStringLiteral("Import"), QStringLiteral("FileFormat"));
    EXPECT_EQ(name, combo->itemText(index));

    EXPECT_FALSE(m_window->RefreshForm(frmImportFiles::kRefreshFileFormats, false));
    EXPECT_EQ(combo->currentText(), name);
    EXPECT_FALSE(m_window->RefreshForm(3, true));

    // Closing by the user closes both import windows; at the next opening the format is back.
    m_selection.AddToSelectedFiles({path("a.CVD")});
    EXPECT_TRUE(m_host.close(m_window.get()));
    EXPECT_EQ(m_closeForms, 1);
    EXPECT_EQ(m_selection.count(), 0);
    // A new window on the same settings, so the format and folder have to outlast the first one.
    open();
    EXPECT_EQ(m_window->formatCombo()->currentText(), name);
    EXPECT_EQ(m_window->folder(), QDir::cleanPath(m_data));
    EXPECT_FALSE(m_window->grab().isNull());
}

} // namespace
