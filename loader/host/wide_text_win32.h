// Windows hands the command line over in UTF-16 and takes file names in
// it. Inside hostload a name is UTF-8, from the command line to each file
// call, so that every name reaches the file it names whatever the system's
// code page holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostload {

std::wstring wideText(std::string_view utf8);
std::string utf8(std::wstring_view wide);
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

} // namespace hostload
