/*
 * Turns a Win32 error code into one printable line, falling back to the bare number when the
 * system gives no text.
 */
#include "host/system_message.h"

#include "host/shown_path.h"
#include "host/wide_text_win32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostload {

std::string systemMessage(unsigned long error, const std::wstring& insert) {
    wchar_t* buffer = nullptr;
    // Inserts are ignored because no arguments are passed; this leaves %1 in the text for the loop
    // below to fill.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // The search resumes after the inserted text, so a %1 inside the insert is not replaced again.
    for (auto at = text.find(L"%1"); at != text.npos; at = text.find(L"%1", at + insert.size()))
        text.replace(at, 2, insert);
    const std::string number = "error " + std::to_string(error);
    return text.empty() ? number : shownPath(utf8(text)) + " (" + number + ")"; // it may name a file
}

} // namespace hostload
