#pragma once

// A window that started a long operation and can stop it itself: a progress window's Cancel
// button calls it instead of raising the abort flag.
class CancelTarget
{
public:
    virtual ~CancelTarget() = default;
    virtual void Cancel() = 0;
};
