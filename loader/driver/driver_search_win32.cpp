// The search on Windows: its inputs, read with the wide API so that no path
// is bent by a code page (the variable, where hostload.exe is, the system's
// directories, and PATH), and its places, which hostload searches itself.
#include "driver/driver_search.h"
#include "driver/windows_paths.h"

#include <cwctype>

namespace hostload {
namespace {

std::wstring environmentValue(const wchar_t* name) {
    return wideValue(
        [name](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(name, buffer, size); });
}

// A path that leans on no current directory or drive: a drive and a
// separator (C:\dir) or a share (\\server\share); C:dir and \dir are
// relative to the current ones.
bool isFullPath(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    const auto separator = [&text](std::size_t i) { return text[i] == L'\\' || text[i] == L'/'; };
    const bool letter = text.size() >= 3 && std::iswalpha(text[0]) && text[0] < 0x80;
    const bool drive = letter && text[1] == L':' && separator(2);
    const bool share = text.size() >= 3 && separator(0) && separator(1) && !separator(2);
    return drive || share;
}

// For a 32-bit program on 64-bit Windows, its System32 is SysWOW64 (the
// file system redirects it there): that is the system directory it can
// load from. A DLL put in the real System32 is looked at with the
// redirection off, only to say why it is not taken.
void addSystemDirectory(SearchInputs& inputs) {
    BOOL wow64 = FALSE;
    const std::wstring system =
        wideValue([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) {
        inputs.systemDirectory = system;
        return;
    }
    inputs.wow64 = true;
    inputs.systemDirectory =
        wideValue([](wchar_t* buffer, DWORD size) { return GetSystemWow64DirectoryW(buffer, size); });
    const std::filesystem::path native = std::filesystem::path(system) / DRIVER_FILE_NAME;
    void* redirection = nullptr;
    if (!Wow64DisableWow64FsRedirection(&redirection))
        return;
    const DWORD attributes = GetFileAttributesW(native.c_str());
    Wow64RevertWow64FsRedirection(redirection);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        inputs.hiddenSystemCopy = native;
}

} // namespace

const char* const DRIVER_FILE_NAME = "evmdsk54x.dll";

SearchInputs hostSearchInputs() {
    SearchInputs inputs;
    if (const std::wstring named = environmentValue(L"HOSTLOAD_DRIVER"); !named.empty())
        inputs.namedFile = fullPath(named);
    inputs.programDirectory = std::filesystem::path(moduleFile(nullptr)).parent_path();
    addSystemDirectory(inputs);
    inputs.windowsDirectory =
        wideValue([](wchar_t* buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
    inputs.pathVariable = environmentValue(L"PATH");
    inputs.simulatedBoard = simulatedBoardBeside(inputs.programDirectory);
    return inputs;
}

void addHostPlaces(const SearchInputs& inputs, std::vector<DriverPlace>& places) {
    // Never the current directory: a bare name given to the loader would
    // take a copy there (Wine does not honour SetDllDirectory("")), so every
    // place is searched here and the library loaded by its full path. A
    // directory the host could not tell (empty) would be the current one.
    const auto addIn = [&places](DriverOrigin origin, const std::filesystem::path& directory) {
        if (isFullPath(directory))
            places.push_back({origin, directory / DRIVER_FILE_NAME});
    };
    addIn(DriverOrigin::BesideProgram, inputs.programDirectory);
    addIn(inputs.wow64 ? DriverOrigin::Wow64Directory : DriverOrigin::SystemDirectory,
          inputs.systemDirectory);
    addIn(DriverOrigin::WindowsDirectory, inputs.windowsDirectory);
    for (const auto& directory : absoluteDirectories(inputs.pathVariable))
        addIn(DriverOrigin::PathDirectory, directory);
}

std::vector<std::filesystem::path>
absoluteDirectories(const std::filesystem::path::string_type& pathVariable) {
    std::vector<std::filesystem::path> directories;
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        auto end = pathVariable.find(L';', start);
        if (end == pathVariable.npos)
            end = pathVariable.size();
        auto entry = pathVariable.substr(start, end - start);
        start = end + 1;
        // A quoted entry is the directory between the quotes.
        if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
            entry = entry.substr(1, entry.size() - 2);
        const std::filesystem::path directory(entry);
        if (isFullPath(directory))
            directories.push_back(directory);
    }
    return directories;
}

} // namespace hostload
