#pragma once

#include "charting/setup/clsWizardState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The table-driven state machine behind a wizard: the window describes every page as a
// state in parallel tables, then asks by state number for a page's texts and its successor.
// A state or option number out of range is reported to the central handler and answered empty.
class clsWizardFlow
{
public:
    using StateTable = std::vector<std::vector<int32_t>>;   // (state, column)

    void Initialise(const QStringList &names, const StateTable &stateFlow, const StateTable &prevStateFlow,
                    const std::vector<bool> &tick, const std::vector<bool> &hyper, const QStringList &text,
                    const std::vector<QStringList> &tickText, const StateTable &nextWithTicks,
                    const QStringList &hyperTexts);

    QString GetHyperText(int32_t state) const;
    int32_t GetOption(int32_t state) const;
    QString GetText(int32_t state) const;
    QString GetTickText(int32_t state, int16_t tickId) const;
    bool IsHyperText(int32_t state) const;
    bool IsTickBox(int32_t state) const;
    void NextLook(int32_t) const {}
    void SetHyperText(int32_t state, const QString &hyperText);
    void SetOptionTick(int32_t state, int32_t optionId);
    int32_t WhatisNext(int32_t state, int16_t tickId) const;
    QString Name(int32_t state) const;
    int32_t stateCount() const { return static_cast<int32_t>(m_states.size()); }

private:
    // The state, or nullptr after the out-of-range number was reported under the location.
    const clsWizardState *state(int32_t number, const char *member) const;
    clsWizardState *state(int32_t number, const char *member);

    std::vector<clsWizardState> m_states;
};
