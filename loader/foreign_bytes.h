// The bytes that no boot text holds, and where the first of them stands in
// a piece of text. Every byte of a text is looked at here once, as it is
// read, so the search goes 64 bytes at a time with vector instructions
// where the CPU has them (chosen once, at run time); each way finds what
// the portable one finds, which the tests and a fuzz target hold them to.
#pragma once

#include <cstddef>
#include <string_view>

namespace hostload {

inline constexpr unsigned char DEL = 0x7F;

// A control character (below a space) other than the white space of a
// text (tab, line feed, vertical tab, form feed, carriage return), and DEL.
constexpr bool isForeignByte(unsigned char c) { return (c < ' ' && !(c >= '\t' && c <= '\r')) || c == DEL; }

// The position of the first foreign byte of `bytes`, or bytes.size().
using ForeignByteFinder = std::size_t (*)(std::string_view bytes);
std::size_t findForeignBytePortably(std::string_view bytes);
// nullptr where the CPU or the compiler has no such instructions.
ForeignByteFinder sse2ForeignByteFinder();
ForeignByteFinder avx2ForeignByteFinder();
// The fastest of them on this CPU.
std::size_t findForeignByte(std::string_view bytes);

} // namespace hostload
