#include "text/boot_text_reader.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace hostload {
namespace {

constexpr std::string_view SECTION_PREFIX = "Section";

constexpr const char* NOT_COMPLETED =
    "this boot text was not completed (the secdump run that wrote it stopped): run secdump again";

// The keywords of a block's lines after its src_addr line.
constexpr std::string_view BLOCK_LINE_KEYWORDS[] = {"length", "dest_addr", "space", "checksum"};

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

// "(N)", the decimal copy of the length.
bool parseDecimalCopy(const Token& token, std::uint64_t& value) {
    std::string_view text = token.view();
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

// The exclusive-or of the block's words, folded here once they are all
// read, whichever way each was read. Four words at a time in the lanes of
// a 64-bit value, whatever its byte order, and the lanes folded at the
// end: beside reading the words, it costs next to nothing.
std::uint16_t wordChecksum(std::span<const std::uint16_t> words) {
    std::uint64_t lanes = 0;
    std::size_t at = 0;
    for (; at + 4 <= words.size(); at += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, &words[at], sizeof four);
        lanes ^= four;
    }
    lanes ^= lanes >> 32;
    lanes ^= lanes >> 16;
    auto checksum = static_cast<std::uint16_t>(lanes);
    for (; at < words.size(); ++at)
        checksum ^= words[at];
    return checksum;
}

} // namespace

BootTextReader::Next BootTextReader::refuse(std::uint64_t line, std::string reason) {
    fail(line, std::move(reason));
    return Next::Refused;
}

bool BootTextReader::fail(std::uint64_t line, std::string reason) {
    if (const auto& problem = scanner_.problem()) {
        // secdump writes a NUL first and the text's own first byte only
        // once the rest is written: what a run that stopped leaves.
        if (problem->offset == 0 && problem->byte == 0)
            refusal_ = {WHOLE_TEXT, NOT_COMPLETED};
        else
            refusal_ = {problem->line, problem->reason};
    } else {
        refusal_ = {line, std::move(reason)};
    }
    return false;
}

BootTextReader::Next BootTextReader::next() {
    while (scanner_.readToken(token_)) {
        const std::string_view text = token_.view();
        if (text.substr(0, SECTION_PREFIX.size()) == SECTION_PREFIX) {
            // The rest of the section line, then the src_addr line.
            if (!scanner_.dropRestOfLine() || !scanner_.dropRestOfLine())
                return refuse(scanner_.line(), "the block header ends early");
            return readBlockFromLengthLine();
        }
        if (text == "src_addr") {
            if (!scanner_.dropRestOfLine())
                return refuse(scanner_.line(), "the block header ends early");
            return readBlockFromLengthLine();
        }
        for (std::string_view keyword : BLOCK_LINE_KEYWORDS)
            if (text == keyword)
                return refuse(token_.line, "a " + shown(token_) +
                                               " line outside a block: the block's src_addr line is "
                                               "missing or damaged");
    }
    if (scanner_.problem())
        return refuse(scanner_.line(), {});
    if (!blockRead_)
        return refuse(WHOLE_TEXT, "the text holds no block (no \"Section\" line): it is not a boot text, "
                                  "or an empty one from a secdump run that failed or is still at its prompt");
    // Blocks of length 0 alone put nothing in memory: the DSP would start
    // on whatever it held, as for a text without blocks.
    if (!wordRead_)
        return refuse(WHOLE_TEXT, "the text's blocks hold no words: there is nothing to load");
    return Next::End;
}

bool BootTextReader::expect(std::string_view keyword) {
    if (!scanner_.readToken(token_))
        return fail(scanner_.line(), "the block header ends early");
    if (token_.view() != keyword)
        return fail(token_.line, "expected \"" + std::string(keyword) + "\" but found " + shown(token_));
    return true;
}

bool BootTextReader::readHexField(const char* field, HexNumber& number) {
    if (!scanner_.readToken(token_))
        return fail(scanner_.line(), "the block header ends early");
    const auto parsed = token_.truncated ? std::nullopt : parseWholeHexNumber(token_.view());
    if (!parsed)
        return fail(token_.line,
                    std::string("the ") + field + " " + shown(token_) + " is not a hexadecimal number");
    number = *parsed;
    return true;
}

