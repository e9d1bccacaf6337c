// The driver search's order on POSIX: the path built in, then the
// system's own search.
#include "driver/driver_binding.h"

#include <gtest/gtest.h>

using namespace hostload;

namespace {

TEST(DriverSearch, TheBuiltInPathThenTheSystemsSearch) {
    SearchInputs inputs;
    const auto plain = driverPlaces(inputs);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain[0].bySearch);
    EXPECT_EQ(plain[0].file, "libevmdsk54x.so");

    inputs.builtIn = "/opt/vendor/lib/libevmdsk54x.so.1.0";
    const auto withBuiltIn = driverPlaces(inputs);
    ASSERT_EQ(withBuiltIn.size(), 2u);
    EXPECT_EQ(withBuiltIn[0].file, "/opt/vendor/lib/libevmdsk54x.so.1.0");
    EXPECT_STREQ(withBuiltIn[0].why, ", the path built into this hostload");
    EXPECT_FALSE(withBuiltIn[0].bySearch);
    EXPECT_TRUE(withBuiltIn[1].bySearch);
}

// LD_LIBRARY_PATH's entries that lead to no current directory.
TEST(DriverSearch, OnlyTheAbsoluteEntriesOfASearchVariable) {
    const auto directories = absoluteDirectories("/a::.:b:/c d/:rel/x:/e");
    EXPECT_EQ(directories, (std::vector<std::filesystem::path>{"/a", "/c d/", "/e"}));
    EXPECT_TRUE(absoluteDirectories("").empty());
}

} // namespace
