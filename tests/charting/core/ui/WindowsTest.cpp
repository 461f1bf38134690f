/*
 * Exercises the dialogs, the helpers for window placement, busy state and unloading, the date
 * boxes and the growing status text with real widgets. Calls that open a modal dialog block until
 * it is answered, so whenModal has to be given its action before the call is made. General keeps a
 * pointer to the main window and to the mouse pointer object; tests that set them to local objects
 * put back nullptr before those go out of scope. Windows that delete themselves later need their
 * DeferredDelete events sent by hand, since no event loop runs between the steps.
 */
#include "charting/core/Dialog.h"
#include "charting/core/General.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/TextFit.h"
#include "charting/core/ui/WidgetMousePointer.h"
#include "charting/core/ui/WindowedErrorPresenter.h"
#include "charting/core/ui/frmDir.h"
#include "charting/core/ui/frmDontShowAgainDialog.h"
#include "charting/core/ui/frmError.h"
#include "charting/core/ui/frmLoggedErrors.h"
#include "platform/runtime/BusyScope.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WholeText.h"
#include "tests/support/Utf16Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(frmErrorTest, DetailsTexts)
{
    CoreFixture f;
    Errors::SetVersion(s(u"4"), s(u"0"), s(u"8"));
    frmError window;
    window.SetErrorDetails(13, s(u"Type mismatch"), 120, s(u"General.ReadIni"));
    EXPECT_EQ(window.windowTitle(), s(u"Unexpected Error"));
    EXPECT_EQ(window.errorText(),
              s(u"An unexpected error has occurred in your application. The error details are shown below:\n\n"
                u"Error No: 13\nError Line: 008-120\nError Location: General.ReadIni\n"
                u"Error Description: Type mismatch\n\n"
                u"If this problem persists, please follow the instructions displayed in the 'What Should I Do' tab.\n\n"
                u"Would you like to Abort, Retry or Ignore the code that caused the error?"));
    // This is the path of the log, not its contents.
    EXPECT_EQ(window.logFileText(), f.env.programDir() + s(u"/CVN.log"));
    Errors::SetVersion(s(u"4"), s(u"0"), s(u"1234"));
    window.SetErrorDetails(5, s(u"x"), 10, s(u"A.B"));
    EXPECT_TRUE(window.errorText().contains(s(u"Error Line: 1234-10")));
    EXPECT_TRUE(window.errorDetailsText().endsWith(
        s(u" and are looking for a newer version that fixes error number 5 at A.B.")));
}

TEST(frmErrorTest, ButtonsAnswerAndTheCloseBoxIgnores)
{
    CoreFixture f;
    WindowedErrorPresenter presenter([] {});
    Errors::setPresenter(&presenter);
    // Buttons are found by number: 4 answers Retry and 100 answers Exit. The cast relies on the
    // error window being the modal widget at that moment.
    whenModal([](QWidget *w) { static_cast<frmError *>(w)->button(4)->click(); });
    EXPECT_EQ(Errors::HandleError(13, s(u"Type mismatch"), 10, s(u"A.B")), ErrorAction::Retry);
    ASSERT_NE(presenter.window(), nullptr);
    // An answer by button hides the window without destroying it, so the presenter still has it
    // for the next error.
    EXPECT_FALSE(presenter.window()->isVisible());

    // The window lives on with its tab; the close box answers Ignore and destroys it.
    presenter.window()->tabs()->setCurrentIndex(1);
    whenModal([](QWidget *w) { w->close(); });
    EXPECT_EQ(Errors::HandleError(13, s(u"Type mismatch"), 10, s(u"A.B")), ErrorAction::Ignore);
    // A deferred delete waits for an event loop, so it is forced here. The presenter must then
    // report no window rather than keep a pointer to a dead one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(presenter.window(), nullptr);

    // The previous window is gone, so this error has to be shown in a newly built one.
    whenModal([](QWidget *w) { static_cast<frmError *>(w)->button(100)->click(); });
    EXPECT_EQ(Errors::HandleError(13, s(u"Type mismatch"), 10, s(u"A.B")), ErrorAction::Exit);
    EXPECT_TRUE(f.logBytes().endsWith("User exited via exit button on error dialog.\r\n"));
}

