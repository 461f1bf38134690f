#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/BullishP.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/dataio/ui/frmExport.h"
#include "charting/dataio/ui/frmFileFormatSetup.h"
#include "charting/dataio/ui/frmImport.h"
#include "charting/dataio/ui/frmImportFiles.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmPortfolios.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "charting/windows/frmViewCharts.h"
#include "tests/support/MenuChoice.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"
#include "tests/support/ZipMember.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// The main window started on a fresh program folder, driven from its menus.
class DataIoCommandsTest : public MainWindowTest
{
protected:
    void trigger(const char *name)
    {
        QAction *action = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(userChooseItem(window.get(), action)) << name;
    }
    // File > Import with every file of the test folder selected.
    frmImportFiles *selectAllFiles()
    {
        trigger("mnuFileImport");
        frmImportFiles *files = child<frmImportFiles>();
        if (files) {
            files->setFolder(env.path());
            QTest::mouseClick(files->cmdAddAll(), Qt::LeftButton);
        }
        return files;
    }
    QString dataFile(const QString &name, const QByteArray &text)
    {
        const QString path = QDir(env.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    int64_t bars(const QString &code)
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(AppStart::gsDBPath));
        JetStatement q(db, u"SELECT Count(*) FROM DataDaily d INNER JOIN Charts c ON c.nChartID = d.nChartID "
                           u"WHERE c.sCode = ?");
        q.bindAll({code});
        return q.next() ? q.columnInt64(0) : -1;
    }
    // Waits for the import window's run to end.
    static bool finished(frmImport *import)
    {
        return QTest::qWaitFor([import] { return import->cmdClose()->isEnabled(); }, 10000);
    }
};

TEST_F(DataIoCommandsTest, FileImportRunsATextFileAndAnArchiveAndKeepsTheSelectionWhenSwitching)
{
    dataFile(QStringLiteral("plain.CVD"), "PLN,,05/03/2024,1,1,1,1,1\r\nPLN,,06/03/2024,1,1,1,1,1\r\n");
    ASSERT_TRUE(writeZip(QDir(env.path()).filePath(QStringLiteral("more.zip")),
                         {{"z.CVD", "ZIP,,05/03/2024,2,2,2,2,2\r\n"}}));
    start();
    frmImportFiles *files = selectAllFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->selectedList()->count(), 2);

    // A format saved elsewhere reaches the open window with refresh message 8.
    ctlDataImport formats;
    formats.LoadFormats(env.programDir() + u'/');
    auto mine = formats.CreateNewFormat();
    mine->setName(QStringLiteral("Mine"));
    ASSERT_NE(formats.SaveNewFormat(mine), 0);
    EXPECT_EQ(files->formatCombo()->findText(QStringLiteral("Mine")), -1);
    window->SendRefresh(RefreshMessage::RefreshFileFormats, false, nullptr, nullptr);
    EXPECT_NE(files->formatCombo()->findText(QStringLiteral("Mine")), -1);
    // Its Setup button opens File Format Setup.
    QTest::mouseClick(files->cmdSetup(), Qt::LeftButton);
    EXPECT_NE(child<frmFileFormatSetup>(), nullptr);
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(files->parentWidget()));

    files->formatCombo()->setCurrentIndex(files->formatCombo()->findText(QStringLiteral("Corvane")));

    QTest::mouseClick(files->cmdBegin(), Qt::LeftButton);
    frmImport *import = child<frmImport>();
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(finished(import));
    EXPECT_EQ(bars(QStringLiteral("PLN")), 2);
    EXPECT_EQ(bars(QStringLiteral("ZIP")), 1);
    EXPECT_TRUE(import->log()->toPlainText().contains(QStringLiteral("3"))) << import->log()->toPlainText().toStdString();
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmImportFiles>(), nullptr);   // never both at a time

    // Back to the file-selection window: the selection is still there.
    QTest::mouseClick(import->cmdFiles(), Qt::LeftButton);
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmImport>(), nullptr);
    files = child<frmImportFiles>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->selectedList()->count(), 2);

    // Close empties the selection and unloads the window.
    QTest::mouseClick(files->cmdClose(), Qt::LeftButton);
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmImportFiles>(), nullptr);
    EXPECT_EQ(window->importSelection().count(), 0);
}

