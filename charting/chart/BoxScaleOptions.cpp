/*
 * Keeps one set of options for the whole process, built from the defaults on first use; current()
 * returns a reference, so a later setCurrent shows through it.
 */
#include "charting/chart/BoxScaleOptions.h"

#include <QLocale>

namespace {
BoxScaleOptions &currentOptions()
{
    static BoxScaleOptions options = BoxScaleOptions::defaults();
    return options;
}
} // namespace

BoxScaleOptions BoxScaleOptions::defaults()
{
    BoxScaleOptions options;
    options.localeCurrencySymbol = QLocale().currencySymbol();
    return options;
}

const BoxScaleOptions &BoxScaleOptions::current()
{
    return currentOptions();
}

void BoxScaleOptions::setCurrent(const BoxScaleOptions &options)
{
    currentOptions() = options;
}