TEST(frmLoggedErrorsTest, ShowsTheCollectedErrors)
{
    CoreFixture f;
    QWidget main;
    main.resize(800, 600);
    // showLog returns with the window still open, so no whenModal is needed here.
    frmLoggedErrors *window = frmLoggedErrors::showLog(s(u"one\r\ntwo"), &main);
    EXPECT_EQ(window->windowTitle(), s(u"Errors"));
    // The text box turns each CRLF into a single line feed, which is why the expected text differs
    // from the one passed in.
    EXPECT_EQ(window->txtErrors->toPlainText(), s(u"one\ntwo"));
    EXPECT_TRUE(window->cmdClose->isDefault());
    window->cmdClose->click();
    // Carries out any deletion queued by the close while the parent still exists; the window
    // pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DialogShowTest, TickedBoxSilencesUnlessClosedByTheCloseBox)
{
    CoreFixture f;
    // Close box with the box ticked: no flag.
    whenModal([](QWidget *w) {
        static_cast<frmDontShowAgainDialog *>(w)->chkDontShowAgain->setChecked(true);
        w->close();
    });
    // The name passed in picks the message and is also the key under which the silence flag is
    // stored.
    frmDontShowAgainDialog::Show(s(u"EditGridPaper"));
    EXPECT_FALSE(Dialog::isSilenced(s(u"EditGridPaper")));

    // OK without ticking: no flag.
    whenModal([](QWidget *w) { static_cast<frmDontShowAgainDialog *>(w)->cmdOK->click(); });
    frmDontShowAgainDialog::Show(s(u"EditGridPaper"));
    EXPECT_FALSE(Dialog::isSilenced(s(u"EditGridPaper")));

    // Ticked and Escape: saved; afterwards nothing is shown.
    bool shown = false;
    whenModal([&](QWidget *w) {
        // Without this flag the checks inside the callback could be skipped unnoticed, had no
        // dialog opened.
        shown = true;
        EXPECT_EQ(w->windowTitle(), s(u"Updating Grid Paper"));
        static_cast<frmDontShowAgainDialog *>(w)->chkDontShowAgain->setChecked(true);
        // Escape counts as an answer and saves the tick, whereas the close box above dropped it.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    frmDontShowAgainDialog::Show(s(u"EditGridPaper"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Dialog::isSilenced(s(u"EditGridPaper")));
    EXPECT_FALSE(Dialog::isSilenced(s(u"EditFileFormat")));
    // No whenModal is waiting now, so a dialog that opened by mistake would block the test here.
    frmDontShowAgainDialog::Show(s(u"EditGridPaper"));   // returns at once
}

TEST(frmDirTest, OkCancelAndMissingFolders)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadShippedTable());
    frmDir dialog;
    EXPECT_EQ(dialog.windowTitle(), s(u"Select a Folder"));
    dialog.SetDir(f.env.programDir());
    EXPECT_EQ(dialog.openFolder(), f.env.programDir());
    whenModal([](QWidget *w) { static_cast<frmDir *>(w)->cmdOK->click(); });
    dialog.exec();
    EXPECT_EQ(dialog.GetDir(), f.env.programDir());

    whenModal([](QWidget *w) { static_cast<frmDir *>(w)->cmdCancel->click(); });
    dialog.exec();
    // Cancel empties the result, even though the run before it had accepted a folder with the same
    // dialog.
    EXPECT_EQ(dialog.GetDir(), QString());

    dialog.SetDir(f.env.path() + s(u"/missing"));
    // A folder that does not exist is not opened; the dialog stands on the program folder instead.
    EXPECT_EQ(dialog.openFolder(), f.env.programDir());
}

TEST(FormHelpersTest, CentringEnterKeyAndLists)
{
    CoreFixture f;
    QWidget container;
    container.resize(600, 400);
    QWidget form;
    form.resize(200, 100);
    General::CenterForm(&form, &container);
    // Half of the free space on each side: (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150.
    EXPECT_EQ(form.pos(), QPoint(200, 150));

    // The key is changed in place: 13, the Enter key, is swallowed by setting it to 0, and other
    // codes pass through unchanged.
    int key = 13;
    General::CheckEnterKey(key);
    EXPECT_EQ(key, 0);
    for (int other : {9, 65}) {
        key = other;
        General::CheckEnterKey(key);
        EXPECT_EQ(key, other);
    }

    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(s(u"xyz"), 3);
    // Two items share the data 5 and differ only in case. A search by data gives the first, index
    // 1, while SetItemText matches the case exactly and picks index 2.
    combo.addItem(s(u"Abc"), 5);
    combo.addItem(s(u"abc"), 5);
    EXPECT_EQ(General::GetListIndex(&combo, 5), 1);
    // No item carries 9, so the selection is cleared instead of being left where it was.
    CorvaneGen::SetItemData(&combo, 9);
    EXPECT_EQ(combo.currentIndex(), -1);
    CorvaneGen::SetItemText(&combo, s(u"abc"));
    EXPECT_EQ(combo.currentIndex(), 2);
    // Blanks around the typed text are ignored. The flag asks for an exact match of case: without
    // it the first hit is Abc at 1, with it abc at 2.
    combo.setEditText(s(u"  abc  "));
    EXPECT_EQ(CorvaneGen::GetComboListIndex(&combo, false), 1);
    EXPECT_EQ(CorvaneGen::GetComboListIndex(&combo, true), 2);

    QLineEdit edit(s(u"1.234"));
    CorvaneGen::DisplayMillimeterValue(&edit, 7, 0.5f, 5);
    // The old text is replaced as a whole, and the new value is written with two decimals.
    EXPECT_EQ(edit.text(), s(u"5.00"));
    General::HighlightText(&edit);
    EXPECT_EQ(edit.selectedText(), s(u"5.00"));
    EXPECT_FALSE(CorvaneGen::OpenLink(s(u"file:///etc/passwd")));
}

TEST(FormHelpersTest, PlacementValuesRoundTrip)
{
    CoreFixture f;
    QWidget window;
    window.setGeometry(50, 60, 300, 200);
    General::WriteFormDefaults(&window, s(u"MDI"), s(u"FormSize"));
    // The order is height, width, top, left and window state, at 15 units to the pixel: 200 gives
    // 3000, 300 gives 4500, 60 gives 900 and 50 gives 750.
    EXPECT_EQ(General::ReadIni(s(u"MDI"), s(u"FormSize")), s(u"3000,4500,900,750,0"));
    // A stored 0 leaves that value of the window as it is. Only the top is given, 1500 / 15 = 100,
    // so the window moves from y 60 to 100 and keeps its left edge and size.
    General::WriteIni(s(u"MDI"), s(u"FormSize"), s(u"0,0,1500,0,0"));
    General::ReadFormDefaults(&window, s(u"MDI"), s(u"FormSize"));
    EXPECT_EQ(window.geometry(), QRect(50, 100, 300, 200));

    // Closed maximised, the window keeps its normal bounds, also when nothing was stored yet.
    General::WriteIni(s(u"MDI"), s(u"FormSize"), QString());
    QWidget big;
    big.setGeometry(40, 50, 400, 300);
    big.showMaximized();
    ASSERT_TRUE(big.isMaximized());
    General::WriteFormDefaults(&big, s(u"MDI"), s(u"FormSize"));
    // The bounds are those from before maximising, 300 by 400 pixels at top 50 and left 40, and
    // the final 2 marks the maximised state.
    EXPECT_EQ(General::ReadIni(s(u"MDI"), s(u"FormSize")), s(u"4500,6000,750,600,2"));
    QWidget restored;
    General::ReadFormDefaults(&restored, s(u"MDI"), s(u"FormSize"));
    EXPECT_TRUE(restored.windowState().testFlag(Qt::WindowMaximized));
    // Leaving the maximised state shows whether the normal bounds were restored along with it.
    restored.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 400, 300));
}

