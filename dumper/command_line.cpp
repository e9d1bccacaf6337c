/*
 * Sorts the arguments by their number and first word, and derives the boot text's name from the
 * image path.
 */
#include "command_line.h"

#include <span>
#include <string_view>

namespace secdump {

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv) {
    using Request = CommandLine::Request;
    // The words after the program name.
    const std::span<const char* const> words(argv + 1, argc < 1 ? 0 : static_cast<std::size_t>(argc - 1));
    // Both one-word requests are tested ahead of the lone-word rule below, which would take them
    // for image paths.
    if (words.size() == 1 && std::string_view(words[0]) == "--version")
        return CommandLine{Request::ShowVersion, false, {}};
    if (words.size() == 1 && std::string_view(words[0]) == "--help")
        return CommandLine{Request::ShowHelp, false, {}};
    if (words.size() == 1)
        return CommandLine{Request::Dump, false, words[0]};
    // "-out a.out b" dumps a.out, while "a.out b" falls through to nullopt.
    if (words.size() >= 2 && std::string_view(words[0]) == "-out")
        return CommandLine{Request::Dump, true, words[1]};
    return std::nullopt;
}

std::string bootTextName(const std::string& imagePath) { return imagePath + ".c"; }

} // namespace secdump
