#pragma once

#include "platform/runtime/RtError.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class SettingsStore;

// The user's program options: display and formatting, chart, printing, bullish-percent
// automation and pattern-recognition settings. Loaded once from the per-user settings at
// start-up; afterwards the members are the only truth, and editors save them back whole.
class clsCVNOptions
{
public:
    int16_t nPriceDecimalPlaces = 0;
    bool bShowCurrencySymbol = false;
    QString sCurrencySymbol;
    QString bPrefixCurrencySymbol;          // the text "True" or "False", as stored
    int16_t nChartSearchField = 0;          // 1 code, 2 name, 3 both
    int16_t nBPIgnoreWeeks = 0;             // 0..52
    bool bDeleteImportFile = false;
    int32_t nStartupScreen = 0;
    QDate dteMin;
    bool bAutoCalcBullishP = false;
    int16_t nBPFrequency = 0;               // 1 daily, 2 weekly, 3 monthly
    int16_t nBPDOW = 0;                     // 2 Monday .. 6 Friday
    int16_t nBPDOM = 0;
    int32_t nSpreadTrippleMaxCols = 0;
    int32_t nLongTailBoxes = 0;
    int32_t nPoleExcessBoxes = 0;
    float fPoleRetracement = 0;             // a fraction: 0.5 is 50 %
    bool bShowRSInData = false;
    bool bUseChartcraftDisplay = false;
    bool bDisplayComments = false;
    bool bAttachCommentsToBoxes = false;
    bool bShowVolumeForPrimaryChart = false;
    bool bShowVolumeForRSChart = false;
    bool bShowVolumeForRS2Chart = false;
    float fVolumeScaling = 0;
    int32_t nChartSaving = 0;
    int32_t nChartRefreshing = 0;
    bool bSaveRSMarketAverage = false;
    bool bSaveRSRatioMultiplier = false;
    bool bSaveRS2MarketAverage = false;
    bool bSaveRS2RatioMultiplier = false;
    int32_t nPrintGridLineStyle = 0;
    int32_t nPrintXThickness = 0;           // hundredths of a millimetre
    int32_t nPrintOThickness = 0;
    int32_t nPrintTrendLineThickness = 0;
    int32_t nChartDataSeries = 0;
    float fChartBoxDisplaySize = 0;         // millimetres
    float nBoxSpacingRHS = 0;
    bool bColorOn = false;
    int32_t nColorX = 0;                    // colours 0x00BBGGRR
    int32_t nColorO = 0;
    int32_t nColorMonth = 0;
    bool bColorLastXDaysOn = false;
    int32_t nColorLastXDays = 0;
    int32_t nNumberOfDays = 0;
    bool b45DegreeTrendLinesOnly = false;
    bool bAutoPlotTrendLines = false;
    int32_t nTrendLineMinSize = 0;
    bool bOverrideSavedTrendLines = false;
    bool bHighlightSelectedBox = false;
    bool bShowCrosshair = false;
    bool bPrintInColor = false;

    // Reads every option from the store, with the defaults and the one-time conversions of
    // older keys; errors go to the central handler ("clsCVNOptions.LoadOptions").
    void LoadOptions();
    void LoadOptions(SettingsStore &store);
    // Writes every option ("clsCVNOptions.SaveOptions").
    void SaveOptions();
    void SaveOptions(SettingsStore &store);

    // Start-up, before the first load: for the UK language code "0809", once per user, the
    // currency becomes "p" after the number.
    static void ApplyLanguageDefaults(const QString &languageCode);
    static void ApplyLanguageDefaults(SettingsStore &store, const QString &languageCode);

    // Data series of the relative-strength charts: index 0 the first, 1 the additional one.
    // Another index is error 9 (subscript out of range): nullopt, or the error.
    std::optional<int32_t> nRSChartDataSeries(int32_t index) const;
    RtStatus setRSChartDataSeries(int32_t index, int32_t value);

    // The one instance the program loads at start-up; nullptr before. Not owned. Setting it
    // also makes it the source of the core's value formatting.
    static clsCVNOptions *current();
    static void setCurrent(clsCVNOptions *options);

private:
    std::array<int32_t, 2> m_nRSChartDataSeries{};
};

// Text forms of the settings store, shared with the windows that edit the same values.
namespace OptionText {

// "True" or "False" read as a Boolean; a number is true unless 0. Else error 13.
RtStatus toBool(const QString &text, bool &value);
// A number to the nearest integer (halves to even); error 13 for no number, 6 for overflow.
RtStatus toInt16(const QString &text, int16_t &value);
RtStatus toInt32(const QString &text, int32_t &value);
RtStatus toFloat(const QString &text, float &value);
// A number written with "." decimals, or in the user's locale form; nullopt for no number.
std::optional<double> toNumber(const QString &text);
// A date as we write it (ISO) or in the user's locale short or long form; a two-digit year
// takes the sliding century window.
std::optional<QDate> toDate(const QString &text);
// A date in the user's locale short form, with a four-digit year.
QString toDisplayDate(const QDate &date);

QString fromBool(bool value);
QString fromFloat(float value);      // "." decimals, shortest form ("0.05", "2")
QString fromDate(const QDate &date); // ISO yyyy-MM-dd

} // namespace OptionText
