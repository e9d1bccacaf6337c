// Names as secdump prints them: section names, the image's path and the
// boot text's, which come from the image or from whoever named the file,
// and so may hold what drives a terminal.
#pragma once

#include <string>
#include <string_view>

namespace secdump {

// The C0 controls and DEL: the control characters of ASCII.
constexpr bool isAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// `name` with every control character shown as \xHH: the C0 controls, DEL,
// and the C1 controls, which some terminals obey, whether they stand as a
// byte of their own or as the two bytes that encode them in UTF-8. Any
// other character is kept as it is, UTF-8 included, so that a name in any
// script reads as itself.
std::string shownName(std::string_view name);

} // namespace secdump
