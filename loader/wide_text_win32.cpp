/*
 * Wraps Win32 calls that fill caller-sized buffers, returning paths as wide strings and converting
 * UTF-16 to UTF-8.
 */
#include "wide_text_win32.h"

namespace hostload {

std::wstring fullPath(const std::wstring& path) {
    return wideValue([&path](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

// A null module gives the path of the running program.
std::wstring moduleFile(HMODULE module) {
    return wideValue(
        [module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

std::string utf8(const std::wstring& text) {
    // WideCharToMultiByte rejects a length of zero.
    if (text.empty())
        return {};
    const auto length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace hostload
