/*
 * Holds the help text and turns the argument vector into a CommandLine value, without printing or
 * opening anything. The parser strips a leading --batch, then picks one case by the number of
 * words left and the first of them; what fits no case becomes a usage error. The boot text's name
 * is derived separately, from the image path.
 */
#include "command_line.h"

#include <span>
#include <string_view>

namespace secdump {

const char* const HELP = "usage: secdump [-out] <coff_image>\n"
                         "       secdump --batch [-out] <coff_image>\n"
                         "       secdump --version | --help | -h\n"
                         "\n"
                         "Lists the time stamp, the sections and the entry address of a COFF image of the\n"
                         "DSP; with -out it also writes the boot text <coff_image>.c beside the image, for\n"
                         "hostload.\n"
                         "\n"
                         "secdump asks which section-header layout the image uses, and reads one\n"
                         "character: 1 for COFF1, 2 for COFF2. Exit status: the entry address when the\n"
                         "run completed (its low 8 bits on POSIX hosts), 1 for a usage error or an answer\n"
                         "that selects no layout, -1 when the run failed.\n"
                         "\n"
                         "secdump --batch, for scripts and builds, asks nothing: the image's version\n"
                         "identifier gives the layout (0x00C1 COFF1, 0x00C2 COFF2), and an image with\n"
                         "another is refused. Exit status, on every host: 0 when the run completed, 1\n"
                         "when it failed, 2 for a usage error.\n"
                         "\n"
                         "Every failure is also told in one line on standard error.\n";

CommandLine parseCommandLine(int argc, const char* const* argv) {
    using Request = CommandLine::Request;
    // Starts as a Dump request, so the branches that find an image path leave the request alone.
    CommandLine line;
    // The words after the program name, and after --batch.
    std::span<const char* const> words(argv + 1, argc < 1 ? 0 : static_cast<std::size_t>(argc - 1));
    // Stripped once only: in `--batch --batch` the second word is the image path.
    if (!words.empty() && std::string_view(words[0]) == "--batch") {
        line.batch = true;
        words = words.subspan(1);
    }
    // An empty view stands in when no word is left, so words[0] is not read from an empty span.
    const std::string_view first = words.empty() ? std::string_view() : words[0];
    if (words.size() == 1 && first == "--version") {
        line.request = Request::ShowVersion;
    } else if (words.size() == 1 && (first == "--help" || first == "-h")) {
        line.request = Request::ShowHelp;
    } else if (words.size() == 1) {
        line.imagePath = first;
    } else if (words.size() >= 2 && first == "-out") {
        line.bootTextEnabled = true;
        line.imagePath = words[1];
    } else {
        // Reached with no word at all, or with two or more whose first is not -out: `prog.out
        // -out` ends here with notOut = prog.out.
        line.request = Request::UsageError;
        if (!words.empty())
            line.notOut = first;
    }
    return line;
}

std::string bootTextName(const std::string& imagePath) { return imagePath + ".c"; }

} // namespace secdump
