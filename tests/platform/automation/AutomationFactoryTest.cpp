#include "platform/automation/AutomationFactory.h"
#include "platform/automation/BrokerServer.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomationFactoryTest, WithoutTheProgramObjectsCannotBeCreated)
{
    RtStatus error;
    EXPECT_EQ(AutomationFactory::current().createBroker(ProgIds::Broker, error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 429);
    EXPECT_FALSE(error->description.isEmpty());
}

} // namespace
