#include "text_scanner.h"

#include "file_calls.h"
#include "hex_number.h"
#include "shaped_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DSK_HAVE_SSE2_FINDER 1
#include <emmintrin.h>
#endif
// Where AddressSanitizer runs, the bytes past what is checked are poisoned:
// a read of them, a fast path's included, is reported.
#if defined(__SANITIZE_ADDRESS__)
#define DSK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DSK_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef DSK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace hostload {
namespace {

constexpr char DEL = 0x7F;

// A byte that no boot text holds: a control character (below a space) other
// than the white space of a text, and DEL.
constexpr bool isForeign(unsigned char c) { return (c < ' ' && !(c >= '\t' && c <= '\r')) || c == DEL; }

std::size_t findForeignBytePortably(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at)
        if (isForeign(static_cast<unsigned char>(bytes[at])))
            return at;
    return bytes.size();
}

#ifdef DSK_HAVE_SSE2_FINDER
// Sixteen bytes, with the sign bit set in the lanes of foreign ones. Adding
// with saturation turns a range into a sign: 0x60 added to a byte sets it
// from 0x20 up, past the control characters; 0x7B added to the byte less
// a tab sets it for all but the five bytes of white space.
__attribute__((target("sse2"))) __m128i foreignSigns(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i notControl = _mm_adds_epu8(bytes, _mm_set1_epi8(0x80 - ' '));
    const __m128i notSpace =
        _mm_adds_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('\t')), _mm_set1_epi8(0x80 - ('\r' + 1 - '\t')));
    return _mm_or_si128(_mm_andnot_si128(notControl, notSpace), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(DEL)));
}

constexpr std::size_t LANES = 16; // bytes in a register
// Four registers a round, so that a text without a foreign byte costs one
// test of the sign bits per 64 bytes.
constexpr std::size_t ROUND = 4 * LANES;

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
#endif

// The position of the first foreign byte of `bytes`, or bytes.size(). Every
// byte of the text passes through here once, so 64 at a time where the CPU
// can (chosen once, at run time: a 32-bit x86 build may not assume SSE2).
std::size_t findForeignByte(std::string_view bytes) {
#ifdef DSK_HAVE_SSE2_FINDER
    static const bool sse2 = __builtin_cpu_supports("sse2");
    if (sse2)
        return findForeignByteSse2(bytes);
#endif
    return findForeignBytePortably(bytes);
}

constexpr unsigned char CTRL_Z = 0x1A;

std::string foreignByteReason(unsigned char byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + DIGITS[byte >> 4] + DIGITS[byte & 0xF] +
           " is a control character, which no boot text holds";
}

std::string readFailure(int error) { return "reading the text failed: " + errorText(error); }

} // namespace

TextScanner::TextScanner(ByteSource& source) : source_(source) { hideUnchecked(true); }

TextScanner::~TextScanner() {
    end_ = 0;
    hideUnchecked(false);
}

void TextScanner::hideUnchecked([[maybe_unused]] bool hidden) {
#ifdef DSK_ADDRESS_SANITIZER
    char* const from = buffer_.data() + end_;
    const std::size_t bytes = buffer_.size() - end_;
    if (hidden)
        __asan_poison_memory_region(from, bytes);
    else
        __asan_unpoison_memory_region(from, bytes);
#endif
}

bool TextScanner::readChecked() {
    if (ended_)
        return false;
    // Keep what has not been handed out, and read behind it.
    if (next_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + next_, end_ - next_);
        end_ -= next_;
        next_ = 0;
    }
    if (end_ == buffer_.size())
        return false;
    hideUnchecked(false);
    const SourceRead got = source_.read(std::span(buffer_).subspan(end_));
    if (got.error != 0 || got.bytes == 0)
        endText(got.error != 0 ? readFailure(got.error) : std::string());
    else
        check(got.bytes);
    hideUnchecked(true);
    return !ended_;
}