TEST_F(DataIoCommandsTest, AMetastockFileStopsBeginImportWhenTheUserAnswersOk)
{
    dataFile(QStringLiteral("F1.DOP"), "x");
    start();
    frmImportFiles *files = selectAllFiles();
    ASSERT_NE(files, nullptr);
    files->formatCombo()->setCurrentIndex(files->formatCombo()->findText(QStringLiteral("Corvane")));
    QString title;
    whenModal([&title](QWidget *box) {
        title = box->windowTitle();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(files->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Metastock Data"));
    EXPECT_EQ(child<frmImport>(), nullptr);
    EXPECT_EQ(child<frmImportFiles>(), files);
}

TEST_F(DataIoCommandsTest, DataFilesOnTheCommandLineAreImportedInTheBuiltInFormat)
{
    const QString path = dataFile(QStringLiteral("command line.CVD"), "CMD,,05/03/2024,1,1,1,1,1\r\n");
    const QString older = dataFile(QStringLiteral("older.CVD"), "OLD,,04/03/2024,1,1,1,1,1\r\n");
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    file.close();
    start(u'"' + path + QStringLiteral("\" ") + older);
    frmImport *import = child<frmImport>();
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(finished(import));
    EXPECT_EQ(bars(QStringLiteral("CMD")), 1);
    // The selection was put in date order, the oldest file first.
    EXPECT_EQ(import->grid()->item(0, frmImport::ColFileName - 1)->text(), QStringLiteral("older.CVD"));
    QTest::mouseClick(import->cmdClose(), Qt::LeftButton);
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmImport>(), nullptr);
}

TEST_F(DataIoCommandsTest, FileExportWritesTheFile)
{
    const QString path = dataFile(QStringLiteral("in.CVD"), "EXP,,05/03/2024,1,2,0.5,1.5,100\r\n");
    start(u'"' + path + u'"');
    ASSERT_TRUE(finished(child<frmImport>()));

    trigger("mnuFileExport");
    frmExport *exporter = child<frmExport>();
    ASSERT_NE(exporter, nullptr);
    // File > Export is off while its window is the active child, on again for any other.
    QAction *item = window->GetMenu(3);
    EXPECT_FALSE(item->isEnabled());
    window->mdiArea()->setActiveSubWindow(window->mdiArea()->subWindowList().first());
    EXPECT_TRUE(item->isEnabled());
    trigger("mnuFileExport");   // brought forward, not opened twice
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), exporter);
    const QString out = QDir(env.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    exporter->setFolder(out);
    exporter->chartCombo()->setCurrentIndex(exporter->chartCombo()->findText(QStringLiteral("EXP")));
    exporter->fromCombo()->setEditText(QStringLiteral("__/__/__"));
    exporter->toCombo()->setEditText(QStringLiteral("__/__/__"));
    exporter->formatCombo()->setCurrentIndex(exporter->formatCombo()->findData(1));
    exporter->fileNameBox()->setText(QStringLiteral("EXP.CVD"));
    // No message box may stop the export: one that shows is recorded and closed.
    QString refused;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&refused] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            refused = box->windowTitle();
            box->close();
        }
    });
    watch.start();
    QTest::mouseClick(exporter->cmdBegin(), Qt::LeftButton);
    watch.stop();
    EXPECT_EQ(refused, QString());
    QFile written(QDir(out).filePath(QStringLiteral("EXP.CVD")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << presenter.reports.join(u'\n').toStdString();
    EXPECT_TRUE(written.readAll().contains("EXP"));
    // The export's status window first, then the export window.
    ASSERT_NE(frmStatus::instance(), nullptr);
    frmStatus::instance()->close();
    QTest::mouseClick(exporter->cmdClose(), Qt::LeftButton);
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmExport>(), nullptr);
    EXPECT_TRUE(item->isEnabled());
}

