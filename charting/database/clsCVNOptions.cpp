/*
 * Moves the program options between the settings store, where they are text, and typed members,
 * and keeps the pointer to the current instance. Loading runs a fixed series of numbered steps: a
 * step takes a key's text or its default, converts it by the type of the member and assigns it,
 * and two further steps rewrite values left in an older form. Saving goes the other way under the
 * same sections and keys. Reading accepts the user's locale forms, while saving writes a form that
 * does not depend on the locale. ApplyLanguageDefaults changes the store and not the members, so a
 * load must follow it.
 */
#include "charting/database/clsCVNOptions.h"

#include "charting/core/DisplayOptions.h"
#include "charting/core/Errors.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QLocale>

#include <cmath>

namespace {

// Sections and keys as the settings store holds them.
const QString kOptions = QStringLiteral("Options");
const QString kChartOptions = QStringLiteral("ChartOptions");
const QString kPrinting = QStringLiteral("Printing");

// Loading and saving share these texts. Changing one orphans the value a user has already stored,
// and the next load silently takes the default instead.
const QString kPriceDecimalPlaces = QStringLiteral("PriceDecimalPlaces");
const QString kShowCurrencySymbol = QStringLiteral("ShowCurrencySymbol");
const QString kCurrencySymbol = QStringLiteral("CurrencySymbol");
const QString kPrefixCurrencySymbol = QStringLiteral("PrefixCurrencySymbol");
const QString kChartSearchField = QStringLiteral("ChartSearchField");
const QString kBPIgnoreWeeks = QStringLiteral("BPIgnoreWeeks");
const QString kDeleteImportFile = QStringLiteral("DeleteImportFile");
const QString kStartupScreen = QStringLiteral("StartupScreen");
const QString kMinDate = QStringLiteral("MinDate");
const QString kAutoCalcBullishP = QStringLiteral("AutoCalcBullishP");
const QString kBPFrequency = QStringLiteral("BPFrequency");
const QString kBPDOW = QStringLiteral("BPDOW");
const QString kBPDOM = QStringLiteral("BPDOM");
// The stored key has a "PR" prefix and the spelling "Tripple"; both must stay, or stored values
// are no longer found.
const QString kSpreadTrippleMaxCols = QStringLiteral("PRSpreadTrippleMaxCols");
const QString kLongTailBoxes = QStringLiteral("PRLongTailBoxes");
const QString kPoleExcessBoxes = QStringLiteral("PRPoleExcessBoxes");
const QString kPoleRetracement = QStringLiteral("PRPoleRetracement");
const QString kShowRSInData = QStringLiteral("ShowRSInData");
const QString kUseChartcraftDisplay = QStringLiteral("UseChartcraftDisplay");
const QString kDisplayComments = QStringLiteral("DisplayComments");
const QString kAttachCommentsToBoxes = QStringLiteral("AttachCommentsToBoxes");
const QString kShowVolumeForPrimaryChart = QStringLiteral("ShowVolumeForPrimaryChart");
const QString kShowVolumeForRSChart = QStringLiteral("ShowVolumeForRSChart");
const QString kShowVolumeForRS2Chart = QStringLiteral("ShowVolumeForRS2Chart");
const QString kVolumeScaling = QStringLiteral("VolumeScaling");
const QString kSaving = QStringLiteral("Saving");
const QString kRefreshing = QStringLiteral("Refreshing");
const QString kSaveRSMarketAverage = QStringLiteral("SaveRSMarketAverage");
const QString kSaveRSRatioMultiplier = QStringLiteral("SaveRSRatioMultiplier");
const QString kSaveRS2MarketAverage = QStringLiteral("SaveRS2MarketAverage");
const QString kSaveRS2RatioMultiplier = QStringLiteral("SaveRS2RatioMultiplier");
const QString kGridLineStyle = QStringLiteral("GridLineStyle");
// Read only as the default for the separate X and O keys; SaveOptions does not write it.
const QString kXOThickness = QStringLiteral("XOThickness");
const QString kXThickness = QStringLiteral("XThickness");
const QString kOThickness = QStringLiteral("OThickness");
const QString kTrendLineThickness = QStringLiteral("TrendLineThickness");
const QString kDataSeries = QStringLiteral("DataSeries");
const QString kRSDataSeries = QStringLiteral("RSDataSeries");
const QString kRS2DataSeries = QStringLiteral("RS2DataSeries");
const QString kBoxDisplaySize = QStringLiteral("BoxDisplaySize");
// Source of the one-time box size conversion in LoadOptions; it is read there and never written.
const QString kDefaultZoomSquareSize = QStringLiteral("DefaultZoomSquareSize");
const QString kBoxSpacingRHS = QStringLiteral("BoxSpacingRHS");
const QString kColorOn = QStringLiteral("ColorOn");
const QString kColorX = QStringLiteral("ColorX");
const QString kColorO = QStringLiteral("ColorO");
const QString kColorMonth = QStringLiteral("ColorMonth");
const QString kColorLastXDaysOn = QStringLiteral("ColorLastXDaysOn");
const QString kColorLastXDays = QStringLiteral("ColorLastXDays");
const QString kNumberOfDays = QStringLiteral("NumberOfDays");
// Marks the weekday conversion in LoadOptions as done. With another spelling the marker would not
// be found, and a day count already converted would be reduced again.
const QString kUpgradedColorSetting = QStringLiteral("UpdgradedColorSetting");   // spelled so
const QString kTrendLines45 = QStringLiteral("45DegreeTrendLines");
const QString kAutoPlotTrendLines = QStringLiteral("AutoPlotTrendLines");
const QString kTrendLineMinSize = QStringLiteral("TrendLineMinSize");
const QString kOverrideSavedTrendLines = QStringLiteral("OverrideSavedTrendLines");
const QString kHighlightSelectedBox = QStringLiteral("HighlightSelectedBox");
const QString kShowCrosshair = QStringLiteral("ShowCrosshair");
const QString kPrintInColor = QStringLiteral("PrintInColor");

// These two texts are the Boolean defaults in LoadOptions, the output of fromBool and the words
// toBool compares with, so the three stay in agreement.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Not owned. The formatting callback installed by setCurrent reads through this pointer, so the
// object must outlive its registration, or setCurrent(nullptr) must come first.
clsCVNOptions *g_current = nullptr;

// Overload resolution on the member's type picks the parser, so changing the type of an option
// also changes how its stored text is read. A new type needs an overload here and in toText.
RtStatus convert(const QString &text, bool &value) { return OptionText::toBool(text, value); }
RtStatus convert(const QString &text, int16_t &value) { return OptionText::toInt16(text, value); }
RtStatus convert(const QString &text, int32_t &value) { return OptionText::toInt32(text, value); }
RtStatus convert(const QString &text, float &value) { return OptionText::toFloat(text, value); }
// Text is taken as it stands and cannot fail, so a QString option gets no check of its content.
RtStatus convert(const QString &text, QString &value)
{
    value = text;
    return std::nullopt;
}

// The counterparts of convert: what they write, convert must be able to read back at the next
// load.
QString toText(bool value) { return OptionText::fromBool(value); }
QString toText(int16_t value) { return QString::number(value); }
QString toText(int32_t value) { return QString::number(value); }
QString toText(float value) { return OptionText::fromFloat(value); }
QString toText(const QString &value) { return value; }

// Runs a procedure's numbered steps under its error trap; once a step is left through the
// handler's answer, the steps that remain do nothing.
class Steps
{
public:
    Steps(SettingsStore &store, const QString &location) : m_store(store), m_err(location) {}

