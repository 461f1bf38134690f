/*
 * Holds the one set of hooks and the notice and web-address texts of the process, and passes the
 * requested chart id through to the chart window's own static field.
 */
#include "charting/windows/ShellHooks.h"

#include "charting/core/Language.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"

namespace {

QString s_notice;
QString s_webAddress;

} // namespace

namespace WindowsShell {

ShellHooks &hooks()
{
    // Built on the first call, so start-up code elsewhere can install hooks without depending on
    // the order of static construction.
    static ShellHooks h;
    return h;
}

// The chart window's own request, so clearing it here is what the chart window reads.
int32_t viewChartId()
{
    return frmViewCharts::gnViewChartID;
}

void setViewChartId(int32_t id)
{
    frmViewCharts::gnViewChartID = id;
}

void setApplicationTexts(const QString &notice, const QString &webAddress)
{
    s_notice = notice;
    s_webAddress = webAddress;
}

QString applicationNotice()
{
    return s_notice;
}

QString gridPrintFooter()
{
    // With notice N and address A the text starts /lN/nA/r, followed by message 647 filled with
    // /p.
    return QStringLiteral("/l") + applicationNotice() + QStringLiteral("/n") + applicationWebAddress()
        + QStringLiteral("/r") + Language::GetMessage(647, {QStringLiteral("/p")});
}

QString applicationWebAddress()
{
    return s_webAddress;
}

QList<QKeySequence> closeChildKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)};
}

} // namespace WindowsShell
