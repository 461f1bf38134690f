/*
 * Turns a locale into its Windows language code, written as four hexadecimal digits, by searching
 * a fixed table. windowsLanguageCode tries language and territory together, then the language
 * alone, then gives 0409, so there is an answer for any locale. Nothing is cached or changed
 * between calls. The second search relies on the AnyTerritory rows: a language added without one
 * would fall through to 0409 for its unlisted countries.
 */
#include "charting/core/LocaleInfo.h"

#include <array>

namespace {

// One row of the table. A pair of language and territory occurs once, so the order of the rows
// does not affect the result; keep it so when adding one.
struct CodeEntry
{
    QLocale::Language language;
    QLocale::Territory territory;   // AnyTerritory: the language's main code
    // The low ten bits number the language and the bits above them its regional variant: 0x0807 is
    // 2 * 1024 + 7, variant 2 of language 7, German.
    uint16_t code;
};

// Windows language identifiers of the locales users are likely to run.
constexpr std::array codes = {
    CodeEntry{QLocale::English, QLocale::UnitedStates, 0x0409},
    CodeEntry{QLocale::English, QLocale::UnitedKingdom, 0x0809},
    CodeEntry{QLocale::English, QLocale::Australia, 0x0C09},
    CodeEntry{QLocale::English, QLocale::Canada, 0x1009},
    CodeEntry{QLocale::English, QLocale::NewZealand, 0x1409},
    CodeEntry{QLocale::English, QLocale::Ireland, 0x1809},
    CodeEntry{QLocale::English, QLocale::SouthAfrica, 0x1C09},
    CodeEntry{QLocale::English, QLocale::India, 0x4009},
    CodeEntry{QLocale::English, QLocale::Singapore, 0x4809},
    CodeEntry{QLocale::English, QLocale::AnyTerritory, 0x0409},
    CodeEntry{QLocale::German, QLocale::Germany, 0x0407},
    CodeEntry{QLocale::German, QLocale::Switzerland, 0x0807},
    CodeEntry{QLocale::German, QLocale::Austria, 0x0C07},
    CodeEntry{QLocale::German, QLocale::Luxembourg, 0x1007},
    CodeEntry{QLocale::German, QLocale::Liechtenstein, 0x1407},
    CodeEntry{QLocale::German, QLocale::AnyTerritory, 0x0407},
    CodeEntry{QLocale::French, QLocale::France, 0x040C},
    CodeEntry{QLocale::French, QLocale::Belgium, 0x080C},
    CodeEntry{QLocale::French, QLocale::Canada, 0x0C0C},
    CodeEntry{QLocale::French, QLocale::Switzerland, 0x100C},
    CodeEntry{QLocale::French, QLocale::Luxembourg, 0x140C},
    CodeEntry{QLocale::French, QLocale::AnyTerritory, 0x040C},
    CodeEntry{QLocale::Spanish, QLocale::Spain, 0x0C0A},
    CodeEntry{QLocale::Spanish, QLocale::Mexico, 0x080A},
    CodeEntry{QLocale::Spanish, QLocale::Argentina, 0x2C0A},
    CodeEntry{QLocale::Spanish, QLocale::Chile, 0x340A},
    CodeEntry{QLocale::Spanish, QLocale::Colombia, 0x240A},
    CodeEntry{QLocale::Spanish, QLocale::UnitedStates, 0x540A},
    CodeEntry{QLocale::Spanish, QLocale::AnyTerritory, 0x0C0A},
    CodeEntry{QLocale::Chinese, QLocale::China, 0x0804},
    CodeEntry{QLocale::Chinese, QLocale::Taiwan, 0x0404},
    CodeEntry{QLocale::Chinese, QLocale::HongKong, 0x0C04},
    CodeEntry{QLocale::Chinese, QLocale::Singapore, 0x1004},
    CodeEntry{QLocale::Chinese, QLocale::Macao, 0x1404},
    CodeEntry{QLocale::Chinese, QLocale::AnyTerritory, 0x0804},
    CodeEntry{QLocale::Italian, QLocale::Italy, 0x0410},
    CodeEntry{QLocale::Italian, QLocale::Switzerland, 0x0810},
    CodeEntry{QLocale::Italian, QLocale::AnyTerritory, 0x0410},
    CodeEntry{QLocale::Dutch, QLocale::Netherlands, 0x0413},
    CodeEntry{QLocale::Dutch, QLocale::Belgium, 0x0813},
    CodeEntry{QLocale::Dutch, QLocale::AnyTerritory, 0x0413},
    CodeEntry{QLocale::Portuguese, QLocale::Brazil, 0x0416},
    CodeEntry{QLocale::Portuguese, QLocale::Portugal, 0x0816},
    CodeEntry{QLocale::Portuguese, QLocale::AnyTerritory, 0x0816},
    CodeEntry{QLocale::Japanese, QLocale::AnyTerritory, 0x0411},
    CodeEntry{QLocale::Korean, QLocale::AnyTerritory, 0x0412},
    CodeEntry{QLocale::Russian, QLocale::AnyTerritory, 0x0419},
    CodeEntry{QLocale::Polish, QLocale::AnyTerritory, 0x0415},
    CodeEntry{QLocale::Swedish, QLocale::Sweden, 0x041D},
    CodeEntry{QLocale::Swedish, QLocale::Finland, 0x081D},
    CodeEntry{QLocale::Swedish, QLocale::AnyTerritory, 0x041D},
    CodeEntry{QLocale::NorwegianBokmal, QLocale::AnyTerritory, 0x0414},
    CodeEntry{QLocale::Danish, QLocale::AnyTerritory, 0x0406},
    CodeEntry{QLocale::Finnish, QLocale::AnyTerritory, 0x040B},
    CodeEntry{QLocale::Greek, QLocale::AnyTerritory, 0x0408},
    CodeEntry{QLocale::Turkish, QLocale::AnyTerritory, 0x041F},
    CodeEntry{QLocale::Czech, QLocale::AnyTerritory, 0x0405},
    CodeEntry{QLocale::Hungarian, QLocale::AnyTerritory, 0x040E},
    CodeEntry{QLocale::Hebrew, QLocale::AnyTerritory, 0x040D},
    CodeEntry{QLocale::Arabic, QLocale::SaudiArabia, 0x0401},
    CodeEntry{QLocale::Arabic, QLocale::AnyTerritory, 0x0401},
    CodeEntry{QLocale::Thai, QLocale::AnyTerritory, 0x041E},
    CodeEntry{QLocale::Indonesian, QLocale::AnyTerritory, 0x0421},
    CodeEntry{QLocale::Malay, QLocale::AnyTerritory, 0x043E},
    CodeEntry{QLocale::Vietnamese, QLocale::AnyTerritory, 0x042A},
    CodeEntry{QLocale::Hindi, QLocale::AnyTerritory, 0x0439},
};

QString hex4(uint16_t code)
{
    // number() gives no leading zeros, so 0x0409 comes out as 409 and is padded to 0409; 0x0C0A
    // comes out as c0a and ends as 0C0A.
    return QString::number(code, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

namespace LocaleInfo {

QString windowsLanguageCode(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    // Not const, as the Chinese case below may replace it. A territory the locale does name, such
    // as Hong Kong, is kept and gives 0C04.
    QLocale::Territory territory = locale.territory();
    // Qt names Chinese by script: traditional without a territory is Taiwan's.
    if (language == QLocale::Chinese && territory == QLocale::AnyTerritory
        && locale.script() == QLocale::TraditionalChineseScript)
        territory = QLocale::Taiwan;
    // Exact pairs first: de_CH ends here with 0807. A locale without a territory can already match
    // its AnyTerritory row in this pass.
    for (const CodeEntry &e : codes) {
        if (e.language == language && e.territory == territory)
            return hex4(e.code);
    }
    // Reached for countries without a row: German in Belgium finds no pair above and takes 0407
    // from the AnyTerritory row.
    for (const CodeEntry &e : codes) {
        if (e.language == language && e.territory == QLocale::AnyTerritory)
            return hex4(e.code);
    }
    // Left for languages without rows, such as Norwegian Nynorsk, which is a language of its own
    // in Qt and does not match the Bokmal row.
    return QStringLiteral("0409");
}

} // namespace LocaleInfo
