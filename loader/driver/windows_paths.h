// Paths from the Windows API, which hands them out in UTF-16 buffers of a
// size the caller must guess.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

namespace hostload {

// Calls `get(buffer, size)`, which returns the length it wrote, or the size
// it needs (or, as GetModuleFileNameW does, `size` itself) when the buffer
// is too small, with a buffer that grows until the whole value fits.
template <typename Get> std::wstring wideValue(Get get) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = get(value.data(), static_cast<DWORD>(value.size()));
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(std::max<std::size_t>(length, value.size() * 2));
    }
}

// `path` made absolute, with backslashes throughout.
std::wstring fullPath(const std::wstring& path);

// The file of a loaded module; nullptr: hostload.exe itself.
std::wstring moduleFile(HMODULE module);

} // namespace hostload
