#pragma once

#include <QLocale>
#include <QString>

// What the old program asked of the Windows locale, answered from the Linux one.
namespace LocaleInfo {

// The Windows language code as four upper-case hexadecimal digits ("0409" en_US, "0807"
// de_CH); a language whose country is not listed takes its main country's code; "0409" when
// the language is unknown.
QString windowsLanguageCode(const QLocale &locale = QLocale::system());

} // namespace LocaleInfo
