/*
 * Words the driver's messages for Windows, from fixed strings and advice that names the archive to
 * take hostload.exe from.
 */
#include "driver/host_words.h"

namespace hostload {

// Filled by position, so the strings must keep the order of HostWords' fields: two swapped ones
// would still compile.
const HostWords HOST_WORDS = {
    "hostload.exe",
    "DLL",
    "set HOSTLOAD_DRIVER=",
    "  (PATH's empty, \".\" and relative entries are skipped: the current directory is never searched)\n",
    "  - evmdsk54x.dll beside hostload.exe;\n"
    "  - evmdsk54x.dll in the system directory, then in the Windows directory;\n"
    "  - evmdsk54x.dll in each directory of PATH that is given by an absolute path\n"
    "    (empty, \".\" and relative entries are skipped).\n"
    "The current directory is never searched. The DLL is loaded with its own\n"
    "directory as the current one, so that none of the libraries it needs in turn\n"
    "comes from where you stand. A 32-bit DLL needs the 32-bit hostload.exe, a\n"
    "64-bit DLL the 64-bit one.\n",
};

// The library's bits alone choose the archive, 32 giving a name that ends in -win32.zip; the
// host's are not needed.
std::string otherWordSizeAdvice(unsigned libraryBits, unsigned) {
    return "use the hostload.exe of dsk-boot-tools-" DSK_VERSION "-win" + std::to_string(libraryBits) +
           ".zip with it.";
}

} // namespace hostload
