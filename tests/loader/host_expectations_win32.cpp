#include "host_expectations.h"

#include "library_headers.h"

namespace test_support {

const HostExpectations SAID_OF_THIS_HOST = {"evmdsk54x.dll", "DLL", "hostload.exe",
                                            "set HOSTLOAD_DRIVER=", "NUL"};

std::vector<std::uint8_t> libraryStart(unsigned bits) { return peStart(bits == 32 ? 0x014C : 0x8664); }

std::string otherWordSizeAdvice(unsigned libraryBits, unsigned) {
    return "use the hostload.exe of dsk-boot-tools-" DSK_VERSION "-win" + std::to_string(libraryBits) +
           ".zip with it.";
}

} // namespace test_support
