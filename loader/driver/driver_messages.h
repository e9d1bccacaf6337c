// What hostload tells the user about its driver library, worded from what
// the search found (driver_search): the library that will not do, where it
// looked, --version's lines and --help's search order. Every message about
// the driver is made here, in the host's words (host_words).
#pragma once

#include "driver/driver_search.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hostload {

// Why bindDriver bound nothing: its findings, the last of them the reason,
// and how to mend it; the lines printed after the first step's "!! Error:".
std::string bindingFailure(const SearchInputs& inputs, const std::vector<PlaceFinding>& findings);

// For --version: the library a run would load and why that one, and that
// it can be used or why not; or that none was found and where hostload
// looked (bindDriver's binding).
std::string driverChoice(const SearchInputs& inputs, const DriverBinding& binding);

// How the places are searched, for --help.
std::string searchOrderHelp(const SearchInputs& inputs);

// A path as UTF-8, its control characters escaped as in every path hostload
// prints.
std::string displayPath(const std::filesystem::path& path);

} // namespace hostload
