// Where hostload looks for the board's driver library, and why there: one
// list of places in the order they are searched, which the binding walks
// and which --version and the "not found" message print.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostload {

// The variable that names the driver library's file.
inline constexpr const char* DRIVER_VARIABLE = "HOSTLOAD_DRIVER";

// The library's file name in the host's own places.
#ifdef _WIN32
inline constexpr const char* DRIVER_FILE_NAME = "evmdsk54x.dll";
#else
inline constexpr const char* DRIVER_FILE_NAME = "libevmdsk54x.so";
#endif

enum class DriverOrigin {
    NamedByVariable,  // HOSTLOAD_DRIVER: that file alone
    BuiltIn,          // the path this hostload was built with (Linux)
    BesideProgram,    // Windows: beside hostload.exe
    SystemDirectory,  // Windows
    WindowsDirectory, // Windows
    PathDirectory,    // Windows: a directory of PATH given by an absolute path
    SystemSearch,     // POSIX: the dynamic loader's own search for the name
};

struct DriverPlace {
    DriverOrigin origin;
    std::filesystem::path file; // for SystemSearch the bare name that is searched for
};

// What the search depends on: gathered from the host by hostSearchInputs(),
// or made up by a test.
struct SearchInputs {
    // HOSTLOAD_DRIVER as an absolute path; nullopt when it is unset or empty.
    std::optional<std::filesystem::path> namedFile;
    std::filesystem::path builtIn; // empty: none
    std::filesystem::path programDirectory;
    std::filesystem::path systemDirectory;               // Windows
    std::filesystem::path windowsDirectory;              // Windows
    std::filesystem::path::string_type pathVariable;     // Windows: PATH as it stands
    std::optional<std::filesystem::path> simulatedBoard; // the one shipped with this hostload
};

SearchInputs hostSearchInputs();

// The places in the order they are searched; with HOSTLOAD_DRIVER set, that
// file alone, so that a mistyped path never falls through to another driver.
std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs);

// PATH's entries that name a directory by an absolute path. Empty, "." and
// relative entries are the current directory in disguise, and a library
// planted there must never be taken for the driver.
std::vector<std::filesystem::path>
absoluteDirectories(const std::filesystem::path::string_type& pathVariable);

// The simulated board where this hostload's build tree or package puts it,
// relative to the program's directory; nullopt when there is none.
std::optional<std::filesystem::path> simulatedBoardBeside(const std::filesystem::path& programDirectory);

// "FILE, named by HOSTLOAD_DRIVER", "FILE, beside hostload.exe", ...
std::string describePlace(const DriverPlace& place);

// How the places are searched, for --help.
std::string searchOrderHelp(const SearchInputs& inputs);

// A path as UTF-8, its control characters escaped as in every path hostload
// prints.
std::string displayPath(const std::filesystem::path& path);

} // namespace hostload
