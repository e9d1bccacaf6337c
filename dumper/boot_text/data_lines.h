// The data lines of a block, where secdump spends its time: "0x%04X,  " for
// each word, four words to a line. A full line is written by vector
// instructions where the CPU has them (chosen once, at run time), by the
// portable code otherwise; both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace secdump {

inline constexpr std::size_t WORDS_PER_LINE = 4;
// "0x%04X,  ": "0x", four digits, a comma and two spaces.
inline constexpr std::size_t WORD_TEXT_SIZE = 9;
// "\n    ", which ends a full line and begins the next.
inline constexpr std::size_t LINE_BREAK_SIZE = 5;
inline constexpr std::size_t FULL_LINE_SIZE = WORDS_PER_LINE * WORD_TEXT_SIZE + LINE_BREAK_SIZE;
// How far past a line's end a formatter may write (and the next line
// overwrites): the vector one stores a line as three 16-byte registers.
inline constexpr std::size_t FULL_LINE_SLACK = std::size_t{3} * 16 - FULL_LINE_SIZE;

// "0x%04X,  " for one word; returns the end.
char* appendWord(char* at, std::uint16_t word);

// `lines` full lines of the words from `words` on, each with the "\n    "
// that begins the next; returns the end. May write FULL_LINE_SLACK bytes
// beyond it.
char* appendFullLines(char* at, const std::uint16_t* words, std::size_t lines);
using FullLinesFormatter = char* (*)(char* at, const std::uint16_t* words, std::size_t lines);

// The two ways, for the tests that hold them against each other.
char* appendFullLinesPortably(char* at, const std::uint16_t* words, std::size_t lines);
// nullptr where the CPU or the compiler has no such instructions.
FullLinesFormatter vectorFullLinesFormatter();

} // namespace secdump
