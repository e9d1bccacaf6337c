#include "host_library.h"

#include <dlfcn.h>
#include <link.h>

namespace hostload {
namespace {

// Every symbol resolved now, so that a library that cannot work is refused
// at the load and never fails in the middle of a run; none of them made
// visible to anything loaded later.
constexpr int LOAD_FLAGS = RTLD_NOW | RTLD_LOCAL;

} // namespace

LoadedLibrary HostLibrary::opened(void* handle) {
    if (!handle)
        return std::string(dlerror());
    return HostLibrary(handle);
}

LoadedLibrary HostLibrary::load(const std::filesystem::path& file) {
    // A path with a slash in it, which the dynamic loader takes as it is.
    return opened(dlopen(file.c_str(), LOAD_FLAGS));
}

LoadedLibrary HostLibrary::loadBySearch(const std::string& name) {
    return opened(dlopen(name.c_str(), LOAD_FLAGS));
}

HostLibrary::~HostLibrary() {
    if (handle_)
        dlclose(handle_);
}

void* HostLibrary::symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

std::filesystem::path HostLibrary::file() const {
    const link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    return map->l_name;
}

} // namespace hostload
