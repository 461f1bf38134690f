/*
 * Runs the export window against a real database and a real output folder, driving it through its
 * fields and the Begin button. The fixture builds the database, imports one line of prices and
 * puts the resulting chart into the selector, so a test only has to fill in the rest and click.
 * Results are read from outside: titles of message boxes, the status window, stored settings and
 * the files on disk. A message box holds up the click that raised it, so its answer is arranged
 * before the click, and a status window is closed before the next export.
 */
#include "charting/database/DBUpdates.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/dataio/ui/frmExport.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/UserLocale.h"
#include "charting/windows/frmStatus.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The asserts in SetUp skip the test body when they fail, but TearDown still runs, so it has to
// cope with a window that was not created yet.
class frmExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The locale is fixed so that nothing read or shown in the user's format depends on the
        // machine. It is global to the process, hence the reset in TearDown.
        UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
        // Ends in a slash because the database name is appended to it directly.
        m_program = m_env.programDir() + u'/';
        ASSERT_TRUE(DBUpdates::CreateDatabase(m_program + QStringLiteral("CVN.mdb")));
        // A chart with one bar, imported through the import control.
        ctlDataImport importer;
        importer.LoadFormats(m_program);
        const QString source = m_env.path() + QStringLiteral("/in.CVD");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("XYZ,XYZ Ltd,05/03/2024,1.23,1.3,1.2,1.25,12345\r\n");
        // Closed before the import so that the line is flushed to disk when the importer opens the
        // file.
        f.close();
        clsImportFile file;
        file.SetFile(source);
        int32_t records = 0;
        ASSERT_TRUE(importer.ImportNew(m_program + QStringLiteral("CVN.mdb"), {&file}, 1, false, records));
        // The database hands out the id, so it is looked up by code. A result of 0 means no such
        // chart and stops the test here.
        m_chartId = chartId(QStringLiteral("XYZ"));
        ASSERT_GT(m_chartId, 0);

        m_out = m_env.path() + QStringLiteral("/out");
        QDir().mkpath(m_out);
        m_window = std::make_unique<frmExport>(m_control, m_program, nullptr, frmExport::Callbacks{});
        // The chart selector as the chart loader fills it from the data source.
        m_window->chartCombo()->addEntry(QStringLiteral("XYZ Ltd"), m_chartId);
        m_window->chartCombo()->refreshList();
        m_window->setFolder(m_out);
        m_window->show();
    }
    // The status window offers Close after a completed export; the user closes it.
    static void closeStatus()
    {
        // Does nothing without a status window, so it can be called after a test that never
        // exported.
        if (frmStatus *status = frmStatus::instance())
            status->close();
    }
    void TearDown() override
    {
        // The status window goes first, then the export window, and the locale is reset only when
        // both are done with it.
        closeStatus();
        m_window.reset();
        UserLocale::setCurrent(QLocale::system());
    }
    int32_t chartId(const QString &code)
    {
        // Opens its own connection for each call and drops it on return, so none stays open while
        // the window works on the same database.
        JetDatabase db;
        EXPECT_FALSE(db.open(m_program + QStringLiteral("CVN.mdb")));
        JetStatement s(db, QStringLiteral("SELECT nChartID FROM Charts WHERE sCode = ?"));
        s.bindText(1, code);
        // Takes the first row only; no row gives 0, which SetUp treats as a failure.
        return s.next() ? int32_t(s.columnInt64(0)) : 0;
    }
    // Answers the next message box with the button and records its title.
    void answerNextMessage(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        // The zero timer fires only once an event loop runs, which is the loop of the message box
        // itself, inside the click. So this must be called before the click. It fires once: if no
        // box is up by then, no title is recorded and the comparison of titles fails.
        QTimer::singleShot(0, [this, button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_titles.append(box->windowTitle());
                box->button(button)->click();
            }
        });
    }
    // Selects by item data, not by position. An unknown value gives index -1 and so clears the
    // selection instead of reporting an error.
    void choose(QComboBox *combo, int32_t data) { combo->setCurrentIndex(combo->findData(data)); }

    TestEnvironment m_env;
    QString m_program;
    QString m_out;
    int32_t m_chartId = 0;
    // Declared before m_window, so it is destroyed after the window that was built on it.
    ctlDataExport m_control;
    std::unique_ptr<frmExport> m_window;
    // Titles pile up over the whole test in the order the boxes appeared; comparing the full list
    // also proves that no other answered box came between.
    QStringList m_titles;
};

