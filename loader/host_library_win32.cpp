#include "host_library.h"

#include "shown_path.h"
#include "wide_text.h"
#include "windows_paths.h"

namespace hostload {
namespace {

// The system's text for `error`, with the file put where the text names
// its first insert ("%1 is not a valid Win32 application.").
std::string systemMessage(DWORD error, const std::wstring& file) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    for (auto at = text.find(L"%1"); at != text.npos; at = text.find(L"%1", at + file.size()))
        text.replace(at, 2, file);
    const std::string number = "error " + std::to_string(error);
    return text.empty() ? number : shownPath(utf8(text)) + " (" + number + ")"; // it may name the file
}

} // namespace

LoadedLibrary HostLibrary::load(const std::filesystem::path& file) {
    // A full path with backslashes, as LOAD_WITH_ALTERED_SEARCH_PATH needs
    // it; that flag takes the library's own dependencies from its directory.
    const std::wstring full = fullPath(file.wstring());
    // No dialog box for a library that is damaged or lacks a dependency:
    // the error comes back here, and a script is never left waiting.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (!module)
        return systemMessage(error, full);
    return HostLibrary(module);
}

HostLibrary::~HostLibrary() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

void* HostLibrary::symbol(const std::string& name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
}

std::filesystem::path HostLibrary::file() const { return moduleFile(static_cast<HMODULE>(handle_)); }

} // namespace hostload
