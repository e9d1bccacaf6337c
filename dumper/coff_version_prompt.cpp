/*
 * Puts the question on one stream and turns the first character read from the other into a layout
 * or into no choice.
 */
#include "coff_version_prompt.h"

namespace secdump {

std::optional<CoffVersion> askCoffVersion(std::istream& answers, std::ostream& prompt) {
    prompt << "Which type of COFF output file format are you using?\n"
              "For v1.1 tools default format = COFF 1\n"
              "For v1.2 tools default format = COFF 2\n"
              "Enter '2' if using COFF2, enter '1' if using COFF1...followed by 'Enter'\n\n";
    prompt.flush();
    // get() skips no white space, so " 2" selects nothing.
    switch (answers.get()) {
    case '1':
        return CoffVersion::Coff1;
    case '2':
        return CoffVersion::Coff2;
    default:
        return std::nullopt;
    }
}

} // namespace secdump
