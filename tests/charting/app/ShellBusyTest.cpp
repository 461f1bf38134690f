/*
 * Exercises the main window while its child windows change places and while it is at work. The
 * first test changes a folder and an option behind two open windows and checks that each catches
 * up only when it is activated. The second imports bars with the automatic bullish-percent
 * calculation on, chooses File > Import again from inside that calculation, and checks that no
 * second import window appears. It uses no fixture, so it replaces the main window's hooks itself
 * and must put them back at the end.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/dataio/ui/frmImport.h"
#include "charting/dataio/ui/frmImportFiles.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window area's frame is the direct parent of the widget it holds; for a widget without such a
// frame the result is null.
QMdiSubWindow *frameOf(QWidget *child)
{
    return qobject_cast<QMdiSubWindow *>(child->parentWidget());
}

// Reads the items in row order, as a copy that later changes to the list do not touch.
QStringList texts(const QListWidget *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// Adds choosing a menu command by the object name of its action.
class ShellBusyTest : public MainWindowTest
{
protected:
    // A name that matches no action fails here with that name, before the null pointer could be
    // used.
    void choose(const char *name)
    {
        QAction *action = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(userChooseItem(window.get(), action)) << name;
    }
};

// Coming back to a child window through the window area runs its activation step: the import
// window reads its folder again, the calculation window its restriction text.
TEST_F(ShellBusyTest, ActivationThroughTheWindowAreaRunsTheChildsActivationStep)
{
    start();
    // The main window is made the active one first, since the activation of its children is what
    // the test watches.
    QApplication::setActiveWindow(window.get());
    choose("mnuFileImport");
    auto *files = child<frmImportFiles>();
    ASSERT_NE(files, nullptr);
    files->setFolder(env.path());
    choose("mnuAnalysisCalcBullishP");
    auto *calc = child<frmCalcBullishP>();
    ASSERT_NE(calc, nullptr);
    // The calculation window must be in front now, so that going back to the import window is a
    // real change of activation.
    ASSERT_EQ(window->mdiArea()->activeSubWindow(), frameOf(calc));

    // Meanwhile a file arrives and the inactive weeks change.
    QFile arrived(QDir(env.path()).filePath(QStringLiteral("arrived.CVD")));
    ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
    // An empty file is enough: the list is only asked for its name.
    arrived.close();
    // The import window does not follow its folder by itself, so the name found after the switch
    // comes from the activation step.
    EXPECT_FALSE(texts(files->fileList()).contains(QStringLiteral("arrived.CVD")));
    window->mdiArea()->setActiveSubWindow(frameOf(files));
    QCoreApplication::processEvents();
    EXPECT_TRUE(texts(files->fileList()).contains(QStringLiteral("arrived.CVD")));

    const QString before = calc->lblRestrictions->text();
    // Adding 7 to whatever is stored gives a new value. The check below makes sure the text
    // differs too; otherwise a label that was not refreshed would pass.
    clsCVNOptions::current()->nBPIgnoreWeeks = clsCVNOptions::current()->nBPIgnoreWeeks + 7;
    ASSERT_NE(CorvaneGen::restrictionText(), before);
    window->mdiArea()->setActiveSubWindow(frameOf(calc));
    QCoreApplication::processEvents();
    EXPECT_EQ(calc->lblRestrictions->text(), CorvaneGen::restrictionText());
}

// File > Import during the bullish-percent update that ends an import starts nothing: the run
// still holds its window and a write transaction.
TEST(ShellBusyImportTest, ImportCommandDuringAnImportsClosingUpdateIsRefused)
{
    // Two charts in one portfolio, tied to the bullish-percent chart bp. Rows of bp can then show
    // whether the update ran.
    BullishPTestDatabase data;
    constexpr double kDay0 = 38047;   // 1 March 2004
    const int32_t a = data.addChart(QStringLiteral("AAA"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
    const int32_t b = data.addChart(QStringLiteral("BBB"), BullishPTestDatabase::zigzag({30, 20, 25, 15}), kDay0);
    const int32_t bp = data.addBullishPChart(QStringLiteral("BP-ONE"));
    data.addPortfolio(QStringLiteral("Two"), {a, b}, bp);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt"),
                            QDir(data.env().programDir()).filePath(QStringLiteral("Language.txt"))));
    QFile bars(QDir(data.env().path()).filePath(QStringLiteral("more.CVD")));
    ASSERT_TRUE(bars.open(QIODevice::WriteOnly));
    // 27 March to 2 April 2004, after the stored bars.
    for (int day = 27; day <= 31; ++day)
        bars.write(QStringLiteral("AAA,,%1/03/2004,26,26,26,26,100\r\n").arg(day).toLatin1());
    // The leading zero gives 01/04/2004 in the same day/month/year form as the five rows before.
    // With these two, seven new bars follow the stored ones.
    for (int day = 1; day <= 2; ++day)
        bars.write(QStringLiteral("AAA,,0%1/04/2004,27,27,27,27,100\r\n").arg(day).toLatin1());
    // Closed so that all rows are on disk before the import reads them.
    bars.close();

    // Hooks are shared by the whole test process, so the old ones are kept for the end.
    const frmMDI::Hooks saved = frmMDI::hooks();
    RecordingPresenter presenter;
    // A fatal message would wait for a user and an end of the process would take the test with it,
    // so both do nothing here.
    frmMDI::hooks().fatalMessage = [](const QString &, const QString &) {};
    frmMDI::hooks().endProcess = [](int) {};
    frmMDI::hooks().presenter = &presenter;
    {
        // The inner block destroys the window while the presenter it reports to and the replaced
        // hooks still exist.
        frmMDI window;
        ASSERT_TRUE(window.Load(data.env().programDir(), QString()));
        window.resize(1200, 800);
        ASSERT_TRUE(showAndStart(window));
        window.mdiArea()->closeAllSubWindows();
        // Makes the import go on to a bullish-percent update, the stretch of work in which the
        // second command is tried.
        clsCVNOptions::current()->bAutoCalcBullishP = true;
        clsCVNOptions::current()->nBPFrequency = BullishP::Daily;
        QAction *fileImport = window.findChild<QAction *>(QStringLiteral("mnuFileImport"));
        ASSERT_NE(fileImport, nullptr);
        ASSERT_TRUE(userChooseItem(&window, fileImport));
        frmImportFiles *files = nullptr;
        // Keeps the first match and ignores later ones.
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            files = files ? files : qobject_cast<frmImportFiles *>(sub->widget());
        ASSERT_NE(files, nullptr);
        files->setFolder(data.env().path());
        QTest::mouseClick(files->cmdAddAll(), Qt::LeftButton);
        files->formatCombo()->setCurrentIndex(files->formatCombo()->findText(QStringLiteral("Corvane")));

        // Filled in during the run and judged afterwards. It has to be read inside the run,
        // because a window opened there could be gone by the end.
        bool filesWindowDuringRun = false;
        // The first function tells when the moment has come, the second acts in it. The run counts
        // as under way while its window exists and its Cancel button has not been hidden.
        WhileWorking again(
            [&window] {
                auto *progress = window.findChild<frmStatusBullishP *>();
                return progress && !progress->cmdCancel->isHidden();
            },
            [&] {
                (void)userChooseItem(&window, fileImport);
                // Any import set-up window counts, so the one that started this import must have
                // gone by now too.
                for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
                    filesWindowDuringRun = filesWindowDuringRun || qobject_cast<frmImportFiles *>(sub->widget());
            });
        QTest::mouseClick(files->cmdBegin(), Qt::LeftButton);
        frmImport *import = nullptr;
        // Waits for three things: the import window exists, its Close button is enabled within
        // that window, and the second command has been tried. The button is asked relative to its
        // window, because a disabled window would make it look disabled as well.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            import = window.findChild<frmImport *>();
            // The bullish-percent window keeps the others disabled until it is closed.
            return import && import->cmdClose()->isEnabledTo(import) && again.done();
        }, 30000)) << (import ? import->log()->toPlainText().toStdString() : std::string("no import window"))
                   << presenter.reports.join(u'\n').toStdString() << " update ran: " << again.done();
        EXPECT_FALSE(filesWindowDuringRun) << "no second import set up inside the run";
        // Rows for bp show that the update was carried through and not cut short by the refused
        // command.
        EXPECT_GT(data.rowCount(bp), 0) << presenter.reports.join(u'\n').toStdString();
        EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
        window.ExitApplication();
    }
    // The same restoring as the fixture's tear-down, so that the next test starts from an unloaded
    // program.
    frmMDI::hooks() = saved;
    AppStart::reset();
    Language::unload();
}

} // namespace
