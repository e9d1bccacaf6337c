#include "boot_text/data_lines.h"

#include <algorithm>
#include <array>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_SSSE3_FORMATTER 1
#include <immintrin.h>
#endif

namespace secdump {
namespace {

// The two upper-case hexadecimal digits of every byte value.
constexpr auto HEX_PAIRS = [] {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::array<char, std::size_t{2} * 256> pairs{};
    for (std::size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = DIGITS[value >> 4];
        pairs[2 * value + 1] = DIGITS[value & 0xF];
    }
    return pairs;
}();

constexpr char LINE_BREAK[] = "\n    ";
static_assert(sizeof LINE_BREAK - 1 == LINE_BREAK_SIZE);
constexpr char WORD_START[] = "0x";
constexpr char WORD_END[] = ",  ";
static_assert(sizeof WORD_START - 1 + 4 + sizeof WORD_END - 1 == WORD_TEXT_SIZE);

#ifdef DSK_HAVE_SSSE3_FORMATTER
// A full line at a time: the four words' sixteen nibbles become sixteen
// digits at once, and three shuffles place them between the line's fixed
// characters ("0x", ",  ", and the "\n    " that ends it).
__attribute__((target("ssse3"))) char* appendFullLinesSsse3(char* at, const std::uint16_t* words,
                                                            std::size_t lines) {
    const __m128i digits =
        _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    // Nibble k of the interleaved register: k = 4j + 2 and 4j + 3 are word
    // j's high byte, 4j and 4j + 1 its low byte; each digit position of the
    // line takes one of them, a fixed character (-1 here) none.
    const __m128i placeA = _mm_setr_epi8(-1, -1, 2, 3, 0, 1, -1, -1, -1, -1, -1, 6, 7, 4, 5, -1);
    const __m128i placeB = _mm_setr_epi8(-1, -1, -1, -1, 10, 11, 8, 9, -1, -1, -1, -1, -1, 14, 15, 12);
    const __m128i placeC = _mm_setr_epi8(13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i fixedA = _mm_setr_epi8('0', 'x', 0, 0, 0, 0, ',', ' ', ' ', '0', 'x', 0, 0, 0, 0, ',');
    const __m128i fixedB = _mm_setr_epi8(' ', ' ', '0', 'x', 0, 0, 0, 0, ',', ' ', ' ', '0', 'x', 0, 0, 0);
    const __m128i fixedC = _mm_setr_epi8(0, ',', ' ', ' ', '\n', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0);
    for (std::size_t line = 0; line < lines; ++line, words += WORDS_PER_LINE, at += FULL_LINE_SIZE) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowNibble);
        const __m128i low = _mm_and_si128(bytes, lowNibble);
        const __m128i hex = _mm_shuffle_epi8(digits, _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_shuffle_epi8(hex, placeA), fixedA));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + sizeof(__m128i)),
                         _mm_or_si128(_mm_shuffle_epi8(hex, placeB), fixedB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * sizeof(__m128i)),
                         _mm_or_si128(_mm_shuffle_epi8(hex, placeC), fixedC));
    }
    return at;
}
#endif

FullLinesFormatter chooseFullLinesFormatter() {
    const FullLinesFormatter vector = vectorFullLinesFormatter();
    return vector ? vector : appendFullLinesPortably;
}

} // namespace

char* appendFullLines(char* at, const std::uint16_t* words, std::size_t lines) {
    static const FullLinesFormatter chosen = chooseFullLinesFormatter();
    return chosen(at, words, lines);
}

char* appendWord(char* at, std::uint16_t word) {
    at = std::copy_n(WORD_START, sizeof WORD_START - 1, at);
    at = std::copy_n(&HEX_PAIRS[std::size_t{2} * (word >> 8)], 2, at);
    at = std::copy_n(&HEX_PAIRS[std::size_t{2} * (word & 0xFF)], 2, at);
    return std::copy_n(WORD_END, sizeof WORD_END - 1, at);
}

char* appendFullLinesPortably(char* at, const std::uint16_t* words, std::size_t lines) {
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t j = 0; j < WORDS_PER_LINE; ++j)
            at = appendWord(at, *words++);
        at = std::copy_n(LINE_BREAK, LINE_BREAK_SIZE, at);
    }
    return at;
}

FullLinesFormatter vectorFullLinesFormatter() {
#ifdef DSK_HAVE_SSSE3_FORMATTER
    if (__builtin_cpu_supports("ssse3"))
        return appendFullLinesSsse3;
#endif
    return nullptr;
}

} // namespace secdump
