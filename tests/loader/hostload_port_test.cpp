// HOSTLOAD_PORT's values, held to the one table of port values that the
// simulated board's setting is held to as well.
#include "load/board_port.h"
#include "port_values.h"

#include <gtest/gtest.h>

namespace {

TEST(HostloadPort, TakesTheValuesOfThePortRule) {
    for (const test_support::PortValue& c : test_support::PORT_VALUES) {
        SCOPED_TRACE("HOSTLOAD_PORT=" + c.value);
        const auto port = hostload::boardPort(c.value.c_str());
        EXPECT_EQ(port ? std::optional(port->address) : std::nullopt, c.port);
        if (port) {
            EXPECT_EQ(port->fromVariable, !c.value.empty());
        }
    }
    EXPECT_EQ(hostload::boardPort(nullptr)->address, hostload::DEFAULT_BOARD_PORT); // unset
}

} // namespace
