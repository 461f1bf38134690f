#pragma once

#include "charting/datasources/outside/OutsidePrompts.h"

// The outside sources' notices as the platform's message boxes over the active window. The
// program installs one at start-up.
class WindowedOutsidePrompts : public OutsidePrompts
{
public:
    void notify(const QString &title, const QString &text, Icon icon) override;
};
