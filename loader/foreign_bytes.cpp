#include "foreign_bytes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_VECTOR_FINDERS 1
#include <immintrin.h>
#endif

namespace hostload {
namespace {

#ifdef DSK_HAVE_VECTOR_FINDERS
constexpr std::size_t LANES = 16; // bytes in an SSE2 register
// Four registers a round, so that a text without a foreign byte costs one
// test of the sign bits per 64 bytes.
constexpr std::size_t ROUND = 4 * LANES;

// Sixteen bytes, with the sign bit set in the lanes of foreign ones. Adding
// with saturation turns a range into a sign: 0x60 added to a byte sets it
// from 0x20 up, past the control characters; 0x7B added to the byte less
// a tab sets it for all but the five bytes of white space.
__attribute__((target("sse2"))) __m128i foreignSigns(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i notControl = _mm_adds_epu8(bytes, _mm_set1_epi8(0x80 - ' '));
    const __m128i notSpace =
        _mm_adds_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('\t')), _mm_set1_epi8(0x80 - ('\r' + 1 - '\t')));
    return _mm_or_si128(_mm_andnot_si128(notControl, notSpace),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(DEL))));
}

__attribute__((target("sse2"))) std::size_t findForeignByteSse2(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + ROUND <= bytes.size(); at += ROUND) {
        const char* const from = bytes.data() + at;
        const __m128i any =
            _mm_or_si128(_mm_or_si128(foreignSigns(from), foreignSigns(from + LANES)),
                         _mm_or_si128(foreignSigns(from + 2 * LANES), foreignSigns(from + 3 * LANES)));
        if (_mm_movemask_epi8(any) != 0)
            break; // somewhere in this round: found below
    }
    for (; at + LANES <= bytes.size(); at += LANES)
        if (const int mask = _mm_movemask_epi8(foreignSigns(bytes.data() + at)))
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    return at + findForeignBytePortably(bytes.substr(at));
}

// The same test on 32 bytes at a time, a round in two registers, which
// halves its cost. The round that holds a foreign byte, and the rest, are
// left to the SSE2 finder, which says where it stands.
__attribute__((target("avx2"))) __m256i foreignSigns32(const char* at) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i notControl = _mm256_adds_epu8(bytes, _mm256_set1_epi8(0x80 - ' '));
    const __m256i notSpace = _mm256_adds_epu8(_mm256_sub_epi8(bytes, _mm256_set1_epi8('\t')),
                                              _mm256_set1_epi8(0x80 - ('\r' + 1 - '\t')));
    return _mm256_or_si256(_mm256_andnot_si256(notControl, notSpace),
                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(DEL))));
}

__attribute__((target("avx2"))) std::size_t findForeignByteAvx2(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + ROUND <= bytes.size(); at += ROUND) {
        const char* const from = bytes.data() + at;
        if (_mm256_movemask_epi8(_mm256_or_si256(foreignSigns32(from), foreignSigns32(from + 2 * LANES))) !=
            0)
            break;
    }
    return at + findForeignByteSse2(bytes.substr(at));
}
#endif

// Chosen once: a 32-bit x86 build may not assume SSE2, nor any build AVX2.
ForeignByteFinder fastestFinder() {
    if (const ForeignByteFinder avx2 = avx2ForeignByteFinder())
        return avx2;
    if (const ForeignByteFinder sse2 = sse2ForeignByteFinder())
        return sse2;
    return findForeignBytePortably;
}

} // namespace

std::size_t findForeignBytePortably(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at)
        if (isForeignByte(static_cast<unsigned char>(bytes[at])))
            return at;
    return bytes.size();
}

ForeignByteFinder sse2ForeignByteFinder() {
#ifdef DSK_HAVE_VECTOR_FINDERS
    if (__builtin_cpu_supports("sse2"))
        return findForeignByteSse2;
#endif
    return nullptr;
}

ForeignByteFinder avx2ForeignByteFinder() {
#ifdef DSK_HAVE_VECTOR_FINDERS
    if (__builtin_cpu_supports("avx2"))
        return findForeignByteAvx2;
#endif
    return nullptr;
}

std::size_t findForeignByte(std::string_view bytes) {
    static const ForeignByteFinder fastest = fastestFinder();
    return fastest(bytes);
}

} // namespace hostload
