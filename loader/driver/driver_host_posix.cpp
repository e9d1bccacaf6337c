#include "driver/driver_binding.h"
#include "driver/driver_exit_guard.h"
#include "host/shown_path.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace hostload {

const char* const DRIVER_FILE_NAME = "libevmdsk54x.so";

const HostWords HOST_WORDS = {
    "library",
    "export HOSTLOAD_DRIVER=", // a command: the value reaches the hostload a shell starts next
    "",
    sizeof(void*) == 8 ? "It is a 32-bit library and this hostload is 64-bit: use a 64-bit build of the "
                         "driver, or a hostload built for 32 bits.\n"
                       : "It is a 64-bit library and this hostload is 32-bit: use a 32-bit build of the "
                         "driver, or a hostload built for 64 bits.\n",
};

SearchInputs hostSearchInputs() {
    SearchInputs inputs;
    std::error_code error;
    // Always a path: a bare name handed to the dynamic loader would be
    // searched for in the system's places instead of the current directory.
    if (const char* named = std::getenv("HOSTLOAD_DRIVER"); named && *named) {
        auto file = std::filesystem::absolute(named, error);
        inputs.namedFile = error ? std::filesystem::path(".") / named : file;
    }
#ifdef DSK_BUILTIN_DRIVER
    inputs.builtIn = DSK_BUILTIN_DRIVER;
#endif
    if (const auto program = std::filesystem::read_symlink("/proc/self/exe", error); !error)
        inputs.simulatedBoard = simulatedBoardBeside(program.parent_path());
    const char* search = std::getenv("LD_LIBRARY_PATH");
    inputs.searchPathDirectories = absoluteDirectories(search ? search : "");
    for (const char* root : {"/lib", "/usr/lib", "/usr/local/lib"}) // DSK_MULTIARCH: x86_64-linux-gnu
        inputs.systemLibraryDirectories.insert(inputs.systemLibraryDirectories.end(),
                                               {std::filesystem::path(root) / DSK_MULTIARCH, root});
    return inputs;
}

void addHostPlaces(const SearchInputs&, std::vector<DriverPlace>& places) {
    places.push_back({DRIVER_FILE_NAME,
                      ", by the system's search (LD_LIBRARY_PATH, the loader's cache, the system's library "
                      "directories)",
                      true});
}

namespace {

// Every symbol resolved now: a library that cannot work is refused here,
// never in the middle of a run.
std::variant<HostLibrary, LoadRefusal> opened(const char* file) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const std::string reason = shownPath(dlerror());
        return LoadRefusal{reason, reason.find("wrong ELF class") != std::string::npos};
    }
    // A name the search found through a relative entry is the root directory's.
    const link_map* map = nullptr;
    const std::filesystem::path name = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "";
    return HostLibrary{{handle, [](void* held) { dlclose(held); }}, ("/" / name).lexically_normal()};
}

// Reset as it was entered (SA_RESETHAND) and not blocked in it (SA_NODEFER),
// the signal's default action ends the process at once.
void onEndingSignal(int number) {
    const int savedError = errno;
    writePendingOutputInTheDriversCode();
    errno = savedError;
    std::raise(number);
}

} // namespace

// The dynamic loader reads an empty or relative entry of LD_LIBRARY_PATH (the trailing ':' of
// "dir:$LD_LIBRARY_PATH") against the current directory, for the driver's name and for every library it
// needs in turn. So the load is made from the root directory, which only its owner can write to, and
// the current one given back before any call.
std::variant<HostLibrary, LoadRefusal> loadLibrary(const DriverPlace& place) {
    // A path that could not be made absolute is the current directory's.
    if (!place.bySearch && place.file.is_relative())
        return opened(place.file.c_str());
    const auto cannot = [](const char* what) { // while errno holds the reason
        return LoadRefusal{std::string("the current directory cannot be kept out of the search (") + what +
                           "): " + std::strerror(errno)};
    };
    // O_PATH needs no read permission; one that cannot be opened at all
    // cannot be searched either, and the load is made in place.
    const int here = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (here < 0)
        return opened(place.file.c_str());
    std::variant<HostLibrary, LoadRefusal> loaded =
        ::chdir("/") == 0 ? opened(place.file.c_str()) : cannot("the root directory cannot be entered");
    if (::fchdir(here) != 0)
        loaded = cannot("it cannot be entered again"); // the library is let go
    ::close(here);
    return loaded;
}

void* librarySymbol(const HostLibrary& library, const char* name) {
    return dlsym(library.handle.get(), name);
}

unsigned long currentProcess() noexcept { return static_cast<unsigned long>(::getpid()); }

void armForQuickExit(void (*handler)()) { std::at_quick_exit(handler); }

void armForEndingSignals() {
    std::signal(SIGPIPE, SIG_IGN); // `hostload boot.c | head` must not end a load part way
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) {
        struct sigaction action {};
        // A run started in the background, or under nohup, keeps ignoring them.
        if (::sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace hostload
