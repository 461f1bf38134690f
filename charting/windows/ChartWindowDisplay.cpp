#include "charting/windows/ChartWindowDisplay.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/Utilities.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/IChartInfo.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/Variant.h"
#include "charting/windows/ChartAnnotationCommands.h"
#include "charting/windows/RelativeStrengthPanes.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

ChartWindowDisplay::ChartWindowDisplay(frmViewCharts &window) : m_window(window)
{
    m_tmrDisplayChart = new QTimer(&window);
    m_tmrDisplayChart->setSingleShot(true);
    m_tmrDisplayChart->setInterval(1);
    QObject::connect(m_tmrDisplayChart, &QTimer::timeout, &window, [this] { tmrDisplayChart_Timer(); });
    m_tmrRefresh = new QTimer(&window);
    m_tmrRefresh->setInterval(500);
    QObject::connect(m_tmrRefresh, &QTimer::timeout, &window, [this] { tmrRefresh_Timer(); });
    m_tmrCheckLastModified = new QTimer(&window);
    m_tmrCheckLastModified->setInterval(10000);
    QObject::connect(m_tmrCheckLastModified, &QTimer::timeout, &window, [this] { tmrCheckLastModified_Timer(); });
    m_tmrAutoRefresh = new QTimer(&window);
    QObject::connect(m_tmrAutoRefresh, &QTimer::timeout, &window, [this] { tmrAutoRefresh_Timer(); });
}

ChartWindowDisplay::~ChartWindowDisplay() = default;

void ChartWindowDisplay::startAutoRefresh(int interval)
{
    m_tmrAutoRefresh->setInterval(interval);
    m_tmrAutoRefresh->start();
}

void ChartWindowDisplay::stop()
{
    m_tmrDisplayChart->stop();
    m_tmrRefresh->stop();
    m_tmrCheckLastModified->stop();
    m_tmrAutoRefresh->stop();
}

void ChartWindowDisplay::RedrawRequired(const QString &vsDisplayWhat, bool vbUseManualRefresh)
{
    mbForceDisplay = false;
    mbRefreshPending = false;
    m_displayTag = vsDisplayWhat;
    m_tmrDisplayChart->start();
    const clsCVNOptions *options = clsCVNOptions::current();
    if ((options && options->nChartRefreshing == 1) || vbUseManualRefresh) {
        mbRefreshPending = true;
        if (!m_tmrRefresh->isActive()) {
            mnRefreshImage = 1;
            m_tmrRefresh->start();
            tmrRefresh_Timer();
        }
        m_window.toolButton(QStringLiteral("Zoom"))->setEnabled(false);
        m_window.toolButton(QStringLiteral("TrendLine"))->setEnabled(false);
    }
}

void ChartWindowDisplay::RedrawForced(const QString &vsDisplayWhat)
{
    m_displayTag = vsDisplayWhat;
    mbForceDisplay = true;
    m_tmrDisplayChart->start();
}

void ChartWindowDisplay::tmrDisplayChart_Timer()
{
    m_tmrDisplayChart->stop();
    if (mbDisplaying || !BusyScope::isSettled()) {
        // Events run while a chart loads and draws, other work runs (a page being built, an
        // import) or a dialog is open (a line's properties, a question); a display now would
        // throw away the models in use, so the request waits.
        mbRequestWhileDisplaying = true;
        BusyScope::whenSettled(&m_window, [this] { m_tmrDisplayChart->start(); });
        return;
    }
    const QString request = std::exchange(m_displayTag, QString());
    // Closing the window while the display runs waits for its end, which Escape hastens.
    BusyWork work(&m_window);
    // A file held by another program when the data were last looked at is told again if still held.
    StatusDisplay::notice(QString());
    mbDisplaying = true;
    m_window.annotationCommands().refreshMovingAverages(m_window.MovingAverages());
    mbRequestWhileDisplaying = false;
    General::FormBusy(&m_window, true);
    CorvaneGen::gbAbort = false;
    if (request == DisplayOnly && m_window.GetCurCombo()->count() == 0) {
        // No chart to show: the panes keep the reason the window gives (a resize redraws nothing).
    } else if (request == DisplayOnly) {
        std::vector<int> shown{0};
        if (m_window.relativeStrength().isOn(0))
            shown.push_back(1);
        if (m_window.relativeStrength().isOn(1))
            shown.push_back(2);
        const float n = float(shown.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            if (ChartDisplay *display = m_window.ctlChart(shown[k])->chartDisplay()) {
                m_window.setCurChart(m_window.ctlChart(shown[k])->Chart());
                display->Refresh(float(k) / n, 1 / n);
                m_window.CheckZoomAndFocus();
            }
        }
        StatusDisplay::setFraction(1);
    } else if (request == LoadLinesOnly) {
        m_window.LoadLinesOnly();
    } else {
        DisplayChart(request);
        m_window.SetChartLineMenuStatus();
    }
    General::FormBusy(&m_window, false);
    mbDisplaying = false;
    if (mbRequestWhileDisplaying || m_tmrDisplayChart->isActive()) {
        mbRequestWhileDisplaying = false;
        m_tmrDisplayChart->start();
    } else {
        m_displayTag.clear();
    }
}

