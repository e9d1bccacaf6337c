// The dumper's command line: secdump [--batch] [-out] <coff_image>
#pragma once

#include <optional>
#include <string>

namespace secdump {

inline constexpr const char* USAGE = "usage: secdump [-out] <coff_image>\n";
inline constexpr const char* BATCH_USAGE = "usage: secdump --batch [-out] <coff_image>\n";
extern const char* const HELP;

struct CommandLine {
    enum class Request { Dump, ShowVersion, ShowHelp, UsageError };
    Request request = Request::Dump;
    bool batch = false;           // --batch: nothing asked, and the statuses of a script's tool
    bool bootTextEnabled = false; // set by -out alone
    std::string imagePath;
    // A usage error's first word of two or more, which is not -out; none: no word at all.
    std::optional<std::string> notOut;
};

// "--batch" counts only as the first word, and the words after it read as
// a command line without it. A lone word is the image path even when it is
// "-out"; words after the image path are ignored. "--version", "--help"
// and "-h" are requests only as the one word.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The boot text lies beside the image: prog.out gives prog.out.c.
std::string bootTextName(const std::string& imagePath);

} // namespace secdump
