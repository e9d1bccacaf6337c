/*
 * Fetches absolute and module paths through wideValue's growing buffer; a call that fails returns
 * 0, which comes out as an empty path.
 */
#include "driver/windows_paths.h"

namespace hostload {

std::wstring fullPath(const std::wstring& path) {
    return wideValue([&path](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

std::wstring moduleFile(HMODULE module) {
    return wideValue(
        [module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

} // namespace hostload
