#include "text_scanner.h"

namespace hostload {

bool TextScanner::refill() {
    if (!in_.good())
        return false;
    const auto got = in_.rdbuf()->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (got <= 0) {
        in_.setstate(std::ios::eofbit);
        return false;
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(got);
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
