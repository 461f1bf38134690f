#pragma once

#include <QLocale>
#include <QString>

// What the formats take from the user's locale: decimal and group symbols, the date separator
// and the month names. Read once from the system locale; tests may put another in its place.
struct UserLocale
{
    char16_t decimal = u'.';
    char16_t group = u',';
    char16_t dateSeparator = u'/';
    QLocale locale;

    static const UserLocale &current();
    static void setCurrent(const QLocale &locale);   // for tests; QLocale::system() by default

    static UserLocale fromLocale(const QLocale &locale);
};
