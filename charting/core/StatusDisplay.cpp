#include "charting/core/StatusDisplay.h"

#include <utility>

namespace {
StatusDisplay *installed = nullptr;
}

StatusDisplay *StatusDisplay::current()
{
    return installed;
}

void StatusDisplay::install(StatusDisplay *display)
{
    installed = display;
}

void StatusDisplay::setText(const QString &text)
{
    if (installed)
        installed->SetStatusText(text);
}

void StatusDisplay::setFraction(float fraction)
{
    if (installed)
        installed->SetStatus(fraction);
}

void StatusDisplay::notice(const QString &text)
{
    if (installed)
        installed->ShowNotice(text);
}

void StatusDisplay::notice(const QString &text, std::function<QString()> current)
{
    if (!installed)
        return;
    installed->ShowNotice(text);
    installed->FollowNotice(std::move(current));
}
