// Finds the blocks of a boot text and reads each one whole, refusing any
// block whose header, words or checksum do not read as the format writes
// them, so that no damaged block ever reaches the board.
#pragma once

#include "text_scanner.h"

#include <array>
#include <cstdint>
#include <istream>
#include <string>

namespace hostload {

inline constexpr std::int32_t LOADER_BLOCK_CAPACITY = 20000;

struct LoaderBlock {
    std::int32_t length = 0;      // words in the block, 0 to LOADER_BLOCK_CAPACITY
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

    const LoaderBlock& block() const { return block_; }
    // The block's words, the low 16 bits of each number read. The driver
    // takes them through a pointer that is not const.
    std::uint16_t* words() { return words_.data(); }
    std::int32_t* length() { return &block_.length; }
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
    BootTextRefusal refusal_;
    std::array<std::uint16_t, LOADER_BLOCK_CAPACITY> words_{};
};

} // namespace hostload
