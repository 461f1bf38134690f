#pragma once

#include <QString>

#include <cstdint>

// The options and locale values that the box scale's texts depend on. The program sets them
// from its options object at start-up and after the options change; tests set their own.
struct BoxScaleOptions
{
    QString sCurrencySymbol;             // the options' symbol; empty: the locale's
    QString localeCurrencySymbol;        // the user's locale symbol
    bool bPrefixCurrencySymbol = true;   // the symbol stands before the number
    bool bShowCurrencySymbol = true;     // prices are shown with a symbol
    int16_t nPriceDecimalPlaces = 4;     // decimals of a price below 1000

    // The symbol in use: the options' when set, else the locale's.
    QString currencySymbol() const
    {
        return sCurrencySymbol.isEmpty() ? localeCurrencySymbol : sCurrencySymbol;
    }

    // The defaults with the symbol of the current locale (QLocale()).
    static BoxScaleOptions defaults();
    static const BoxScaleOptions &current();
    static void setCurrent(const BoxScaleOptions &options);
};