TEST(FormHelpersTest, BusyFormsAndUnloading)
{
    CoreFixture f;
    WidgetMousePointer pointer;
    General::setMousePointer(&pointer);
    // The count is shared by all windows, so one left over from earlier would upset the cursor
    // checks below.
    General::resetBusyCount();
    QWidget main, child;
    General::setMainWindow(&main);
    General::FormBusy(&child, true);
    EXPECT_FALSE(child.isEnabled());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    General::FormBusy(&child, false);
    EXPECT_TRUE(child.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    main.show();
    QWidget a, b, keep;
    a.show();
    keep.show();
    b.show();
    // A null result means that nothing refused to close. The main window stays open although it is
    // not the one passed as the exception.
    EXPECT_EQ(General::UnloadAllFormsExcept(&keep), nullptr);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(keep.isVisible());
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    // No exception can be named here, so keep is closed as well and the main window alone remains.
    General::UnloadChildForms();
    EXPECT_FALSE(keep.isVisible());
    EXPECT_TRUE(main.isVisible());
    // The main window is a local object, so General must let go of it before the scope ends.
    General::setMainWindow(nullptr);
    General::setMousePointer(nullptr);
}

// The user clicks Save, and clicks it again while the save runs: that second click waits in the
// queue until the window is marked idle, where it reaches the still-disabled window and is
// dropped, as it is outside any work.
TEST(FormHelpersTest, AClickQueuedWhileTheWindowWasBusyIsDropped)
{
    CoreFixture f;
    WidgetMousePointer pointer;
    General::setMousePointer(&pointer);
    General::resetBusyCount();
    QWidget main;
    General::setMainWindow(&main);
    QWidget window;
    auto *save = new QPushButton(s(u"&Save"), &window);
    save->resize(100, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int saves = 0;
    QObject::connect(save, &QPushButton::clicked, [&] {
        ++saves;
        General::FormBusy(&window, true);
        // Just the first save queues another click; otherwise a click that got through would queue
        // the next one, and so on.
        if (saves == 1) {
            const QPointF at = QRectF(save->rect()).center();
            const QPointF global = save->mapToGlobal(at);
            // The events are posted, not sent, so they wait in the queue while the handler runs.
            // Qt takes ownership of posted events, which is why they are created with new.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(save, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                   : Qt::NoButton,
                                                                  Qt::NoModifier));
        }
        General::FormBusy(&window, false);
    });
    QTest::mouseClick(save, Qt::LeftButton);
    // Delivers whatever is still queued, so that a late second save would be counted before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(BusyScope::isBusy());
    // A click on the idle window acts.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(saves, 2);
    General::setMainWindow(nullptr);
    General::setMousePointer(nullptr);
}

