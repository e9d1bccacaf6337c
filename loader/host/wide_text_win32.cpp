/*
 * Converts text between UTF-8 and UTF-16 with the Windows calls, each conversion running twice:
 * once to measure, once to fill.
 */
#include "host/wide_text_win32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostload {

std::wstring wideText(std::string_view utf8) {
    // The Windows call treats a length of 0 as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const auto bytes = static_cast<int>(utf8.size());
    // The explicit byte count means no terminator is needed or counted; a failed measurement gives
    // 0 and so an empty result.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), length);
    return wide;
}

std::string utf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const auto units = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), length, nullptr, nullptr);
    return text;
}

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(utf8(argv[i]));
    return arguments;
}

} // namespace hostload
