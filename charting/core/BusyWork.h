#pragma once

#include "charting/core/CorvaneGen.h"
#include "platform/runtime/BusyScope.h"

// Long work of this program that lets window messages run: a BusyScope whose stop request is
// the program-wide abort mark that the work polls.
class BusyWork : public BusyScope
{
public:
    explicit BusyWork(QObject *owner = nullptr, StoppedBy stoppedBy = StoppedBy::AnyRequest)
        : BusyScope(owner, [] { CorvaneGen::gbAbort = true; }, stoppedBy)
    {
    }
};
