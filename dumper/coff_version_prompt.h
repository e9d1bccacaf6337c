// The dialogue that asks which section-header layout the image uses.
#pragma once

#include "coff/coff_records.h"

#include <istream>
#include <optional>
#include <ostream>

namespace secdump {

struct Answer {
    std::optional<CoffVersion> version; // none: the answer selects no layout...
    std::istream::int_type character;   // ...and this is its first character, or EOF for none
};

// Prints the four prompt lines and reads one character of the answer: "1"
// or "2" selects a layout, anything else (end of input included) none. The
// rest of the line is left unread.
Answer askCoffVersion(std::istream& answers, std::ostream& prompt);

} // namespace secdump
