#include "command_line.h"

#include <string_view>

namespace secdump {

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv) {
    using Request = CommandLine::Request;
    if (argc == 2 && std::string_view(argv[1]) == "--version")
        return CommandLine{Request::ShowVersion, false, {}};
    if (argc == 2 && std::string_view(argv[1]) == "--help")
        return CommandLine{Request::ShowHelp, false, {}};
    if (argc == 2)
        return CommandLine{Request::Dump, false, argv[1]};
    if (argc >= 3 && std::string_view(argv[1]) == "-out")
        return CommandLine{Request::Dump, true, argv[2]};
    return std::nullopt;
}

std::string bootTextName(const std::string& imagePath) { return imagePath + ".c"; }

} // namespace secdump
