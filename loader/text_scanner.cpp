#include "text_scanner.h"

#include "file_source.h"
#include "hex_number.h"
#include "shaped_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hostload {
namespace {

// A byte that no boot text holds: a control character other than the white
// space of a text, and DEL.
constexpr bool isForeign(unsigned char c) { return (c < 0x20 && !(c >= '\t' && c <= '\r')) || c == 0x7F; }

// The position of the first foreign byte of `bytes`, or bytes.size(). Every
// byte of the text passes through here once, so sixteen at a time where the
// host can.
std::size_t findForeignByte(std::string_view bytes) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i firstSpace = _mm_set1_epi8('\t');
    const __m128i spaces = _mm_set1_epi8('\r' - '\t');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        // Unsigned comparisons, made of a minimum and an equality.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
        const __m128i fromTab = _mm_sub_epi8(v, firstSpace);
        const __m128i space = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, spaces), fromTab);
        const __m128i foreign = _mm_or_si128(_mm_andnot_si128(space, control), _mm_cmpeq_epi8(v, del));
        if (const int mask = _mm_movemask_epi8(foreign))
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; at < bytes.size(); ++at)
        if (isForeign(static_cast<unsigned char>(bytes[at])))
            return at;
    return bytes.size();
}

std::string foreignByteReason(unsigned char byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + DIGITS[byte >> 4] + DIGITS[byte & 0xF] +
           " is a control character, which no boot text holds";
}

} // namespace

bool TextScanner::readMore() {
    if (sourceEnded_)
        return false;
    // Keep what has not been handed out, and read behind it.
    if (next_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + next_, read_ - next_);
        end_ -= next_;
        read_ -= next_;
        next_ = 0;
    }
    if (read_ == buffer_.size())
        return false;
    const SourceRead got = source_.read(std::span(buffer_).subspan(read_));
    if (got.error != 0 || got.bytes == 0) {
        sourceEnded_ = true;
        readError_ = got.error;
        return false;
    }
    read_ += got.bytes;
    return true;
}

bool TextScanner::fill(std::size_t bytes) {
    // Bytes are looked at for foreign ones only as they are needed, a few
    // hundred at a time: the shaped data lines, most of a text, are
    // checked byte for byte by their reader instead.
    constexpr std::size_t LOOK_AHEAD = 256;
    while (end_ - next_ < bytes) {
        if (!foreignFound_ && end_ < read_) {
            const std::size_t upTo = std::min(read_, end_ + std::max(bytes, LOOK_AHEAD));
            end_ += findForeignByte({buffer_.data() + end_, upTo - end_});
            foreignFound_ = end_ < upTo;
            continue;
        }
        // A Ctrl-Z ends the text only as the file's last byte: read on to see.
        if ((foreignFound_ && !ctrlZLastRead()) || !readMore())
            break;
    }
    if (next_ < end_)
        return true;
    // Nothing more to hand out: say why, unless the file simply ended.
    if (readError_ != 0 && !problem_)
        problem_ = TextProblem{line_, "reading the text failed: " + errorText(readError_)};
    else if (foreignFound_ && !problem_ && !(ctrlZLastRead() && sourceEnded_))
        problem_ = TextProblem{line_, foreignByteReason(static_cast<unsigned char>(buffer_[end_]))};
    return false;
}

bool TextScanner::fillUnchecked(std::size_t bytes) {
    while (read_ - next_ < bytes)
        if (!readMore())
            return false;
    return true;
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
    // These read bytes not yet looked at for foreign ones: what they take
    // matches their shape byte for byte, which no foreign byte does.
    std::size_t count = 0;
    while (count < into.size() && fillUnchecked(SHAPED_LINE_WINDOW)) {
        const char* at = buffer_.data() + next_;
        // Whole lines where the CPU can, from a line's first word on: a
        // block's lines begin at its first word and every fourth after it.
        // Its last line is never a whole one: no further line follows.
        if (count % 4 == 0 && into.size() - count > 4) {
            const bool crLf = at[36] == '\r';
            const std::size_t stride = SHAPED_LINE_SIZE + (crLf ? 1 : 0);
            const std::size_t inBuffer = (read_ - next_ - SHAPED_LINE_WINDOW) / stride + 1;
            const std::size_t wanted = std::min((into.size() - count - 1) / 4, inBuffer);
            const std::size_t lines = readShapedLines(at, wanted, crLf, &into[count], checksum);
            count += 4 * lines;
            next_ += lines * stride;
            end_ = std::max(end_, next_);
            line_ += lines;
            if (lines > 0)
                continue;
        }
        // One word, and the white space after it when a further word
        // follows in the same shape: two spaces, or the line end and four.
        if (at[0] != '0' || at[1] != 'x' || at[6] != ',')
            break;
        const int high = hexDigitValue(static_cast<unsigned char>(at[2]));
        const int upper = hexDigitValue(static_cast<unsigned char>(at[3]));
        const int lower = hexDigitValue(static_cast<unsigned char>(at[4]));
        const int low = hexDigitValue(static_cast<unsigned char>(at[5]));
        if ((high | upper | lower | low) < 0)
            break;
        const auto value = static_cast<std::uint16_t>(high << 12 | upper << 8 | lower << 4 | low);
        into[count++] = value;
        checksum = static_cast<std::uint16_t>(checksum ^ value);
        std::size_t step = 7;
        if (at[7] == ' ' && at[8] == ' ') {
            if (at[9] == '0')
                step = 9;
            else if (at[9] == '\n' && std::memcmp(at + 10, "    ", 4) == 0)
                step = 14;
            else if (at[9] == '\r' && at[10] == '\n' && std::memcmp(at + 11, "    ", 4) == 0)
                step = 15;
        }
        line_ += step > 9;
        next_ += step;
        end_ = std::max(end_, next_);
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
