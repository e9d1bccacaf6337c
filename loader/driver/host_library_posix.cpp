#include "driver/host_library.h"

#include "host/shown_path.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace hostload {
namespace {

// Every symbol resolved now, so that a library that cannot work is refused
// at the load and never fails in the middle of a run; none of them made
// visible to anything loaded later.
constexpr int LOAD_FLAGS = RTLD_NOW | RTLD_LOCAL;

// The library, or dlerror()'s reason when `handle` is null.
LoadedLibrary opened(void* handle) {
    if (!handle)
        return shownPath(dlerror()); // it names the file
    return HostLibrary(handle);
}

// The dynamic loader reads an empty or relative entry of LD_LIBRARY_PATH
// (the trailing ':' of "dir:$LD_LIBRARY_PATH" with the variable unset, say)
// against the current directory, where anyone may have left a library: for
// the driver's own name and for every library the driver needs in turn. So
// every load is made from the root directory, which only its owner can
// write to (the library's initialisers run there), and the current
// directory is given back before any of its functions is called.
LoadedLibrary loadFromTheRoot(const char* file) {
#ifdef O_PATH
    constexpr int KEEP_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC; // needs no read permission
#else
    constexpr int KEEP_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    // The reason, while errno still holds it.
    const auto cannot = [](const char* what) {
        return std::string("the current directory cannot be kept out of the search (") + what +
               "): " + std::strerror(errno);
    };
    const int here = ::open(".", KEEP_FLAGS);
    // A current directory that cannot be opened cannot be searched either:
    // nothing is found through it, and the load is made where it stands.
    if (here < 0)
        return opened(dlopen(file, LOAD_FLAGS));
    if (::chdir("/") != 0) {
        std::string reason = cannot("the root directory cannot be entered");
        ::close(here);
        return reason;
    }
    LoadedLibrary loaded = opened(dlopen(file, LOAD_FLAGS));
    if (::fchdir(here) != 0) {
        std::string reason = cannot("it cannot be entered again"); // the library is let go
        ::close(here);
        return reason;
    }
    ::close(here);
    return loaded;
}

} // namespace

LoadedLibrary HostLibrary::load(const std::filesystem::path& file) {
    // A path with a slash in it, which the dynamic loader takes as it is;
    // one that could not be made absolute is the current directory's.
    if (file.is_relative())
        return opened(dlopen(file.c_str(), LOAD_FLAGS));
    return loadFromTheRoot(file.c_str());
}

LoadedLibrary HostLibrary::loadBySearch(const std::string& name) { return loadFromTheRoot(name.c_str()); }

HostLibrary::~HostLibrary() {
    if (handle_)
        dlclose(handle_);
}

void* HostLibrary::symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

std::filesystem::path HostLibrary::file() const {
    const link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    // A name the search found through a relative entry is relative to the
    // root directory, where the search was made.
    const std::filesystem::path name = map->l_name;
    return name.is_relative() ? (std::filesystem::path("/") / name).lexically_normal() : name;
}

} // namespace hostload
