// A text that a shared library exports as data, read as a program that
// loads the library and looks the name up reads it.
#pragma once

#include <optional>
#include <string>

namespace board_tests {

// nullopt when the library cannot be loaded or does not export `name`.
std::optional<std::string> exportedText(const std::string& library, const char* name);

} // namespace board_tests
