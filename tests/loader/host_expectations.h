// What hostload says and uses on this host, written out here for the tests
// to hold its output against: one half a host (host_expectations_posix.cpp,
// host_expectations_win32.cpp), so that the tests themselves ask no host.
#pragma once

#include "driver/driver_binding.h"
#include "process_runner.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Plain characters, so that the tests' own constants may be made of them
// whatever the order the files' constants are made in.
struct HostExpectations {
    const char* driverFile;  // the driver's file name in the host's own places
    const char* library;     // what the messages call a library
    const char* program;     // what they call hostload
    const char* setVariable; // how they tell a user to set HOSTLOAD_DRIVER, up to its value
    const char* nullDevice;  // a device, which reads as empty
    // The variable of directories that the host's own places take a library
    // from, and how hostload names a driver found through it.
    const char* searchVariable;
    const char* foundBySearch;
    // A value of it whose every entry leads to the current directory in disguise.
    const char* currentDirectoryEntries;
    // Part of what the host's loader says of a library whose own library is missing.
    const char* dependencyMissing;
    bool namesHoldControlCharacters; // a file's name may hold one (not on Windows)
    bool hasQuickExit;               // the C runtime has quick_exit, which the stand-in then calls
    // The line after a refusal that the loader gives a library of the other
    // word size; and whether it gives the same to any file it cannot run as
    // a library (Windows: error 193), so that the line follows those too.
    const char* otherWordSize;
    bool anyBadImageMayBeOtherSize;
};
extern const HostExpectations SAID_OF_THIS_HOST;

// A file that the host's loader refuses as it refuses a library of `bits` (the other word size).
std::vector<std::uint8_t> libraryStart(unsigned bits);

// searchVariable's value for `directories`, in order, with what has the
// system's search for the libraries that a library needs look in the
// current directory first where a value can: an empty entry on POSIX (the
// trailing ':' of "dir:$LD_LIBRARY_PATH"); on Windows the system's own
// order does it (after the DLL's directory and the system's, before PATH).
std::string searchFromTheCurrentDirectory(const std::vector<std::string>& directories);

// The host's own places after the built-in path, given to `inputs` as empty
// directories under `directory` where the search takes them from its
// inputs (Windows: beside the program, the system and Windows directories,
// PATH); and the lines of a failed search that name them, added to
// `expected`: on POSIX the system's search, whose reason is the dynamic
// loader's own, checked in `said` and taken from it.
void giveEmptyHostPlaces(hostload::SearchInputs& inputs, const std::filesystem::path& directory);
void addHostPlacesSaid(const std::filesystem::path& directory, const std::vector<std::string>& said,
                       std::vector<std::string>& expected);

// hostload run with `arguments` and each of `names` set to an empty value,
// which the runner cannot give (it drops empty variables): through env on
// POSIX; nullopt on Windows.
std::optional<ProcessResult> hostloadWithEmptyVariables(const std::vector<std::string>& names,
                                                        const std::vector<std::string>& arguments);

} // namespace test_support
