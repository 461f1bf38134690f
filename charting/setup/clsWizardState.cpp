/*
 * Looks up a page's successor and option texts by position, checking each position against its
 * list first.
 */
#include "charting/setup/clsWizardState.h"

#include <algorithm>

int32_t clsWizardState::IsNext(int32_t state, bool checking, int16_t tickId) const
{
    if (checking)
        return std::find(m_nextStates.cbegin(), m_nextStates.cend(), state) != m_nextStates.cend() ? state : -1;
    if (tickId < 0 || static_cast<size_t>(tickId) >= m_nextWithOptions.size())
        return -1;
    return m_nextWithOptions[static_cast<size_t>(tickId)];
}

// On failure the caller's text is left untouched, so GetTickText returns its empty string.
bool clsWizardState::TickText(int16_t tickId, QString &text) const
{
    if (tickId < 0 || tickId >= m_tickTexts.size())
        return false;
    text = m_tickTexts[tickId];
    return true;
}
