// The driver search's order on POSIX: the path built in, then the
// system's own search.
#include "driver/driver_search.h"

#include <gtest/gtest.h>

using namespace hostload;

namespace {

TEST(DriverSearch, TheBuiltInPathThenTheSystemsSearch) {
    SearchInputs inputs;
    inputs.programDirectory = "/opt/dsk/bin";
    const auto plain = driverPlaces(inputs);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].origin, DriverOrigin::SystemSearch);
    EXPECT_EQ(plain[0].file, "libevmdsk54x.so");

    inputs.builtIn = "/opt/vendor/lib/libevmdsk54x.so.1.0";
    const auto withBuiltIn = driverPlaces(inputs);
    ASSERT_EQ(withBuiltIn.size(), 2u);
    EXPECT_EQ(withBuiltIn[0].origin, DriverOrigin::BuiltIn);
    EXPECT_EQ(withBuiltIn[0].file, "/opt/vendor/lib/libevmdsk54x.so.1.0");
    EXPECT_EQ(withBuiltIn[1].origin, DriverOrigin::SystemSearch);
}

} // namespace