// A chart whose code and name Windows-1252 cannot hold (as the text source's codes from file names
// in any script) is exported by File > Export and read back by File > Import into the same chart,
// with the same name and prices.
TEST_F(DataIoCommandsTest, AGreekChartExportedImportsBackUnchanged)
{
    const QString code = QStringLiteral("\u0391\u0398\u0397\u039d\u0391");                       // ΑΘΗΝΑ
    const QString name = QStringLiteral("\u03a4\u03c1\u03ac\u03c0\u03b5\u03b6\u03b1 \u00e9");   // Τράπεζα é
    const QString path = dataFile(QStringLiteral("greek.CVD"),
                                  (code + QStringLiteral(",\"") + name + QStringLiteral("\",05/03/2024,1,2,0.5,1.5,100\r\n")
                                   + code + QStringLiteral(",\"") + name
                                   + QStringLiteral("\",06/03/2024,1.5,2.5,1.25,2.25,200\r\n"))
                                      .toUtf8());
    start(u'"' + path + u'"');
    ASSERT_TRUE(finished(child<frmImport>()));
    const auto chartsOf = [](const QString &where, const QVariantList &values) {
        JetDatabase db;
        EXPECT_FALSE(db.open(AppStart::gsDBPath));
        JetStatement q(db, QStringLiteral("SELECT c.nChartID, c.sChartName, d.dteData, d.sngOpen, d.sngHigh, d.sngLow, "
                                          "d.sngClose, d.sngVolume FROM Charts c LEFT JOIN DataDaily d "
                                          "ON d.nChartID = c.nChartID WHERE ")
                               + where + QStringLiteral(" ORDER BY c.nChartID, d.dteData"));
        q.bindAll(values);
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 8; ++i)
                row << q.columnText(i);
            rows << row.join(u'|');
        }
        return rows;
    };
    const QStringList imported = chartsOf(QStringLiteral("c.sCode = ?"), {code});
    ASSERT_EQ(imported.size(), 2);
    ASSERT_TRUE(imported[0].contains(name)) << imported[0].toStdString();

    trigger("mnuFileExport");
    frmExport *exporter = child<frmExport>();
    ASSERT_NE(exporter, nullptr);
    const QString out = QDir(env.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    exporter->setFolder(out);
    // The chart is listed by its name.
    exporter->chartCombo()->setCurrentIndex(exporter->chartCombo()->findText(name));
    ASSERT_EQ(exporter->chartCombo()->currentText(), name);
    exporter->fromCombo()->setEditText(QStringLiteral("__/__/__"));
    exporter->toCombo()->setEditText(QStringLiteral("__/__/__"));
    exporter->formatCombo()->setCurrentIndex(exporter->formatCombo()->findData(1));
    exporter->fileNameBox()->clear();
    QTest::keyClicks(exporter->fileNameBox(), QStringLiteral("back.CVD"));
    QTest::mouseClick(exporter->cmdBegin(), Qt::LeftButton);
    QFile written(QDir(out).filePath(QStringLiteral("back.CVD")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << presenter.reports.join(u'\n').toStdString();
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + code.toUtf8() + ",\"" + name.toUtf8() + '"')) << bytes.toStdString();
    ASSERT_NE(frmStatus::instance(), nullptr);
    frmStatus::instance()->close();
    QTest::mouseClick(exporter->cmdClose(), Qt::LeftButton);

    // The prices gone from the database come back from the exported file, into the chart.
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(AppStart::gsDBPath));
        ASSERT_FALSE(db.execute(u"DELETE FROM DataDaily WHERE nChartID IN (SELECT nChartID FROM Charts WHERE sCode = ?)",
                                {code}));
    }
    const auto chartCount = [] {
        JetDatabase db;
        EXPECT_FALSE(db.open(AppStart::gsDBPath));
        JetStatement q(db, u"SELECT COUNT(*) FROM Charts");
        return q.next() ? q.columnInt64(0) : -1;
    };
    const int64_t charts = chartCount();
    trigger("mnuFileImport");
    frmImportFiles *files = child<frmImportFiles>();
    ASSERT_NE(files, nullptr);
    // The first import's window gives way to the file selection, as the user sees it go.
    ASSERT_TRUE(QTest::qWaitFor([this] { return child<frmImport>() == nullptr; }, 5000));
    QTest::mouseClick(files->cmdRemoveAll(), Qt::LeftButton);   // the file imported first
    files->setFolder(out);
    QTest::mouseClick(files->cmdAddAll(), Qt::LeftButton);
    ASSERT_EQ(files->selectedList()->count(), 1);
    ASSERT_TRUE(files->selectedList()->item(0)->text().startsWith(QStringLiteral("back.CVD")));
    files->formatCombo()->setCurrentIndex(files->formatCombo()->findText(QStringLiteral("Corvane")));
    QTest::mouseClick(files->cmdBegin(), Qt::LeftButton);
    frmImport *import = child<frmImport>();
    ASSERT_NE(import, nullptr);
    // The run starts once the click has returned: it has ended when its log names the file.
    ASSERT_TRUE(QTest::qWaitFor([import] {
        return import->log()->toPlainText().contains(QStringLiteral("back.CVD")) && import->cmdClose()->isEnabled();
    }, 10000)) << import->log()->toPlainText().toStdString();
    EXPECT_EQ(chartsOf(QStringLiteral("c.sCode = ?"), {code}), imported) << import->log()->toPlainText().toStdString();
    EXPECT_EQ(chartCount(), charts);
}

