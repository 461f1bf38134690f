/*
 * Holds a wizard's pages as numbered states and answers questions about them. Initialise turns the
 * parallel tables into one clsWizardState per name, and the other methods reach a state through
 * the checked look-up state(). That look-up reports a number out of range and gives nullptr, which
 * each caller turns into an empty, zero or false answer. Initialise must run before the queries,
 * since until then there are no states to find.
 */
#include "charting/setup/clsWizardFlow.h"

#include "charting/core/Errors.h"
#include "platform/runtime/RtError.h"

#include <algorithm>
#include <utility>

namespace {

// Reports a subscript error; true when the handler asks to try again.
bool reportSubscript(const QString &location)
{
    const RtError error = RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange);
    return Errors::HandleError(error, 0, location) == ErrorAction::Retry;
}

// A row read up to its first -1; a row without -1 stores nothing.
std::vector<int32_t> untilEnd(const std::vector<int32_t> &row)
{
    const auto end = std::find(row.cbegin(), row.cend(), -1);
    return end == row.cend() ? std::vector<int32_t>() : std::vector<int32_t>(row.cbegin(), end);
}

} // namespace

void clsWizardFlow::Initialise(const QStringList &names, const StateTable &stateFlow, const StateTable &prevStateFlow,
                               const std::vector<bool> &tick, const std::vector<bool> &hyper, const QStringList &text,
                               const std::vector<QStringList> &tickText, const StateTable &nextWithTicks,
                               const QStringList &hyperTexts)
{
    // The number of names sets the number of states. Assigning afresh also drops texts and option
    // ticks from an earlier call, so each tick is back at -1.
    m_states.assign(static_cast<size_t>(names.size()), clsWizardState());
    const QString location = QStringLiteral("clsWizFlow.Initialise");
    for (qsizetype m = 0; m < names.size(); ++m) {
        const auto i = static_cast<size_t>(m);
        clsWizardState &s = m_states[i];
        // Set ahead of the row check, so a state with missing rows still has its name.
        s.setStateName(names[m]);
        // A table that lacks the state's row is reported, and the state keeps what it had.
        if (i >= stateFlow.size() || i >= nextWithTicks.size() || i >= prevStateFlow.size() || i >= tick.size() ||
            i >= hyper.size() || m >= text.size() || i >= tickText.size() || m >= hyperTexts.size()) {
            reportSubscript(location);
            continue;
        }
        s.setNextStates(untilEnd(stateFlow[i]));
        // Kept whole, not cut at -1, because the position in the row is the option number: in {4,
        // -1, 6} option 2 must still lead to state 6.
        s.setNextWithOptions(nextWithTicks[i]);
        s.setPrevStates(untilEnd(prevStateFlow[i]));
        s.setHasTickBox(tick[i]);
        s.setHasHyperText(hyper[i]);
        s.setTextMsg(text[m]);
        s.setTickMessages(tickText[i]);
        s.setHyperLinkMessages(hyperTexts[m]);
    }
}

// The pointer leads into m_states and is valid only until Initialise fills that list again. The
// member name completes the location in the report, such as clsWizardFlow.GetText.
const clsWizardState *clsWizardFlow::state(int32_t number, const char *member) const
{
    if (number >= 0 && static_cast<size_t>(number) < m_states.size())
        return &m_states[static_cast<size_t>(number)];
    // Retrying cannot bring a missing state into being: the member answers empty either way.
    reportSubscript(QStringLiteral("clsWizardFlow.") + QString::fromLatin1(member));
    return nullptr;
}

clsWizardState *clsWizardFlow::state(int32_t number, const char *member)
{
    // Casting const away is sound here because this overload runs only on a non-const object.
    return const_cast<clsWizardState *>(std::as_const(*this).state(number, member));
}

QString clsWizardFlow::GetHyperText(int32_t number) const
{
    const clsWizardState *s = state(number, "GetHyperText");
    return s ? s->HyperText() : QString();
}

// A missing state answers 0, whereas an existing state whose option was never set answers -1.
int32_t clsWizardFlow::GetOption(int32_t number) const
{
    const clsWizardState *s = state(number, "GetOption");
    return s ? s->OptionTick() : 0;
}

QString clsWizardFlow::GetText(int32_t number) const
{
    const clsWizardState *s = state(number, "GetText");
    return s ? s->TextMsg() : QString();
}

QString clsWizardFlow::GetTickText(int32_t number, int16_t tickId) const
{
    const clsWizardState *s = state(number, "GetTickText");
    QString text;
    // A missing state has been reported by the look-up already, so only a bad option number is
    // reported here.
    if (s && !s->TickText(tickId, text))
        reportSubscript(QStringLiteral("clsWizardState.TickText"));
    return text;
}

bool clsWizardFlow::IsHyperText(int32_t number) const
{
    const clsWizardState *s = state(number, "IsHyperText");
    return s && s->HasHyperText();
}

bool clsWizardFlow::IsTickBox(int32_t number) const
{
    const clsWizardState *s = state(number, "IsTickBox");
    return s && s->HasTickBox();
}

// Changes the text alone; whether the page counts as having a link stays as Initialise set it.
void clsWizardFlow::SetHyperText(int32_t number, const QString &hyperText)
{
    if (clsWizardState *s = state(number, "SetHyperText"))
        s->setHyperLinkMessages(hyperText);
}

// The option number is stored as given, without a check against the state's options.
void clsWizardFlow::SetOptionTick(int32_t number, int32_t optionId)
{
    if (clsWizardState *s = state(number, "SetOptionTick"))
        s->setOptionTick(optionId);
}

// Passing false for checking makes IsNext go by the option and ignore the state number. An option
// outside the row gives -1, a missing state 0.
int32_t clsWizardFlow::WhatisNext(int32_t number, int16_t tickId) const
{
    const clsWizardState *s = state(number, "WhatisNext");
    return s ? s->IsNext(number, false, tickId) : 0;
}

QString clsWizardFlow::Name(int32_t number) const
{
    const clsWizardState *s = state(number, "Name");
    return s ? s->StateName() : QString();
}
