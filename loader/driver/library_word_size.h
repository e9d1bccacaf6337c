// The word size a shared library was built for, read from its header: what
// hostload says about a library that will not load, since the hosts' own
// reasons differ (and Wine's and Windows' differ from each other).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace hostload {

// How many bytes of a file's start libraryWordBits reads.
inline constexpr std::size_t LIBRARY_HEADER_BYTES = 4096;

// 32 or 64 from an ELF file's class, or a PE file's Machine field (i386 and
// ARM: 32; x86-64 and ARM64: 64); 0 when `start` is neither, or cut short.
unsigned libraryWordBits(std::span<const std::uint8_t> start);

// The same for the first LIBRARY_HEADER_BYTES of `file`; 0 when it cannot be read.
unsigned libraryWordBits(const std::filesystem::path& file);

} // namespace hostload
