// secdump: lists a COFF image's sections and, with -out, writes its boot text.
//
// The one place that turns what the walk and the boot text give back into
// output and an exit status.
#include "boot_text_file.h"
#include "boot_text_writer.h"
#include "coff_version_prompt.h"
#include "command_line.h"
#include "formatted_print.h"
#include "image_file.h"
#include "section_walk.h"

#include <exception>
#include <iostream>

namespace {

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_LAYOUT = 1; // nothing was dumped, and a script must see it
constexpr int EXIT_FAILED = -1;

int run(int argc, char** argv, std::istream& answers, std::ostream& out) {
    using namespace secdump;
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

    // From here on, a run that does not complete leaves the boot text empty.
    std::unique_ptr<BootTextFile> bootText;
    const std::string bootTextPath = bootTextName(commandLine->imagePath);
    if (commandLine->BootTextEnabled) {
        auto opened = BootTextFile::open(bootTextPath);
        if (!opened.file) {
            print(out, "cannot open file %s.  errno = %d\n", opened.failedName.c_str(), opened.error);
            return EXIT_FAILED;
        }
        bootText = std::move(opened.file);
    }

    const auto version = askCoffVersion(answers, out);
    if (!version)
        return EXIT_NO_LAYOUT;

    ImageFile::OpenError openError = ImageFile::OpenError::None;
    const auto image = ImageFile::open(commandLine->imagePath, openError);
    if (openError == ImageFile::OpenError::CannotOpen) {
        print(out, "Cannot open %s file\n", commandLine->imagePath.c_str());
        return EXIT_FAILED;
    }
    if (openError == ImageFile::OpenError::NotRepositionable) {
        print(out,
              "Cannot read %s: it is a pipe or another stream that cannot be read at offsets; "
              "give the image as a file\n",
              commandLine->imagePath.c_str());
        return EXIT_FAILED;
    }

    BlockWriter writer(bootText.get());
    const WalkResult walk = SectionWalk(*image, commandLine->imagePath, *version, writer, out);
    if (walk.problem) {
        print(out, "%s", describeProblem(commandLine->imagePath, *walk.problem).c_str());
        return EXIT_FAILED;
    }
    if (bootText) {
        int error = writer.flush();
        if (error == 0)
            error = bootText->commit();
        if (error != 0) {
            print(out, "cannot write file %s.  errno = %d\n", bootTextPath.c_str(), error);
            return EXIT_FAILED;
        }
        print(out, "Output file is %s\n", bootTextPath.c_str());
    }
    // The entry address is the status, as much of it as the host keeps.
    return static_cast<int>(walk.entryAddress);
}

} // namespace

int main(int argc, char** argv) {
    secdump::holdStandardDescriptors();
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, std::cin, std::cout);
    } catch (const std::exception& failure) {
        // Only running out of memory gets here; the boot text is left empty.
        secdump::print(std::cout, "secdump: %s\n", failure.what());
    }
    std::cout.flush();
    return status;
}
