// Finds the blocks of a boot text and reads each one whole, refusing any
// block whose header, words or checksum do not read as the format writes
// them, so that no damaged block ever reaches the board.
#pragma once

#include "text_scanner.h"

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string>

namespace hostload {

inline constexpr std::int32_t LOADER_BLOCK_CAPACITY = 20000;

// A block as it was read: valid until the reader reads on.
struct LoaderBlock {
    std::span<const std::uint16_t> words; // 0 to LOADER_BLOCK_CAPACITY of them
    std::uint32_t destination = 0;
};

// Why a block was refused, and on which line of the boot text.
struct BootTextRefusal {
    int line = 0;
    std::string reason;
};

class BootTextReader {
public:
    enum class Next { Block, End, Refused };

    explicit BootTextReader(std::istream& bootText) : scanner_(bootText) {}

    // A block begins after a token whose first seven characters are
    // "Section" (that line and the next are passed over) or at a src_addr
    // line. Other tokens between blocks are passed over, except the
    // keywords of a block's other lines: met there, they mean a damaged
    // src_addr line, and passing over them would skip a block.
    Next next();

    // The block's words are the low 16 bits of each number read.
    const LoaderBlock& block() const { return block_; }
    const BootTextRefusal& refusal() const { return refusal_; }

private:
    Next readBlockFromLengthLine();
    bool expect(std::string_view keyword);
    bool readHexField(const char* field, std::uint64_t& value);
    bool readWords();
    std::string wordName(std::int32_t index) const;
    bool checkChecksum();
    Next refuse(int line, std::string reason);
    bool fail(int line, std::string reason); // sets the refusal, returns false

    TextScanner scanner_;
    Token token_;
    LoaderBlock block_;
    std::int32_t length_ = 0; // of the block being read
    BootTextRefusal refusal_;
    std::array<std::uint16_t, LOADER_BLOCK_CAPACITY> words_{};
};

} // namespace hostload
