/*
 * Wraps the delivery of Qt events so that a standard exception becomes an error report and an
 * unhandled event. notify passes the normal delivery to guarded as a callable, and guarded can
 * equally run other work under the same protection. Exceptions not derived from std::exception
 * pass through.
 */
#include "charting/app/CorvaneApplication.h"

#include "charting/core/Errors.h"

#include <exception>

namespace {

// The run-time library's number for a failure inside the program itself.
constexpr int InternalError = 51;

} // namespace

bool CorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    return guarded(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool CorvaneApplication::guarded(const QObject *receiver, const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        // Stays in use when there is no receiver; otherwise the class name, plus the object name
        // if set, replaces it.
        QString location = QStringLiteral("CorvaneApp.notify");
        if (receiver) {
            location = QString::fromLatin1(receiver->metaObject()->className());
            if (!receiver->objectName().isEmpty())
                location += u'.' + receiver->objectName();
        }
        RtError error = RtError::fromNumber(InternalError);
        const QString what = QString::fromLocal8Bit(e.what());
        if (!what.isEmpty())
            error.description += QStringLiteral(" (") + what + u')';
        Errors::HandleError(error, 0, location);
        return false;
    }
}
