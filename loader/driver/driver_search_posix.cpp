// The search on a POSIX host: its inputs (the variable, the path built in,
// where this hostload is, for the simulated board shipped with it, and the
// usual directories, for a copy under a versioned name) and its one place
// of its own, the dynamic loader's search.
#include "driver/driver_search.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace hostload {

const char* const DRIVER_FILE_NAME = "libevmdsk54x.so";

namespace {

// LD_LIBRARY_PATH's directories given by absolute paths (the others lead to
// the current directory), then the system's.
std::vector<std::filesystem::path> usualDirectories() {
    std::vector<std::filesystem::path> directories;
    if (const char* search = std::getenv("LD_LIBRARY_PATH")) {
        const std::string_view entries(search);
        for (std::size_t start = 0; start <= entries.size();) {
            const std::size_t end = std::min(entries.find(':', start), entries.size());
            const std::filesystem::path entry(entries.substr(start, end - start));
            if (entry.is_absolute())
                directories.push_back(entry);
            start = end + 1;
        }
    }
    for (const char* root : {"/lib", "/usr/lib", "/usr/local/lib"}) {
#ifdef DSK_MULTIARCH
        directories.push_back(std::filesystem::path(root) / DSK_MULTIARCH);
#endif
        directories.emplace_back(root);
    }
    return directories;
}

} // namespace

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
    inputs.usualDirectories = usualDirectories();
    return inputs;
}

void addHostPlaces(const SearchInputs&, std::vector<DriverPlace>& places) {
    places.push_back({DriverOrigin::SystemSearch, DRIVER_FILE_NAME});
}

} // namespace hostload
