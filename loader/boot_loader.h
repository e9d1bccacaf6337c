// One load: every block of the boot text written into DSP memory through a
// board that is brought up first, the entry address written, and the board
// closed.
#pragma once

#include "board_session.h"
#include "boot_text_reader.h"

#include <ostream>
#include <variant>

namespace hostload {

// Every block and the entry address were written, and the board closed.
struct Loaded {};
// A board step, a block write or the entry write failed; the session has
// printed its report.
struct BoardFailed {};

// A refusal is the caller's to report.
using LoadResult = std::variant<Loaded, BoardFailed, BootTextRefusal>;

// Progress goes to `out`. The board is left open after any failure.
LoadResult loadBootText(BootTextReader& reader, BoardSession& board, std::ostream& out);

} // namespace hostload
