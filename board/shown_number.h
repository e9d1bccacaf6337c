// Numbers as the board shows them to a reader, in its journal and in its
// lines on standard error: addresses and ports in hexadecimal ("0x378").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace board {

inline std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace board