    // The counter advances even when the step is skipped, so a step's number depends only on its
    // position in the procedure. Inserting a step shifts the numbers reported for those after it.
    template <typename Fn>
    void run(Fn &&fn)
    {
        ++m_line;
        if (m_alive)
            m_alive = m_err.step(m_line, fn);
    }

    // Reads a key into a member; a failed conversion leaves the member as it was.
    template <typename T>
    void read(const QString &section, const QString &key, const QString &defaultText, T &member)
    {
        // The default text goes through the same conversion as a stored value, so a default that
        // cannot be parsed is an error as well.
        run([&]() -> RtStatus {
            T value{};
            if (RtStatus error = convert(m_store.value(section, key, defaultText), value))
                return error;
            // Reached only after a successful conversion; converting straight into the member
            // would leave this guarantee to each parser.
            member = value;
            return std::nullopt;
        });
    }

    // Has no conversion that can fail by itself; the step still runs under the trap, so a stop in
    // an earlier step also prevents the later writes.
    template <typename T>
    void write(const QString &section, const QString &key, const T &member)
    {
        run([&] { m_store.setValue(section, key, toText(member)); });
    }

    SettingsStore &store() { return m_store; }

private:
    // Held by reference: the store must live as long as this object. Both overloads that use Steps
    // receive the store from their caller, which keeps it for the whole call.
    SettingsStore &m_store;
    ErrorScope m_err;
    int m_line = 0;
    // Once false it stays false, because run assigns it only while it is true.
    bool m_alive = true;
};

// Limits the weeks to 0..52: -3 becomes 0, 60 becomes 52. Loading and saving both apply it, so
// neither a hand-edited store nor an editor window can bring in another value.
int16_t clampWeeks(int16_t weeks)
{
    return weeks < 0 ? int16_t(0) : weeks > 52 ? int16_t(52) : weeks;
}

} // namespace

