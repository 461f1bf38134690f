/*
 * Keeps one callback in a function-local static, which is built on first use, and forwards refresh
 * messages to it.
 */
#include "charting/chart/ui/BoxScaleRefresh.h"

namespace BoxScaleRefresh {

namespace {
Handler &handler()
{
    static Handler installed;
    return installed;
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

void RefreshForms(int nRefreshMessage, QWidget *frmSource)
{
    if (const Handler &h = handler())
        h(nRefreshMessage, frmSource);
}

} // namespace BoxScaleRefresh
