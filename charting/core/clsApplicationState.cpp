#include "charting/core/clsApplicationState.h"

clsApplicationState &clsApplicationState::current()
{
    static clsApplicationState state;
    return state;
}

void clsApplicationState::Clear()
{
    m_runningCalcBP = false;
    m_ignoreErrors = false;
    m_currentChartCode.clear();
    m_errorLog.clear();
}
