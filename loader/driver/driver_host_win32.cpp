#include "driver/driver_binding.h"
#include "driver/driver_exit_guard.h"
#include "host/system_message.h"

#include <csignal>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostload {

const char* const DRIVER_FILE_NAME = "evmdsk54x.dll";

const HostWords HOST_WORDS = {
    "DLL",
    "set HOSTLOAD_DRIVER=",
    "  (PATH's empty, \".\" and relative entries are skipped: the current directory is never searched)\n"
#ifdef __i386__ // the system redirects a 32-bit program's System32
    "  (on 64-bit Windows this 32-bit hostload.exe sees SysWOW64 as its system directory: a DLL put in the "
    "64-bit System32 is not seen)\n"
#endif
    ,
    sizeof(void*) == 8 ? "If it is a 32-bit DLL, use the hostload.exe of dsk-boot-tools-" DSK_VERSION
                         "-win32.zip with it: this one is 64-bit.\n"
                       : "If it is a 64-bit DLL, use the hostload.exe of dsk-boot-tools-" DSK_VERSION
                         "-win64.zip with it: this one is 32-bit.\n",
};

SearchInputs hostSearchInputs() {
    SearchInputs inputs;
    std::error_code error;
    // The runtime's wide environment: no path is bent by a code page.
    if (const wchar_t* named = _wgetenv(L"HOSTLOAD_DRIVER"); named && *named)
        inputs.namedFile = std::filesystem::absolute(named, error).make_preferred();
    // A call that fails gives no path, which is no place; none is longer.
    wchar_t buffer[32768];
    inputs.programDirectory = std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, 32768));
    inputs.programDirectory = inputs.programDirectory.parent_path();
    inputs.systemDirectory = std::wstring(buffer, GetSystemDirectoryW(buffer, 32768));
    inputs.windowsDirectory = std::wstring(buffer, GetWindowsDirectoryW(buffer, 32768));
    const wchar_t* path = _wgetenv(L"PATH");
    inputs.pathVariable = path ? path : L"";
    inputs.simulatedBoard = simulatedBoardBeside(inputs.programDirectory);
    return inputs;
}

// Never the current directory: a bare name given to the loader would take a copy there (Wine does not
// honour SetDllDirectory("")), so every place is searched here and loaded by its full path. A directory
// the host could not tell (empty) would be the current one.
void addHostPlaces(const SearchInputs& inputs, std::vector<DriverPlace>& places) {
    std::vector<std::pair<std::filesystem::path, const char*>> directories = {
        {inputs.programDirectory, ", beside hostload.exe"},
        {inputs.systemDirectory, ", in the system directory"},
        {inputs.windowsDirectory, ", in the Windows directory"}};
    for (auto& directory : absoluteDirectories(inputs.pathVariable))
        directories.emplace_back(std::move(directory), ", in a directory of PATH");
    for (const auto& [directory, why] : directories)
        if (isFullPath(directory))
            places.push_back({directory / DRIVER_FILE_NAME, why});
}

// With the library's own directory as the current one: LOAD_WITH_ALTERED_SEARCH_PATH takes its
// dependencies from its directory first, but the system then looks in the current directory too. The
// user's is given back before any call.
std::variant<HostLibrary, LoadRefusal> loadLibrary(const DriverPlace& place) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(place.file, error).make_preferred();
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error)
        std::filesystem::current_path(full.parent_path(), error);
    if (error)
        return LoadRefusal{"the current directory cannot be kept out of the search: " + error.message()};
    // No dialog box for a library that is damaged or lacks a dependency:
    // the error comes back here, and a script is never left waiting.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // A trailing dot keeps the loader from adding ".dll" to a name that has no extension.
    HMODULE module = LoadLibraryExW((full.wstring() + (full.has_extension() ? L"" : L".")).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD failure = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    HostLibrary library{{module, [](void* held) { FreeLibrary(static_cast<HMODULE>(held)); }}, full};
    if (std::filesystem::current_path(here, error); error) // the library is let go
        return LoadRefusal{"the current directory cannot be given back: " + error.message()};
    // The DLL was found before it was loaded: the module that is missing is
    // most likely one it needs, which the system's text does not say.
    if (!module && failure == ERROR_MOD_NOT_FOUND)
        return LoadRefusal{systemMessage(failure, full) + ": the DLL, or a DLL that it needs, is missing"};
    if (!module)
        return LoadRefusal{systemMessage(failure, full), failure == ERROR_BAD_EXE_FORMAT};
    return library;
}

void* librarySymbol(const HostLibrary& library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle.get()), name));
}

unsigned long currentProcess() noexcept { return GetCurrentProcessId(); }

// The older runtime (msvcrt), which MinGW-w64 builds on, has no quick_exit
// for a driver to call; the newer one (UCRT) has.
void armForQuickExit([[maybe_unused]] void (*handler)()) {
#ifdef _UCRT
    std::at_quick_exit(handler);
#endif
}

// On a thread of its own, while the main thread may be in a driver call.
static BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        writePendingOutputInTheDriversCode();
    return FALSE; // the next handler's, and at last the default: the process ends
}

void armForEndingSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // The runtime has reset the handler; abort ends the process once it returns.
    std::signal(SIGABRT, [](int) { writePendingOutputInTheDriversCode(); });
}

} // namespace hostload
