/*
 * Turns a QLocale into the few symbols the formats need and keeps one shared result. current()
 * builds it on first use from the system locale and then returns the same object. setCurrent()
 * replaces that object, so a reference taken earlier must not be used afterwards.
 */
#include "charting/formats/UserLocale.h"

#include <memory>

namespace {

std::unique_ptr<UserLocale> &instance()
{
    static std::unique_ptr<UserLocale> current;
    return current;
}

} // namespace

UserLocale UserLocale::fromLocale(const QLocale &locale)
{
    UserLocale result;
    result.locale = locale;
    const QString decimal = locale.decimalPoint();
    result.decimal = decimal.size() == 1 ? decimal.at(0).unicode() : u'.';
    const QString group = locale.groupSeparator();
    result.group = group.size() == 1 ? group.at(0).unicode() : u'\0';
    // One symbol cannot serve both purposes, so the decimal wins and grouping is switched off with
    // 0.
    if (result.group == result.decimal)
        result.group = u'\0';
    // Qt names no date separator: take the first character between the letters of the short form.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar ch : pattern) {
        if (!ch.isLetter() && ch != u'\'' && !ch.isSpace()) {
            result.dateSeparator = ch.unicode();
            break;
        }
    }
    return result;
}

const UserLocale &UserLocale::current()
{
    std::unique_ptr<UserLocale> &current = instance();
    if (!current)
        current = std::make_unique<UserLocale>(fromLocale(QLocale::system()));
    return *current;
}

void UserLocale::setCurrent(const QLocale &locale)
{
    instance() = std::make_unique<UserLocale>(fromLocale(locale));
}
