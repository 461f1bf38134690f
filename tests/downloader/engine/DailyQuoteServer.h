#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// What a quote server answers that holds a close of its own for each security and trading day
// (`days`, oldest first; symbols are a letter and the security's number): the snapshot quotes of
// the last day at 4:00pm, the missing-days check's reference series, and each symbol's daily history
// between the dates asked, newest day first. Any other path gets nothing.
QByteArray DailyQuoteServerAnswer(const QString &path, const QList<QDate> &days,
                                  const std::function<float(int security, const QDate &day)> &closeOf);
