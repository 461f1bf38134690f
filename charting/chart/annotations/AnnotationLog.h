#pragma once

#include <QString>
#include <QVariant>

// The debug lines the annotations write to the session log while debug logging is on.
namespace AnnotationLog {

// True while the program runs with debug logging.
bool enabled();
// A value in its ordinary text form: numbers as the user's locale writes them, a Boolean as
// "True" or "False", Null as nothing.
QString text(const QVariant &value);
// A day number as the user's locale writes the date (and the time when it has one).
QString dateText(const QVariant &dayNumber);
void write(const QString &line);

} // namespace AnnotationLog
