// A path as hostload prints it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hostload {

// `path` with every control character, which could drive the user's
// terminal, shown as \xHH: the C0 controls, DEL, and the C1 controls, which
// some terminals obey, whether they stand as a byte of their own or as the
// two bytes that encode them in UTF-8. Any other character is kept as it
// is, UTF-8 included, so that a name in any script reads as itself.
std::string shownPath(std::string_view path);
// The same for a path held by the file system library: as UTF-8, escaped.
std::string displayPath(const std::filesystem::path& path);

} // namespace hostload
