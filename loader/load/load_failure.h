// Why a load ended early: the one failure that the session, the load and
// hostload's main hand on, and that main alone prints.
#pragma once

#include "text/boot_text_reader.h"

#include <cstdint>
#include <string>

namespace hostload {

struct LoadFailure {
    enum class Kind {
        BoardStep, // a step of bringing the board up or closing it, or binding its driver
        Write,     // a block's or the entry's HPI write
        Refusal,   // the boot text was refused
    };
    Kind kind = Kind::BoardStep;
    // BoardStep: what follows "!! Error:" (the driver function that failed,
    // or the binding's account); Refusal: the reason; Write: which write
    // failed, for standard error alone (standard output only says that one did).
    std::string text;
    std::uint64_t line = WHOLE_TEXT; // Refusal: its line, or WHOLE_TEXT
};

} // namespace hostload
