// A shared library's first bytes as a linker writes them, with the fields
// hostload reads its word size from, for the tests' libraries that will
// not load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace test_support {

// A shared library's first bytes as a linker writes them for `bits`, with
// the fields the word size is read from: an ELF header, or a DOS header
// pointing at a PE header.
inline std::vector<std::uint8_t> elfStart(unsigned bits) {
    std::vector<std::uint8_t> bytes(64, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', bits == 32 ? std::uint8_t{1} : std::uint8_t{2}, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bytes.begin());
    bytes[16] = 3;                   // a shared object
    bytes[18] = bits == 32 ? 3 : 62; // i386, x86-64
    return bytes;
}

inline std::vector<std::uint8_t> peStart(std::uint16_t machine, std::uint32_t peOffset = 0x80) {
    std::vector<std::uint8_t> bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = static_cast<std::uint8_t>(peOffset >> (8 * i));
    if (std::uint64_t{peOffset} + 6 <= bytes.size()) {
        bytes[peOffset] = 'P';
        bytes[peOffset + 1] = 'E';
        bytes[peOffset + 4] = static_cast<std::uint8_t>(machine);
        bytes[peOffset + 5] = static_cast<std::uint8_t>(machine >> 8);
    }
    return bytes;
}

} // namespace test_support
