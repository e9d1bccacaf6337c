// The bytes that no boot text holds: the control characters, but for the
// white space of a text. Every byte of a text is looked at here once, as it
// is read, so the search goes 64 bytes at a time with SSE2 where the CPU has
// it (chosen once, at run time), which finds what the portable loop finds;
// a test and a fuzz target hold the two to that.
#pragma once

#include <cstddef>
#include <string_view>

namespace hostload {

inline constexpr unsigned char DEL = 0x7F;

// The white space of a text: a space, tab, line feed, vertical tab, form
// feed and carriage return. The one place the set is spelled out: the
// scanner splits tokens at it, and it is the one exception to the control
// characters below.
constexpr bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A control character (below a space, or DEL) that is not white space.
constexpr bool isControlCharacter(unsigned char c) { return (c < ' ' && !isWhiteSpace(c)) || c == DEL; }

// The position of the first control character of `bytes`, or bytes.size().
using ControlCharacterFinder = std::size_t (*)(std::string_view bytes);
std::size_t findControlCharacterPortably(std::string_view bytes);
// nullptr where the CPU or the compiler has no SSE2.
ControlCharacterFinder sse2ControlCharacterFinder();
// The faster of the two on this CPU.
std::size_t findControlCharacter(std::string_view bytes);

} // namespace hostload
