/*
 * Checks that asking for an automation object whose program is absent yields a null pointer and
 * error 429 with a description, not a crash.
 */
#include "platform/automation/AutomationFactory.h"
#include "platform/automation/BrokerServer.h"
#include "platform/automation/TC2000Server.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomationFactoryTest, WithoutTheProgramObjectsCannotBeCreated)
{
    RtStatus error;
    EXPECT_EQ(AutomationFactory::current().createBroker(ProgIds::Broker, error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 429);
    EXPECT_FALSE(error->description.isEmpty());

    for (const QString &progId : {ProgIds::TC2000Dev, ProgIds::TC2000DevFunds}) {
        // A fresh status for each ProgID keeps an earlier failure from satisfying the checks.
        RtStatus tcError;
        EXPECT_EQ(AutomationFactory::current().createTC2000(progId, tcError), nullptr);
        ASSERT_TRUE(tcError.has_value());
        EXPECT_EQ(tcError->number, 429);
    }
}

} // namespace
