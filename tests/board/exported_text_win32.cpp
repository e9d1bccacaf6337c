#include "exported_text.h"

#include <windows.h>

namespace board_tests {

std::optional<std::string> exportedText(const std::string& library, const char* name) {
    HMODULE loaded = ::LoadLibraryA(library.c_str());
    if (loaded == nullptr)
        return std::nullopt;
    std::optional<std::string> text;
    // GetProcAddress gives the address of any export, data as well as code.
    if (const FARPROC found = ::GetProcAddress(loaded, name))
        text = reinterpret_cast<const char*>(found);
    ::FreeLibrary(loaded);
    return text;
}

} // namespace board_tests
