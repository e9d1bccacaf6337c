// A buffered reader of the boot text that knows which line it is on. It
// reads the stream in fixed pieces, never a whole file, and keeps tokens in
// a fixed buffer: nothing it reads can overrun anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace hostload {

inline constexpr std::size_t LOADER_TOKEN_SIZE = 20; // a token of 19 characters and its end

// What each byte of the text is: the value of a hexadecimal digit (0 to
// 15), or one of the classes below. A table, because a boot text holds
// millions of these characters.
inline constexpr std::int8_t OTHER_CHARACTER = -1;
inline constexpr std::int8_t SPACE_CHARACTER = -2;
inline constexpr std::int8_t LINE_END = -3;
inline constexpr auto CHARACTER_CLASSES = [] {
    std::array<std::int8_t, 256> classes{};
    for (auto& c : classes)
        c = OTHER_CHARACTER;
    for (int c = 0; c < 10; ++c)
        classes['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        classes['a' + c] = static_cast<std::int8_t>(10 + c);
        classes['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    // Space, tab, CR, LF, VT and FF all separate tokens, so CR LF line ends
    // read as LF ones do.
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f'})
        classes[c] = SPACE_CHARACTER;
    classes['\n'] = LINE_END;
    return classes;
}();

constexpr std::int8_t classOf(int c) {
    return c < 0 || c > 255 ? OTHER_CHARACTER : CHARACTER_CLASSES[static_cast<std::size_t>(c)];
}

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hexDigitValue(int c) {
    const std::int8_t value = classOf(c);
    return value >= 0 ? value : -1;
}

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

    static bool isSpace(int c) {
        const std::int8_t cls = classOf(c);
        return cls == SPACE_CHARACTER || cls == LINE_END;
    }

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

    enum class WordRead { Read, End, NotHex };
    // A data word: white space, an optional 0x, hexadecimal digits of which
    // the low 16 bits are kept, and an optional comma right behind them.
    WordRead readHexWord(std::uint16_t& word);
    // Passes over the rest of the line and its line end; false when the
    // text ends first.
    bool dropRestOfLine();

private:
    bool refill();
    // Moves what is left to the front and reads more behind it, so that at
    // least `bytes` lie ahead unless the text ends first.
    void keepAhead(std::size_t bytes);
    WordRead readHexWordSlowly(std::uint16_t& word);

    std::istream& in_;
    std::array<char, 65536> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    int line_ = 1;
};

} // namespace hostload
