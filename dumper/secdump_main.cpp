// secdump: lists a COFF image's sections and, with -out, writes its boot text.
#include "boot_text_writer.h"
#include "command_line.h"
#include "coff_version_prompt.h"
#include "formatted_print.h"
#include "section_walk.h"

#include <cerrno>
#include <fstream>
#include <iostream>

namespace {

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_LAYOUT = 1; // nothing was dumped, and a script must see it
constexpr int EXIT_FAILED = -1;

// A boot text that is not whole must not be left for a loader to find.
void emptyBootText(std::ofstream& bootText, const std::string& name) {
    bootText.close();
    bootText.open(name, std::ios::out | std::ios::trunc);
    bootText.close();
}

} // namespace

int main(int argc, char** argv) {
    using namespace secdump;
    std::ostream& out = std::cout;

    const auto commandLine = parseCommandLine(argc, argv);
    if (!commandLine) {
        print(out, "%s", USAGE);
        return EXIT_USAGE;
    }
    if (commandLine->request == CommandLine::Request::ShowVersion) {
        print(out, "secdump %s\n", DSK_VERSION);
        return 0;
    }
    if (commandLine->request == CommandLine::Request::ShowHelp) {
        print(out, "%s", USAGE);
        return 0;
    }

    std::ofstream bootText;
    const std::string bootTextPath = bootTextName(commandLine->imagePath);
    if (commandLine->BootTextEnabled) {
        errno = 0;
        bootText.open(bootTextPath, std::ios::out | std::ios::trunc);
        if (!bootText) {
            print(out, "cannot open file %s.  errno = %d\n", bootTextPath.c_str(), errno);
            return EXIT_FAILED;
        }
    }

    const auto version = askCoffVersion(std::cin, out);
    if (!version)
        return EXIT_NO_LAYOUT;

    std::ifstream image(commandLine->imagePath, std::ios::in | std::ios::binary);
    if (!image) {
        print(out, "Cannot open %s file\n", commandLine->imagePath.c_str());
        return EXIT_FAILED;
    }

    BlockWriter writer(commandLine->BootTextEnabled ? &bootText : nullptr);
    const WalkResult walk = SectionWalk(image, commandLine->imagePath, *version, writer, out);
    image.close();
    if (walk.damage) {
        print(out, "%s", describeDamage(commandLine->imagePath, *walk.damage).c_str());
        if (commandLine->BootTextEnabled)
            emptyBootText(bootText, bootTextPath);
        return EXIT_FAILED;
    }

    if (commandLine->BootTextEnabled) {
        writer.flush();
        errno = 0;
        bootText.close();
        const int closeError = bootText.fail() ? (errno != 0 ? errno : EIO) : 0;
        if (const int error = writer.writeError() != 0 ? writer.writeError() : closeError) {
            print(out, "cannot write file %s.  errno = %d\n", bootTextPath.c_str(), error);
            emptyBootText(bootText, bootTextPath);
            return EXIT_FAILED;
        }
        print(out, "Output file is %s\n", bootTextPath.c_str());
    }
    out.flush();
    // The entry address is the status, as much of it as the host keeps.
    return static_cast<int>(walk.entryAddress);
}
