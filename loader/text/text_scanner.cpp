#include "text/text_scanner.h"

#include "text/hex_number.h"
#include "text/written_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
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

constexpr unsigned char CTRL_Z = 0x1A;

std::string controlCharacterReason(unsigned char byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + DIGITS[byte >> 4] + DIGITS[byte & 0xF] +
           " is a control character, which no boot text holds";
}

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
        bufferStart_ += next_;
        next_ = 0;
    }
    if (end_ == buffer_.size())
        return false;
    hideUnchecked(false);
    const SourceRead got = source_.read(std::span(buffer_).subspan(end_));
    if (!got.failure.empty())
        endText(readFailure(got.failure), NO_BYTE);
    else if (got.bytes == 0)
        endText({}, NO_BYTE);
    else
        check(got.bytes);
    hideUnchecked(true);
    return !ended_;
}

void TextScanner::check(std::size_t bytes) {
    const std::size_t clean = findControlCharacter({buffer_.data() + end_, bytes});
    end_ += clean;
    if (clean == bytes)
        return;
    const auto byte = static_cast<unsigned char>(buffer_[end_]);
    if (byte == CTRL_Z && clean + 1 == bytes) {
        // A Ctrl-Z ends the text only as the file's last byte: read on to see.
        std::array<char, 1> after{};
        const SourceRead more = source_.read(after);
        if (!more.failure.empty())
            endText(readFailure(more.failure), NO_BYTE);
        else
            endText(more.bytes > 0 ? controlCharacterReason(byte) : std::string(), byte);
    } else {
        endText(controlCharacterReason(byte), byte);
    }
}

void TextScanner::endText(std::string reason, int byte) {
    ended_ = true;
    endReason_ = std::move(reason);
    endByte_ = byte;
}

bool TextScanner::fill(std::size_t bytes) {
    while (end_ - next_ < bytes)
        if (!readChecked())
            break;
    if (next_ < end_)
        return true;
    // Nothing more to hand out: say why, unless the file simply ended.
    if (!endReason_.empty() && !problem_)
        problem_ = TextProblem{line_, endReason_, bufferStart_ + end_, endByte_};
    return false;
}

bool TextScanner::readToken(Token& token) {
    skipSpace();
    token.length = 0;
    token.truncated = false;
    token.line = line_;
    if (peek() == END)
        return false;
    for (int c = peek(); c != END && !isWhiteSpace(c); c = peek()) {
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

std::size_t TextScanner::readWordsAsWritten(std::span<std::uint16_t> into) {
    std::size_t count = 0;
    while (count < into.size() && fill(LINE_WINDOW) && end_ - next_ >= LINE_WINDOW) {
        const std::string_view ahead(buffer_.data() + next_, end_ - next_);
        // Whole lines from a line's first word on: a block's lines begin at
        // its first word and every fourth after it. Its last line is never a
        // whole one: no further line follows.
        if (count % WORDS_PER_LINE == 0 && into.size() - count > WORDS_PER_LINE) {
            const bool crLf = ahead[LINE_BREAK_AT] == '\r';
            const std::size_t stride = writtenLineSize(crLf);
            const std::size_t inBuffer = (ahead.size() - LINE_WINDOW) / stride + 1;
            const std::size_t wanted = std::min((into.size() - count - 1) / WORDS_PER_LINE, inBuffer);
            const std::size_t lines = readWrittenLines(ahead.data(), wanted, crLf, &into[count]);
            count += lines * WORDS_PER_LINE;
            next_ += lines * stride;
            line_ += lines; // one line end each
            if (lines > 0)
                continue;
        }
        // One word and the gap behind it: on a block's last line, or on a
        // line that is not whole, up to where it parts from the writer's layout.
        const auto word = wordAsWritten(ahead);
        if (!word)
            break;
        into[count++] = *word;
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