TEST_F(DataIoCommandsTest, BullishPercentCommandsOpenTheirWindowsAndReports)
{
    start();
    // Before any run both reports say so with message 414.
    for (const char *report : {"mnuAnalysisBullishPReportSummary", "mnuAnalysisBullishPReport"}) {
        SCOPED_TRACE(report);
        QString text;
        whenModal([&text](QWidget *box) {
            text = qobject_cast<QMessageBox *>(box)->text();
            box->close();
        });
        trigger(report);
        EXPECT_TRUE(text.startsWith(QStringLiteral("This report can only be created"))) << text.toStdString();
        EXPECT_EQ(child<frmReport>(), nullptr);
    }

    trigger("mnuAnalysisCalcBullishP");
    auto *calc = child<frmCalcBullishP>();
    ASSERT_NE(calc, nullptr);
    trigger("mnuAnalysisCalcBullishP");
    EXPECT_EQ(child<frmCalcBullishP>(), calc);
    QTest::mouseClick(calc->cmdClose, Qt::LeftButton);
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(child<frmCalcBullishP>(), nullptr);
    // The window takes the file-format and data-source refreshes.
    window->SendRefresh(RefreshMessage::RefreshDataSource, true, nullptr, nullptr);

    // A completed run recorded: both reports open as child windows.
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastDate, QStringLiteral("05-Mar-24"));
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("-1000000"));
    trigger("mnuAnalysisBullishPReportSummary");
    trigger("mnuAnalysisBullishPReport");
    int reports = 0;
    for (QMdiSubWindow *sub : window->mdiArea()->subWindowList())
        reports += qobject_cast<frmReport *>(sub->widget()) != nullptr;
    EXPECT_EQ(reports, 2);
}

TEST_F(DataIoCommandsTest, StartUpScreensAndTheMainMenuOpenTheWindows)
{
    struct Case { const char *screen; const char *opened; };
    const Case cases[] = {{"2", "frmImportFiles"}, {"5", "frmCalcBullishP"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QString::fromLatin1(c.screen));
        start();
        QStringList classes;
        for (QMdiSubWindow *sub : window->mdiArea()->subWindowList())
            classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
        EXPECT_EQ(classes, QStringList{QString::fromLatin1(c.opened)});
        window->ExitApplication();
        window.reset();
        AppStart::reset();
    }

    // The main menu's Import Data entry opens the file-selection window.
    General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("1"));
    start();
    auto *menu = child<frmMainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->cmdMenu[frmMainMenu::kImportEntry]->isEnabled());
    userClick(menu->cmdMenu[frmMainMenu::kImportEntry]);
    EXPECT_NE(child<frmImportFiles>(), nullptr);
}

// File Format Setup opened from the import window hands back to that window when it closes,
// not to the main-menu screen opened before both; the import window reads its folder again.
TEST_F(DataIoCommandsTest, ClosingFileFormatSetupReturnsToTheImportWindowItWasOpenedFrom)
{
    General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("1"));
    start();
    QApplication::setActiveWindow(window.get());
    ASSERT_NE(child<frmMainMenu>(), nullptr);
    trigger("mnuFileImport");
    frmImportFiles *files = child<frmImportFiles>();
    ASSERT_NE(files, nullptr);
    files->setFolder(env.path());
    QTest::mouseClick(files->cmdSetup(), Qt::LeftButton);
    auto *setup = child<frmFileFormatSetup>();
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(window->mdiArea()->activeSubWindow()->widget(), setup);
    dataFile(QStringLiteral("arrived.csv"), "x");

    window->mdiArea()->activeSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return child<frmFileFormatSetup>() == nullptr; }, 5000));
    ASSERT_NE(window->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), files);
    EXPECT_TRUE(QTest::qWaitFor([files] {
        return !files->fileList()->findItems(QStringLiteral("arrived.csv"), Qt::MatchExactly).isEmpty();
    }, 5000));
}

