#include "charting/chart/BoxScaleMessages.h"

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
    if (const Presenter &presenter = presenterSlot())
        presenter(message);
}

} // namespace BoxScaleMessages