void TextScanner::check(std::size_t bytes) {
    const std::size_t foreign = findForeignByte({buffer_.data() + end_, bytes});
    end_ += foreign;
    if (foreign == bytes)
        return;
    const auto byte = static_cast<unsigned char>(buffer_[end_]);
    if (byte == CTRL_Z && foreign + 1 == bytes) {
        // A Ctrl-Z ends the text only as the file's last byte: read on to see.
        std::array<char, 1> after{};
        const SourceRead more = source_.read(after);
        endText(more.error != 0  ? readFailure(more.error)
                : more.bytes > 0 ? foreignByteReason(byte)
                                 : std::string());
    } else {
        endText(foreignByteReason(byte));
    }
}

void TextScanner::endText(std::string reason) {
    ended_ = true;
    endReason_ = std::move(reason);
}

bool TextScanner::fill(std::size_t bytes) {
    while (end_ - next_ < bytes)
        if (!readChecked())
            break;
    if (next_ < end_)
        return true;
    // Nothing more to hand out: say why, unless the file simply ended.
    if (!endReason_.empty() && !problem_)
        problem_ = TextProblem{line_, endReason_};
    return false;
}

bool TextScanner::readToken(Token& token) {
    skipSpace();
    token.length = 0;
    token.truncated = false;
    token.line = line_;
    if (peek() == END)
        return false;
    for (int c = peek(); c != END && !isSpace(c); c = peek()) {
        if (token.length + 1 < LOADER_TOKEN_SIZE)
            token.text[token.length++] = static_cast<char>(c);
        else
            token.truncated = true;
        ++next_;
    }
    token.text[token.length] = '\0';
    return true;
}

bool TextScanner::dropRestOfLine() {
    // Most of a line is passed over a buffer at a time.
    while (next_ < end_ || fill(1)) {
        const char* begin = buffer_.data() + next_;
        if (const void* lineEnd = std::memchr(begin, '\n', end_ - next_)) {
            next_ += static_cast<std::size_t>(static_cast<const char*>(lineEnd) - begin) + 1;
            ++line_;
            return true;
        }
        next_ = end_;
    }
    return false;
}

std::size_t TextScanner::readShapedWords(std::span<std::uint16_t> into, std::uint16_t& checksum) {
    std::size_t count = 0;
    while (count < into.size() && fill(SHAPED_LINE_WINDOW) && end_ - next_ >= SHAPED_LINE_WINDOW) {
        const std::string_view ahead(buffer_.data() + next_, end_ - next_);
        // Whole lines from a line's first word on: a block's lines begin at
        // its first word and every fourth after it. Its last line is never a
        // whole one: no further line follows.
        if (count % WORDS_PER_LINE == 0 && into.size() - count > WORDS_PER_LINE) {
            const bool crLf = ahead[LINE_BREAK_AT] == '\r';
            const std::size_t stride = shapedLineSize(crLf);
            const std::size_t inBuffer = (ahead.size() - SHAPED_LINE_WINDOW) / stride + 1;
            const std::size_t wanted = std::min((into.size() - count - 1) / WORDS_PER_LINE, inBuffer);
            const std::size_t lines = readShapedLines(ahead.data(), wanted, crLf, &into[count], checksum);
            count += lines * WORDS_PER_LINE;
            next_ += lines * stride;
            line_ += lines; // one line end each
            if (lines > 0)
                continue;
        }
        // One word and the gap behind it: on a block's last line, or on a
        // line that is not whole, up to where it breaks its shape.
        const auto word = shapedWord(ahead);
        if (!word)
            break;
        into[count++] = *word;
        checksum = static_cast<std::uint16_t>(checksum ^ *word);
        next_ += ahead.substr(WORD_SIZE).starts_with(WORD_GAP) ? WORD_STEP : WORD_SIZE;
    }
    return count;
}

HexWord TextScanner::readHexWord() {
    skipSpace();
    if (peek() == END)
        return {};
    HexNumber number;
    for (;;) {
        const std::string_view ahead(buffer_.data() + next_, end_ - next_);
        const std::size_t taken = number.feed(ahead);
        next_ += taken;
        if (taken < ahead.size() || !fill(1))
            break;
    }
    if (!number.isNumber())
        return {HexWord::Read::NotHex};
    const bool comma = peek() == ',';
    if (comma)
        ++next_;
    return {HexWord::Read::Word, static_cast<std::uint16_t>(number.value()),
            number.hasPrefix() && number.digits() == 4 && comma};
}

} // namespace hostload
