/*
 * Registers itself with Errors while it lives, so tests get a fixed answer to each question and
 * can inspect its location and number afterwards.
 */
#pragma once

#include "charting/core/Errors.h"

#include <QStringList>

// Answers every error report with one scripted action and keeps the locations it was told.
class ScriptedPresenter : public ErrorPresenter
{
public:
    explicit ScriptedPresenter(ErrorAction answer = ErrorAction::Ignore) : m_answer(answer)
    {
        Errors::setPresenter(this);
    }
    // Errors was given a plain pointer to this object. An earlier presenter is not put back.
    ~ScriptedPresenter() override { Errors::setPresenter(nullptr); }

    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        locations << location;
        numbers << number;
        return m_answer;
    }
    void setAnswer(ErrorAction answer) { m_answer = answer; }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}

    QStringList locations;
    QList<int> numbers;

private:
    ErrorAction m_answer;
};
