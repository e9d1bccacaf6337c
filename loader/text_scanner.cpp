#include "text_scanner.h"

namespace hostload {

bool TextScanner::refill() {
    keepAhead(1);
    return next_ != end_;
}

void TextScanner::keepAhead(std::size_t bytes) {
    if (end_ - next_ >= bytes || !in_.good())
        return;
    std::char_traits<char>::move(buffer_.data(), buffer_.data() + next_, end_ - next_);
    end_ -= next_;
    next_ = 0;
    while (end_ < buffer_.size() && in_.good()) {
        const auto got = in_.rdbuf()->sgetn(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        if (got <= 0) {
            in_.setstate(std::ios::eofbit);
            break;
        }
        end_ += static_cast<std::size_t>(got);
    }
}

TextScanner::WordRead TextScanner::readHexWord(std::uint16_t& word) {
    // Most words, with the white space before them, lie wholly in the next
    // few dozen bytes and are read straight from the buffer; any other word
    // is read a character at a time.
    constexpr std::size_t WINDOW = 64;
    keepAhead(WINDOW);
    const char* const start = buffer_.data() + next_;
    const char* const stop = buffer_.data() + end_;
    const char* at = start;
    int lines = 0;
    auto classAt = [](const char* c) { return CHARACTER_CLASSES[static_cast<unsigned char>(*c)]; };
    for (std::int8_t cls; at < stop && ((cls = classAt(at)) == SPACE_CHARACTER || cls == LINE_END); ++at)
        lines += cls == LINE_END;
    const char* digits = at;
    if (stop - at >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X'))
        digits += 2;
    std::uint16_t value = 0;
    const char* end = digits;
    for (std::int8_t digit; end < stop && (digit = classAt(end)) >= 0; ++end)
        value = static_cast<std::uint16_t>((value << 4) | digit);
    // A word cut by the end of the buffer, or without digits, takes the slow way.
    if (end == stop || end == digits)
        return readHexWordSlowly(word);
    if (*end == ',')
        ++end;
    next_ += static_cast<std::size_t>(end - start);
    line_ += lines;
    word = value;
    return WordRead::Read;
}

TextScanner::WordRead TextScanner::readHexWordSlowly(std::uint16_t& word) {
    skipSpace();
    int c = peek();
    if (c == END)
        return WordRead::End;
    bool anyDigit = false;
    if (c == '0') {
        get();
        anyDigit = true;
        if (peek() == 'x' || peek() == 'X') {
            get();
            anyDigit = false;
        }
    }
    std::uint16_t value = 0;
    for (c = peek(); c != END && hexDigitValue(c) >= 0; c = peek()) {
        value = static_cast<std::uint16_t>((value << 4) | hexDigitValue(c));
        anyDigit = true;
        get();
    }
    if (!anyDigit)
        return WordRead::NotHex;
    if (peek() == ',')
        get();
    word = value;
    return WordRead::Read;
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
        get();
    }
    token.text[token.length] = '\0';
    return true;
}

bool TextScanner::dropRestOfLine() {
    for (;;) {
        // Most of a line is passed over a buffer at a time.
        if (next_ == end_ && !refill())
            return false;
        const char* begin = buffer_.data() + next_;
        const char* stop = static_cast<const char*>(std::char_traits<char>::find(begin, end_ - next_, '\n'));
        if (stop) {
            next_ += static_cast<std::size_t>(stop - begin) + 1;
            ++line_;
            return true;
        }
        next_ = end_;
    }
}

} // namespace hostload
