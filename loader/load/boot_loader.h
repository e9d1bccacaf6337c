// One load: every block of the boot text written into DSP memory through a
// board that is brought up first, the entry address written, and the board
// closed.
#pragma once

#include "load/board_session.h"
#include "load/load_failure.h"
#include "text/byte_source.h"

#include <ostream>
#include <variant>

namespace hostload {

// Every block and the entry address were written, and the board closed.
struct Loaded {};

// A failure is the caller's to print.
using LoadResult = std::variant<Loaded, LoadFailure>;

// `bootText` read block by block, each block written once it is read
// whole, and read a second time before the entry write. Progress goes to
// `out`; a warning for a text in which no block writes the entry address to
// `warnings`, before the entry write starts the DSP. The board is left open
// after any failure.
LoadResult loadBootText(ByteSource& bootText, BoardSession& board, std::ostream& out, std::ostream& warnings);

} // namespace hostload
