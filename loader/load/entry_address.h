// The entry address 0x0500, where the DSP starts once the entry write puts
// it at location 0x007F: whether a block of the text writes a word there,
// and what hostload says when none does. A text that reloads data into a
// program already in memory may mean that, so it is said and never refused.
#pragma once

#include "load/board_session.h"
#include "text/boot_text_reader.h"

#include <cstdint>

namespace hostload {

// Whether `block` puts a word at DSP address `address`.
inline bool holdsWordAt(const LoaderBlock& block, std::uint64_t address) {
    return block.destination <= address && address < std::uint64_t{block.destination} + block.words.size();
}

// --check's line for the entry address, either way, and the load's warning,
// on standard error before the entry write starts the DSP.
inline constexpr const char* ENTRY_ADDRESS_WRITTEN =
    "entry address 0x0500: written by the text, so the DSP starts on the text's words there";
inline constexpr const char* ENTRY_ADDRESS_NOT_WRITTEN =
    "entry address 0x0500: written by no block, so the DSP would start on whatever its memory holds there";
inline constexpr const char* ENTRY_ADDRESS_NOT_WRITTEN_WARNING =
    "hostload: warning: no block writes the entry address 0x0500, so the DSP starts on whatever its "
    "memory holds there";

} // namespace hostload
