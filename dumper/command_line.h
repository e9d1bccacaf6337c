// The dumper's command line: secdump [-out] <coff_image>
#pragma once

#include <optional>
#include <string>

namespace secdump {

inline constexpr const char* USAGE = "usage: secdump [-out] <coff_image>\n";

struct CommandLine {
    enum class Request { Dump, ShowVersion, ShowHelp };
    Request request = Request::Dump;
    bool bootTextEnabled = false; // set by -out alone
    std::string imagePath;
};

// nullopt is a usage error. A lone word is the image path even when it is
// "-out"; words after the image path are ignored. "--version" and "--help"
// are requests only as the one word after the program name.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);

// The boot text lies beside the image: prog.out gives prog.out.c.
std::string bootTextName(const std::string& imagePath);

} // namespace secdump
