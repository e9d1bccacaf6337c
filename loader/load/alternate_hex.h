// The one form of the numbers that the load prints, "%#x": 0 alone, other
// values behind 0x in lower case ("Section Length: 0x7d0").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hostload {

inline std::string alternateHex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace hostload
