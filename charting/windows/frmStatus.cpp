#include "charting/windows/frmStatus.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ShellHooks.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace {

QPointer<frmStatus> s_instance;

} // namespace

frmStatus *frmStatus::Load()
{
    // A window left open after its run ended belongs to that run: the next run gets a window of
    // its own, with its Cancel, its wait display and the other windows disabled again.
    if (s_instance && (s_instance->isCompleted() || s_instance->isAborted())) {
        frmStatus *finished = s_instance;
        s_instance = nullptr;
        finished->close();
    }
    if (!s_instance)
        s_instance = new frmStatus(General::mainWindow());
    return s_instance;
}

frmStatus *frmStatus::instance()
{
    return s_instance;
}

frmStatus::frmStatus(QWidget *parent)
    : ProgressDialog(parent, QStringLiteral("frmStatus"))
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QString());
    General::CenterForm(this, General::mainWindow());
    setBarValue(0);
    // A caller of an earlier run must not divert the Cancel of this one.
    setCallerForm(nullptr);
    loadCommon();
}

frmStatus::~frmStatus() = default;

void frmStatus::SetStatus(float ratio)
{
    setBar(ratio * 100.0f);
}

bool frmStatus::isSameKind(const QWidget *window) const
{
    return qobject_cast<const frmStatus *>(window) != nullptr;
}

void frmStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CorvaneGen::EnableToolbarAndMenu();
    ProgressDialog::changeEvent(event);
}

void frmStatus::closeEvent(QCloseEvent *event)
{
    ProgressDialog::closeEvent(event);
    // Closed, it is unloaded at once: no later run or caller finds it, though it is deleted later.
    if (event->isAccepted() && s_instance == this)
        s_instance = nullptr;
}

void frmStatus::onViewCharts()
{
    ShellHooks &hooks = WindowsShell::hooks();
    WindowsShell::setViewChartId(0);
    const bool chartWindowOpen = hooks.chartWindowLoaded && hooks.chartWindowLoaded();
    const int32_t pending = hooks.refreshMessagePending ? hooks.refreshMessagePending() : 0;
    if (pending != 0 && hooks.sendRefresh)
        hooks.sendRefresh(pending);
    if (chartWindowOpen) {
        const double value = std::nearbyint(CorvaneGen::SafeVal(viewChartsTag()));
        const int32_t id = (value >= -2147483648.0 && value <= 2147483647.0) ? static_cast<int32_t>(value) : 0;
        if (hooks.setPortfolio)
            hooks.setPortfolio(id);
    } else {
        General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), viewChartsTag());
    }
    close();
    if (hooks.viewCharts)
        hooks.viewCharts();
}
