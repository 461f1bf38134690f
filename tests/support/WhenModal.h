#pragma once

#include "tests/support/TestScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the action on the first modal window of the class once it is up (checked on each pass
// of the event loop), so a test can answer a window that a call shows and waits on; modal
// windows of other classes that come up meanwhile are passed over. A window that has not come up
// by the end of the test is no longer waited for.
template <typename Window>
void whenModalOf(std::function<void(Window *)> action)
{
    auto *timer = new QTimer(TestScope::Owner());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        auto *modal = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// The same for whatever modal window comes up first.
inline void whenModal(std::function<void(QWidget *)> action)
{
    whenModalOf<QWidget>(std::move(action));
}

// Clicks the box's button of the answer, else its OK.
inline void answerBox(QMessageBox *box, QMessageBox::StandardButton answer)
{
    QAbstractButton *button = box->button(box->standardButtons() & answer ? answer : QMessageBox::Ok);
    if (button)
        button->click();
    else
        box->accept();
}

// Runs the call and answers the first message box it shows with the given button (OK when the
// box has no such button); the box's text, empty when none was shown. Nothing is left waiting
// once the call returns.
inline QString answeringMessageBox(const std::function<void()> &call,
                                   QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    QString shown;
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answerer.stop();
        shown = box->text();
        answerBox(box, answer);
    });
    answerer.start();
    call();
    return shown;
}

// Runs the call and closes the first pop-up menu it opens, however long the call takes to open
// it; nothing is left waiting once the call returns.
inline void closingPopup(const std::function<void()> &call)
{
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        closer.stop();
        popup->close();
    });
    closer.start();
    call();
}

// Runs the event loop until the condition holds or the time is up, and says whether it held; a
// failure is the caller's to report (QtTest's QTRY macros do not report to GoogleTest).
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs the call and answers every message box it shows with the button the answer picks for the
// box (OK when the box has no such button); the boxes' texts in the order they came. Nothing is
// left waiting once the call returns.
inline QStringList answeringMessageBoxes(const std::function<void()> &call,
                                         const std::function<QMessageBox::StandardButton(const QMessageBox &)> &answer)
{
    QStringList shown;
    QList<QPointer<QMessageBox>> answered;
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answered.contains(box))
            return;
        answered << box;
        shown << box->text();
        answerBox(box, answer(*box));
    });
    answerer.start();
    call();
    return shown;
}

// The same, each box answered Yes where it offers it, else OK.
inline QStringList answeringMessageBoxes(const std::function<void()> &call)
{
    return answeringMessageBoxes(call, [](const QMessageBox &) { return QMessageBox::Yes; });
}
