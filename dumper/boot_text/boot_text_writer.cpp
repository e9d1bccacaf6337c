#include "boot_text/boot_text_writer.h"

#include "boot_text/data_lines.h"
#include "coff/coff_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace secdump {
namespace {

// The block's lines, in the order they are written. The data lines between
// them ("0x%04X,  " a word, four to a line) are data_lines' work.
constexpr const char* HEADER_FORMAT = "src_addr = 0x%X \n"
                                      "length = 0x%X (%d) \n"
                                      "dest_addr = 0x%X\n"
                                      "space = %d\n"
                                      "    \n";
constexpr const char* CHECKSUM_FORMAT = "\n\n"
                                        "checksum = 0x%4X\n\n";

} // namespace

BlockWriter::BlockWriter(TextSink& bootText) : bootText_(bootText) {}

void BlockWriter::writeOut(std::size_t bytes) {
    // After a failed write nothing more is written: the text is lost anyway.
    if (writeError_ == 0)
        writeError_ = bootText_.write({buffer_.get(), bytes});
    std::memmove(buffer_.get(), buffer_.get() + bytes, used_ - bytes);
    used_ -= bytes;
}

int BlockWriter::flush() {
    if (used_ > 0)
        writeOut(used_);
    return writeError_;
}

char* BlockWriter::spaceForABlock() {
    // Below WRITE_SIZE gathered, a whole block fits behind it.
    if (used_ >= WRITE_SIZE)
        writeOut(WRITE_SIZE);
    if (capacity_ - used_ < BLOCK_TEXT_CAPACITY) {
        // Space for two blocks first, then at once for all: growing no
        // further, a large text never holds two large buffers at a time.
        const std::size_t grown = capacity_ == 0 ? 2 * BLOCK_TEXT_CAPACITY : WRITE_SIZE + BLOCK_TEXT_CAPACITY;
        auto buffer = std::make_unique_for_overwrite<char[]>(grown);
        if (used_ > 0)
            std::memcpy(buffer.get(), buffer_.get(), used_);
        buffer_ = std::move(buffer);
        capacity_ = grown;
    }
    return buffer_.get() + used_;
}

void BlockWriter::writeSectionLine(std::string_view sectionName) {
    // Anything longer is the caller's fault, never the image's: its field
    // holds no more.
    if (sectionName.size() > coff_section_header::NAME_SIZE)
        throw std::logic_error("section name longer than 8 characters");
    char* at = spaceForABlock();
    at = std::copy(SECTION_LINE_KEY.begin(), SECTION_LINE_KEY.end(), at);
    at = std::copy(sectionName.begin(), sectionName.end(), at);
    *at++ = '\n';
    used_ = static_cast<std::size_t>(at - buffer_.get());
}

void BlockWriter::write(const BootBlock& block) {
    if (block.length < 1 || block.length > MAX_BLOCK_WORDS)
        throw std::logic_error("block length outside 1 to MAX_BLOCK_WORDS");

    char* const begin = spaceForABlock();
    char* const end = begin + BLOCK_TEXT_CAPACITY;
    char* at = begin;
    at += std::snprintf(at, static_cast<std::size_t>(end - at), HEADER_FORMAT, block.src_addr, block.length,
                        static_cast<int>(block.length), block.dest_addr, block.space);

    // Every line but the last is a full one, followed by the "\n    " that
    // begins the next.
    const std::size_t lines = (block.length + WORDS_PER_LINE - 1) / WORDS_PER_LINE;
    at = appendFullLines(at, block.words.data(), lines - 1);
    for (std::size_t j = (lines - 1) * WORDS_PER_LINE; j < block.length; ++j)
        at = appendWord(at, block.words[j]);
    std::uint16_t checksum = 0;
    for (std::size_t j = 0; j < block.length; ++j)
        checksum = wordChecksum(checksum, block.words[j]);
    at += std::snprintf(at, static_cast<std::size_t>(end - at), CHECKSUM_FORMAT,
                        static_cast<unsigned>(checksum));
    used_ = static_cast<std::size_t>(at - buffer_.get());
}

} // namespace secdump
