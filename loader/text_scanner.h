// A buffered reader of the boot text that knows which line it is on. It
// reads the stream in fixed pieces, never a whole file, and keeps tokens in
// a fixed buffer: nothing it reads can overrun anything.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <string_view>

namespace hostload {

inline constexpr std::size_t LOADER_TOKEN_SIZE = 20; // a token of 19 characters and its end

// A whitespace-delimited token. A longer token is read whole but only its
// first 19 characters are kept; `truncated` says so.
struct Token {
    std::array<char, LOADER_TOKEN_SIZE> text{};
    std::size_t length = 0; // characters kept
    bool truncated = false;
    int line = 0;
    std::string_view view() const { return {text.data(), length}; }
};

class TextScanner {
public:
    static constexpr int END = -1;

    explicit TextScanner(std::istream& in) : in_(in) {}

    int peek() {
        if (next_ == end_ && !refill())
            return END;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    int get() {
        const int c = peek();
        if (c != END) {
            ++next_;
            if (c == '\n')
                ++line_;
        }
        return c;
    }
    int line() const { return line_; }

    // Space, tab, CR, LF, VT and FF all separate tokens, so CR LF line ends
    // read as LF ones do.
    static bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skipSpace() {
        while (isSpace(peek()))
            get();
    }
    // Skips blanks but stays on the line.
    void skipBlanks() {
        for (int c = peek(); isSpace(c) && c != '\n'; c = peek())
            get();
    }
    // false at the end of the text.
    bool readToken(Token& token);
    // Passes over the rest of the line and its line end; false when the
    // text ends first.
    bool dropRestOfLine();

private:
    bool refill();

    std::istream& in_;
    std::array<char, 65536> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    int line_ = 1;
};

} // namespace hostload
