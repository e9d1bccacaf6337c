// The fast case of a boot text's data words, where hostload spends its
// time: whole data lines in exactly the shape the writer gives them,
// "0xHHHH,  " four times and then the line end and the four spaces that
// begin the next line, read sixteen digits at a time with vector
// instructions where the CPU has them (chosen once, at run time). Anything
// else is left to the scanner's word reader, which reads every word by the
// one rule for numbers; for a line in this shape both give the same words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostload {

// A line from its first word to the next line's first word: with LF line
// ends, and one byte more with CR LF.
inline constexpr std::size_t SHAPED_LINE_SIZE = 4 * 9 + 1 + 4;
// What a reader of lines may look at from a line's start.
inline constexpr std::size_t SHAPED_LINE_WINDOW = 48;

// Reads up to `lines` whole lines from `at`, which has at least
// SHAPED_LINE_WINDOW bytes readable, into `words` (four a line), folding
// each word into `checksum`. Returns how many lines it read; they end with
// CR LF when `crLf` is set, else with LF. None where the CPU or the
// compiler has no such instructions.
std::size_t readShapedLines(const char* at, std::size_t lines, bool crLf, std::uint16_t* words,
                            std::uint16_t& checksum);

} // namespace hostload
