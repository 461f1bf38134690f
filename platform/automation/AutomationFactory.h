#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

#include <memory>

class IBrokerApplication;
class ITC2000Server;

// Creates the automation objects of outside programs by their ProgID. No such program runs
// on this platform, so the factory answers as Windows does when the program is not installed:
// error 429 "ActiveX component can't create object". Tests install a factory of stand-ins.
class AutomationFactory
{
public:
    virtual ~AutomationFactory() = default;
    // The application object of "Broker.Application"; nullptr with error set when it cannot be made.
    virtual std::shared_ptr<IBrokerApplication> createBroker(const QString &progId, RtStatus &error);
    // The server object of a TC2000 ProgID, likewise.
    virtual std::shared_ptr<ITC2000Server> createTC2000(const QString &progId, RtStatus &error);

    // Not owned; nullptr goes back to the default.
    static void install(AutomationFactory *factory);
    static AutomationFactory &current();
    static RtError cannotCreateObject();
};

// The ProgIDs the program asks for.
namespace ProgIds {
inline const QString Broker = QStringLiteral("Broker.Application");
inline const QString TC2000Dev = QStringLiteral("TC2000Dev.cTC2000");
inline const QString TC2000DevFunds = QStringLiteral("TC2000DevFunds.cTC2000");
} // namespace ProgIds
