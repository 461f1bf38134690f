#include "downloader/quotefiles/ui/CTypedDateEdit.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

#include <gtest/gtest.h>

namespace {

// A window with a field before the date, the date field and a button after it, shown and active
// with the focus in the date field; the messages it shows are recorded and answered OK.
struct DateForm
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    CTypedDateEdit *date = new CTypedDateEdit(QDate(1990, 1, 1), &window);
    QPushButton *after = new QPushButton(QStringLiteral("Go"), &window);
    QStringList shown;

    DateForm()
    {
        BusyGuard::install();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            shown << text;
            return QMessageBox::Ok;
        });
        window.show();
        window.activateWindow();
        // Keys go to the focused widget, which only an active window has.
        if (!QTest::qWaitForWindowActive(&window))
            ADD_FAILURE() << "the window did not become active";
        date->setFocus(Qt::MouseFocusReason);
    }
    ~DateForm() { UiPrompts::SetMessageHandler({}); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    QString text() const { return date->findChild<QLineEdit *>()->text(); }

    // The keys of the text as a user's keyboard sends them: a capital letter with Shift held.
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            const char ascii = char(c.toLatin1());
            QTest::keyClick(focused(), ascii, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }

    // Ctrl+A, then the text typed over the field's whole text.
    void typeOver(const QString &text)
    {
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
};

// The date as numbers in the user's order of day, month and year, apart by blanks.
QString numbersOf(QDate date)
{
    QStringList fields;
    QString seen;
    for (const QChar c : QLocale::system().dateFormat(QLocale::ShortFormat).toLower()) {
        if ((c == u'd' || c == u'm' || c == u'y') && !seen.contains(c)) {
            seen += c;
            fields << QString::number(c == u'd' ? date.day() : c == u'm' ? date.month() : date.year());
        }
    }
    return fields.join(u' ');
}

// Every key of a typed date reaches the field once, with or without Shift, and the date typed is
// the one the field takes when it is left.
TEST(CTypedDateEditTest, TypedKeysAndShiftReachTheFieldOnce)
{
    const struct { QString typed; QDate taken; } cases[] = {
        {u"4 Dec 2026"_qs, QDate(2026, 12, 4)},
        {u"4 DEC 2026"_qs, QDate(2026, 12, 4)},
        {u"dec 4 2026"_qs, QDate(2026, 12, 4)},
        {numbersOf(QDate(2020, 12, 4)), QDate(2020, 12, 4)},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.typed.toStdString());
        DateForm form;
        form.typeOver(step.typed);
        EXPECT_EQ(form.text(), step.typed);
        QTest::keyClick(DateForm::focused(), Qt::Key_Return);
        EXPECT_EQ(form.date->date(), step.taken);
        EXPECT_EQ(form.shown, QStringList());
    }
}

// Keys the text box does not take (Shift or Ctrl alone, arrows, a function key) while a date is
// typed leave the typed text as it was.
TEST(CTypedDateEditTest, KeysTheTextIgnoresLeaveTheTypedText)
{
    DateForm form;
    form.typeOver(u"4 Dec"_qs);
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Up, Qt::Key_Down, Qt::Key_F5}) {
        QTest::keyPress(DateForm::focused(), key);
        QTest::keyRelease(DateForm::focused(), key);
    }
    DateForm::type(u" 2026"_qs);
    EXPECT_EQ(form.text(), u"4 Dec 2026"_qs);
    QTest::keyClick(DateForm::focused(), Qt::Key_Tab);
    EXPECT_EQ(form.date->date(), QDate(2026, 12, 4));
}

// Leaving the field by Tab, Shift+Tab or a click on the button takes the typed date; text that is
// no date is named and the focus stays in the field, which keeps its date.
TEST(CTypedDateEditTest, LeavingTheFieldTakesTheTypedDate)
{
    enum Leave { Tab, ShiftTab, Click };
    const struct { const char *name; Leave leave; bool backwards; } ways[] = {
        {"Tab", Tab, false},
        {"Shift+Tab", ShiftTab, true},
        {"click", Click, false},
    };
    for (const auto &way : ways) {
        for (const bool isDate : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (isDate ? " a date" : " no date"));
            DateForm form;
            form.typeOver(isDate ? numbersOf(QDate(2020, 12, 4)) : u"4 Dez 2020"_qs);
            switch (way.leave) {
            case Tab:
                QTest::keyClick(DateForm::focused(), Qt::Key_Tab);
                break;
            case ShiftTab:
                QTest::keyClick(DateForm::focused(), Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case Click:
                userClick(form.after);
                break;
            }
            QCoreApplication::processEvents();
            if (isDate) {
                EXPECT_EQ(form.date->date(), QDate(2020, 12, 4));
                EXPECT_EQ(form.shown, QStringList());
                EXPECT_EQ(DateForm::focused(), way.backwards ? static_cast<QWidget *>(form.before) : form.after);
            } else {
                EXPECT_EQ(form.date->date(), QDate(1990, 1, 1));
                ASSERT_EQ(form.shown.size(), 1);
                EXPECT_TRUE(form.shown.first().startsWith(u"\"4 Dez 2020\" is no date."_qs)) << form.shown.first().toStdString();
                EXPECT_TRUE(form.date->isAncestorOf(DateForm::focused()) || DateForm::focused() == form.date);
            }
            // The field shows its date in its own form again.
            EXPECT_EQ(form.text(), form.date->locale().toString(form.date->date(), form.date->displayFormat()));
        }
    }
}

// Picks the item of that caption, by the keys, in the context menu a right click on the widget
// opens. False when the menu offers no such item.
bool choosePopupItem(QWidget *target, const QString &caption)
{
    PopupMenuPick pick([&caption](QMenu *menu) -> const QAction * {
        for (const QAction *action : menu->actions())
            if (QString(action->text()).remove(u'&').section(u'\t', 0, 0) == caption)
                return action;
        return nullptr;
    });
    // The right click as the window system hands it on: the menu's event at the point clicked.
    const QPoint at = target->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &click);
    return pick.chosen();
}

// A date pasted over the field's whole text, by Ctrl+V or the context menu, is read as a typed
// one; it is not the field's own form of a date, which the field would take as an edit of its parts.
TEST(CTypedDateEditTest, APastedDateIsTaken)
{
    QGuiApplication::clipboard()->setText(u"December 4, 2026"_qs);
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "context menu" : "Ctrl+V");
        DateForm form;
        QTest::keyClick(DateForm::focused(), Qt::Key_A, Qt::ControlModifier);
        if (byMenu) {
            ASSERT_TRUE(choosePopupItem(form.date, u"Paste"_qs));
            // A desktop gives the activation back to the window when its menu closes; the
            // offscreen platform of the tests leaves the window inactive, and the field reads
            // its text as when the user goes to another window.
            form.window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window));
        } else {
            QTest::keyClick(DateForm::focused(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(form.text(), u"December 4, 2026"_qs);
        }
        ASSERT_EQ(DateForm::focused(), form.date);
        QTest::keyClick(DateForm::focused(), Qt::Key_Tab);
        EXPECT_EQ(form.date->date(), QDate(2026, 12, 4));
        EXPECT_EQ(form.shown, QStringList());
    }
}

} // namespace