// The user leaves the program for another one while the import-file window is the active child
// and comes back: a file written meanwhile in the window's folder is listed. A window of another
// program stands in: the window system moves the activation to it and back, and the main window
// is deactivated and activated as on a switch between programs. Leaving reads nothing.
TEST_F(DataIoCommandsTest, ComingBackFromAnotherProgramListsAFileWrittenMeanwhile)
{
    start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    trigger("mnuFileImport");
    frmImportFiles *files = child<frmImportFiles>();
    ASSERT_NE(files, nullptr);
    files->setFolder(env.path());
    const auto listed = [files](const QString &name) {
        return !files->fileList()->findItems(name, Qt::MatchExactly).isEmpty();
    };
    dataFile(QStringLiteral("before.csv"), "x");
    ASSERT_FALSE(listed(QStringLiteral("before.csv")));

    QWidget anotherProgram;
    anotherProgram.resize(300, 200);
    anotherProgram.show();
    anotherProgram.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anotherProgram));
    ASSERT_FALSE(window->isActiveWindow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(listed(QStringLiteral("before.csv"))) << "leaving the program reads nothing";
    dataFile(QStringLiteral("meanwhile.csv"), "x");

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(window->mdiArea()->activeSubWindow()->widget(), files);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(QStringLiteral("meanwhile.csv")); }, 5000));
    EXPECT_TRUE(listed(QStringLiteral("before.csv")));
}

