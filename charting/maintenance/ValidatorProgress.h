#pragma once

#include <QString>

// The progress window as a long maintenance run drives it; the window's Cancel sets
// CorvaneGen::gbAbort, which the run reads after pumpMessages().
class ValidatorProgress
{
public:
    virtual ~ValidatorProgress() = default;
    virtual void SetStatusText(const QString &text) = 0;
    virtual void SetStatus(float fraction) = 0;
    // Lets queued window messages run, so that Cancel can be clicked.
    virtual void pumpMessages() = 0;
};
