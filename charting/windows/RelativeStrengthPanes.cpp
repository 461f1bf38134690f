/*
 * Keeps the on/off switch and the market average of two relative-strength charts, indexed 0 and 1.
 * load reads both from the settings, setOn writes a switch back at once, and setMarketAverage
 * passes a new average to the model without storing it here. checkMarketAverage and
 * showToolboxPages read that state to decide on the message and the toolbox pages, so load has to
 * run before them for stored values to count.
 */
#include "charting/windows/RelativeStrengthPanes.h"

#include "charting/chart/clsChart.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/windows/frmChartToolbox.h"
#include "platform/searchable/SearchableCombo.h"

#include <QMessageBox>

namespace {

QString panesSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    const QString value = General::ReadIni(section, key);
    return value.isEmpty() ? defaultValue : value;
}

const QString kPanesSection = QStringLiteral("frmViewCharts");
const QString kPaneSwitchKeys[] = {QStringLiteral("RelStrength"), QStringLiteral("RelStrength2")};

} // namespace

void RelativeStrengthPanes::load()
{
    // Text other than "False", in whatever case, leaves the chart on, even when it is unreadable.
    for (int i = 0; i < 2; ++i)
        m_on[i] = panesSetting(kPanesSection, kPaneSwitchKeys[i], QStringLiteral("True")).compare(u"False", Qt::CaseInsensitive) != 0;
    // A market average counts as chosen once the settings hold its id or its code; without either
    // the relative-strength chart has none, and its first display asks the user to pick one.
    const QString ids[] = {QStringLiteral("RSMarketAverage"), QStringLiteral("RS2MarketAverage")};
    const QString codes[] = {QStringLiteral("RSMarketAverageCode"), QStringLiteral("RS2MarketAverageCode")};
    for (int i = 0; i < 2; ++i) {
        const int32_t id = panesSetting(QStringLiteral("ChartOptions"), ids[i], QStringLiteral("-1")).toInt();
        const QString code = panesSetting(QStringLiteral("ChartOptions"), codes[i], {});
        // Skipping leaves the entry as it was: id 0 and no code in a new object. An id of -1 with
        // a code is stored as -1, which checkMarketAverage takes as chosen because it tests for 0.
        if (id == -1 && code.isEmpty())
            continue;
        m_chartId[i] = id;
        m_chartCode[i] = code;
    }
}

void RelativeStrengthPanes::setOn(int index, bool on)
{
    m_on[index] = on;
    General::WriteIni(kPanesSection, kPaneSwitchKeys[index], on ? QStringLiteral("True") : QStringLiteral("False"));
}

void RelativeStrengthPanes::setMarketAverage(int index, int32_t chartId, const QString &chartCode, clsChart *model)
{
    m_chartId[index] = chartId;
    m_chartCode[index] = chartCode;
    if (model)
        model->SetRSMarketAverage(chartId, chartCode);
}

bool RelativeStrengthPanes::checkMarketAverage(const clsChart *model, bool showMessage, frmChartToolbox *toolbox,
                                               const std::function<void()> &sendToToolbox) const
{
    if (!m_on[0] || !model)
        return false;
    if (m_chartId[0] != 0)
        return true;
    if (!showMessage || model->IsBullishP())
        return false;
    const QString text = Language::GetString(
        878, QStringLiteral("To display a relative strength chart you must select a market average in the Chart Toolbox."));
    const QString title = Language::GetString(879, QStringLiteral("Select Market Average"));
    if (m_showMessage)
        m_showMessage(text, title);
    else
        QMessageBox::information(m_window, title, text);
    if (toolbox) {
        // Called without a test: an empty std::function would throw here, so a caller that passes
        // a toolbox has to pass a callable too.
        sendToToolbox();
        toolbox->setCurrentPage(frmChartToolbox::RSPage);
        if (toolbox->scboMarketAverage(0)->isEnabled())
            toolbox->scboMarketAverage(0)->setFocus();
    }
    return false;
}

void RelativeStrengthPanes::showToolboxPages(frmChartToolbox *toolbox) const
{
    if (!toolbox)
        return;
    // A page already visible is skipped, so repeated calls do not fill it again.
    if (m_on[0] && !toolbox->isPageVisible(frmChartToolbox::RSPage)) {
        toolbox->LoadRelStrengthTab(0);
        toolbox->setPageVisible(frmChartToolbox::RSPage, true);
    }
    if (m_on[0] && m_on[1] && !toolbox->isPageVisible(frmChartToolbox::RS2Page)) {
        toolbox->LoadRelStrengthTab(1);
        toolbox->setPageVisible(frmChartToolbox::RS2Page, true);
    }
}
