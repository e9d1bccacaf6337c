// secdump: lists a COFF image's sections and, with -out, writes its boot text.
//
// The one place that turns what the walk and the boot text give back into
// output and an exit status.
#include "secdump_main.h"

#include "boot_text/boot_text_file.h"
#include "boot_text/boot_text_writer.h"
#include "coff/image_file.h"
#include "coff/section_walk.h"
#include "coff_version_prompt.h"
#include "command_line.h"
#include "host/standard_output.h"
#include "host/standard_streams.h"
#include "listing/formatted_print.h"
#include "listing/shown_name.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace secdump {
namespace {

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_LAYOUT = 1; // nothing was dumped, and a script must see it
constexpr int EXIT_FAILED = -1;

// A usage error, --version or --help: what is printed, and the status.
int answerRequest(const std::optional<CommandLine>& commandLine, std::ostream& out) {
    if (commandLine && commandLine->request == CommandLine::Request::ShowVersion) {
        print(out, "secdump %s\n", DSK_VERSION);
        return 0;
    }
    print(out, "%s", USAGE);
    return commandLine ? 0 : EXIT_USAGE;
}

// The files' names as the user gave them, and as they are printed: names
// come from whoever named the files, and are shown as names in the image are.
struct Names {
    explicit Names(const std::string& imagePath)
        : image(imagePath), bootText(bootTextName(imagePath)), shownImage(shownName(image)),
          shownBootText(shownName(bootText)) {}
    std::string image;
    std::string bootText;
    std::string shownImage;
    std::string shownBootText;
};

// The boot text, emptied and locked; nullptr when it cannot be, which is
// reported.
std::unique_ptr<BootTextFile> openBootText(const Names& names, std::ostream& out) {
    const char* bootText = names.shownBootText.c_str();
    auto opened = BootTextFile::open(names.bootText, [&] {
        print(std::cerr, "secdump: waiting for the lock on %s, which another process holds\n", bootText);
    });
    switch (opened.refusal) {
    case BootTextFile::Refusal::NotABootText:
        print(out, "%s exists and is not a boot text; it was left as it is\n", bootText);
        break;
    case BootTextFile::Refusal::NotRegular:
        print(out,
              "%s is not a regular file; a boot text is written only into a regular file, so it was left "
              "as it is\n",
              bootText);
        break;
    case BootTextFile::Refusal::NotLocked:
        print(out,
              "cannot lock file %s.  %s: a boot text is written only under a lock that other runs see, so "
              "it was left as it is\n",
              bootText, errorNumberText(opened.error).c_str());
        print(std::cerr,
              "secdump: cannot lock %s: %s; write the boot text on a local disk, or mount its file system "
              "with locking\n",
              bootText, errorReasonText(opened.error).c_str());
        break;
    case BootTextFile::Refusal::None:
        if (!opened.file)
            print(out, "cannot open file %s.  %s\n", bootText, errorNumberText(opened.error).c_str());
        break;
    }
    return std::move(opened.file);
}

// The image; nullptr when it cannot be read, which is reported.
std::unique_ptr<ImageFile> openImage(const Names& names, std::ostream& out) {
    auto opened = ImageFile::open(names.image);
    const char* image = names.shownImage.c_str();
    switch (opened.error) {
    case ImageFile::OpenError::None:
        break;
    case ImageFile::OpenError::CannotOpen:
        print(out, "Cannot open %s file\n", image);
        break;
    case ImageFile::OpenError::NotRepositionable:
        print(out,
              "Cannot read %s: it is a pipe or another stream that cannot be read at offsets; "
              "give the image as a file\n",
              image);
        break;
    case ImageFile::OpenError::NotRegular:
        print(out, "Cannot read %s: it is a device, not a regular file; give the image as a file\n", image);
        break;
    }
    return std::move(opened.file);
}

// The boot text of a run with -out: its file, emptied and locked, and the
// writer that fills it.
struct BootText {
    explicit BootText(std::unique_ptr<BootTextFile> opened) : file(std::move(opened)), writer(*file) {}
    std::unique_ptr<BootTextFile> file;
    BlockWriter writer;
};

// After a whole walk: the image known to be unchanged, and the boot text,
// if the run has one, written out, on disk, read back and completed. False
// when the run fails, which leaves the boot text empty.
bool completeRun(BootText* bootText, ImageSource& image, const Names& names, std::ostream& out,
                 const StandardOutput& listing) {
    const char* shownBootText = names.shownBootText.c_str();
    const auto cannotWrite = [&](HostError error) {
        print(out, "cannot write file %s.  %s\n", shownBootText, errorNumberText(error).c_str());
        return false;
    };
    // Also told on standard error.
    const auto cannotPutOnDisk = [&](HostError error) {
        print(std::cerr, "secdump: cannot write %s: %s\n", shownBootText, errorReasonText(error).c_str());
        return cannotWrite(error);
    };
    if (bootText) {
        if (const int error = bootText->writer.flush())
            return cannotWrite({error});
    }
    // A listing of an image that changed is as wrong as a text of one.
    if (const auto changed = image.readAgain()) {
        print(out, "%s", describeProblem(names.image, *changed).c_str());
        return false;
    }
    if (bootText) {
        if (!bootText->file->stillNamedBy(names.bootText)) {
            print(out,
                  "cannot complete file %s: the name now leads to another file than the one written (it was "
                  "moved or replaced during the run); run secdump again\n",
                  shownBootText);
            return false;
        }
        const BootTextFile::Stored stored = bootText->file->store();
        if (stored.error)
            return cannotPutOnDisk(stored.error);
        if (stored.readError) {
            print(out, "cannot read file %s back.  %s\n", shownBootText,
                  errorNumberText(stored.readError).c_str());
            print(std::cerr, "secdump: cannot read %s back: %s\n", shownBootText,
                  errorReasonText(stored.readError).c_str());
            return false;
        }
        if (!stored.asWritten) {
            print(
                out,
                "cannot complete file %s: it does not hold the text written (another program wrote it during "
                "the run); run secdump again\n",
                shownBootText);
            print(std::cerr, "secdump: cannot complete %s: another program wrote it during the run\n",
                  shownBootText);
            return false;
        }
    }
    // A listing that did not reach standard output fails the run, which
    // then leaves no text: so it is known before the text is completed.
    out.flush();
    if (listing.error())
        return false; // reported by secdumpMain
    if (bootText) {
        if (const HostError error = bootText->file->complete())
            return cannotPutOnDisk(error);
        // Said once the completed text is on disk; a run whose last line is
        // lost fails all the same, and empties it.
        print(out, "Output file is %s\n", shownBootText);
        out.flush();
        if (listing.error())
            return false; // reported by secdumpMain
        bootText->file->keep();
    }
    return true;
}

int run(int argc, const char* const* argv, std::istream& answers, std::ostream& out,
        const StandardOutput& listing) {
    const auto commandLine = parseCommandLine(argc, argv);
    if (!commandLine || commandLine->request != CommandLine::Request::Dump)
        return answerRequest(commandLine, out);
    const Names names(commandLine->imagePath);

    // From here on, a run that does not complete leaves the boot text empty.
    std::optional<BootText> bootText;
    if (commandLine->bootTextEnabled) {
        auto file = openBootText(names, out);
        if (!file)
            return EXIT_FAILED;
        bootText.emplace(std::move(file));
    }
    const auto version = askCoffVersion(answers, out);
    if (!version)
        return EXIT_NO_LAYOUT;
    const auto image = openImage(names, out);
    if (!image)
        return EXIT_FAILED;

    // Without a boot text the walk is given no writer: it lists the image
    // and reads its words all the same.
    BootText* const written = bootText ? &*bootText : nullptr;
    const WalkResult walk =
        SectionWalk(*image, names.image, *version, written ? &written->writer : nullptr, out).run();
    if (walk.problem) {
        print(out, "%s", describeProblem(names.image, *walk.problem).c_str());
        return EXIT_FAILED;
    }
    if (!completeRun(written, *image, names, out, listing))
        return EXIT_FAILED;
    // The entry address is the status, as much of it as the host keeps.
    return static_cast<int>(walk.entryAddress);
}

} // namespace

int secdumpMain(int argc, const char* const* argv) {
    holdStandardDescriptors();
    StandardOutput listing;
    std::ostream out(&listing);
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, std::cin, out, listing);
    } catch (const std::exception& failure) {
        // Only a fault in the program itself (a logic_error) or memory
        // running out gets here; the boot text is left empty.
        print(out, "secdump: %s\n", failure.what());
    }
    out.flush();
    if (const HostError error = listing.error()) {
        // Where the listing could not go, this is the one place left to say so.
        print(std::cerr, "secdump: cannot write to standard output: %s\n", errorReasonText(error).c_str());
        status = EXIT_FAILED;
    }
    return status;
}

} // namespace secdump