// A child of the window area that was busy keeps its control focused and stays the active
// child, also when the main window lost and regained the activation while the work ran.
TEST(FormHelpersTest, ABusyChildKeepsItsFocusAndStaysActive)
{
    CoreFixture f;
    WidgetMousePointer pointer;
    General::setMousePointer(&pointer);
    General::resetBusyCount();
    QMainWindow main;
    auto *area = new QMdiArea;
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    main.setCentralWidget(area);
    General::setMainWindow(&main);
    // The button stands before the edit in the tab order, so focus that merely went back to the
    // start of the form would land on the button and fail the check. The window area takes
    // ownership of the subwindow and its contents.
    const auto addChild = [area] {
        auto *child = new QWidget;
        auto *layout = new QVBoxLayout(child);
        auto *edit = new QLineEdit;
        layout->addWidget(new QPushButton(QStringLiteral("First")));
        layout->addWidget(edit);
        QMdiSubWindow *sub = area->addSubWindow(child);
        sub->show();
        return std::make_pair(sub, edit);
    };
    const auto [other, otherEdit] = addChild();
    const auto [sub, edit] = addChild();
    main.resize(800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    area->setActiveSubWindow(sub);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // The first round keeps the main window active throughout; the second takes the activation
    // away and gives it back while the child is disabled.
    for (const bool awayMeanwhile : {false, true}) {
        SCOPED_TRACE(awayMeanwhile);
        // Qt takes the focus away from a control whose window is disabled, so the edit can get it
        // back only if FormBusy restores it.
        General::FormBusy(sub->widget(), true);
        EXPECT_FALSE(sub->widget()->isEnabled());
        EXPECT_EQ(area->activeSubWindow(), sub);
        QWidget elsewhere;
        if (awayMeanwhile) {
            elsewhere.show();
            elsewhere.activateWindow();
            // Activation is settled with the window system and arrives later, so each change is
            // waited for before going on.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
            main.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            EXPECT_EQ(area->activeSubWindow(), sub);
        }
        General::FormBusy(sub->widget(), false);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(area->activeSubWindow(), sub);
    }

    // Focus the work put elsewhere stays there.
    General::FormBusy(sub->widget(), true);
    area->setActiveSubWindow(other);
    otherEdit->setFocus();
    // Going idle must not pull the focus back to the first child, as the other one has taken it in
    // the meantime.
    General::FormBusy(sub->widget(), false);
    EXPECT_EQ(QApplication::focusWidget(), otherEdit);
    EXPECT_EQ(area->activeSubWindow(), other);
    General::setMainWindow(nullptr);
    General::setMousePointer(nullptr);
}

// A window that refuses to close, as one with unsaved changes may.
class StubbornWindow : public QWidget
{
protected:
    // With the event ignored, QWidget::close returns false and the window stays visible.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

TEST(FormHelpersTest, ARefusingWindowStopsTheUnloading)
{
    CoreFixture f;
    QWidget main, before, after;
    General::setMainWindow(&main);
    main.show();
    before.show();
    StubbornWindow stubborn;
    stubborn.show();
    after.show();
    stubborn.setWindowTitle(QStringLiteral("Unsaved edits"));
    // The window that stayed open is named to the user.
    const QWidget *left = General::UnloadAllFormsExcept(nullptr);
    // Windows are closed from the last shown to the first, ending at the first refusal: after
    // goes, stubborn refuses and is returned, and before is never asked. Passing nullptr exempts
    // no window by name.
    EXPECT_EQ(left, &stubborn);
    EXPECT_EQ(left ? General::WindowName(left) : QString(), QStringLiteral("Unsaved edits"));
    EXPECT_FALSE(after.isVisible());
    EXPECT_TRUE(stubborn.isVisible());
    EXPECT_TRUE(before.isVisible());   // loaded before the refusing window: kept
    General::setMainWindow(nullptr);
}

TEST(DateCombosTest, FillDetermineAndValidate)
{
    CoreFixture f;
    QComboBox from, to;
    from.setEditable(true);
    to.setEditable(true);
    Data::LoadDateCombo(&from, true);
    Data::LoadDateCombo(&to, false);
    // The flag adds one entry, the calculation date at the end, so the From box has eight and the
    // To box seven.
    EXPECT_EQ(from.count(), 8);
    EXPECT_EQ(to.count(), 7);
    EXPECT_EQ(from.itemText(7), s(u"Last Bullish % Calculation"));
    EXPECT_EQ(from.currentText(), s(u"__/__/__"));
    // The untouched placeholder counts as no date and gives an empty string, which ValidateDates
    // accepts for From below.
    EXPECT_EQ(Data::DetermineDate(&from), QString());

    to.setCurrentIndex(2);   // Yesterday
    // The answer rests on the test's fixed day, 12 March 2008, and not on the real clock.
    EXPECT_EQ(Data::DetermineDate(&to), s(u"11-Mar-2008"));
    EXPECT_TRUE(Data::ValidateDates(&from, &to, QString(), Data::DetermineDate(&to)));

    // February has no 30th day. ValidateDates shows a message naming the From box and blocks until
    // it is accepted, then returns false.
    from.setEditText(s(u"30/02/2008"));
    whenModal([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), s(u"Invalid Date From"));
        static_cast<QMessageBox *>(w)->accept();
    });
    EXPECT_FALSE(Data::ValidateDates(&from, &to, Data::DetermineDate(&from), Data::DetermineDate(&to)));

    // Typing into the untouched box replaces the placeholder, as the user expects.
    for (int key : {0, int(Qt::Key_Backspace)}) {
        SCOPED_TRACE(key);
        QComboBox typed;
        typed.setEditable(true);
        Data::LoadDateCombo(&typed, false);
        // The cursor starts in front of the placeholder, where plain insertion would leave its
        // characters behind the date. Key 0 means that nothing is pressed first; Backspace has
        // nothing to its left there and must do no harm.
        typed.lineEdit()->setCursorPosition(0);
        if (key)
            QTest::keyClick(typed.lineEdit(), Qt::Key(key));
        QTest::keyClicks(typed.lineEdit(), s(u"01/01/2007"));
        EXPECT_EQ(typed.currentText(), s(u"01/01/2007"));
        EXPECT_EQ(Data::DetermineDate(&typed), s(u"01-Jan-2007"));
    }

    QComboBox formats;
    formats.setEditable(true);
    // The text is set before loading because the load selects the item that matches it, ignoring
    // case.
    formats.setEditText(s(u"SECOND"));
    Data::LoadExportDataFormatCombo({s(u"First"), QString(), s(u"Second")}, &formats);
    EXPECT_EQ(formats.count(), 2);
    // The empty name gets no item but still uses up its number: Second is third in the list, so it
    // carries 3 at index 1.
    EXPECT_EQ(formats.itemData(1).toInt(), 3);
    EXPECT_EQ(formats.currentIndex(), 1);
}

