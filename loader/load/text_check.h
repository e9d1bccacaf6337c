// hostload --check: a boot text read and checked whole, as a load reads it,
// with no driver and no board, and what it would put into DSP memory.
#pragma once

#include "text/boot_text_reader.h"
#include "text/byte_source.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hostload {

// Words written from `first` up to, not including, `end`.
struct WordRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

struct TextSummary {
    std::uint64_t blocks = 0;
    std::uint64_t words = 0;
    // In the text's order; a block that begins where the one before it
    // ended extends that one's range. A block of no words has none.
    std::vector<WordRange> ranges;
    bool entryAddressWritten = false;  // a block writes BOOT_ENTRY_ADDRESS, where the DSP starts
    bool entryLocationWritten = false; // a block holds a word at BOOT_ENTRY_LOCATION
};

// The whole text read as a load reads it, second reading included: its
// summary, or the refusal a load would give.
std::variant<TextSummary, BootTextRefusal> checkBootText(ByteSource& bootText);

// What --check prints for a sound text, one fact a line; `shownName` is
// the text's path as hostload prints paths.
std::string describeSummary(const std::string& shownName, const TextSummary& summary);

} // namespace hostload
