// The search's inputs on a POSIX host: the variable, the path built in, and
// where this hostload is, for the simulated board shipped with it.
#include "driver_search.h"

#include <cstdlib>
#include <system_error>

namespace hostload {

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

} // namespace hostload
