// A buffered reader of the boot text that knows which line it is on. It
// reads its source in fixed pieces, never a whole file, and keeps tokens in
// a fixed buffer: nothing it reads can overrun anything.
//
// A boot text is plain text. Each piece is checked as it enters the
// buffer, and the readable part ends at its first byte that no boot text
// holds (a NUL or another control character besides tab, line feed,
// vertical tab, form feed and carriage return): nothing from there on is
// read by anything, fast paths included. Once the text is read up to that
// point it ends, and problem() says why. A Ctrl-Z (0x1A) that is the file's
// last byte, as some Windows editors write, is just the end. A read that
// fails ends the text the same way, with its error.
#pragma once

#include "text/byte_source.h"
#include "text/control_characters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hostload {

// A token of 19 characters and its end. Every token the format writes is
// shorter (the longest, a destination of 0x and eight digits, takes ten),
// and so is any number of 64 bits with its 0x; of a longer token the first
// 19 characters are kept, enough to show it in a refusal.
inline constexpr std::size_t LOADER_TOKEN_SIZE = 20;

// A whitespace-delimited token. A longer token is read whole but only its
// first 19 characters are kept; `truncated` says so.
struct Token {
    std::array<char, LOADER_TOKEN_SIZE> text{};
    std::size_t length = 0; // characters kept
    bool truncated = false;
    std::uint64_t line = 0;
    std::string_view view() const { return {text.data(), length}; }
};

// Why the text ended before its file did, and where.
struct TextProblem {
    std::uint64_t line = 0;
    std::string reason;
    std::uint64_t offset = 0; // of the byte, or of the read that failed, in the text
    int byte = 0;             // the byte no boot text holds; NO_BYTE for a failed read
};

// A data word as the general reader found it.
struct HexWord {
    enum class Read { Word, End, NotHex };
    Read read = Read::End;
    std::uint16_t value = 0; // the low 16 bits of the number
    // "0x", four digits and the comma, as the boot text's writer writes a
    // word: only such a last word may end a file that a cut could have shortened.
    bool asWritten = false;
};

class TextScanner {
public:
    static constexpr int END = -1;
    static constexpr int NO_BYTE = -1; // where the text ends at no byte of its own
    // The most bytes read from the source at a time: enough that the cost of
    // a read call vanishes against the bytes it brings (a full block of 2000
    // words takes about 20 KB), small enough for the reader to hold without
    // allocating.
    static constexpr std::size_t BUFFER_SIZE = 131072;

    explicit TextScanner(ByteSource& source);
    ~TextScanner();
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    int peek() {
        if (next_ == end_ && !fill(1))
            return END;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    int get() {
        const int c = peek();
        if (c != END) {
            ++next_;
            line_ += c == '\n';
        }
        return c;
    }
    std::uint64_t line() const { return line_; }
    // Set once the text has ended early: a byte no boot text holds, or a read error.
    const std::optional<TextProblem>& problem() const { return problem_; }

    void skipSpace() {
        do {
            for (; next_ < end_ && isWhiteSpace(static_cast<unsigned char>(buffer_[next_])); ++next_)
                line_ += buffer_[next_] == '\n';
        } while (next_ == end_ && fill(1));
    }
    // Skips blanks but stays on the line.
    void skipBlanks() {
        for (int c = peek(); isWhiteSpace(c) && c != '\n'; c = peek())
            get();
    }
    // false at the end of the text.
    bool readToken(Token& token);
    // Passes over the rest of the line and its line end; false when the
    // text ends first.
    bool dropRestOfLine();

    // The fast case of the data words: as many as stand in the buffer
    // exactly as the writer writes them ("0xHHHH," each, then two spaces,
    // and a line end and four spaces after every fourth), up to
    // into.size(); whole lines at a time (written_lines). Returns how many
    // it read; it stops before anything else, for readHexWord to read.
    std::size_t readWordsAsWritten(std::span<std::uint16_t> into);
    // A data word, read by the one rule for numbers: white space, then a
    // hexadecimal number, then an optional comma right behind it.
    HexWord readHexWord();

private:
    // Makes `bytes` bytes lie ahead, or as many as the text still has;
    // false when none does. Only then does problem() tell why the text ended.
    bool fill(std::size_t bytes);
    // Reads a piece of the source behind what is readable and checks it.
    // false when the text can give nothing more for now.
    bool readChecked();
    // Takes the `bytes` just read behind end_ up to the first control character,
    // which ends the text.
    void check(std::size_t bytes);
    // Ends the readable part at end_: at `byte`, or (NO_BYTE) at a failed read or the end.
    void endText(std::string reason, int byte);
    // Makes the bytes from end_ on unreadable to the sanitizer, or readable
    // again for a read into them; nothing elsewhere.
    void hideUnchecked(bool hidden);

    ByteSource& source_;
    std::array<char, BUFFER_SIZE> buffer_;
    std::size_t next_ = 0;          // the next byte handed out
    std::size_t end_ = 0;           // the end of the bytes read and checked: nothing at or past it is read
    std::uint64_t bufferStart_ = 0; // where in the text the buffer's first byte is
    bool ended_ = false;            // the text has nothing after end_
    std::string endReason_;         // why, when the text ended before its file did
    int endByte_ = NO_BYTE;
    std::uint64_t line_ = 1;
    std::optional<TextProblem> problem_;
};

} // namespace hostload
