// The boot text: each dumped section as a section line and its blocks of
// hexadecimal words, each block with its destination and a checksum.
#pragma once

#include "text_sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace secdump {

inline constexpr std::size_t MAX_BLOCK_WORDS = 2000;

struct BootBlock {
    std::uint32_t src_addr = 0;
    std::uint32_t length = 0; // 1 to MAX_BLOCK_WORDS
    std::uint32_t dest_addr = 0;
    std::int32_t space = 0;
    std::span<const std::uint16_t, MAX_BLOCK_WORDS> words; // the first `length` are the block
};

// One step of a block's checksum: the running value folded with one word.
constexpr std::uint16_t WordChecksum(std::uint16_t running, std::uint16_t word) {
    return static_cast<std::uint16_t>(running ^ word);
}

// Appends section lines and blocks to the boot text. Without a boot text
// (no -out) it writes nothing, so that the walk can hand it every block
// either way. The text is gathered in one fixed buffer and written a
// mebibyte at a time, so that every write is whole pages at a page
// boundary; flush() writes the rest, and only a writer that is flushed has
// written everything.
class BlockWriter {
public:
    explicit BlockWriter(TextSink* bootText);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    bool BootTextEnabled() const { return bootText_ != nullptr; }

    void writeSectionLine(std::string_view sectionName);
    void write(const BootBlock& block);
    // Writes what is gathered. 0, or the error number of the first write
    // that failed: a boot text that did not reach its file whole must not
    // be left to load.
    int flush();

    // A full block of 2000 words, its header lines and checksum line fit here:
    // 9 characters a word, 5 more every fourth word, 160 for the rest (and
    // the few bytes that the data lines' formatter may write past its end).
    static constexpr std::size_t BLOCK_TEXT_CAPACITY = MAX_BLOCK_WORDS * 9 + (MAX_BLOCK_WORDS / 4) * 5 + 160;
    static constexpr std::size_t WRITE_SIZE = std::size_t{1} << 20;

private:
    char* room(); // where the next line or block goes, with room for a whole block
    void writeOut(std::size_t bytes);

    TextSink* bootText_;
    // It grows with the text, to WRITE_SIZE + BLOCK_TEXT_CAPACITY at the
    // most, so that a small image needs no more than a small one's worth.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    int writeError_ = 0;
};

} // namespace secdump
