#pragma once

#include <QApplication>

#include <functional>

// The program's application object: a standard exception that escapes an event handler or a
// command goes to the central error handler instead of ending the program.
class CorvaneApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs one delivery; an escaping standard exception is reported for the receiver and the
    // event counts as not handled.
    static bool guarded(const QObject *receiver, const std::function<bool()> &deliver);
};
