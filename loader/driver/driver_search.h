// Where the board's driver library is and what was found at each place
// looked at, as data: the places in the order they are searched, and for
// each one that was looked at why it holds no library, or what became of
// the library it holds. driver_messages words it: nothing here is text for
// the user but the host's own reasons.
#pragma once

#include "driver/driver_call.h"
#include "driver/driver_functions.h"
#include "driver/host_library.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hostload {

// The variable that names the driver library's file.
inline constexpr const char* DRIVER_VARIABLE = "HOSTLOAD_DRIVER";

// The library's file name in the host's own places (driver_search_*.cpp).
extern const char* const DRIVER_FILE_NAME;

// The data symbol by which the simulated board says what it is: one line of
// text. Looked up, never required.
inline constexpr const char* SIMULATED_BOARD_SYMBOL = "evmdsk54x_simulated_board";

enum class DriverOrigin {
    NamedByVariable,  // HOSTLOAD_DRIVER: that file alone
    BuiltIn,          // the path this hostload was built with (Linux)
    BesideProgram,    // Windows: beside hostload.exe
    SystemDirectory,  // Windows
    Wow64Directory,   // Windows: the system directory of a 32-bit program on 64-bit Windows (SysWOW64)
    WindowsDirectory, // Windows
    PathDirectory,    // Windows: a directory of PATH given by an absolute path
    SystemSearch,     // POSIX: the dynamic loader's own search for the name
};

struct DriverPlace {
    DriverOrigin origin;
    std::filesystem::path file; // for SystemSearch the bare name, or the file the search found
};

// What the search depends on: gathered from the host by hostSearchInputs(),
// or made up by a test.
struct SearchInputs {
    // HOSTLOAD_DRIVER as an absolute path; nullopt when it is unset or empty.
    std::optional<std::filesystem::path> namedFile;
    std::filesystem::path builtIn; // empty: none
    std::filesystem::path programDirectory;
    // Windows: for a 32-bit program on 64-bit Windows, SysWOW64, where its
    // System32 leads (wow64 set).
    std::filesystem::path systemDirectory;
    bool wow64 = false;
    // Windows, wow64: a file of the driver's name in the 64-bit System32,
    // which this program cannot see, let alone load; empty: none.
    std::filesystem::path hiddenSystemCopy;
    std::filesystem::path windowsDirectory;              // Windows
    std::filesystem::path::string_type pathVariable;     // Windows: PATH as it stands
    std::optional<std::filesystem::path> simulatedBoard; // the one shipped with this hostload
    // POSIX: where a copy under a versioned name (libevmdsk54x.so.1) is
    // looked for when the system's search finds nothing: LD_LIBRARY_PATH's
    // absolute directories, then the multiarch and plain lib directories
    // of /lib, /usr/lib and /usr/local/lib.
    std::vector<std::filesystem::path> usualDirectories;
};

// The host's half (driver_search_posix.cpp, driver_search_win32.cpp).
SearchInputs hostSearchInputs();
// The host's own places after the named file and the built-in path.
void addHostPlaces(const SearchInputs& inputs, std::vector<DriverPlace>& places);

// The places in the order they are searched; with HOSTLOAD_DRIVER set, that
// file alone, so that a mistyped path never falls through to another driver.
std::vector<DriverPlace> driverPlaces(const SearchInputs& inputs);

// Windows: PATH's entries that name a directory by an absolute path. Empty,
// "." and relative entries are the current directory in disguise, and a
// library planted there must never be taken for the driver.
std::vector<std::filesystem::path>
absoluteDirectories(const std::filesystem::path::string_type& pathVariable);

// The simulated board where this hostload's build tree or package puts it,
// relative to the program's directory; nullopt when there is none.
std::optional<std::filesystem::path> simulatedBoardBeside(const std::filesystem::path& programDirectory);

// What a place held.
struct NoFile {
    std::string reason; // the host's: why nothing can be found there
    // The system's search: copies under a versioned name in the usual
    // directories, which it does not take for the bare name.
    std::vector<std::filesystem::path> versionedCopies;
};
struct NotARegularFile {};
struct WillNotLoad {
    std::string reason;    // the host's loader's
    unsigned wordBits = 0; // the library's, from its header; 0: unknown
};
struct LacksFunctions {
    // For each function missing, the names it was looked up under.
    std::vector<std::vector<std::string>> namesTried;
};
// A library file (bindDriver's last place before it is loaded).
struct HoldsLibrary {};
using PlaceOutcome = std::variant<NoFile, NotARegularFile, WillNotLoad, LacksFunctions, HoldsLibrary>;

struct PlaceFinding {
    DriverPlace place;
    PlaceOutcome outcome;
};

struct BoundLibrary {
    HostLibrary library;
    std::array<void*, DRIVER_FUNCTION_COUNT> functions; // in DriverFunction's order
    DriverPlace place;                                  // where it was found
    // The line the library says itself with, when it is the simulated
    // board (SIMULATED_BOARD_SYMBOL), control characters escaped.
    std::optional<std::string> simulatedBoard;
};

// The library from the first place that holds one, loaded (its
// initialisers run), with all nine functions resolved and none called; or
// what was found at each place looked at, the last one saying why the
// library there will not do.
using DriverBinding = std::variant<BoundLibrary, std::vector<PlaceFinding>>;
DriverBinding bindDriver(const SearchInputs& inputs);

// The files in `directories` named `name` and a version (name.1, name.1.0),
// in that order, each file once, whatever leads to it.
std::vector<std::filesystem::path> versionedCopies(const std::vector<std::filesystem::path>& directories,
                                                   const std::string& name);

// The names `function` is looked up under, in order: its plain name, and
// with `stdcallForms` also "_name@N" and "name@N" (N its argument bytes),
// as compilers decorate a stdcall function's name.
std::vector<std::string> exportNames(const DriverFunctionName& function,
                                     bool stdcallForms = HOST_HAS_STDCALL);

} // namespace hostload
