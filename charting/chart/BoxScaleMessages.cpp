#include "charting/chart/BoxScaleMessages.h"

#include "charting/core/Errors.h"

namespace BoxScaleMessages {

namespace {
Presenter &presenterSlot()
{
    static Presenter presenter;
    return presenter;
}
} // namespace

void setPresenter(Presenter presenter)
{
    presenterSlot() = std::move(presenter);
}

void show(const Message &message)
{
    // A worker thread shows nothing: its chart goes back to the calling thread, which shows it.
    if (ErrorTrap *trap = ErrorTrap::active()) {
        trap->count();
        return;
    }
    if (const Presenter &presenter = presenterSlot())
        presenter(message);
}

} // namespace BoxScaleMessages
