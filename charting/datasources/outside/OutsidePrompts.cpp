/*
 * Sends message boxes to the object last installed, or to a fallback that drops the icon and
 * writes title and text to the log.
 */
#include "charting/datasources/outside/OutsidePrompts.h"

#include "charting/core/Utilities.h"

namespace {
OutsidePrompts *installed = nullptr;
}

void OutsidePrompts::notify(const QString &title, const QString &text, Icon)
{
    Utilities::PrintLogFileMessage(title + QStringLiteral(": ") + text);
}

void OutsidePrompts::install(OutsidePrompts *prompts)
{
    installed = prompts;
}

OutsidePrompts &OutsidePrompts::current()
{
    static OutsidePrompts fallback;
    return installed ? *installed : fallback;
}
