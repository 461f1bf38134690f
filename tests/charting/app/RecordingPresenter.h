#pragma once

#include "charting/core/Errors.h"

#include <QStringList>

// The error handler's face for main-window tests: records every report and answers Ignore,
// or what the test sets.
class RecordingPresenter : public ErrorPresenter
{
public:
    QStringList reports;
    ErrorAction answer = ErrorAction::Ignore;
    ErrorAction askUser(int number, const QString &description, int, const QString &location) override
    {
        reports.append(QStringLiteral("%1 %2 %3").arg(number).arg(description, location));
        return answer;
    }
    void showOutOfMemory(const QString &, const QString &text) override { reports.append(text); }
    void showMessage(const QString &title, const QString &text) override { reports.append(title + u':' + text); }
    void exitApplication() override {}
};
