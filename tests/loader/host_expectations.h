// What hostload says and uses on this host, written out here for the tests
// to hold its output against: one half a host (host_expectations_posix.cpp,
// host_expectations_win32.cpp), so that the tests themselves ask no host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Plain characters, so that the tests' own constants may be made of them
// whatever the order the files' constants are made in.
struct HostExpectations {
    const char* driverFile;  // the driver's file name in the host's own places
    const char* library;     // what the messages call a library
    const char* program;     // what they call hostload
    const char* setVariable; // how they tell a user to set HOSTLOAD_DRIVER, up to its value
    const char* nullDevice;  // a device, which reads as empty
};
extern const HostExpectations SAID_OF_THIS_HOST;

// A shared library's first bytes in this host's format, for `bits`.
std::vector<std::uint8_t> libraryStart(unsigned bits);
// What to do, the messages say, with a library of `libraryBits` on a host of `hostBits`.
std::string otherWordSizeAdvice(unsigned libraryBits, unsigned hostBits);

} // namespace test_support
