// Windows only: names and the system's texts come in UTF-16 and are held as
// UTF-8 inside the program, and go back to UTF-16 at each call.
#pragma once

#include <string>
#include <string_view>

namespace secdump {

std::string utf8Text(std::wstring_view wide);
std::wstring wideText(std::string_view utf8);

} // namespace secdump
