/*
 * Turns the boot text into blocks, one for each successful call of next(), which looks for a
 * block's start, reads the header fields in their fixed order, then the words, and compares the
 * XOR of the words with the checksum line. The block is filled in only once all of that agrees.
 * The helpers store a refusal and return false, so their callers only have to pass Refused on. The
 * current token, the length and the word buffer are members that these steps share and overwrite.
 */
#include "boot_text_reader.h"

#include <algorithm>
#include <cstdio>

namespace hostload {
namespace {

constexpr std::string_view SECTION_PREFIX = "Section";

// The keywords of a block's lines after its src_addr line.
constexpr std::string_view BLOCK_LINE_KEYWORDS[] = {"length", "dest_addr", "space", "checksum"};

// Quotes a token for a refusal; dots before the closing quote show that the token was cut short.
std::string shown(const Token& token) {
    std::string text(1, '"');
    text.append(token.view());
    text.append(token.truncated ? "...\"" : "\"");
    return text;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// A whole token that is a hexadecimal number, with or without 0x. Values
// too large for 36 bits read as that limit: larger than any field allows.
bool parseHex(const Token& token, std::uint64_t& value) {
    std::string_view text = token.view();
    if (token.truncated)
        return false;
    // The size test leaves a bare "0x" whole, so its x fails as a digit below. "0x80" and "80"
    // both give 0x80.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty())
        return false;
    constexpr std::uint64_t LIMIT = 0xFFFFFFFFFull;
    value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        // Above 0xFFFFFFFF one more digit would pass 36 bits, so the value sticks at LIMIT from
        // there on. Nine digits still read exactly: 0x100000000 is kept as it is, and the
        // destination check then refuses it.
        value = value > (LIMIT >> 4) ? LIMIT : (value << 4) | static_cast<unsigned>(digit);
    }
    return true;
}

// "(N)", the decimal copy of the length.
bool parseDecimalCopy(const Token& token, std::uint64_t& value) {
    std::string_view text = token.view();
    // Three characters are the least that can hold a digit, as in "(8)"; "()" is refused here.
    if (token.truncated || text.size() < 3 || text.front() != '(' || text.back() != ')')
        return false;
    text = text.substr(1, text.size() - 2);
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

} // namespace

BootTextReader::Next BootTextReader::refuse(int line, std::string reason) {
    fail(line, std::move(reason));
    return Next::Refused;
}

// Returning false lets a bool helper record its refusal and leave in one statement; refuse does
// the same for functions that return Next.
bool BootTextReader::fail(int line, std::string reason) {
    refusal_ = {line, std::move(reason)};
    return false;
}

BootTextReader::Next BootTextReader::next() {
    while (scanner_.readToken(token_)) {
        const std::string_view text = token_.view();
        // Cleared before anything is parsed, so after a refusal block() is empty and does not
        // still show the previous block.
        block_ = LoaderBlock{};
        // Only the prefix is compared, so "Section3" starts a block, and so does a truncated token
        // that begins this way.
        if (text.substr(0, SECTION_PREFIX.size()) == SECTION_PREFIX) {
            // The rest of the section line, then the src_addr line.
            if (!scanner_.dropRestOfLine() || !scanner_.dropRestOfLine())
                return refuse(scanner_.line(), "the block header ends early");
            return readBlockFromLengthLine();
        }
        if (text == "src_addr" && !token_.truncated) {
            if (!scanner_.dropRestOfLine())
                return refuse(scanner_.line(), "the block header ends early");
            return readBlockFromLengthLine();
        }
        for (std::string_view keyword : BLOCK_LINE_KEYWORDS)
            if (text == keyword && !token_.truncated)
                return refuse(token_.line, "a " + shown(token_) +
                                               " line outside a block: the block's src_addr line is "
                                               "missing or damaged");
    }
    return Next::End;
}

// Takes exactly one token, which must match whole; a truncated token fails even if the part that
// was kept looks right.
bool BootTextReader::expect(std::string_view keyword) {
    if (!scanner_.readToken(token_))
        return fail(scanner_.line(), "the block header ends early");
    if (token_.truncated || token_.view() != keyword)
        return fail(token_.line, "expected \"" + std::string(keyword) + "\" but found " + shown(token_));
    return true;
}

bool BootTextReader::readHexField(const char* field, std::uint64_t& value) {
    if (!scanner_.readToken(token_))
        return fail(scanner_.line(), "the block header ends early");
    if (!parseHex(token_, value))
        return fail(token_.line, std::string("the ") + field + " " + shown(token_) +
                                     " is not a hexadecimal number");
    return true;
}

BootTextReader::Next BootTextReader::readBlockFromLengthLine() {
    std::uint64_t length = 0;
    std::uint64_t destination = 0;
    if (!expect("length") || !expect("=") || !readHexField("length", length))
        return Next::Refused;
    const int lengthLine = token_.line;
    // Checked before any word is stored, because the length bounds the index into words_ and is
    // narrowed to a signed 32-bit value below. 0x4E20 (20000) passes and 0x4E21 is refused.
    if (length > static_cast<std::uint64_t>(LOADER_BLOCK_CAPACITY))
        return refuse(lengthLine, "the length " + hex(length) + " is more than " +
                                      std::to_string(LOADER_BLOCK_CAPACITY) + " words");
    if (!scanner_.readToken(token_))
        return refuse(scanner_.line(), "the block header ends early");
    std::uint64_t decimalCopy = 0;
    // The header gives the length twice, so damage to one copy shows: 0x10 must be followed by
    // (16).
    if (!parseDecimalCopy(token_, decimalCopy) || decimalCopy != length)
        return refuse(token_.line, "the decimal length " + shown(token_) + " does not match the length " +
                                       hex(length) + " (" + std::to_string(length) + ")");

    if (!expect("dest_addr") || !expect("=") || !readHexField("destination", destination))
        return Next::Refused;
    if (destination > 0xFFFFFFFFull)
        return refuse(token_.line, "the destination " + shown(token_) + " does not fit in 32 bits");
    // The space value is never used; the line of four spaces follows.
    if (!expect("space"))
        return Next::Refused;
    if (!scanner_.dropRestOfLine() || !scanner_.dropRestOfLine())
        return refuse(scanner_.line(), "the block header ends early");

    // Set before the calls below, since readWords, checkChecksum and wordName all take the block's
    // size from it.
    length_ = static_cast<std::int32_t>(length);
    if (!readWords() || !checkChecksum())
        return Next::Refused;
    // The buffer is reused, so words of a longer earlier block may lie behind these; the span ends
    // at length_. A length of zero gives an empty span.
    block_.words = std::span(words_).first(static_cast<std::size_t>(length_));
    block_.destination = static_cast<std::uint32_t>(destination);
    return Next::Block;
}

bool BootTextReader::readWords() {
    for (std::int32_t i = 0; i < length_; ++i) {
        // Only the low 16 bits of a longer number are kept, as the DSP word.
        switch (scanner_.readHexWord(words_[static_cast<std::size_t>(i)])) {
        case TextScanner::WordRead::Read:
            continue;
        case TextScanner::WordRead::End:
            return fail(scanner_.line(), wordName(i) + " is missing: the text ends first");
        case TextScanner::WordRead::NotHex:
            return fail(scanner_.line(), wordName(i) + " is not a hexadecimal number");
        }
    }
    return true;
}

// Counts from one for the reader of the message: index 0 in a block of 8 is "word 1 of 8".
std::string BootTextReader::wordName(std::int32_t index) const {
    return "word " + std::to_string(index + 1) + " of " + std::to_string(length_);
}

bool BootTextReader::checkChecksum() {
    // Skipping first makes the end test see past trailing blank space, and puts the line number
    // taken below at the next token.
    scanner_.skipSpace();
    // A block that ends the text may lack its checksum line.
    if (scanner_.peek() == TextScanner::END)
        return true;
    std::uint16_t checksum = 0;
    // The XOR of all the words: 0x1234 and 0x00FF give 0x12CB, and a block without words gives 0.
    for (std::int32_t i = 0; i < length_; ++i)
        checksum = static_cast<std::uint16_t>(checksum ^ words_[static_cast<std::size_t>(i)]);

    const int line = scanner_.line();
    scanner_.readToken(token_);
    if (token_.truncated || token_.view() != "checksum")
        return fail(line, "the block's " + std::to_string(length_) +
                              " words are followed by " + shown(token_) +
                              ", not by its checksum line");
    if (!expect("="))
        return false;
    // "0x", blanks, then the hexadecimal digits up to the line end.
    scanner_.skipBlanks();
    // Both characters are consumed even if the first is wrong; wellFormed collects the failures so
    // that one message below covers them.
    bool wellFormed = scanner_.get() == '0';
    const int x = scanner_.get();
    wellFormed = wellFormed && (x == 'x' || x == 'X');
    scanner_.skipBlanks();
    std::uint64_t value = 0;
    int digits = 0;
    for (int digit = hexDigitValue(scanner_.peek()); wellFormed && digit >= 0; digit = hexDigitValue(scanner_.peek())) {
        value = (value << 4) | static_cast<unsigned>(digit);
        // A fifth digit clears wellFormed and ends the loop, so value cannot grow past 20 bits.
        wellFormed = ++digits <= 4;
        scanner_.get();
    }
    scanner_.skipBlanks();
    const int after = scanner_.peek();
    // Anything but blanks after the digits is refused, as in "0x12CB 7"; a last line without a
    // line end is accepted.
    if (!wellFormed || digits == 0 || (after != '\n' && after != TextScanner::END))
        return fail(line, "the checksum line does not hold a 16-bit hexadecimal checksum");
    if (value != checksum)
        return fail(line, "the checksum line gives " + hex(value) + " but the block's words give " +
                              hex(checksum));
    return true;
}

} // namespace hostload
