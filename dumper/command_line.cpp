#include "command_line.h"

#include <string_view>

namespace secdump {

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv) {
    if (argc == 2)
        return CommandLine{false, argv[1]};
    if (argc >= 3 && std::string_view(argv[1]) == "-out")
        return CommandLine{true, argv[2]};
    return std::nullopt;
}

std::string bootTextName(const std::string& imagePath) { return imagePath + ".c"; }

} // namespace secdump
