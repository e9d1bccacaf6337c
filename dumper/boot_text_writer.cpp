/*
 * Turns section names and blocks into text and hands it to the sink behind bootText_. A block is
 * built whole in text_, header lines first, then the data words, then the checksum line, and goes
 * out in a single write. With no sink, both methods return before doing anything else, the length
 * check included.
 */
#include "boot_text_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace secdump {
namespace {

// The block's lines, in the order they are written. The data words are
// "0x%04X,  " each, with "\n    " before every fifth one; they are formatted
// by hand below because a block holds up to 2000 of them.
constexpr const char* HEADER_FORMAT = "src_addr = 0x%X \n"
                                      "length = 0x%X (%d) \n"
                                      "dest_addr = 0x%X\n"
                                      "space = %d\n"
                                      "    \n";
constexpr const char* DATA_LINE_BREAK = "\n    ";
constexpr const char* CHECKSUM_FORMAT = "\n\n"
                                        "checksum = 0x%4X\n\n";
constexpr std::size_t WORDS_PER_LINE = 4;

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes nine characters without a terminator and returns the place after them, so that calls
// chain: 0x1A2B becomes "0x1A2B,  ".
char* appendWord(char* at, std::uint16_t word) {
    at[0] = '0';
    at[1] = 'x';
    at[2] = HEX_DIGITS[(word >> 12) & 0xF];
    at[3] = HEX_DIGITS[(word >> 8) & 0xF];
    at[4] = HEX_DIGITS[(word >> 4) & 0xF];
    at[5] = HEX_DIGITS[word & 0xF];
    at[6] = ',';
    at[7] = ' ';
    at[8] = ' ';
    return at + 9;
}

} // namespace

void BlockWriter::writeSectionLine(std::string_view sectionName) {
    if (!BootTextEnabled())
        return;
    *bootText_ << "Section = " << sectionName << '\n';
}

void BlockWriter::write(const BootBlock& block) {
    if (!BootTextEnabled())
        return;
    // Checked before any formatting, since the loop below reads words up to this length and the
    // span holds MAX_BLOCK_WORDS.
    if (block.length < 1 || block.length > MAX_BLOCK_WORDS)
        throw std::logic_error("block length outside 1 to MAX_BLOCK_WORDS");

    char* const begin = text_.data();
    char* const end = begin + text_.size();
    char* at = begin;
    at += std::snprintf(at, static_cast<std::size_t>(end - at), HEADER_FORMAT, block.src_addr,
                        block.length, static_cast<int>(block.length), block.dest_addr, block.space);

    std::uint16_t checksum = 0;
    std::size_t column = 0;
    for (std::uint32_t j = 0; j < block.length; ++j) {
        // Tested before a word is added, so that breaks fall only between words: eight words get
        // one break, not two.
        if (column == WORDS_PER_LINE) {
            column = 0;
            std::memcpy(at, DATA_LINE_BREAK, 5);
            at += 5;
        }
        at = appendWord(at, block.words[j]);
        // An exclusive or over the data words alone: 0x1234 followed by 0x00FF leaves 0x12CB.
        checksum = WordChecksum(checksum, block.words[j]);
        ++column;
    }
    at += std::snprintf(at, static_cast<std::size_t>(end - at), CHECKSUM_FORMAT,
                        static_cast<unsigned>(checksum));
    bootText_->write(begin, at - begin);
}

} // namespace secdump
