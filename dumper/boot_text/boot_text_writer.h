// The boot text: each dumped section as a section line and its blocks of
// hexadecimal words, each block with its destination and a checksum.
#pragma once

#include "boot_text/data_lines.h"
#include "boot_text/text_sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace secdump {

inline constexpr std::size_t MAX_BLOCK_WORDS = 2000;
// The section line's key: what every boot text that is not empty begins with.
inline constexpr std::string_view SECTION_LINE_KEY = "Section = ";

struct BootBlock {
    std::uint32_t src_addr = 0;
    std::uint32_t length = 0; // 1 to MAX_BLOCK_WORDS
    std::uint32_t dest_addr = 0;
    std::int32_t space = 0;
    std::span<const std::uint16_t, MAX_BLOCK_WORDS> words; // the first `length` are the block
};

// One step of a block's checksum: the running value folded with one word.
constexpr std::uint16_t wordChecksum(std::uint16_t running, std::uint16_t word) {
    return static_cast<std::uint16_t>(running ^ word);
}

// Appends section lines and blocks to the boot text. The text is gathered
// in one buffer and written a mebibyte at a time, so that every write is
// whole pages at a page boundary; flush() writes the rest, and only a
// writer that is flushed has written everything.
class BlockWriter {
public:
    explicit BlockWriter(TextSink& bootText);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void writeSectionLine(std::string_view sectionName);
    void write(const BootBlock& block);
    // Writes what is gathered. 0, or the error number of the first write
    // that failed: a boot text that did not reach its file whole must not
    // be left to load.
    int flush();

    // The most that a block's header lines take, every number at its
    // longest (0xFFFFFFFF, a length of 0x7D0 (2000), a space of
    // -2147483648): 23 + 23 + 23 + 20 + 5 characters; and its checksum
    // lines: 2 + 19.
    static constexpr std::size_t HEADER_TEXT_MOST = 94;
    static constexpr std::size_t CHECKSUM_TEXT_MOST = 21;
    // The space that one block's text needs: its header, its words with the
    // "\n    " before every fourth, its checksum, and the bytes that the
    // data lines' formatter may write past their end.
    static constexpr std::size_t BLOCK_TEXT_CAPACITY = HEADER_TEXT_MOST + MAX_BLOCK_WORDS * WORD_TEXT_SIZE +
                                                       MAX_BLOCK_WORDS / WORDS_PER_LINE * LINE_BREAK_SIZE +
                                                       CHECKSUM_TEXT_MOST + FULL_LINE_SLACK;
    // Written in pieces of a mebibyte: whole pages from a page boundary on,
    // which the file system takes fastest, in few calls, while the buffer
    // stays small beside a large text.
    static constexpr std::size_t WRITE_SIZE = std::size_t{1} << 20;

private:
    // Where the next line or block goes, with space for the longest block
    // behind it.
    char* spaceForABlock();
    void writeOut(std::size_t bytes);

    TextSink& bootText_;
    // It grows with the text, to WRITE_SIZE + BLOCK_TEXT_CAPACITY at the
    // most, so that a small image needs no more than a small one's worth.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    int writeError_ = 0;
};

} // namespace secdump