BootTextReader::Next BootTextReader::readBlockFromLengthLine() {
    HexNumber length;
    HexNumber destination;
    if (!expect("length") || !expect("=") || !readHexField("length", length))
        return Next::Refused;
    if (length.exceeds64Bits() || length.value() > static_cast<std::uint64_t>(LOADER_BLOCK_CAPACITY))
        return refuse(token_.line, "the length " +
                                       (length.exceeds64Bits() ? shown(token_) : hex(length.value())) +
                                       " is more than " + std::to_string(LOADER_BLOCK_CAPACITY) + " words");
    if (!scanner_.readToken(token_))
        return refuse(scanner_.line(), "the block header ends early");
    std::uint64_t decimalCopy = 0;
    if (!parseDecimalCopy(token_, decimalCopy) || decimalCopy != length.value())
        return refuse(token_.line, "the decimal length " + shown(token_) + " does not match the length " +
                                       hex(length.value()) + " (" + std::to_string(length.value()) + ")");

    if (!expect("dest_addr") || !expect("=") || !readHexField("destination", destination))
        return Next::Refused;
    if (destination.exceeds64Bits() || destination.value() > std::numeric_limits<std::uint32_t>::max())
        return refuse(token_.line, "the destination " + shown(token_) + " does not fit in 32 bits");
    // Every word needs an address: a block that runs past the last one
    // cannot be written, and --check must not pass what every load fails.
    if (const std::uint64_t last = destination.value() + length.value() - 1;
        length.value() > 0 && last > std::numeric_limits<std::uint32_t>::max())
        return refuse(token_.line,
                      "the block runs past the last address 0xFFFFFFFF: its last word would be at " +
                          hex(last));
    // The space value is never used; the line of four spaces follows.
    if (!expect("space"))
        return Next::Refused;
    if (!scanner_.dropRestOfLine() || !scanner_.dropRestOfLine())
        return refuse(scanner_.line(), "the block header ends early");

    const auto words = std::span(words_).first(static_cast<std::size_t>(length.value()));
    bool lastWordAsWritten = true;
    if (!readWords(words, lastWordAsWritten))
        return Next::Refused;

    scanner_.skipSpace();
    if (scanner_.peek() == TextScanner::END) {
        // A block may end the file without its checksum line, but only after
        // a last word as the writer writes it: anything short of that is
        // what a file cut short inside the word looks like.
        if (!lastWordAsWritten)
            return refuse(scanner_.line(), "the text ends in " + wordName(words.size() - 1, words.size()) +
                                               ", which is not written whole as \"0xHHHH,\", "
                                               "as in a text cut short");
    } else {
        std::uint16_t written = 0;
        const std::uint64_t line = scanner_.line();
        if (!readChecksumLine(words.size(), written))
            return Next::Refused;
        if (const std::uint16_t checksum = wordChecksum(words); written != checksum)
            return refuse(line, "the checksum line gives " + hex(written) + " but the block's words give " +
                                    hex(checksum));
    }
    // The text may have ended early right behind the block, in a byte no
    // boot text holds or a failed read: nothing of such a text is loaded.
    if (scanner_.problem())
        return refuse(scanner_.line(), {});
    block_ = {words, static_cast<std::uint32_t>(destination.value())};
    blockRead_ = true;
    wordRead_ = wordRead_ || !words.empty();
    return Next::Block;
}

bool BootTextReader::readWords(std::span<std::uint16_t> words, bool& lastWordAsWritten) {
    std::size_t done = 0;
    while (done < words.size()) {
        if (const std::size_t asWritten = scanner_.readWordsAsWritten(words.subspan(done))) {
            done += asWritten;
            lastWordAsWritten = true;
            continue;
        }
        const HexWord word = scanner_.readHexWord();
        switch (word.read) {
        case HexWord::Read::Word:
            words[done++] = word.value;
            lastWordAsWritten = word.asWritten;
            break;
        case HexWord::Read::End:
            return fail(scanner_.line(), wordName(done, words.size()) + " is missing: the text ends first");
        case HexWord::Read::NotHex:
            return fail(scanner_.line(), wordName(done, words.size()) + " is not a hexadecimal number");
        }
    }
    return true;
}

std::string BootTextReader::wordName(std::size_t index, std::size_t count) const {
    return "word " + std::to_string(index + 1) + " of " + std::to_string(count);
}

bool BootTextReader::readChecksumLine(std::size_t wordCount, std::uint16_t& checksum) {
    const std::uint64_t line = scanner_.line();
    scanner_.readToken(token_);
    if (token_.view() != "checksum")
        return fail(line, "the block's " + std::to_string(wordCount) + " words are followed by " +
                              shown(token_) + ", not by its checksum line");
    if (!expect("="))
        return false;
    // "0x", blanks, then the value's digits up to the line end.
    scanner_.skipBlanks();
    const bool zero = scanner_.get() == '0';
    const int x = scanner_.get();
    const bool prefixed = zero && (x == 'x' || x == 'X');
    scanner_.skipBlanks();
    HexNumber value;
    for (int c = scanner_.peek(); c != TextScanner::END; c = scanner_.peek()) {
        const char digit = static_cast<char>(c);
        if (value.feed({&digit, 1}) == 0)
            break;
        scanner_.get();
    }
    scanner_.skipBlanks();
    const int after = scanner_.peek();
    if (!prefixed || !value.isNumber() || value.hasPrefix() || value.digits() > 4 ||
        (after != '\n' && after != TextScanner::END))
        return fail(line, "the checksum line does not hold a 16-bit hexadecimal checksum");
    checksum = static_cast<std::uint16_t>(value.value());
    return true;
}

} // namespace hostload
