/*
 * Turns whole lines of four data words in the writer's exact layout into 16-bit values, and stops
 * at the first line that departs from it. readWrittenLines settles on a reader at its first call,
 * SSSE3 where the CPU has it and a portable loop otherwise, and sends each batch there. Both
 * readers return how many lines they converted and store nothing for the line they stop at, so a
 * caller can go on from that line word by word with wordAsWritten.
 */
#include "text/written_lines.h"

#include "text/hex_number.h"

#include <algorithm>
#include <array>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_SSSE3_LINES 1
#include <immintrin.h>
#endif

namespace hostload {
namespace {

#ifdef DSK_HAVE_SSSE3_LINES
// A line's window as the vector reader holds it against the writer's layout: the
// fixed characters where they stand, 0 at the digits and past the line.
using LineWindow = std::array<char, LINE_WINDOW>;

constexpr LineWindow fixedCharacters(bool crLf) {
    LineWindow fixed{};
    for (std::size_t word = 0; word < WORDS_PER_LINE; ++word) {
        const std::size_t at = word * WORD_STEP;
        for (std::size_t i = 0; i < WORD_PREFIX.size(); ++i)
            fixed[at + i] = WORD_PREFIX[i];
        fixed[at + WORD_SIZE - 1] = WORD_END;
        for (std::size_t i = 0; i < WORD_GAP.size(); ++i)
            fixed[at + WORD_SIZE + i] = WORD_GAP[i];
    }
    for (std::size_t i = 0; i < lineBreak(crLf).size(); ++i)
        fixed[LINE_BREAK_AT + i] = lineBreak(crLf)[i];
    return fixed;
}

// -1 where a fixed character stands.
constexpr LineWindow fixedMask(bool crLf) {
    LineWindow mask{};
    const LineWindow fixed = fixedCharacters(crLf);
    // Zero marks a free place in the fixed characters, which works because the layout itself holds
    // no NUL.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = fixed[i] != 0 ? -1 : 0;
    return mask;
}

alignas(16) constexpr LineWindow FIXED_LF = fixedCharacters(false);
alignas(16) constexpr LineWindow FIXED_CRLF = fixedCharacters(true);
alignas(16) constexpr LineWindow MASK_LF = fixedMask(false);
alignas(16) constexpr LineWindow MASK_CRLF = fixedMask(true);

// The sixteen digits of a line fill one register: the first two words'
// from the load at the line's start, the last two words' from a load that
// ends with the last digit.
static_assert(WORDS_PER_LINE * WORD_DIGITS == 16);
// Words start nine characters apart, so the last digit stands at offset 32 and this load begins at
// 17: it covers the third word's digits at 20 to 23 and the fourth's at 29 to 32.
constexpr std::size_t LAST_DIGITS_LOAD = digitAt(WORDS_PER_LINE - 1, WORD_DIGITS - 1) + 1 - 16;
static_assert(digitAt(1, WORD_DIGITS - 1) < 16 && digitAt(2, 0) >= LAST_DIGITS_LOAD);

// The shuffle that gathers words `first` and `first` + 1's digits from a
// load at `loadAt` into lanes 4 * first on; -1 leaves a lane 0.
constexpr std::array<char, 16> gatherDigits(std::size_t first, std::size_t loadAt) {
    std::array<char, 16> lanes{};
    for (auto& lane : lanes)
        lane = -1;
    // Offsets are relative to the load: the third word's first digit, at 20 in the line, is byte 3
    // of the load at 17 and goes to lane 8. The lanes left 0 let the two gathered halves be joined
    // with an OR.
    for (std::size_t word = first; word < first + 2; ++word)
        for (std::size_t digit = 0; digit < WORD_DIGITS; ++digit)
            lanes[word * WORD_DIGITS + digit] = static_cast<char>(digitAt(word, digit) - loadAt);
    return lanes;
}

alignas(16) constexpr std::array<char, 16> FIRST_DIGITS = gatherDigits(0, 0);
alignas(16) constexpr std::array<char, 16> LAST_DIGITS = gatherDigits(2, LAST_DIGITS_LOAD);

// Unaligned, because a line can begin at any address in the buffer.
__attribute__((target("ssse3"))) __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One line: its window held against the line's fixed characters, its
// sixteen digits gathered, checked and turned into four words at once.
__attribute__((target("ssse3"))) std::size_t readWrittenLinesSsse3(const char* at, std::size_t lines,
                                                                   bool crLf, std::uint16_t* words) {
    const char* const fixed = (crLf ? FIXED_CRLF : FIXED_LF).data();
    const char* const mask = (crLf ? MASK_CRLF : MASK_LF).data();
    const __m128i fixedA = load(fixed), fixedB = load(fixed + 16), fixedC = load(fixed + 32);
    const __m128i maskA = load(mask), maskB = load(mask + 16), maskC = load(mask + 32);
    const __m128i firstDigits = load(FIRST_DIGITS.data());
    const __m128i lastDigits = load(LAST_DIGITS.data());
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i lowerA = _mm_set1_epi8('a');
    const __m128i five = _mm_set1_epi8(5);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i ten = _mm_set1_epi8(10);
    // Digit pairs to bytes, then each word's high and low byte, low first.
    const __m128i pairs = _mm_setr_epi8(16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1);
    const __m128i littleEndian = _mm_setr_epi8(2, 0, 6, 4, 10, 8, 14, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    const std::size_t stride = writtenLineSize(crLf);

    std::size_t line = 0;
    for (; line < lines; ++line, at += stride, words += WORDS_PER_LINE) {
        // The three loads take 48 bytes from the line's start, more than the line itself has, so
        // that many must be readable even at the last line asked for.
        const __m128i a = load(at);
        const __m128i b = load(at + 16);
        const __m128i c = load(at + 32);
        // XOR leaves 0 where a character matches, and the mask drops the digits and whatever lies
        // past the line. One nonzero byte left over refuses the line.
        const __m128i wrong = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_xor_si128(a, fixedA), maskA),
                                                        _mm_and_si128(_mm_xor_si128(b, fixedB), maskB)),
                                           _mm_and_si128(_mm_xor_si128(c, fixedC), maskC));
        const __m128i digits = _mm_or_si128(_mm_shuffle_epi8(a, firstDigits),
                                            _mm_shuffle_epi8(load(at + LAST_DIGITS_LOAD), lastDigits));
        // Unsigned "at most" comparisons, made of a minimum and an equality.
        const __m128i decimal = _mm_sub_epi8(digits, zero);
        // A character below '0' wraps round to a large value, so one comparison checks both ends:
        // '7' gives 7 and passes, '/' gives 255 and fails.
        const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, nine), decimal);
        // Setting the case bit folds 'A' to 'F' onto 'a' to 'f', and no other byte lands in that
        // range.
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(digits, caseBit), lowerA);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
        // A lane of `wrong` and the same lane of the digits belong to different characters;
        // joining them is sound only because all sixteen lanes have to pass.
        const __m128i right =
            _mm_and_si128(_mm_cmpeq_epi8(wrong, _mm_setzero_si128()), _mm_or_si128(isDecimal, isLetter));
        if (_mm_movemask_epi8(right) != 0xFFFF)
            break;
        const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                             _mm_and_si128(isLetter, _mm_add_epi8(letter, ten)));
        // For "0x12AB" the nibbles 1, 2, A, B become the pairs 0x12 and 0xAB, each in the low byte
        // of a 16-bit lane. The shuffle puts AB before 12, which is 0x12AB in x86 memory order.
        const __m128i value = _mm_shuffle_epi8(_mm_maddubs_epi16(nibbles, pairs), littleEndian);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(words), value);
    }
    return line;
}
#endif

