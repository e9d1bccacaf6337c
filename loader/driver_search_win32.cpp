// The search's inputs on Windows, read with the wide API so that no path is
// bent by a code page: the variable, where hostload.exe is, the system's
// directories, and PATH.
#include "driver_search.h"
#include "wide_text.h"
#include "windows_paths.h"

namespace hostload {
namespace {

std::wstring environmentValue(const wchar_t* name) {
    return wideValue(
        [name](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(name, buffer, size); });
}

} // namespace

SearchInputs hostSearchInputs() {
    SearchInputs inputs;
    if (const std::wstring named = environmentValue(L"HOSTLOAD_DRIVER"); !named.empty())
        inputs.namedFile = fullPath(named);
    inputs.programDirectory = std::filesystem::path(moduleFile(nullptr)).parent_path();
    inputs.systemDirectory =
        wideValue([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
    inputs.windowsDirectory =
        wideValue([](wchar_t* buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
    inputs.pathVariable = environmentValue(L"PATH");
    inputs.simulatedBoard = simulatedBoardBeside(inputs.programDirectory);
    return inputs;
}

} // namespace hostload
