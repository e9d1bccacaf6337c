/*
 * Copies a text out of a shared library loaded just for the call.
 */
#include "exported_text.h"

#include <dlfcn.h>

namespace board_tests {

std::optional<std::string> exportedText(const std::string& library, const char* name) {
    void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr)
        return std::nullopt;
    std::optional<std::string> text;
    // The string copies the characters now, because dlclose may unmap them.
    if (const void* found = ::dlsym(loaded, name))
        text = static_cast<const char*>(found);
    ::dlclose(loaded);
    return text;
}

} // namespace board_tests
