// The driver library found and bound: the places in order, the first that
// holds a library file loaded by its path (on Linux last the system's search
// for the bare name), the nine functions resolved, none called; all that
// hostload says of it worded in driver_binding.cpp from what each place held.
#pragma once

#include "driver/driver_functions.h"
#include "host/shown_path.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hostload {

struct DriverPlace {
    std::filesystem::path file;
    const char* why;       // ", named by HOSTLOAD_DRIVER", ", beside hostload.exe", ...
    bool bySearch = false; // POSIX: the bare name, for the dynamic loader's own search
};

// What the places depend on: read from the host, or made up by a test.
struct SearchInputs {
    std::optional<std::filesystem::path> namedFile; // HOSTLOAD_DRIVER made absolute; unset or empty: none
    std::filesystem::path builtIn;
    std::filesystem::path programDirectory, systemDirectory, windowsDirectory; // Windows
    std::filesystem::path::string_type pathVariable;                           // Windows: PATH
    std::optional<std::filesystem::path> simulatedBoard; // the one shipped with this hostload
    // POSIX: where a copy under a versioned name (libevmdsk54x.so.1) may be:
    // LD_LIBRARY_PATH's absolute directories, then the system's, whose new
    // links the search takes once the loader's cache knows them (ldconfig).
    std::vector<std::filesystem::path> searchPathDirectories, systemLibraryDirectories;
};

// With HOSTLOAD_DRIVER set that file alone: a mistyped path never falls through to another driver.
std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs);
// A search variable's entries given by full paths (PATH, LD_LIBRARY_PATH):
// the others (empty, ".", relative; C:dir or \dir) lead to the current directory.
std::vector<std::filesystem::path> absoluteDirectories(const std::filesystem::path::string_type& list);
// Absolute, or a share (\\server\share), which not every host's library counts so.
bool isFullPath(const std::filesystem::path& path);
// Where the build tree and the packages put it, from the program's directory.
std::optional<std::filesystem::path> simulatedBoardBeside(const std::filesystem::path& programDirectory);
// The plain name, and on 32-bit Windows then "_name@N" and "name@N" (N the
// argument bytes), as compilers decorate a stdcall function's name.
std::vector<std::string> exportNames(const DriverFunctionName& function);

using LibraryHandle = std::unique_ptr<void, void (*)(void*)>; // a loaded library, let go with it
struct DriverBinding {
    LibraryHandle library{nullptr, nullptr};              // null: no library will do
    std::array<void*, DRIVER_FUNCTION_COUNT> functions{}; // in DriverFunction's order
    std::string failure; // why none will do and how to mend it: the first step's failure
    std::string choice;  // --version's lines on the library a run would load, or where it looked
};
// The first place's library, loaded, its nine functions resolved, none called.
DriverBinding bindDriver(const SearchInputs& inputs);

std::string searchOrderHelp(SearchInputs inputs); // for --help

// The host's half: driver_host_posix.cpp, driver_host_win32.cpp.
SearchInputs hostSearchInputs();
void addHostPlaces(const SearchInputs& inputs, std::vector<DriverPlace>& places);
extern const char* const DRIVER_FILE_NAME;
struct HostWords {
    const char* library;       // "library", "DLL"
    const char* setVariable;   // the command that sets HOSTLOAD_DRIVER, up to its value
    const char* notFoundNote;  // lines after the places when none held a library
    const char* otherWordSize; // the line after the loader's refusal of the other word size
};
extern const HostWords HOST_WORDS;
struct HostLibrary {
    LibraryHandle handle;
    std::filesystem::path file; // the one the loader took
};
struct LoadRefusal {
    std::string reason;         // the loader's, which names the file
    bool otherWordSize = false; // Linux's "wrong ELF class"; Windows' error 193 (no image it can run)
};
// Its own dependencies resolved as the host resolves a library's, but never
// from the current directory.
std::variant<HostLibrary, LoadRefusal> loadLibrary(const DriverPlace& place);
void* librarySymbol(const HostLibrary& library, const char* name);

} // namespace hostload
