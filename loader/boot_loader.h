// One load: the board brought up, every block of the boot text written
// into DSP memory, the entry address written, and the board closed.
#pragma once

#include "boot_text_reader.h"

#include <istream>
#include <optional>
#include <ostream>

namespace hostload {

enum class LoadStatus {
    Loaded,      // every block and the entry address written, the board closed
    BoardFailed, // dsk_init or dsk_close failed; its report is printed
    WriteFailed, // a block write or the entry write failed
    Refused,     // a block of the boot text was refused; nothing of it was written
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::Loaded;
    std::optional<BootTextRefusal> refusal; // with Refused
};

// Progress goes to `out`; a refusal is left for the caller to report.
LoadOutcome loadBootText(std::istream& bootText, std::ostream& out);

} // namespace hostload
