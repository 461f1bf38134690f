#pragma once

#include <QString>

// One advanced switch of a format that is off its default, as the format editor shows it.
struct clsCustomSetting
{
    QString Name;
    QString Value;
    bool operator==(const clsCustomSetting &) const = default;
};
