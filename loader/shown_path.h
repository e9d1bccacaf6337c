// A path as hostload prints it.
#pragma once

#include <string>
#include <string_view>

namespace hostload {

// Control characters, which could drive the user's terminal, as \xHH: the
// C0 controls, DEL and the C1 controls that some terminals obey.
std::string shownPath(std::string_view path);

} // namespace hostload