namespace OptionText {

// Tries the "." form before the user's locale. The order matters because saved values use ".":
// "0.05" must read as the same number even where the locale gives the point another meaning.
std::optional<double> toNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    // Qt parses "inf" and "nan" successfully, so the finite check is what turns them into no
    // number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The words are compared without regard to case, and other text must be a number: "-1" and "2"
// give true, "0" gives false, "yes" and empty text give a type mismatch. On an error the output is
// left untouched.
RtStatus toBool(const QString &text, bool &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(kTrue, Qt::CaseInsensitive) == 0) {
        value = true;
        return std::nullopt;
    }
    if (trimmed.compare(kFalse, Qt::CaseInsensitive) == 0) {
        value = false;
        return std::nullopt;
    }
    const std::optional<double> number = toNumber(trimmed);
    if (!number)
        return RtError::fromNumber(RtErrorNumber::TypeMismatch);
    value = *number != 0;
    return std::nullopt;
}

// Two failures are kept apart: text that is no number is a type mismatch, while a number outside
// the 16-bit range, such as 40000, is an overflow. The output changes only on success.
RtStatus toInt16(const QString &text, int16_t &value)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return RtError::fromNumber(RtErrorNumber::TypeMismatch);
    const std::optional<int16_t> converted = VbNumbers::toInt16(*number);
    if (!converted)
        return RtError::fromNumber(RtErrorNumber::Overflow);
    value = *converted;
    return std::nullopt;
}

// Works as toInt16 with the 32-bit range, so 40000 is accepted here.
RtStatus toInt32(const QString &text, int32_t &value)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return RtError::fromNumber(RtErrorNumber::TypeMismatch);
    const std::optional<int32_t> converted = VbNumbers::toInt32(*number);
    if (!converted)
        return RtError::fromNumber(RtErrorNumber::Overflow);
    value = *converted;
    return std::nullopt;
}

RtStatus toFloat(const QString &text, float &value)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return RtError::fromNumber(RtErrorNumber::TypeMismatch);
    // The range is tested on the double, before the cast, because casting a double beyond the
    // range of float is undefined behaviour in C++.
    if (std::fabs(*number) > 3.402823466e38)
        return RtError::fromNumber(RtErrorNumber::Overflow);
    value = static_cast<float>(*number);
    return std::nullopt;
}

