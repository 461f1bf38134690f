#pragma once

#include <QLocale>
#include <QString>

// The locale as Windows numbers it, for the settings and files that carry its code; answered
// from the Linux locale.
namespace LocaleInfo {

// The Windows language code as four upper-case hexadecimal digits ("0409" en_US, "0807"
// de_CH); a language whose country is not listed takes its main country's code; "0409" when
// the language is unknown.
QString windowsLanguageCode(const QLocale &locale = QLocale::system());

} // namespace LocaleInfo
