#include "host_expectations.h"

#include "library_headers.h"

namespace test_support {

const HostExpectations SAID_OF_THIS_HOST = {"libevmdsk54x.so", "library", "hostload",
                                            "HOSTLOAD_DRIVER=", "/dev/null"};

std::vector<std::uint8_t> libraryStart(unsigned bits) { return elfStart(bits); }

std::string otherWordSizeAdvice(unsigned libraryBits, unsigned hostBits) {
    return "use a " + std::to_string(hostBits) + "-bit build of the driver, or a hostload built for " +
           std::to_string(libraryBits) + " bits.";
}

} // namespace test_support
