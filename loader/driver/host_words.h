// The words the driver's messages use for this host: what its programs and
// libraries are called, how a variable is set, how it searches. One half
// for each host (host_words_posix.cpp, host_words_win32.cpp).
#pragma once

#include <string>

namespace hostload {

struct HostWords {
    const char* program;     // "hostload", "hostload.exe"
    const char* library;     // "library", "DLL"
    const char* setVariable; // how a user sets HOSTLOAD_DRIVER, up to its value
    const char* skipped;     // a line on what the search leaves out, or ""
    const char* hostPlaces;  // --help's lines for the host's own places and how it loads
};
extern const HostWords HOST_WORDS;

// What to do about a library of `libraryBits` on this host of `hostBits`.
std::string otherWordSizeAdvice(unsigned libraryBits, unsigned hostBits);

} // namespace hostload
