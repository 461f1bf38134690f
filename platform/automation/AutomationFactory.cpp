/*
 * Hands out the automation factory in force. The base class refuses every request, whatever the
 * ProgID, by setting the error and returning nullptr; an installed subclass can override that.
 */
#include "platform/automation/AutomationFactory.h"

#include "platform/automation/BrokerServer.h"
#include "platform/automation/TC2000Server.h"

namespace {
AutomationFactory *installed = nullptr;
}

std::shared_ptr<IBrokerApplication> AutomationFactory::createBroker(const QString &, RtStatus &error)
{
    error = cannotCreateObject();
    return nullptr;
}

std::shared_ptr<ITC2000Server> AutomationFactory::createTC2000(const QString &, RtStatus &error)
{
    error = cannotCreateObject();
    return nullptr;
}

void AutomationFactory::install(AutomationFactory *factory)
{
    installed = factory;
}

AutomationFactory &AutomationFactory::current()
{
    // Serves while nothing is installed. An installed factory must outlive its use here or be
    // taken out with install(nullptr).
    static AutomationFactory fallback;
    return installed ? *installed : fallback;
}

RtError AutomationFactory::cannotCreateObject()
{
    return RtError::fromNumber(RtErrorNumber::CannotCreateObject);
}