bool ChartWindowDisplay::FindChart(int32_t index)
{
    (void)index;
    const int position = m_window.scboCode()->currentIndex();
    if (!m_window.chartList() || position < 0)
        return false;
    return m_window.chartList()->Find(QStringLiteral("="), Variant(m_window.scboCode()->entryData(position)));
}

bool ChartWindowDisplay::showsSelectedChart(const ctlPnFChart &control) const
{
    const clsChart *shown = control.Chart();
    const int position = m_window.scboCode()->currentIndex();
    return shown && !mbNewChartSelected && position >= 0
        && shown->idSoft() == m_window.scboCode()->entryData(position)
        && shown->GetChartCode() == m_window.scboCode()->currentText();
}

void ChartWindowDisplay::SetChartInfo(const std::shared_ptr<IChartInfo> &info)
{
    moChartInfo = info;
    if (moChartInfo)
        mdteLastModified = moChartInfo->LastModified();
}

void ChartWindowDisplay::DisplayChart(const QString &vsDisplayWhat)
{
    if (m_window.GetCurCombo()->currentIndex() < 0 || !m_window.toolbox()) {
        CorvaneGen::gbAbort = false;
        return;
    }
    // A toolbox change during a long draw would start a display inside this one.
    struct ToolboxBusy
    {
        QPointer<frmChartToolbox> toolbox;
        explicit ToolboxBusy(frmChartToolbox *t) : toolbox(t) { toolbox->setEnabled(false); }
        ~ToolboxBusy()
        {
            if (toolbox)
                toolbox->setEnabled(true);
        }
    };
    std::optional<ToolboxBusy> toolboxBusy(std::in_place, m_window.toolbox());
    CorvaneGen::gbAbort = false;
    m_tmrCheckLastModified->stop();
    m_window.forgetActiveChart();

    const clsCVNOptions *options = clsCVNOptions::current();
    const int32_t refreshing = options ? options->nChartRefreshing : 2;
    const int32_t saving = options ? options->nChartSaving : 0;
    const bool draw = (refreshing == 2 || mbForceDisplay) && !mbRefreshPending;

    // The charts the request covers; the second relative-strength pane lives inside the first.
    std::vector<int> covered;
    bool keepView = false;
    if (vsDisplayWhat == RelStrengthChartOnly) {
        if (!m_window.relativeStrength().isOn(0)) {
            m_tmrCheckLastModified->start();
            return;
        }
        covered = {1};
    } else if (vsDisplayWhat == RelStrengthChart2Only) {
        if (!m_window.relativeStrength().isOn(0)) {
            m_tmrCheckLastModified->start();
            return;
        }
        if (m_window.relativeStrength().isOn(1))
            covered = {2};
    } else if (vsDisplayWhat == MainChartOnly) {
        covered = {0};
    } else {
        keepView = vsDisplayWhat == Refresh;
        covered = {0};
        if (m_window.relativeStrength().isOn(0)) {
            covered.push_back(1);
            if (m_window.relativeStrength().isOn(1))
                covered.push_back(2);
        }
    }
    bool marketAverageOk = true;
    if (std::find(covered.begin(), covered.end(), 1) != covered.end())
        marketAverageOk = m_window.CheckRSMarketAverage(false);
    mbChartLoaded = true;
    if (draw) {
        StatusDisplay::setFraction(0);
        StatusDisplay::setText(Language::GetString(880, QStringLiteral("Loading Chart...")));
    }
    m_window.SetPageButtonStatus();

    const double start = m_window.toolbox()->DateFrom();
    const double end = m_window.toolbox()->DateTo();
    std::array<int32_t, 3> zoom{};
    for (int i = 0; i < 3; ++i)
        zoom[i] = m_window.ctlChart(i)->chartDisplay() ? m_window.ctlChart(i)->chartDisplay()->Zoom() : 0;

    const float n = float(covered.size());
    const bool useToolbox = saving == 2 && !mbNewChartSelected;
    const bool handOver = saving == 1 || (saving == 2 && mbNewChartSelected);
    // Another chart's pictures must not stand under this chart's name while its data are read (a
    // file another program holds is waited for) or while they wait for the Refresh.
    std::array<bool, 3> sameChart{};
    for (const int i : covered) {
        sameChart[size_t(i)] = showsSelectedChart(*m_window.ctlChart(i));
        if (!sameChart[size_t(i)])
            m_window.ctlChart(i)->clearPicture();
    }
    for (size_t k = 0; k < covered.size(); ++k) {
        const int i = covered[k];
        ctlPnFChart *control = m_window.ctlChart(i);
        // Settings that wait for the user's Refresh are bound in a model of their own: the chart
        // shown stays as it was drawn, with its trend lines and comments, until the Refresh.
        std::unique_ptr<clsChart> unshown;
        if (!draw && sameChart[size_t(i)])
            unshown = control->unshownModel();
        else
            control->ReInitialise();
        clsChart *model = unshown ? unshown.get() : control->Chart();
        if (!FindChart(i))
            continue;
        if (i == 0)
            SetChartInfo(m_window.chartList()->GetChartInfoObject());
        std::optional<clsBoxSetting> boxSetting;
        int32_t reversal = -2;
        if (useToolbox) {
            boxSetting = m_window.toolbox()->BoxSetting(i);
            reversal = m_window.toolbox()->ReversalBoxes();
        }
        int32_t noId = 0;
        QString noCode;
        int32_t &rsId = i == 0 ? noId : m_window.relativeStrength().chartId(i - 1);
        QString &rsCode = i == 0 ? noCode : m_window.relativeStrength().chartCode(i - 1);
        model->InitialiseChart(*m_window.chartList(), boxSetting ? &*boxSetting : nullptr, reversal, start,
                               end, rsId, rsCode, mbNewChartSelected);
        m_window.setCurChart(control->Chart());
        if (handOver) {
            m_window.toolbox()->setBoxSetting(i, model->BoxSetting());
            m_window.toolbox()->setReversalBoxes(model->ReversalBoxes());
            if (i > 0) {
                m_window.toolbox()->SetRSMarketAverage(i - 1, model->RSChartID(), model->RSChartCode());
                m_window.toolbox()->SetRSRatioMultiplier(i - 1, model->RSRatioMultiplier());
            }
        }
        if (draw)
            model->LoadChart(float(k) / n * 0.5f, 0.5f / n);
    }

    // Every display offers the page, drawn or waiting for a manual refresh.
    m_window.enableChartCommands();
    if (draw) {
        Q_EMIT m_window.boxValueChanged(QString());
        const bool debugLogging = ChartModelOptions::current().bDebugLogging;
        for (size_t k = 0; k < covered.size(); ++k) {
            const int i = covered[k];
            m_window.setCurChart(m_window.ctlChart(i)->Chart());
            if (debugLogging)
                Utilities::PrintLogFileMessage(QStringLiteral("Starting DisplayChart call for chart index: ") + QString::number(i));
            if (ChartDisplay *display = m_window.ctlChart(i)->chartDisplay())
                display->DisplayChart(0.5f + float(k) / n * 0.5f, 0.5f / n, false, !keepView,
                                      !keepView, zoom[i]);
            if (debugLogging)
                Utilities::PrintLogFileMessage(QStringLiteral("Finished DisplayChart call for chart index: ") + QString::number(i));
        }
        if (debugLogging)
            Utilities::PrintLogFileMessage(QStringLiteral("Finished All DisplayChart calls"));
        // The whole range hides the progress bar and its text again.
        StatusDisplay::setFraction(1);
        clsChart *main = m_window.ctlChart(0)->Chart();
        if (!main || main->noPoints()) {
            if (m_window.toolButton(QStringLiteral("Zoom"))->isChecked()) {
                m_window.toolButton(QStringLiteral("TrendLine"))->setChecked(true);
                m_window.setCurrentTool(QStringLiteral("TrendLine"));
            }
            m_window.toolButton(QStringLiteral("Zoom"))->setEnabled(false);
        } else {
            m_window.toolButton(QStringLiteral("Zoom"))->setEnabled(true);
        }
        m_window.toolButton(QStringLiteral("TrendLine"))->setEnabled(true);
        if (main) {
            const QVariant rs1 = m_window.ctlChart(1)->Chart() ? m_window.ctlChart(1)->Chart()->GetLastClose() : QVariant();
            const QVariant rs2 = m_window.ctlChart(2)->Chart() && m_window.relativeStrength().isOn(1) && m_window.relativeStrength().isOn(0)
                ? m_window.ctlChart(2)->Chart()->GetLastClose()
                : QVariant();
            const int32_t state = main->IsBullishP() ? -1 : main->CalculateBullishValue();
            QString stateText;
            if (state == 1)
                stateText = Language::GetString(531, QStringLiteral("Bullish"));
            else if (state == 0)
                stateText = Language::GetString(532, QStringLiteral("Bearish"));
            else if (state == -1)
                stateText = Language::GetString(100, QStringLiteral("N/A"));
            m_window.toolbox()->SetInfo(stateText, main->GetLastDate(), main->GetLastOpen(),
                               main->GetLastHigh(), main->GetLastLow(), main->GetLastClose(),
                               main->GetLastVolume(), main->IsBullishP(), rs1, rs2);
            m_window.DisplayChartNotes();
            m_window.ctlChart(0)->DisplayYAxisTitle(main->IsBullishP());
        }
    }
    mbNewChartSelected = false;
    mbForceDisplay = true;
    m_tmrCheckLastModified->start();
    if (!marketAverageOk) {
        // The message sends the user to the toolbox's market averages, which take input again.
        toolboxBusy.reset();
        BusyScope::pumpMessages();
        m_window.CheckRSMarketAverage(true);
    }
    CorvaneGen::gbAbort = false;
}


