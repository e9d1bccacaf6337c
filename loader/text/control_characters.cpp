#include "text/control_characters.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_SSE2_FINDER 1
#include <immintrin.h>
#endif

namespace hostload {
namespace {

#ifdef DSK_HAVE_SSE2_FINDER
constexpr std::size_t LANES = 16; // bytes in an SSE2 register
// Four registers a round, so that a text without a control character costs one
// test of the sign bits per 64 bytes.
constexpr std::size_t ROUND = 4 * LANES;

// Sixteen bytes, with the sign bit set in the lanes of control characters. Adding
// with saturation turns a range into a sign: 0x60 added to a byte sets it
// from 0x20 up, past the control characters; 0x7B added to the byte less
// a tab sets it for all but the five bytes of white space.
__attribute__((target("sse2"))) __m128i controlSigns(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i notControl = _mm_adds_epu8(bytes, _mm_set1_epi8(0x80 - ' '));
    const __m128i notSpace =
        _mm_adds_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('\t')), _mm_set1_epi8(0x80 - ('\r' + 1 - '\t')));
    return _mm_or_si128(_mm_andnot_si128(notControl, notSpace),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(DEL))));
}

__attribute__((target("sse2"))) std::size_t findControlCharacterSse2(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + ROUND <= bytes.size(); at += ROUND) {
        const char* const from = bytes.data() + at;
        const __m128i any =
            _mm_or_si128(_mm_or_si128(controlSigns(from), controlSigns(from + LANES)),
                         _mm_or_si128(controlSigns(from + 2 * LANES), controlSigns(from + 3 * LANES)));
        if (_mm_movemask_epi8(any) != 0)
            break; // somewhere in this round: found below
    }
    for (; at + LANES <= bytes.size(); at += LANES)
        if (const int mask = _mm_movemask_epi8(controlSigns(bytes.data() + at)))
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    return at + findControlCharacterPortably(bytes.substr(at));
}

#endif

// Chosen once: a 32-bit x86 build may not assume SSE2.
ControlCharacterFinder fastestFinder() {
    const ControlCharacterFinder sse2 = sse2ControlCharacterFinder();
    return sse2 ? sse2 : findControlCharacterPortably;
}

} // namespace

std::size_t findControlCharacterPortably(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at)
        if (isControlCharacter(static_cast<unsigned char>(bytes[at])))
            return at;
    return bytes.size();
}

ControlCharacterFinder sse2ControlCharacterFinder() {
#ifdef DSK_HAVE_SSE2_FINDER
    if (__builtin_cpu_supports("sse2"))
        return findControlCharacterSse2;
#endif
    return nullptr;
}

std::size_t findControlCharacter(std::string_view bytes) {
    static const ControlCharacterFinder fastest = fastestFinder();
    return fastest(bytes);
}

} // namespace hostload