TEST_F(frmExportTest, FirstUseDefaultsAndTheChecksOfBegin)
{
    EXPECT_EQ(m_window->fromCombo()->currentText(), QStringLiteral("Today"));
    EXPECT_EQ(m_window->toCombo()->currentText(), QStringLiteral("Today"));
    // No format is preselected, which is what the second click on Begin runs into below.
    EXPECT_EQ(m_window->formatCombo()->currentIndex(), -1);
    EXPECT_EQ(m_window->methodCombo()->currentData().toInt(), 1);
    EXPECT_TRUE(m_window->overwriteBox()->isChecked());
    EXPECT_TRUE(m_window->fileNameBox()->isEnabled());

    // A typed chart that matches nothing: the chart message.
    m_window->chartCombo()->setEditText(QStringLiteral("nothing"));
    answerNextMessage();
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    // With the chart now valid, the same click gets one check further and stops at the format. The
    // two titles together prove the order: chart first, then format.
    choose(m_window->chartCombo(), m_chartId);
    answerNextMessage();
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(m_titles, (QStringList{QStringLiteral("Invalid Chart"), QStringLiteral("Invalid Data Format")}));

    // Other methods grey the name box but keep its text.
    m_window->fileNameBox()->setText(QStringLiteral("keep.a.b"));
    choose(m_window->methodCombo(), 3);
    EXPECT_FALSE(m_window->fileNameBox()->isEnabled());
    EXPECT_EQ(m_window->fileNameBox()->text(), QStringLiteral("keep.a.b"));

    EXPECT_TRUE(m_window->RefreshForm(3, false));
    EXPECT_FALSE(m_window->RefreshForm(8, false));
    EXPECT_FALSE(m_window->RefreshForm(5, true));
}

TEST_F(frmExportTest, ExportsTheChartIntoOneFileAndAsksBeforeReplacingIt)
{
    // The display name is taken from the entry with data 1, so the test does not depend on how
    // that format is called.
    const QString typed = m_window->formatCombo()->itemText(m_window->formatCombo()->findData(1));
    choose(m_window->chartCombo(), m_chartId);
    // With both dates left as the blank mask, the bar imported for 2024 is exported, as the check
    // for 1.25 below shows, although the window opens with Today in both boxes.
    m_window->fromCombo()->setEditText(QStringLiteral("__/__/__"));
    m_window->toCombo()->setEditText(QStringLiteral("__/__/__"));
    m_window->formatCombo()->setEditText(typed.toLower());   // typed names count, any case
    m_window->overwriteBox()->setChecked(false);
    m_window->fileNameBox()->clear();
    {
        // The fixed clock lives only in this block, around the click that needs it: 29 February
        // 2024 has to become the name 20240229.
        const FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(17, 45)));
        QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    }

    // An empty name became today's date with the format's extension.
    const QString name = m_window->fileNameBox()->text();
    EXPECT_TRUE(name.startsWith(QStringLiteral("20240229."))) << name.toStdString();
    QFile out(m_out + u'/' + name);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray written = out.readAll();
    out.close();
    EXPECT_TRUE(written.contains("XYZ")) << written.constData();
    EXPECT_TRUE(written.contains("1.25")) << written.constData();
    // The chart is remembered by its id, stored as text, and not by its name.
    EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("ExportData"), QStringLiteral("ChartItemData")),
              QString::number(m_chartId));
    EXPECT_FALSE(m_window->grab().isNull());
    closeStatus();

    // The file is there and Overwrite is off: No returns without exporting.
    ASSERT_TRUE(QFile::resize(m_out + u'/' + name, 0));
    answerNextMessage(QMessageBox::No);
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    // One title in the list also shows that the first export, when no such file existed, asked
    // nothing.
    EXPECT_EQ(m_titles, QStringList{QStringLiteral("Overwrite File")});
    EXPECT_EQ(QFileInfo(m_out + u'/' + name).size(), 0);
    answerNextMessage(QMessageBox::Yes);
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    closeStatus();
    EXPECT_GT(QFileInfo(m_out + u'/' + name).size(), 0);

    // The choices come back at the next opening.
    m_window->close();
    // The new window is constructed before the assignment destroys the old one, so whatever it
    // restores must have been stored by the export or by close(), not by the destructor.
    m_window = std::make_unique<frmExport>(m_control, m_program, nullptr, frmExport::Callbacks{});
    // The name comes back in its own spelling, although it was typed in lower case.
    EXPECT_EQ(m_window->formatCombo()->currentText(), typed);
    EXPECT_FALSE(m_window->overwriteBox()->isChecked());
    EXPECT_EQ(m_window->folder(), QDir::cleanPath(m_out));
    EXPECT_EQ(m_window->fromCombo()->currentText(), QStringLiteral("__/__/__"));
}

