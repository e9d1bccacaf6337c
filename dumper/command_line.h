// The dumper's command line: secdump [-out] <coff_image>
#pragma once

#include <optional>
#include <string>

namespace secdump {

inline constexpr const char* USAGE = "usage: secdump [-out] <coff_image>\n";

struct CommandLine {
    bool BootTextEnabled = false; // set by -out alone
    std::string imagePath;
};

// nullopt is a usage error. A lone word is the image path even when it is
// "-out"; words after the image path are ignored.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);

// The boot text lies beside the image: prog.out gives prog.out.c.
std::string bootTextName(const std::string& imagePath);

} // namespace secdump
