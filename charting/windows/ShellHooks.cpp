#include "charting/windows/ShellHooks.h"

#include "charting/core/Language.h"

namespace {

int32_t s_viewChartId = 0;
QString s_notice;
QString s_webAddress;

} // namespace

namespace WindowsShell {

ShellHooks &hooks()
{
    static ShellHooks h;
    return h;
}

int32_t viewChartId()
{
    return s_viewChartId;
}

void setViewChartId(int32_t id)
{
    s_viewChartId = id;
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
    return QStringLiteral("/l") + applicationNotice() + QStringLiteral("/n") + applicationWebAddress()
        + QStringLiteral("/r") + Language::GetMessage(647, {QStringLiteral("/p")});
}

QString applicationWebAddress()
{
    return s_webAddress;
}

} // namespace WindowsShell