WrittenLinesReader chooseReader() {
    const WrittenLinesReader vector = vectorWrittenLinesReader();
    return vector ? vector : readWrittenLinesPortably;
}

} // namespace

// Looks only at the front of `text`: what follows the comma is left to the caller. The size test
// comes first, so that the end character can be indexed.
std::optional<std::uint16_t> wordAsWritten(std::string_view text) {
    if (text.size() < WORD_SIZE || !text.starts_with(WORD_PREFIX) || text[WORD_SIZE - 1] != WORD_END)
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t digit = 0; digit < WORD_DIGITS; ++digit) {
        const int digitValue = hexDigitValue(static_cast<unsigned char>(text[WORD_PREFIX.size() + digit]));
        if (digitValue < 0)
            return std::nullopt;
        value = value << 4 | static_cast<unsigned>(digitValue);
    }
    return static_cast<std::uint16_t>(value);
}

std::size_t readWrittenLinesPortably(const char* at, std::size_t lines, bool crLf, std::uint16_t* words) {
    const std::size_t stride = writtenLineSize(crLf);
    std::size_t line = 0;
    for (; line < lines; ++line, at += stride, words += WORDS_PER_LINE) {
        // The view is exactly one line long, so the comparison from LINE_BREAK_AT on covers the
        // whole line break and nothing of the next line.
        const std::string_view text(at, stride);
        // Words are gathered here first, so a line that fails at its third word leaves the
        // caller's array untouched.
        std::array<std::uint16_t, WORDS_PER_LINE> read{};
        bool asWritten = text.substr(LINE_BREAK_AT) == lineBreak(crLf);
        for (std::size_t word = 0; asWritten && word < WORDS_PER_LINE; ++word) {
            const auto value = wordAsWritten(text.substr(word * WORD_STEP));
            asWritten = value && text.substr(word * WORD_STEP + WORD_SIZE, WORD_GAP.size()) == WORD_GAP;
            read[word] = value.value_or(0);
        }
        if (!asWritten)
            break;
        std::copy(read.begin(), read.end(), words);
    }
    return line;
}

// The CPU is asked at run time, since a build for plain x86 may run where these instructions do
// not exist. A caller must be ready for nullptr.
WrittenLinesReader vectorWrittenLinesReader() {
#ifdef DSK_HAVE_SSSE3_LINES
    if (__builtin_cpu_supports("ssse3"))
        return readWrittenLinesSsse3;
#endif
    return nullptr;
}

// `crLf` holds for the whole batch: a line with the other kind of line end stops it. `words` needs
// room for four values per line asked for.
std::size_t readWrittenLines(const char* at, std::size_t lines, bool crLf, std::uint16_t* words) {
    static const WrittenLinesReader chosen = chooseReader();
    return chosen(at, lines, crLf, words);
}

} // namespace hostload
