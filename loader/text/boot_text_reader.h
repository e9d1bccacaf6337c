// Finds the blocks of a boot text and reads each one whole, refusing any
// block whose header, words or checksum do not read as the format writes
// them, so that no damaged block ever reaches the board.
#pragma once

#include "text/byte_source.h"
#include "text/hex_number.h"
#include "text/text_scanner.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace hostload {

// The most words one block may hold, the size of the reader's block buffer.
// secdump writes at most 2000 a block; ten times that lets a text load
// whose writer cuts its sections into longer blocks, while the buffer, at
// 40 KB, still lives in the reader itself. A longer block is refused, never
// cut or loaded in parts.
inline constexpr std::int32_t LOADER_BLOCK_CAPACITY = 20000;

// A block as it was read: valid until the reader reads on.
struct LoaderBlock {
    std::span<const std::uint16_t> words; // 0 to LOADER_BLOCK_CAPACITY of them
    std::uint32_t destination = 0;
};

// The line of a refusal that is about the text as a whole.
inline constexpr std::uint64_t WHOLE_TEXT = 0;

// Why the text was refused, and on which line (or WHOLE_TEXT).
struct BootTextRefusal {
    std::uint64_t line = WHOLE_TEXT;
    std::string reason;
};

class BootTextReader {
public:
    enum class Next { Block, End, Refused };

    explicit BootTextReader(ByteSource& bootText) : scanner_(bootText) {}

    // A block begins after a token whose first seven characters are
    // "Section" (that line and the next are passed over) or at a src_addr
    // line. Other tokens between blocks are passed over, except the
    // keywords of a block's other lines: met there, they mean a damaged
    // src_addr line, and passing over them would skip a block.
    //
    // The end of the text is only End when the text held a block with
    // words: an empty text must not pass for a whole boot text. A text whose
    // first byte is a NUL is one that secdump has not completed. Whether
    // the bytes read were one text, not parts of two, is the caller's to
    // ask of the source once next() has given End or Refused.
    Next next();

    // The block's words are the low 16 bits of each number read.
    const LoaderBlock& block() const { return block_; }
    const BootTextRefusal& refusal() const { return refusal_; }

private:
    Next readBlockFromLengthLine();
    bool expect(std::string_view keyword);
    bool readHexField(const char* field, HexNumber& number);
    bool readWords(std::span<std::uint16_t> words, bool& lastWordAsWritten);
    bool readChecksumLine(std::size_t wordCount, std::uint16_t& checksum);
    std::string wordName(std::size_t index, std::size_t count) const;
    // Both set the refusal; a text that ended early is refused for that,
    // whatever the reading made of its end.
    Next refuse(std::uint64_t line, std::string reason);
    bool fail(std::uint64_t line, std::string reason); // returns false

    TextScanner scanner_;
    bool blockRead_ = false;
    bool wordRead_ = false; // by a block of length 1 or more
    Token token_;
    LoaderBlock block_;
    BootTextRefusal refusal_;
    std::array<std::uint16_t, LOADER_BLOCK_CAPACITY> words_; // only a block's own words are handed out
};

} // namespace hostload