// The file name typed is a symbolic link, straight or through a second link, to a file in
// another folder: the export replaces that file whole, beside itself, and the links stay links,
// with nothing left beside either.
TEST_F(frmExportTest, AnExportThroughALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    // A folder apart from the output folder, so that a leftover beside the target can be told from
    // one beside the links.
    const QString kept = m_env.path() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    const QString target = kept + QStringLiteral("/real.CVD");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD,Old Ltd,01/01/2020,1,1,1,1,1\r\nmore lines than the export writes\r\n");
    old.close();
    // The chain runs chained.CVD to hop.CVD to real.CVD, while straight.CVD points at real.CVD
    // directly.
    ASSERT_TRUE(QFile::link(target, kept + QStringLiteral("/hop.CVD")));
    ASSERT_TRUE(QFile::link(target, m_out + QStringLiteral("/straight.CVD")));
    ASSERT_TRUE(QFile::link(kept + QStringLiteral("/hop.CVD"), m_out + QStringLiteral("/chained.CVD")));

    choose(m_window->chartCombo(), m_chartId);
    m_window->fromCombo()->setEditText(QStringLiteral("__/__/__"));
    m_window->toCombo()->setEditText(QStringLiteral("__/__/__"));
    choose(m_window->formatCombo(), 1);
    // No answer is queued in the loop, so the export has to go through without the overwrite
    // question.
    m_window->overwriteBox()->setChecked(true);
    for (const QString &name : {QStringLiteral("straight.CVD"), QStringLiteral("chained.CVD")}) {
        SCOPED_TRACE(name.toStdString());
        // Cuts the target to its first three bytes: OLD in the first pass, XYZ from the previous
        // export in the second. The check for "XYZ," with its comma therefore passes only if this
        // pass wrote the file again.
        ASSERT_TRUE(QFile::resize(target, 3));
        m_window->fileNameBox()->setText(name);
        QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
        ASSERT_NE(frmStatus::instance(), nullptr);
        EXPECT_EQ(frmStatus::instance()->statusText(), QStringLiteral("Export has completed successfully"));
        // Closed in each pass so that the next one cannot read the success text of this one.
        closeStatus();

        const QFileInfo link(m_out + u'/' + name);
        EXPECT_TRUE(link.isSymLink());
        // The canonical path resolves every link on the way, so the chained name must also end at
        // real.CVD.
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.startsWith("XYZ,")) << bytes.constData();
        EXPECT_FALSE(bytes.contains("OLD")) << bytes.constData();
        // Hidden and System bring dot files and dangling links into the listing, so a temporary
        // file left behind would show. The names come sorted, hop before real.
        EXPECT_EQ(QDir(kept).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  (QStringList{QStringLiteral("hop.CVD"), QStringLiteral("real.CVD")}));
        EXPECT_EQ(QDir(m_out).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  (QStringList{QStringLiteral("chained.CVD"), QStringLiteral("straight.CVD")}));
        EXPECT_TRUE(QFileInfo(kept + QStringLiteral("/hop.CVD")).isSymLink());
    }
}

// An export into a file that cannot be written (one made read-only, a folder of that name)
// ends with a plain message naming the file and the system's reason, rather than the window of
// an unexpected fault; what stood there stays as it was, with nothing left beside it, and the
// progress window goes.
TEST_F(frmExportTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    choose(m_window->chartCombo(), m_chartId);
    m_window->fromCombo()->setEditText(QStringLiteral("__/__/__"));
    m_window->toCombo()->setEditText(QStringLiteral("__/__/__"));
    choose(m_window->formatCombo(), 1);
    m_window->overwriteBox()->setChecked(true);
    // One obstacle and the wording expected for it: make puts the obstacle at the path, and reason
    // is the system's text that has to end the message.
    struct Case
    {
        const char *name;
        QString fileName;
        std::function<void(const QString &path)> make;
        QString reason;
    };
    const Case cases[] = {
        {"a read-only file", QStringLiteral("kept.CVD"),
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("OLD,Old Ltd,01/01/2020,1,1,1,1,1\r\n");
             file.close();
             ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ReadOther));
         },
         QStringLiteral("Permission denied")},
        {"a folder", QStringLiteral("folder.CVD"), [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); },
         QStringLiteral("Is a directory")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_out + u'/' + c.fileName;
        c.make(path);
        // Asked for its kind before the click, and QFileInfo keeps the answer, so the later
        // isFile() still tells what stood there beforehand.
        const QFileInfo before(path);
        const QByteArray content = before.isFile() ? [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }() : QByteArray();
        // Compared with itself after the click and not with a fixed list, because the second case
        // still finds kept.CVD from the first.
        const QStringList standing = QDir(m_out).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        m_window->fileNameBox()->setText(c.fileName);
        const QString told = answeringMessageBox([&] { QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton); });
        // Both places are filled in one call, so a percent sign in the path cannot be taken for
        // the second placeholder.
        EXPECT_EQ(told, QStringLiteral("The file %1 could not be written: %2.").arg(path, c.reason));
        EXPECT_EQ(frmStatus::instance(), nullptr) << "the progress window went";
        EXPECT_EQ(QDir(m_out).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  standing);
        // A folder has no bytes to compare; that it still stands is covered by the listing above.
        if (before.isFile()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), content);
        }
    }
}

} // namespace
