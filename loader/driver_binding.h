// Finding the board's driver library in its places, loading it, and
// resolving its nine functions by name; and what a failure tells the user.
#pragma once

#include "driver_functions.h"
#include "driver_search.h"
#include "host_library.h"

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace hostload {

// Only 32-bit x86 Windows has two conventions, and with them decorated names.
#if defined(_WIN32) && defined(__i386__)
inline constexpr bool HOST_HAS_STDCALL = true;
#else
inline constexpr bool HOST_HAS_STDCALL = false;
#endif

// The names `function` is looked up under, in order: its plain name, and
// with `stdcallForms` also "_name@N" and "name@N" (N its argument bytes),
// as compilers decorate a stdcall function's name.
std::vector<std::string> exportNames(const DriverFunctionName& function,
                                     bool stdcallForms = HOST_HAS_STDCALL);

struct BoundLibrary {
    HostLibrary library;
    std::array<void*, DRIVER_FUNCTION_COUNT> functions; // in DriverFunction's order
};

// The library from the first place that holds one, with all nine functions;
// or the lines that say what failed and how to mend it.
std::variant<BoundLibrary, std::string> bindDriver(const SearchInputs& inputs);

// For --version: the library a run would load and why that one, or that
// none was found and where hostload looked. Calls none of the nine
// functions; on Linux, finding what the system's search takes loads the
// library, so its initialisers run.
std::string driverChoice(const SearchInputs& inputs);

} // namespace hostload
