// The boot text: each dumped section as a section line and its blocks of
// hexadecimal words, each block with its destination and a checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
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
// either way.
class BlockWriter {
public:
    explicit BlockWriter(std::ostream* bootText) : bootText_(bootText) {}

    bool BootTextEnabled() const { return bootText_ != nullptr; }

    void writeSectionLine(std::string_view sectionName);
    void write(const BootBlock& block);

private:
    // A full block of 2000 words, its header lines and checksum line fit here:
    // 9 characters a word, 5 more every fourth word, 130 for the rest.
    static constexpr std::size_t BLOCK_TEXT_CAPACITY = MAX_BLOCK_WORDS * 9 + (MAX_BLOCK_WORDS / 4) * 5 + 160;

    std::ostream* bootText_;
    std::array<char, BLOCK_TEXT_CAPACITY> text_{};
};

} // namespace secdump
