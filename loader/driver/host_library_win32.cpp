#include "driver/host_library.h"

#include "driver/windows_paths.h"
#include "host/system_message.h"

namespace hostload {
namespace {

// The system's reason, or hostload's own for what it did around the load.
std::string cannotKeepTheCurrentDirectory(const char* what) {
    return std::string("the current directory cannot be kept out of the search (") + what +
           "): " + systemMessage(GetLastError());
}

} // namespace

LoadedLibrary HostLibrary::load(const std::filesystem::path& file) {
    // A full path with backslashes, as LOAD_WITH_ALTERED_SEARCH_PATH needs
    // it; that flag takes the library's own dependencies from its directory.
    const std::wstring full = fullPath(file.wstring());
    // The system looks for the dependencies in the current directory too,
    // after its own directories: the load is made with the library's own
    // directory as the current one, so that none comes from where the user
    // stands, and the user's is given back before any function is called.
    const std::wstring here =
        wideValue([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
    if (here.empty())
        return cannotKeepTheCurrentDirectory("it cannot be told");
    if (!SetCurrentDirectoryW(std::filesystem::path(full).parent_path().c_str()))
        return cannotKeepTheCurrentDirectory("the library's directory cannot be entered");
    // No dialog box for a library that is damaged or lacks a dependency:
    // the error comes back here, and a script is never left waiting.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    // Given back even when the load failed; a library that cannot be is let go.
    if (!SetCurrentDirectoryW(here.c_str())) {
        std::string reason = cannotKeepTheCurrentDirectory("it cannot be entered again");
        if (module)
            FreeLibrary(module);
        return reason;
    }
    // The DLL was found before it was loaded: the module that is missing is
    // most likely one it needs, which the system's text does not say.
    if (!module && error == ERROR_MOD_NOT_FOUND)
        return systemMessage(error, full) + ": the DLL, or a DLL that it needs, is missing";
    if (!module)
        return systemMessage(error, full);
    return HostLibrary(module);
}

LoadedLibrary HostLibrary::loadBySearch(const std::string&) {
    return std::string("the system's search is not used here: hostload searches its places itself");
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
