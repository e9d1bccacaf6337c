// A shared library loaded into this process by the host's own loader
// (dlopen, LoadLibraryExW), held until it is destroyed.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace hostload {

class HostLibrary;

// The library, or the host's own reason why it cannot be loaded.
using LoadedLibrary = std::variant<HostLibrary, std::string>;

class HostLibrary {
public:
    // The library at `file`, loaded by that path and no other. Its own
    // dependencies are resolved as the host resolves a library's, but never
    // from the current directory: the load is made from the root directory
    // on Linux, from the library's own directory on Windows.
    static LoadedLibrary load(const std::filesystem::path& file);
    // What the host's loader takes for the bare `name` from its own places;
    // on Windows, which hostload searches itself, never asked.
    static LoadedLibrary loadBySearch(const std::string& name);
    // Holds `handle`, which the host's loader returned, until destroyed.
    explicit HostLibrary(void* handle) : handle_(handle) {}

    HostLibrary(HostLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    HostLibrary& operator=(HostLibrary&&) = delete;
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
    ~HostLibrary();

    // The address of the exported `name`; nullptr when there is none.
    void* symbol(const std::string& name) const;
    // The file the loader took.
    std::filesystem::path file() const;

private:
    void* handle_;
};

} // namespace hostload