// The main window over a database with one bullish-percent chart whose portfolio holds three
// charts with prices (1 March 2004 on).
TEST(DataIoBullishPTest, CalculateFromTheMenuWritesValuesAndViewReportOpensTheReport)
{
    BullishPTestDatabase data;
    constexpr double kDay0 = 38047;
    const int32_t a = data.addChart(QStringLiteral("AAA"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
    const int32_t b = data.addChart(QStringLiteral("BBB"), BullishPTestDatabase::zigzag({30, 20, 25, 15}), kDay0);
    const int32_t bp = data.addBullishPChart(QStringLiteral("BP-ONE"));
    data.addPortfolio(QStringLiteral("Two"), {a, b}, bp);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt"),
                            QDir(data.env().programDir()).filePath(QStringLiteral("Language.txt"))));
    const frmMDI::Hooks saved = frmMDI::hooks();
    RecordingPresenter presenter;
    frmMDI::hooks().fatalMessage = [](const QString &, const QString &) {};
    frmMDI::hooks().endProcess = [](int) {};
    frmMDI::hooks().presenter = &presenter;
    {
        frmMDI window;
        ASSERT_TRUE(window.Load(data.env().programDir(), QString()));
        window.resize(1200, 800);
        ASSERT_TRUE(showAndStart(window));
        ASSERT_TRUE(userClickToolButton(window.findChild<QAction *>(QStringLiteral("BullishP"))));   // the toolbar button
        frmCalcBullishP *calc = nullptr;
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            calc = calc ? calc : qobject_cast<frmCalcBullishP *>(sub->widget());
        ASSERT_NE(calc, nullptr);
        calc->scboCharts->setCurrentIndex(calc->scboCharts->findData(bp));
        const auto dayText = [](double day) {
            return QLocale::c().toString(OleDate::toDate(day), QStringLiteral("dd-MMM-yyyy"));
        };
        calc->scbodteFrom->setEditText(dayText(kDay0 + 20));
        calc->scbodteTo->setEditText(dayText(kDay0 + 25));
        calc->scboFrequency->setCurrentIndex(calc->scboFrequency->findData(BullishP::Daily));
        QTest::mouseClick(calc->cmdRun, Qt::LeftButton);
        // One value each weekday from Sunday 21 to Friday 26 March 2004.
        EXPECT_EQ(data.rowCount(bp), 5) << presenter.reports.join(u'\n').toStdString();

        // The progress window is a child window; once its run has finished it holds up no other
        // child, though it stays open for its report.
        auto *progress = window.findChild<frmStatusBullishP *>();
        ASSERT_NE(progress, nullptr);
        EXPECT_NE(qobject_cast<QMdiSubWindow *>(progress->parentWidget()), nullptr);
        EXPECT_TRUE(calc->isEnabled());
        ASSERT_TRUE(progress->cmdViewReport->isEnabled());
        QTest::mouseClick(progress->cmdViewReport, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<frmStatusBullishP *>(), nullptr);
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            EXPECT_NE(sub->widget(), nullptr);   // no frame left behind
        EXPECT_TRUE(calc->isEnabled());
        int reports = 0;
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            reports += qobject_cast<frmReport *>(sub->widget()) != nullptr;
        EXPECT_EQ(reports, 1);
        window.ExitApplication();
    }
    frmMDI::hooks() = saved;
    AppStart::reset();
    Language::unload();
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A chart imported while the chart window is open reaches its lists when the user refreshes,
// as the blinking Refresh button asks; so does a portfolio added in the portfolio window.
TEST_F(DataIoCommandsTest, ChartsAndPortfoliosAddedElsewhereReachTheOpenChartWindowAtRefresh)
{
    dataFile(QStringLiteral("plain.CVD"), "PLN,,05/03/2024,1,1,1,1,1\r\nPLN,,06/03/2024,1,1,1,1,1\r\n");
    start();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));
    auto *charts = child<frmViewCharts>();
    ASSERT_NE(charts, nullptr);
    ASSERT_EQ(charts->scboCategory()->currentText(), QStringLiteral("All Charts"));
    ASSERT_FALSE(comboTexts(charts->scboCode()).contains(QStringLiteral("PLN")));

    frmImportFiles *files = selectAllFiles();
    ASSERT_NE(files, nullptr);
    files->formatCombo()->setCurrentIndex(files->formatCombo()->findText(QStringLiteral("Corvane")));
    QTest::mouseClick(files->cmdBegin(), Qt::LeftButton);
    frmImport *import = child<frmImport>();
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(finished(import));
    // The chart window holds the news until the user refreshes; the Refresh button says so.
    EXPECT_EQ(window->RefreshMessagePending(), RefreshMessage::RefreshCharts);
    EXPECT_TRUE(window->refreshButton()->isDown());
    QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(window->RefreshMessagePending(), 0);
    EXPECT_TRUE(comboTexts(charts->scboCode()).contains(QStringLiteral("PLN")));

    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(28)));
    auto *portfolios = child<frmPortfolios>();
    ASSERT_NE(portfolios, nullptr);
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(19)));   // Insert Portfolio(s)
    // The new row's name typed as the user types it; leaving the row saves it.
    SpreadGrid *grid = portfolios->grid();
    ASSERT_EQ(grid->activeRow(), grid->MaxRows());
    grid->setFocus();
    for (QChar c : QStringLiteral("Fresh"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(grid->text(1, grid->MaxRows()), QStringLiteral("Fresh"));
    EXPECT_EQ(window->RefreshMessagePending(), RefreshMessage::RefreshPortfolios);
    EXPECT_TRUE(window->refreshButton()->isDown());
    EXPECT_FALSE(comboTexts(charts->scboCategory()).contains(QStringLiteral("Fresh")));
    QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(comboTexts(charts->scboCategory()).contains(QStringLiteral("Fresh")));
}

// File > Exit ends the program from a maximised report, whatever is open beneath it: the
// main-menu screen as a fresh start leaves it, or the chart window with its toolbox, which
// shows itself again as the chart window comes back to the front.
TEST_F(DataIoCommandsTest, FileExitFromAMaximisedReportEndsTheProgram)
{
    const struct { const char *beneath; bool chartWindow; } cases[] = {
        {"the main-menu screen", false},
        {"the chart window and its toolbox", true},
    };
    General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("1"));
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastDate, QStringLiteral("05-Mar-24"));
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("-1000000"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.beneath);
        auto ends = std::make_shared<QList<int>>();
        frmMDI::hooks().endProcess = [ends](int code) { *ends << code; };
        start();
        QApplication::setActiveWindow(window.get());
        ASSERT_NE(child<frmMainMenu>(), nullptr);
        if (c.chartWindow) {
            ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));   // View > Charts
            auto *charts = child<frmViewCharts>();
            ASSERT_NE(charts, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([charts] { return charts->opened(); }, 10000));
            ASSERT_NE(charts->toolbox(), nullptr);
            ASSERT_TRUE(charts->toolbox()->isVisible());
        }
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(55)));   // View Last Bullish % Report
        auto *report = child<frmReport>();
        ASSERT_NE(report, nullptr);
        auto *frame = qobject_cast<QMdiSubWindow *>(report->parentWidget());
        ASSERT_NE(frame, nullptr);
        // The maximise button of its title bar.
        QStyleOptionTitleBar bar;
        bar.initFrom(frame);
        bar.titleBarFlags = frame->windowFlags();
        bar.titleBarState = int(frame->windowState());
        bar.rect.setHeight(frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame));
        const QPoint maximise =
            frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarMaxButton, frame).center();
        QTest::mouseMove(frame, maximise);
        QTest::mouseClick(frame, Qt::LeftButton, {}, maximise);
        ASSERT_TRUE(frame->isMaximized());
        ASSERT_EQ(window->activeChild(), report);

        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(13)));   // File > Exit
        EXPECT_EQ(*ends, QList<int>{0});
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }
}

} // namespace