// A long text in a one-line status box reads whole and keeps clear of the rows below, in a
// window of its own and in a child window of the window area alike.
TEST(TextFitTest, AGrowingStatusPushesTheRowsBelowDownInItsOwnForm)
{
    for (const bool inWindowArea : {false, true}) {
        SCOPED_TRACE(inWindowArea);
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(900, 700);
        auto *form = new QWidget;
        auto *box = new QFrame(form);
        box->setFrameShape(QFrame::Box);
        // The box ends at y 31 and the row below starts at 36, so a text of several lines covers
        // the row unless it is moved down.
        box->setGeometry(10, 10, 300, 22);
        auto *status = new QLabel(box);
        status->setGeometry(box->contentsRect());
        auto *row = new QLabel(QStringLiteral("Portfolios:"), form);
        row->setGeometry(10, 36, 300, 22);
        // The size is fixed with 12 pixels left under the row, so the form itself has to be made
        // taller to keep the moved row inside.
        form->setFixedSize(320, 70);
        // In the window area the subwindow owns the form; standing alone, it has no parent and
        // this pointer deletes it.
        std::unique_ptr<QWidget> own;
        if (inWindowArea) {
            area->addSubWindow(form)->show();
            main.show();
        } else {
            own.reset(form);
            form->show();
        }
        // Measured after showing, when the layout has settled, so that a later difference comes
        // from the growing text.
        const int areaHeight = area->height();

        General::SetGrowingText(status, QString(QStringLiteral("Operation Completed! 3 of 3 charts were left out as "
                                                               "inactive on 31 Dec 9999: they have no price bar in "
                                                               "the 2 weeks before that day.")));
        EXPECT_TRUE(showsWholeText(status));
        EXPECT_TRUE(standsClear(status));
        EXPECT_GT(row->y(), box->geometry().bottom());
        EXPECT_TRUE(form->rect().contains(row->geometry()));
        EXPECT_EQ(area->height(), areaHeight);   // the main window keeps its parts where they were
        if (inWindowArea) {
            // The form's parent here is the subwindow, which has to grow too or it would cut off
            // the bottom of the form.
            EXPECT_TRUE(form->parentWidget()->rect().contains(form->geometry()));
        }
    }
}

} // namespace
