// hostload: loads a boot text into the DSP through the HPI and starts it.
#include "boot_loader.h"

#include <fstream>
#include <iostream>

namespace {

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_FAILED = -1;

} // namespace

int main(int argc, char** argv) {
    std::ostream& out = std::cout;
    if (argc < 2) {
        out << "Correct Syntax: hostload FILENAME\n"
            << "where FILENAME is a parsed COFF file\n";
        return EXIT_USAGE;
    }
    const std::string path = argv[1];
    // Read as bytes: the reader takes CR LF and LF line ends alike on every host.
    std::ifstream bootText(path, std::ios::in | std::ios::binary);
    if (!bootText) {
        out << "File could not be opened for reading\n";
        return EXIT_FAILED;
    }

    const hostload::LoadOutcome outcome = hostload::loadBootText(bootText, out);
    if (outcome.refusal)
        out << "!! Error:\n"
            << path << ", line " << outcome.refusal->line << ": " << outcome.refusal->reason << "\n";
    out.flush();
    return outcome.status == hostload::LoadStatus::Loaded ? EXIT_LOADED : EXIT_FAILED;
}
