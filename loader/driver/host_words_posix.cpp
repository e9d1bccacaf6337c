/*
 * Words the driver's messages for POSIX hosts, from fixed strings and one sentence built around
 * the two word sizes.
 */
#include "driver/host_words.h"

namespace hostload {

const HostWords HOST_WORDS = {
    "hostload",
    "library",
    "HOSTLOAD_DRIVER=",
    "",
    "  - libevmdsk54x.so by the system's search: LD_LIBRARY_PATH, the loader's cache,\n"
    "    the system's library directories.\n"
    "The current directory is never searched. The driver is loaded from the root\n"
    "directory, so that an empty or relative entry of LD_LIBRARY_PATH leads neither\n"
    "to it nor to a library it needs in turn.\n",
};

// A 32-bit library on a 64-bit host is answered with a 64-bit driver or a 32-bit hostload.
std::string otherWordSizeAdvice(unsigned libraryBits, unsigned hostBits) {
    return "use a " + std::to_string(hostBits) + "-bit build of the driver, or a hostload built for " +
           std::to_string(libraryBits) + " bits.";
}

} // namespace hostload
