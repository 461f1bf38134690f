/*
 * Holds the current Events object weakly: once it is deleted, current() gives nullptr.
 */
#include "charting/core/Events.h"

#include <QPointer>

namespace {
QPointer<Events> currentEvents;
}

Events *Events::current()
{
    return currentEvents.data();
}

void Events::setCurrent(Events *events)
{
    currentEvents = events;
}
