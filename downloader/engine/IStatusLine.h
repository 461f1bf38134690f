#pragma once

#include <QString>

// A line of text that shows the progress of one piece of work (a slot's status line, a label
// of the download window). Implementations are called from worker threads and must pass the
// text on to the user-interface thread themselves.
class IStatusLine
{
public:
    virtual ~IStatusLine() = default;
    virtual void SetText(const QString &text) = 0;
    virtual QString Text() const = 0;
};
