/*
 * Prints the layout question and turns the one character read into an Answer that also carries
 * that character.
 */
#include "coff_version_prompt.h"

namespace secdump {

Answer askCoffVersion(std::istream& answers, std::ostream& prompt) {
    prompt << "Which type of COFF output file format are you using?\n"
              "For v1.1 tools default format = COFF 1\n"
              "For v1.2 tools default format = COFF 2\n"
              "Enter '2' if using COFF2, enter '1' if using COFF1...followed by 'Enter'\n\n";
    prompt.flush();
    // get() skips no whitespace, so a leading space or a bare Enter selects no layout.
    const std::istream::int_type character = answers.get();
    switch (character) {
    case '1':
        return {CoffVersion::Coff1, character};
    case '2':
        return {CoffVersion::Coff2, character};
    default:
        return {std::nullopt, character};
    }
}

} // namespace secdump