void ChartWindowDisplay::MenuViewRefresh()
{
    m_displayTag = m_tmrRefresh->isActive() ? QString() : QString::fromUtf16(Refresh);
    m_tmrRefresh->stop();
    setRefreshImage(1);
    mbForceDisplay = true;
    mbRefreshPending = false;
    m_tmrDisplayChart->start();
}

void ChartWindowDisplay::setRefreshImage(int32_t image)
{
    QAction *button = m_window.toolButton(QStringLiteral("Refresh"));
    button->setData(image == 1 ? QStringLiteral("Refresh1") : QStringLiteral("Refresh2"));
    // The dark phase shows an empty image of the same size, so the button keeps its size and
    // a click meant for it does not miss.
    QPixmap blank(64, 64);
    blank.fill(Qt::transparent);
    button->setIcon(image == 1 ? m_window.style()->standardIcon(QStyle::SP_BrowserReload) : QIcon(blank));
}

// One blink step of the Refresh button.
void ChartWindowDisplay::tmrRefresh_Timer()
{
    if (mnRefreshImage == 1) {
        setRefreshImage(2);
        mnRefreshImage = 2;
    } else {
        setRefreshImage(1);
        mnRefreshImage = 1;
    }
}

QString ChartWindowDisplay::refreshImage() const
{
    return m_window.toolButton(QStringLiteral("Refresh"))->data().toString();
}

