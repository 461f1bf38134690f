/*
 * Keeps one process-wide pointer to the installed prompts object. While it is null, current()
 * hands out a plain base-class object, whose methods answer without opening a window.
 */
#include "charting/datasources/metastock/MetaStockPrompts.h"

#include "charting/core/Utilities.h"

namespace {

MetaStockPrompts *installed = nullptr;

} // namespace

bool MetaStockPrompts::askYesNo(const QString &, const QString &)
{
    return false;
}

MetaStockPrompts::Answer MetaStockPrompts::askYesNoCancel(const QString &, const QString &)
{
    return No;
}

void MetaStockPrompts::notify(const QString &title, const QString &text, Icon, int)
{
    Utilities::PrintLogFileMessage(title + QStringLiteral(": ") + text);
}

void MetaStockPrompts::install(MetaStockPrompts *prompts)
{
    installed = prompts;
}

MetaStockPrompts &MetaStockPrompts::current()
{
    // Built on the first call and kept until the program ends.
    static MetaStockPrompts fallback;
    return installed ? *installed : fallback;
}
