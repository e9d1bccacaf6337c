// printf-style output onto a stream: the listing's number forms ("%4.4x",
// "%d") are the printf forms, so they are produced by printf's own rules.
#pragma once

#include <ostream>

namespace secdump {

[[gnu::format(printf, 2, 3)]] void print(std::ostream& out, const char* format, ...);

} // namespace secdump