namespace {

// The locale's short date form with a four-digit year, so that no century is guessed.
QString fourDigitYearFormat()
{
    // The test for "yyyy" comes first because replacing "yy" in a format that already has four
    // would double it. "dd/MM/yy" becomes "dd/MM/yyyy"; "dd.MM.yyyy" stays as it is.
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

// Tries the forms from the least to the most ambiguous: ISO as saved, the short form with a
// four-digit year, the locale's own short form, then the long form. The first valid date wins.
// Empty or unreadable text gives nullopt, and the caller chooses the fallback.
std::optional<QDate> toDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = QLocale::system();
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid())
        date = locale.toDate(trimmed, fourDigitYearFormat());
    if (!date.isValid()) {
        // A two-digit year takes the program's sliding century window.
        date = locale.toDate(trimmed, QLocale::ShortFormat);
        // Only a format with a short year is expanded. The century Qt filled in is dropped by the
        // remainder, so a year parsed as 1924 is passed on as 24; a year typed with four digits
        // must not be changed this way.
        if (date.isValid() && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
            date.setDate(OleDate::expandTwoDigitYear(date.year() % 100), date.month(), date.day());
    }
    if (!date.isValid())
        date = locale.toDate(trimmed, QLocale::LongFormat);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Uses the same four-digit format that toDate tries, so a date shown in an edit field can be read
// back without guessing its century.
QString toDisplayDate(const QDate &date)
{
    return QLocale::system().toString(date, fourDigitYearFormat());
}

QString fromBool(bool value)
{
    return value ? kTrue : kFalse;
}

QString fromFloat(float value)
{
    // Seven significant digits, as a single-precision value prints: 0.05f gives "0.05".
    return QString::number(static_cast<double>(value), 'g', 7);
}

// An invalid date gives empty text, which toDate reads as nullopt; a later LoadOptions then falls
// back to its default date.
QString fromDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace OptionText

clsCVNOptions *clsCVNOptions::current()
{
    return g_current;
}

// Registers a callback and not a copy of the values, so edits to the current object's members
// reach the formatting at its next call without a new registration. Passing nullptr removes the
// callback.
void clsCVNOptions::setCurrent(clsCVNOptions *options)
{
    g_current = options;
    // The value formatting of the core reads the current options at every call.
    if (!options) {
        CorvaneGen::setDisplayOptionsSource({});
        return;
    }
    CorvaneGen::setDisplayOptionsSource([] {
        DisplayOptions display;
        // With no current object the callback returns a default-constructed DisplayOptions.
        if (const clsCVNOptions *o = g_current) {
            display.nPriceDecimalPlaces = o->nPriceDecimalPlaces;
            display.bShowCurrencySymbol = o->bShowCurrencySymbol;
            display.sCurrencySymbol = o->sCurrencySymbol;
            display.bPrefixCurrencySymbol = o->bPrefixCurrencySymbol;
            display.nBPIgnoreWeeks = o->nBPIgnoreWeeks;
        }
        return display;
    });
}

std::optional<int32_t> clsCVNOptions::nRSChartDataSeries(int32_t index) const
{
    // The range must be checked before the cast: -1 would turn into a huge unsigned index.
    if (index < 0 || index > 1)
        return std::nullopt;
    return m_nRSChartDataSeries[static_cast<size_t>(index)];
}

RtStatus clsCVNOptions::setRSChartDataSeries(int32_t index, int32_t value)
{
    if (index < 0 || index > 1)
        return RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange);
    m_nRSChartDataSeries[static_cast<size_t>(index)] = value;
    return std::nullopt;
}

void clsCVNOptions::ApplyLanguageDefaults(const QString &languageCode)
{
    SettingsStore store = SettingsStore::corvane();
    ApplyLanguageDefaults(store, languageCode);
}

// Overwrites the prefix flag and the symbol in the store, whatever they held, once per store.
// Another language code returns without touching anything, so the marker is not set for it either.
void clsCVNOptions::ApplyLanguageDefaults(SettingsStore &store, const QString &languageCode)
{
    const QString doneKey = QStringLiteral("DoneUKSettings");
    bool done = false;
    // toBool returns nullopt on success, so the negation means that the marker was readable. It
    // also has to run before done is tested, since it fills it. An unreadable marker counts as not
    // done, and the defaults are written again.
    if (languageCode != QLatin1String("0809")
        || (!OptionText::toBool(store.value(kOptions, doneKey, QStringLiteral("0")), done) && done))
        return;
    store.setValue(kOptions, kPrefixCurrencySymbol, kFalse);
    store.setValue(kOptions, kCurrencySymbol, QStringLiteral("p"));
    // Written last, so the marker is not set before both values have been handed to the store.
    store.setValue(kOptions, doneKey, QStringLiteral("1"));
}

void clsCVNOptions::LoadOptions()
{
    SettingsStore store = SettingsStore::corvane();
    LoadOptions(store);
}

void clsCVNOptions::SaveOptions()
{
    SettingsStore store = SettingsStore::corvane();
    SaveOptions(store);
}

// Fills the members step by step. If the handler stops the series, the members not yet reached
// keep what they had, which in a new object is the initial value from the header and not the
// default text given here.
void clsCVNOptions::LoadOptions(SettingsStore &store)
{
    Steps s(store, QStringLiteral("clsCVNOptions.LoadOptions"));

    s.read(kOptions, kPriceDecimalPlaces, QStringLiteral("4"), nPriceDecimalPlaces);
    s.read(kOptions, kShowCurrencySymbol, kTrue, bShowCurrencySymbol);
    // This member is a QString despite its prefix, so the stored text is copied without being
    // checked as a Boolean.
    s.read(kOptions, kPrefixCurrencySymbol, kTrue, bPrefixCurrencySymbol);
    s.read(kOptions, kCurrencySymbol, QString(), sCurrencySymbol);
    s.read(kOptions, kShowRSInData, kFalse, bShowRSInData);
    s.read(kOptions, kChartSearchField, QStringLiteral("3"), nChartSearchField);
    s.read(kOptions, kDeleteImportFile, kFalse, bDeleteImportFile);
    s.read(kOptions, kStartupScreen, QStringLiteral("1"), nStartupScreen);

    // Unlike a plain read, a missing or unreadable date is no error here: it becomes 1 January
    // 1985.
    s.run([&] {
        const std::optional<QDate> date = OptionText::toDate(store.value(kOptions, kMinDate));
        dteMin = date ? *date : QDate(1985, 1, 1);
    });

    s.read(kOptions, kBPIgnoreWeeks, QStringLiteral("2"), nBPIgnoreWeeks);
    // Must follow the read, as it corrects the member in place. The store keeps the old number
    // until the next save.
    s.run([&] { nBPIgnoreWeeks = clampWeeks(nBPIgnoreWeeks); });

    s.read(kOptions, kAutoCalcBullishP, kFalse, bAutoCalcBullishP);
    s.read(kOptions, kBPFrequency, QStringLiteral("2"), nBPFrequency);
    s.read(kOptions, kBPDOW, QStringLiteral("6"), nBPDOW);
    s.read(kOptions, kBPDOM, QStringLiteral("1"), nBPDOM);
    s.read(kOptions, kSpreadTrippleMaxCols, QStringLiteral("9"), nSpreadTrippleMaxCols);
    s.read(kOptions, kLongTailBoxes, QStringLiteral("20"), nLongTailBoxes);
    s.read(kOptions, kPoleExcessBoxes, QStringLiteral("3"), nPoleExcessBoxes);
    s.read(kOptions, kPoleRetracement, QStringLiteral("0.5"), fPoleRetracement);

    s.read(kChartOptions, kSaving, QStringLiteral("1"), nChartSaving);
    s.read(kChartOptions, kRefreshing, QStringLiteral("2"), nChartRefreshing);
    s.read(kChartOptions, kSaveRSMarketAverage, kFalse, bSaveRSMarketAverage);
    s.read(kChartOptions, kSaveRSRatioMultiplier, kFalse, bSaveRSRatioMultiplier);
    s.read(kChartOptions, kSaveRS2MarketAverage, kTrue, bSaveRS2MarketAverage);
    s.read(kChartOptions, kSaveRS2RatioMultiplier, kTrue, bSaveRS2RatioMultiplier);

    // The older single X and O thickness is the default of both new keys.
    int32_t xoThickness = 0;
    s.read(kPrinting, kGridLineStyle, QStringLiteral("0"), nPrintGridLineStyle);
    // Has to be read before the two keys below, which take it as their default. With 20 stored
    // here and only the X key present as 30, X becomes 30 and O becomes 20. If this read fails,
    // the default for both is 0.
    s.read(kPrinting, kXOThickness, QStringLiteral("0"), xoThickness);
    s.read(kPrinting, kXThickness, QString::number(xoThickness), nPrintXThickness);
    s.read(kPrinting, kOThickness, QString::number(xoThickness), nPrintOThickness);
    s.read(kPrinting, kTrendLineThickness, QStringLiteral("0"), nPrintTrendLineThickness);

    s.read(kChartOptions, kDataSeries, QStringLiteral("0"), nChartDataSeries);
    // Written straight into the array, past the setter, because the two indexes are fixed and in
    // range.
    s.read(kChartOptions, kRSDataSeries, QStringLiteral("5"), m_nRSChartDataSeries[0]);
    s.read(kChartOptions, kRS2DataSeries, QStringLiteral("5"), m_nRSChartDataSeries[1]);

    // One-time conversion of the older zoom square size (in 1/50 mm) to the box size in mm.
    s.run([&]() -> RtStatus {
        // A box size already present always wins. The write further down makes this test true at
        // the next load, so the conversion needs no marker of its own.
        if (!store.value(kChartOptions, kBoxDisplaySize).isEmpty())
            return std::nullopt;
        const QString old = store.value(kOptions, kDefaultZoomSquareSize);
        if (old.isEmpty())
            return std::nullopt;
        int32_t squareSize = 0;
        if (RtStatus error = OptionText::toInt32(old, squareSize))
            return error;
        // An old size of 125 is stored as "2.5". QString::number uses "." in every locale, the
        // form toNumber tries first.
        store.setValue(kChartOptions, kBoxDisplaySize,
                       QString::number(static_cast<double>(squareSize) / 50.0, 'g', 15));
        return std::nullopt;
    });
    // Must come after the conversion, so that this read picks up the size just stored; the default
    // applies only if neither key exists.
    s.read(kChartOptions, kBoxDisplaySize, QStringLiteral("2"), fChartBoxDisplaySize);

    s.read(kChartOptions, kBoxSpacingRHS, QStringLiteral("5"), nBoxSpacingRHS);
    s.read(kChartOptions, kColorOn, kTrue, bColorOn);
    // By the 0x00BBGGRR layout 16711680 is 0xFF0000, pure blue, and the 255 for O is pure red. The
    // 49152 further down is 0x00C000, a green of 192.
    s.read(kChartOptions, kColorX, QStringLiteral("16711680"), nColorX);
    s.read(kChartOptions, kColorO, QStringLiteral("255"), nColorO);
    s.read(kChartOptions, kColorMonth, QStringLiteral("0"), nColorMonth);
    s.read(kChartOptions, kColorLastXDaysOn, kFalse, bColorLastXDaysOn);
    s.read(kChartOptions, kColorLastXDays, QStringLiteral("49152"), nColorLastXDays);
    s.read(kChartOptions, kNumberOfDays, QStringLiteral("1"), nNumberOfDays);

    // One-time conversion of a count of calendar days into a count of weekdays.
    s.run([&]() -> RtStatus {
        bool upgraded = false;
        if (RtStatus error = OptionText::toBool(store.value(kChartOptions, kUpgradedColorSetting, kFalse), upgraded))
            return error;
        if (upgraded)
            return std::nullopt;
        // Takes two days off for each full week: 7 becomes 5, 10 becomes 8, 14 becomes 10, and
        // anything from 1 to 6 stays. It works on the member, so the day count must have been read
        // before this step.
        nNumberOfDays = nNumberOfDays - (nNumberOfDays / 7) * 2;
        store.setValue(kChartOptions, kNumberOfDays, QString::number(nNumberOfDays));
        // Without the marker each load would shrink the count again, 14 to 10 and then to 8. It is
        // also set in a new store, where the default of 1 does not change.
        store.setValue(kChartOptions, kUpgradedColorSetting, kTrue);
        return std::nullopt;
    });

    // Stored under the general section, unlike the trend line options that follow; SaveOptions has
    // to use the same one.
    s.read(kOptions, kTrendLines45, kTrue, b45DegreeTrendLinesOnly);
    s.read(kChartOptions, kAutoPlotTrendLines, kTrue, bAutoPlotTrendLines);
    s.read(kChartOptions, kTrendLineMinSize, QStringLiteral("2"), nTrendLineMinSize);
    s.read(kChartOptions, kOverrideSavedTrendLines, kFalse, bOverrideSavedTrendLines);
    s.read(kChartOptions, kUseChartcraftDisplay, kFalse, bUseChartcraftDisplay);
    s.read(kChartOptions, kDisplayComments, kTrue, bDisplayComments);
    s.read(kChartOptions, kAttachCommentsToBoxes, kTrue, bAttachCommentsToBoxes);
    s.read(kChartOptions, kShowVolumeForPrimaryChart, kTrue, bShowVolumeForPrimaryChart);
    s.read(kChartOptions, kShowVolumeForRSChart, kFalse, bShowVolumeForRSChart);
    s.read(kChartOptions, kShowVolumeForRS2Chart, kFalse, bShowVolumeForRS2Chart);
    s.read(kChartOptions, kVolumeScaling, QStringLiteral("0.05"), fVolumeScaling);
    s.read(kChartOptions, kHighlightSelectedBox, kFalse, bHighlightSelectedBox);
    s.read(kChartOptions, kShowCrosshair, kFalse, bShowCrosshair);
    s.read(kChartOptions, kPrintInColor, kFalse, bPrintInColor);
}

// Every section and key pair must match the one in LoadOptions, or the saved value is not found
// again. An option added to the class needs a line in both procedures.
void clsCVNOptions::SaveOptions(SettingsStore &store)
{
    Steps s(store, QStringLiteral("clsCVNOptions.SaveOptions"));

    s.write(kOptions, kPriceDecimalPlaces, nPriceDecimalPlaces);
    s.write(kOptions, kShowCurrencySymbol, bShowCurrencySymbol);
    s.write(kOptions, kPrefixCurrencySymbol, bPrefixCurrencySymbol);
    s.write(kOptions, kCurrencySymbol, sCurrencySymbol);
    s.write(kOptions, kShowRSInData, bShowRSInData);
    s.write(kOptions, kChartSearchField, nChartSearchField);
    s.write(kOptions, kDeleteImportFile, bDeleteImportFile);
    // Uses run directly, since toText has no overload for a date.
    s.run([&] { store.setValue(kOptions, kMinDate, OptionText::fromDate(dteMin)); });
    s.write(kOptions, kStartupScreen, nStartupScreen);

    // Corrects the member itself and not only the stored text, so the running program uses the
    // limited value too.
    s.run([&] { nBPIgnoreWeeks = clampWeeks(nBPIgnoreWeeks); });
    s.write(kOptions, kBPIgnoreWeeks, nBPIgnoreWeeks);

    s.write(kOptions, kAutoCalcBullishP, bAutoCalcBullishP);
    s.write(kOptions, kBPFrequency, nBPFrequency);
    s.write(kOptions, kBPDOW, nBPDOW);
    s.write(kOptions, kBPDOM, nBPDOM);
    s.write(kOptions, kSpreadTrippleMaxCols, nSpreadTrippleMaxCols);
    s.write(kOptions, kLongTailBoxes, nLongTailBoxes);
    s.write(kOptions, kPoleExcessBoxes, nPoleExcessBoxes);
    s.write(kOptions, kPoleRetracement, fPoleRetracement);

    s.write(kChartOptions, kSaving, nChartSaving);
    s.write(kChartOptions, kRefreshing, nChartRefreshing);
    s.write(kChartOptions, kSaveRSMarketAverage, bSaveRSMarketAverage);
    s.write(kChartOptions, kSaveRSRatioMultiplier, bSaveRSRatioMultiplier);
    s.write(kChartOptions, kSaveRS2MarketAverage, bSaveRS2MarketAverage);
    s.write(kChartOptions, kSaveRS2RatioMultiplier, bSaveRS2RatioMultiplier);

    s.write(kPrinting, kGridLineStyle, nPrintGridLineStyle);
    // Once both keys are saved, the older shared thickness no longer affects a load.
    s.write(kPrinting, kXThickness, nPrintXThickness);
    s.write(kPrinting, kOThickness, nPrintOThickness);
    s.write(kPrinting, kTrendLineThickness, nPrintTrendLineThickness);

    s.write(kChartOptions, kDataSeries, nChartDataSeries);
    s.write(kChartOptions, kRSDataSeries, m_nRSChartDataSeries[0]);
    s.write(kChartOptions, kRS2DataSeries, m_nRSChartDataSeries[1]);
    s.write(kChartOptions, kBoxDisplaySize, fChartBoxDisplaySize);
    s.write(kChartOptions, kBoxSpacingRHS, nBoxSpacingRHS);
    s.write(kChartOptions, kColorOn, bColorOn);
    s.write(kChartOptions, kColorX, nColorX);
    s.write(kChartOptions, kColorO, nColorO);
    s.write(kChartOptions, kColorMonth, nColorMonth);
    s.write(kChartOptions, kColorLastXDaysOn, bColorLastXDaysOn);
    s.write(kChartOptions, kColorLastXDays, nColorLastXDays);
    // Saved as a weekday count. The marker is not written here, as LoadOptions has already set it.
    s.write(kChartOptions, kNumberOfDays, nNumberOfDays);

    s.write(kOptions, kTrendLines45, b45DegreeTrendLinesOnly);

    s.write(kChartOptions, kAutoPlotTrendLines, bAutoPlotTrendLines);
    s.write(kChartOptions, kTrendLineMinSize, nTrendLineMinSize);
    s.write(kChartOptions, kOverrideSavedTrendLines, bOverrideSavedTrendLines);
    s.write(kChartOptions, kUseChartcraftDisplay, bUseChartcraftDisplay);
    s.write(kChartOptions, kDisplayComments, bDisplayComments);
    s.write(kChartOptions, kAttachCommentsToBoxes, bAttachCommentsToBoxes);
    s.write(kChartOptions, kShowVolumeForPrimaryChart, bShowVolumeForPrimaryChart);
    s.write(kChartOptions, kShowVolumeForRSChart, bShowVolumeForRSChart);
    s.write(kChartOptions, kShowVolumeForRS2Chart, bShowVolumeForRS2Chart);
    s.write(kChartOptions, kVolumeScaling, fVolumeScaling);
    s.write(kChartOptions, kHighlightSelectedBox, bHighlightSelectedBox);
    s.write(kChartOptions, kShowCrosshair, bShowCrosshair);
    s.write(kChartOptions, kPrintInColor, bPrintInColor);
}