bool ChartWindowDisplay::DateRangeIncludesToday() const
{
    const double end = m_window.toolbox() ? m_window.toolbox()->DateTo() : 0;
    return end == 0 || end >= OleDate::fromDate(Clock::today());
}

void ChartWindowDisplay::tmrCheckLastModified_Timer()
{
    // A look, never work: inside other work it waits for the next tick, and a file another
    // program holds is looked at again then rather than waited for.
    if (!moChartInfo || mbDisplaying || BusyScope::isBusy())
        return;
    // Any change of the data redraws, also a rewrite that keeps the number of records; 0 says
    // the data could not be looked at (a writer held them) and is asked again at the next tick.
    const double modified = moChartInfo->LastModified();
    if (modified == 0 || modified == mdteLastModified || !DateRangeIncludesToday())
        return;
    mdteLastModified = modified;
    displayNow();
}

void ChartWindowDisplay::tmrAutoRefresh_Timer()
{
    clsChart *main = m_window.ctlChart(0)->Chart();
    if (!main || !mbChartLoaded || mbDisplaying)
        return;
    if (main->IsIntradayData())
        displayNow();
}

// A full display at once, through the display tick so the window is busy while it runs; a
// request already waiting displays everything anyway.
void ChartWindowDisplay::displayNow()
{
    if (mbDisplaying || m_tmrDisplayChart->isActive())
        return;
    m_displayTag.clear();
    tmrDisplayChart_Timer();
}

