#pragma once

#include "charting/core/Errors.h"

#include <QList>
#include <QString>

// Answers the central error handler with a scripted action and remembers each report; it is
// installed for the life of the object.
class ScriptedErrors : public ErrorPresenter
{
public:
    struct Report
    {
        int number;
        QString location;
    };

    explicit ScriptedErrors(ErrorAction answer = ErrorAction::Ignore) : m_answer(answer)
    {
        Errors::setPresenter(this);
    }
    ~ScriptedErrors() override { Errors::setPresenter(nullptr); }

    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        reports.append({number, location});
        return m_answer;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}

    QList<Report> reports;

private:
    ErrorAction m_answer;
};
