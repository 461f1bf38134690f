#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class clsChart;
class QWidget;
class frmChartToolbox;

// The chart window's two relative-strength charts: whether each is switched on (the second shows
// only beside the first), the market average each measures against, the settings they are kept
// in, the toolbox pages that belong to them and the message when the first has no market average.
class RelativeStrengthPanes
{
public:
    // window: the parent of the message (not owned).
    explicit RelativeStrengthPanes(QWidget *window) : m_window(window) {}

    // Reads the switches and the market averages from the settings.
    void load();

    // Switched on; the second counts only while the first is on as well.
    bool isOn(int index) const { return m_on[index]; }
    bool shows(int index) const { return index == 0 ? m_on[0] : m_on[0] && m_on[1]; }
    // Switches one and stores the switch.
    void setOn(int index, bool on);

    // The market average of chart 0 or 1; id 0 and no code while none is known.
    int32_t &chartId(int index) { return m_chartId[index]; }
    QString &chartCode(int index) { return m_chartCode[index]; }
    int32_t chartId(int index) const { return m_chartId[index]; }
    const QString &chartCode(int index) const { return m_chartCode[index]; }
    // The market average picked in the toolbox, handed to the chart's model when there is one.
    void setMarketAverage(int index, int32_t chartId, const QString &chartCode, clsChart *model);

    // The first chart shows a model and has its market average. When it has none and showMessage
    // is set, the user is told (unless it is a bullish-percent chart) and sent to the toolbox.
    // sendToToolbox: switches the toolbox on when it is off.
    bool checkMarketAverage(const clsChart *model, bool showMessage, frmChartToolbox *toolbox,
                            const std::function<void()> &sendToToolbox) const;
    // A chart switched on shows its toolbox page, its market averages filled first; switching one
    // off leaves its page.
    void showToolboxPages(frmChartToolbox *toolbox) const;

    // Where the message goes (text, title); a message box without it.
    void setMessageHandler(std::function<void(const QString &, const QString &)> handler)
    {
        m_showMessage = std::move(handler);
    }

private:
    QWidget *m_window;
    std::array<bool, 2> m_on{true, true};
    std::array<int32_t, 2> m_chartId{0, 0};
    std::array<QString, 2> m_chartCode;
    std::function<void(const QString &, const QString &)> m_showMessage;
};
