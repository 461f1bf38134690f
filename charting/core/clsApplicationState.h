#pragma once

#include <QString>

// The error-collection state: while a long calculation asks for it, the central handler logs
// errors and answers Ignore instead of showing the error window, and collects them for one
// report at the end.
class clsApplicationState
{
public:
    // The marker file of the program folder that makes a bullish % run collect its errors.
    static constexpr char16_t kIgnoreErrorsMarker[] = u"IgnoreB%Errors.dat";

    // The one object of the program, created at start-up.
    static clsApplicationState &current();

    bool RunningCalcBP() const { return m_runningCalcBP; }
    void setRunningCalcBP(bool value) { m_runningCalcBP = value; }
    QString CurrentChartCode() const { return m_currentChartCode; }
    void setCurrentChartCode(const QString &value) { m_currentChartCode = value; }
    bool IgnoreErrors() const { return m_ignoreErrors; }
    void setIgnoreErrors(bool value) { m_ignoreErrors = value; }
    // The collected entries, separated by CR LF.
    QString ErrorLog() const { return m_errorLog; }
    void setErrorLog(const QString &value) { m_errorLog = value; }

    void Clear();

private:
    bool m_runningCalcBP = false;
    QString m_currentChartCode;
    bool m_ignoreErrors = false;
    QString m_errorLog;
};
