/*
 * Turns whole data lines into words with SSSE3, one line a pass, and stops at the first line that
 * departs from the fixed shape. readShapedLines picks a reader on its first call and keeps it: the
 * vector one where compiler and CPU allow it, else one that reads nothing, so both cases look
 * alike to a caller. The count returned is the only sign of how far it got; words and checksum
 * cover just those lines, and reading has to go on behind them.
 */
#include "shaped_lines.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_SSSE3_LINES 1
#include <immintrin.h>
#endif

namespace hostload {
namespace {

#ifdef DSK_HAVE_SSSE3_LINES
// One line: its 41 (or 42) bytes held against the line's fixed characters,
// its sixteen digits gathered, checked and turned into four words at once.
__attribute__((target("ssse3"))) std::size_t readShapedLinesSsse3(const char* at, std::size_t lines,
                                                                  bool crLf, std::uint16_t* words,
                                                                  std::uint16_t& checksum) {
    // The fixed characters, 0 where a digit stands; and which bytes count.
    const __m128i fixedA = _mm_setr_epi8('0', 'x', 0, 0, 0, 0, ',', ' ', ' ', '0', 'x', 0, 0, 0, 0, ',');
    const __m128i fixedB = _mm_setr_epi8(' ', ' ', '0', 'x', 0, 0, 0, 0, ',', ' ', ' ', '0', 'x', 0, 0, 0);
    const __m128i fixedC =
        crLf ? _mm_setr_epi8(0, ',', ' ', ' ', '\r', '\n', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0)
             : _mm_setr_epi8(0, ',', ' ', ' ', '\n', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0);
    // Digit positions are masked out: XOR with their 0 leaves the digit itself, which would
    // otherwise count as a mismatch.
    const __m128i fixedMaskA = _mm_setr_epi8(-1, -1, 0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0, 0, 0, -1);
    const __m128i fixedMaskB = _mm_setr_epi8(-1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0, 0);
    const __m128i fixedMaskC = crLf ? _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0)
                                    : _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0);
    // The digits: bytes 2-5 and 11-14 of the line, and 20-23 and 29-32,
    // which are bytes 3-6 and 12-15 of the load from byte 17.
    const __m128i firstHalf = _mm_setr_epi8(2, 3, 4, 5, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i secondHalf = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5, 6, 12, 13, 14, 15);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i lowerA = _mm_set1_epi8('a');
    const __m128i five = _mm_set1_epi8(5);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i ten = _mm_set1_epi8(10);
    // Digit pairs to bytes, then each word's high and low byte, low first.
    const __m128i pairs = _mm_setr_epi8(16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1);
    // The multiply-add leaves each byte in a 16-bit lane, high byte first: the digits 1234 give
    // 0x12 and 0x34. Taking byte 2 and then byte 0 stores 34 12, which is the word 0x1234 on x86.
    const __m128i littleEndian = _mm_setr_epi8(2, 0, 6, 4, 10, 8, 14, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    const std::size_t stride = SHAPED_LINE_SIZE + (crLf ? 1 : 0);

    __m128i folded = _mm_setzero_si128();
    std::size_t line = 0;
    for (; line < lines; ++line, at += stride, words += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        // This load reaches byte 47 of a line that is only 41 or 42 bytes long, so the full window
        // must be readable from the start of the last line asked for, not just from the first.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
        const __m128i fromDigit20 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 17));
        const __m128i wrong = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_xor_si128(a, fixedA), fixedMaskA),
                                                        _mm_and_si128(_mm_xor_si128(b, fixedB), fixedMaskB)),
                                           _mm_and_si128(_mm_xor_si128(c, fixedC), fixedMaskC));
        const __m128i digits =
            _mm_or_si128(_mm_shuffle_epi8(a, firstHalf), _mm_shuffle_epi8(fromDigit20, secondHalf));
        // Unsigned "at most" comparisons, made of a minimum and an equality.
        const __m128i decimal = _mm_sub_epi8(digits, zero);
        const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, nine), decimal);
        // Setting bit 0x20 maps A-F onto a-f, so one range check serves both cases. Bytes below
        // 'a' wrap round to large unsigned values and fail it: '0' gives 0xCF.
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(digits, caseBit), lowerA);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
        const __m128i right =
            _mm_and_si128(_mm_cmpeq_epi8(wrong, _mm_setzero_si128()), _mm_or_si128(isDecimal, isLetter));
        // One bad byte turns the whole line away before anything of it is stored or folded, so
        // words and checksum never take in part of a line.
        if (_mm_movemask_epi8(right) != 0xFFFF)
            break;
        const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                             _mm_and_si128(isLetter, _mm_add_epi8(letter, ten)));
        const __m128i value = _mm_shuffle_epi8(_mm_maddubs_epi16(nibbles, pairs), littleEndian);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(words), value);
        folded = _mm_xor_si128(folded, value);
    }
    // The four words' lanes folded into one.
    folded = _mm_xor_si128(folded, _mm_srli_epi64(folded, 32));
    folded = _mm_xor_si128(folded, _mm_srli_epi64(folded, 16));
    // The low 16 bits now hold the exclusive-or of all words read, and the cast drops the rest.
    // The incoming checksum is folded in too, so it can be carried from call to call.
    checksum = static_cast<std::uint16_t>(checksum ^ _mm_cvtsi128_si32(folded));
    return line;
}
#endif

using ShapedLinesReader = std::size_t (*)(const char* at, std::size_t lines, bool crLf, std::uint16_t* words,
                                          std::uint16_t& checksum);

std::size_t readNoLines(const char*, std::size_t, bool, std::uint16_t*, std::uint16_t&) { return 0; }

ShapedLinesReader chooseReader() {
#ifdef DSK_HAVE_SSSE3_LINES
    // The vector reader is compiled for SSSE3 whatever the rest of the build targets, so it may be
    // chosen only after this test; a CPU without those instructions would fault on them.
    if (__builtin_cpu_supports("ssse3"))
        return readShapedLinesSsse3;
#endif
    return readNoLines;
}

} // namespace

std::size_t readShapedLines(const char* at, std::size_t lines, bool crLf, std::uint16_t* words,
                            std::uint16_t& checksum) {
    static const ShapedLinesReader chosen = chooseReader();
    return chosen(at, lines, crLf, words, checksum);
}

} // namespace hostload
