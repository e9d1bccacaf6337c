// secdump: lists a COFF image's sections and, with -out, writes its boot text.
//
// The one place that turns what the walk and the boot text give back into
// output and an exit status.
#include "boot_text_file.h"
#include "boot_text_writer.h"
#include "coff_version_prompt.h"
#include "command_line.h"
#include "formatted_print.h"
#include "host_file.h"
#include "image_file.h"
#include "section_walk.h"
#include "shown_name.h"
#include "standard_output.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_LAYOUT = 1; // nothing was dumped, and a script must see it
constexpr int EXIT_FAILED = -1;

int run(int argc, const char* const* argv, std::istream& answers, std::ostream& out,
        const secdump::StandardOutput& listing) {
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

    // Names come from whoever named the files: shown as names in the image are.
    const std::string image = shownName(commandLine->imagePath);
    const std::string bootTextPath = bootTextName(commandLine->imagePath);
    const std::string bootTextShown = shownName(bootTextPath);

    // From here on, a run that does not complete leaves the boot text empty.
    std::unique_ptr<BootTextFile> bootText;
    if (commandLine->BootTextEnabled) {
        auto opened = BootTextFile::open(bootTextPath);
        if (opened.notABootText) {
            print(out, "%s exists and is not a boot text; it was left as it is\n", bootTextShown.c_str());
            return EXIT_FAILED;
        }
        if (!opened.file) {
            print(out, "cannot open file %s.  errno = %d\n", bootTextShown.c_str(), opened.error);
            return EXIT_FAILED;
        }
        bootText = std::move(opened.file);
    }

    const auto version = askCoffVersion(answers, out);
    if (!version)
        return EXIT_NO_LAYOUT;

    ImageFile::OpenError openError = ImageFile::OpenError::None;
    const auto imageFile = ImageFile::open(commandLine->imagePath, openError);
    switch (openError) {
    case ImageFile::OpenError::None:
        break;
    case ImageFile::OpenError::CannotOpen:
        print(out, "Cannot open %s file\n", image.c_str());
        return EXIT_FAILED;
    case ImageFile::OpenError::NotRepositionable:
        print(out,
              "Cannot read %s: it is a pipe or another stream that cannot be read at offsets; "
              "give the image as a file\n",
              image.c_str());
        return EXIT_FAILED;
    case ImageFile::OpenError::NotRegular:
        print(out, "Cannot read %s: it is a device, not a regular file; give the image as a file\n",
              image.c_str());
        return EXIT_FAILED;
    }

    BlockWriter writer(bootText.get());
    const WalkResult walk = SectionWalk(*imageFile, commandLine->imagePath, *version, writer, out);
    if (walk.problem) {
        print(out, "%s", describeProblem(commandLine->imagePath, *walk.problem).c_str());
        return EXIT_FAILED;
    }
    if (bootText) {
        if (const int error = writer.flush()) {
            print(out, "cannot write file %s.  errno = %d\n", bootTextShown.c_str(), error);
            return EXIT_FAILED;
        }
        print(out, "Output file is %s\n", bootTextShown.c_str());
    }
    // A listing that did not reach standard output fails the run, which
    // then leaves no text: so it is known before the text takes its place.
    out.flush();
    if (listing.error() != 0)
        return EXIT_FAILED; // reported by main
    if (bootText) {
        if (const int error = bootText->commit()) {
            print(out, "cannot write file %s.  errno = %d\n", bootTextShown.c_str(), error);
            return EXIT_FAILED;
        }
    }
    // The entry address is the status, as much of it as the host keeps.
    return static_cast<int>(walk.entryAddress);
}

int secdumpMain(int argc, const char* const* argv) {
    secdump::holdStandardDescriptors();
    secdump::StandardOutput listing;
    std::ostream out(&listing);
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, std::cin, out, listing);
    } catch (const std::exception& failure) {
        // Only running out of memory gets here; the boot text is left empty.
        secdump::print(out, "secdump: %s\n", failure.what());
    }
    out.flush();
    if (const int error = listing.error()) {
        // Where the listing could not go, this is the one place left to say so.
        secdump::print(std::cerr, "secdump: cannot write to standard output: %s\n", std::strerror(error));
        status = EXIT_FAILED;
    }
    return status;
}

} // namespace

#ifdef _WIN32
// Windows hands the command line over in UTF-16; held as UTF-8, each name
// reaches its file whatever the system's code page holds.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(secdump::utf8Text(argv[i]));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return secdumpMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return secdumpMain(argc, argv); }
#endif
