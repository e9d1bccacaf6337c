// The search on a POSIX host: its inputs (the variable, the path built in,
// and where this hostload is, for the simulated board shipped with it) and
// its one place of its own, the dynamic loader's search.
#include "driver/driver_search.h"

#include <cstdlib>
#include <system_error>

namespace hostload {

const char* const DRIVER_FILE_NAME = "libevmdsk54x.so";

SearchInputs hostSearchInputs() {
    SearchInputs inputs;
    if (const char* named = std::getenv(DRIVER_VARIABLE); named && *named) {
        // Always a path: a bare name handed to the dynamic loader would be
        // searched for in the system's places instead of the current directory.
        std::error_code error;
        auto file = std::filesystem::absolute(named, error);
        inputs.namedFile = error ? std::filesystem::path(".") / named : file;
    }
#ifdef DSK_BUILTIN_DRIVER
    inputs.builtIn = DSK_BUILTIN_DRIVER;
#endif
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        inputs.programDirectory = program.parent_path();
        inputs.simulatedBoard = simulatedBoardBeside(inputs.programDirectory);
    }
    return inputs;
}

void addHostPlaces(const SearchInputs&, std::vector<DriverPlace>& places) {
    places.push_back({DriverOrigin::SystemSearch, DRIVER_FILE_NAME});
}

} // namespace hostload
