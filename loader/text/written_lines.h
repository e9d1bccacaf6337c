// The fast case of a boot text's data words, where hostload spends its
// time: words and whole data lines exactly as the writer writes them,
// "0xHHHH,  " four times and then the line end and the four spaces
// that begin the next line. Whole lines are read sixteen digits at a time
// with vector instructions where the CPU has them (chosen once, at run
// time), by portable code otherwise. Anything else is left to the scanner's
// word reader, which reads every word by the one rule for numbers; for
// text written so, all of them give the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hostload {

// A word: "0x", four digits and a comma.
inline constexpr std::string_view WORD_PREFIX = "0x";
inline constexpr std::size_t WORD_DIGITS = 4;
inline constexpr char WORD_END = ',';
inline constexpr std::size_t WORD_SIZE = WORD_PREFIX.size() + WORD_DIGITS + 1;
// What stands between two words of a line, and after a line's last word.
inline constexpr std::string_view WORD_GAP = "  ";
// From one word of a line to the next.
inline constexpr std::size_t WORD_STEP = WORD_SIZE + WORD_GAP.size();
inline constexpr std::size_t WORDS_PER_LINE = 4;
// After a line's last word and its gap: the line end and the four spaces
// that begin the next line.
inline constexpr std::string_view LF_BREAK = "\n    ";
inline constexpr std::string_view CRLF_BREAK = "\r\n    ";
// Where a line's break begins, counted from its first word.
inline constexpr std::size_t LINE_BREAK_AT = WORDS_PER_LINE * WORD_STEP;

constexpr std::string_view lineBreak(bool crLf) { return crLf ? CRLF_BREAK : LF_BREAK; }
// A line from its first word to the next line's first word.
constexpr std::size_t writtenLineSize(bool crLf) { return LINE_BREAK_AT + lineBreak(crLf).size(); }
// Where digit `digit` of word `word` of a line stands.
constexpr std::size_t digitAt(std::size_t word, std::size_t digit) {
    return word * WORD_STEP + WORD_PREFIX.size() + digit;
}

// What a reader of lines may look at from a line's start: three 16-byte
// loads, which hold a line with either line end.
inline constexpr std::size_t LINE_WINDOW = 48;
static_assert(writtenLineSize(true) <= LINE_WINDOW);

// The value of a word written as the writer writes it at the front of
// `text`, "0x", four hexadecimal digits of either case and the comma.
std::optional<std::uint16_t> wordAsWritten(std::string_view text);

// Reads up to `lines` whole lines from `at` into `words` (four a line);
// from each line's start at least
// LINE_WINDOW bytes must be readable. Returns how many lines it
// read, each ending with CR LF when `crLf` is set, else with LF; it writes
// no word of a line it does not read.
std::size_t readWrittenLines(const char* at, std::size_t lines, bool crLf, std::uint16_t* words);
using WrittenLinesReader = std::size_t (*)(const char* at, std::size_t lines, bool crLf,
                                           std::uint16_t* words);

// The two ways, for the fuzz target that holds them against each other.
std::size_t readWrittenLinesPortably(const char* at, std::size_t lines, bool crLf, std::uint16_t* words);
// nullptr where the CPU or the compiler has no such instructions.
WrittenLinesReader vectorWrittenLinesReader();

} // namespace hostload
