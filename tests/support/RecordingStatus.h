#pragma once

#include "charting/core/StatusDisplay.h"

#include <QStringList>

#include <vector>

// Stands in for the main window's status area while it lives, keeping every text and progress
// fraction it is handed; the display installed before comes back afterwards.
class RecordingStatus : public StatusDisplay
{
public:
    RecordingStatus() : m_before(StatusDisplay::current()) { StatusDisplay::install(this); }
    ~RecordingStatus() override { StatusDisplay::install(m_before); }
    RecordingStatus(const RecordingStatus &) = delete;
    RecordingStatus &operator=(const RecordingStatus &) = delete;

    void SetStatusText(const QString &text) override { texts.append(text); }
    void SetStatus(float fraction) override { fractions.push_back(fraction); }
    void ShowNotice(const QString &text) override { notices.append(text); }

    QStringList texts;
    QStringList notices;
    std::vector<float> fractions;

private:
    StatusDisplay *m_before;
};
