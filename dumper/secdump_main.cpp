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
#include "run_ending.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace secdump {
namespace {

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

// The usage text, and on standard error why the words are not a command
// line, with the usage again so that the line says all by itself.
Failure usageError(const CommandLine& commandLine) {
    const std::string usage = commandLine.batch ? BATCH_USAGE : USAGE;
    const std::string why = commandLine.notOut ? "with two or more words the first must be -out, not " +
                                                     shownName(*commandLine.notOut)
                                               : std::string("no COFF image was named");
    return {Failure::Kind::Usage, usage, why + " (" + usage.substr(0, usage.size() - 1) + ")"};
}

// Standard output says no more after the prompt, as it never has; standard
// error says which answer it was, or that there was none.
Failure noLayout(const Answer& answer) {
    if (answer.character == std::istream::traits_type::eof())
        return {Failure::Kind::NoLayout, "",
                "standard input ended before the layout was answered at the prompt (1 for COFF1, 2 for "
                "COFF2); with --batch the image's version identifier gives it"};
    char first[64] = "an empty line";
    const bool graphic = answer.character > ' ' && answer.character < 0x7F;
    if (graphic)
        std::snprintf(first, sizeof first, "an answer that begins with '%c'", answer.character);
    else if (answer.character != '\n')
        std::snprintf(first, sizeof first, "an answer that begins with the byte 0x%02X", answer.character);
    return {Failure::Kind::NoLayout, "",
            std::string(first) + " selects no layout at the prompt: answer 1 for COFF1 or 2 for COFF2"};
}

// What failed on a file, and the system's reason.
std::string withReason(const char* what, const std::string& name, HostError error) {
    return what + name + ": " + errorReasonText(error);
}

Failure bootTextRefused(const BootTextFile::Opened& opened, const Names& names) {
    switch (opened.refusal) {
    case BootTextFile::Refusal::NotABootText:
        return refusal(names.shownBootText + " exists and is not a boot text; it was left as it is\n");
    case BootTextFile::Refusal::NotRegular:
        return refusal(names.shownBootText +
                       " is not a regular file; a boot text is written only into a regular file, so it was "
                       "left as it is\n");
    case BootTextFile::Refusal::NotLocked:
        return {
            Failure::Kind::Run,
            "cannot lock file " + names.shownBootText + ".  " + errorNumberText(opened.error) +
                ": a boot text is written only under a lock that other runs see, so it was left as it is\n",
            withReason("cannot lock ", names.shownBootText, opened.error) +
                "; write the boot text on a local disk, or mount its file system with locking"};
    case BootTextFile::Refusal::None:
        break;
    }
    return {Failure::Kind::Run,
            "cannot open file " + names.shownBootText + ".  " + errorNumberText(opened.error) + "\n",
            withReason("cannot open ", names.shownBootText, opened.error)};
}

Failure cannotWrite(const Names& names, HostError error) {
    return {Failure::Kind::Run,
            "cannot write file " + names.shownBootText + ".  " + errorNumberText(error) + "\n",
            withReason("cannot write ", names.shownBootText, error)};
}

Failure imageRefused(const ImageFile::Opened& opened, const Names& names) {
    const std::string& image = names.shownImage;
    const std::string cannotOpen = "Cannot open " + image + " file\n";
    switch (opened.error) {
    case ImageFile::OpenError::None:
    case ImageFile::OpenError::CannotOpen:
        break;
    case ImageFile::OpenError::Directory:
        return {Failure::Kind::Run, cannotOpen, "cannot open " + image + ": it is a directory"};
    case ImageFile::OpenError::NotRepositionable:
        return refusal("Cannot read " + image +
                       ": it is a pipe or another stream that cannot be read at offsets; give the image as a "
                       "file\n");
    case ImageFile::OpenError::NotRegular:
        return refusal("Cannot read " + image +
                       ": it is a device, not a regular file; give the image as a file\n");
    }
    return {Failure::Kind::Run, cannotOpen, withReason("cannot open ", image, opened.openError)};
}

// The boot text of a run with -out: its file, emptied and locked, and the
// writer that fills it.
struct BootText {
    explicit BootText(std::unique_ptr<BootTextFile> opened) : file(std::move(opened)), writer(*file) {}
    std::unique_ptr<BootTextFile> file;
    BlockWriter writer;
};

// After a whole walk: the image known to be unchanged, and the boot text,
// if the run has one, written out, on disk, read back as written and
// completed. A failure leaves the boot text empty.
std::optional<Failure> completeRun(BootText* bootText, ImageSource& image, const Names& names,
                                   std::ostream& out, const StandardOutput& listing) {
    if (bootText) {
        if (const int error = bootText->writer.flush())
            return cannotWrite(names, {error});
    }
    // A listing of an image that changed is as wrong as a text of one.
    if (const auto changed = image.readAgain())
        return refusal(describeProblem(names.image, *changed));
    if (bootText) {
        if (!bootText->file->stillNamedBy(names.bootText))
            return refusal("cannot complete file " + names.shownBootText +
                           ": the name now leads to another file than the one written (it was moved or "
                           "replaced during the run); run secdump again\n");
        const BootTextFile::Stored stored = bootText->file->store();
        if (stored.error)
            return cannotWrite(names, stored.error);
        if (stored.readError)
            return Failure{Failure::Kind::Run,
                           "cannot read file " + names.shownBootText + " back.  " +
                               errorNumberText(stored.readError) + "\n",
                           withReason("cannot read ", names.shownBootText + " back", stored.readError)};
        if (!stored.asWritten)
            return Failure{Failure::Kind::Run,
                           "cannot complete file " + names.shownBootText +
                               ": it does not hold the text written (another program wrote it during the "
                               "run); run secdump again\n",
                           "cannot complete " + names.shownBootText +
                               ": another program wrote it during the run"};
    }
    // A listing that did not reach standard output fails the run, which
    // then leaves no text: so it is known before the text is completed.
    out.flush();
    if (listing.error())
        return Failure{}; // told by secdumpMain, as for every run
    if (bootText) {
        if (const HostError error = bootText->file->complete())
            return cannotWrite(names, error);
        // Said once the completed text is on disk; a run whose last line is
        // lost fails all the same, and empties it.
        print(out, "Output file is %s\n", names.shownBootText.c_str());
        out.flush();
        if (listing.error())
            return Failure{};
        bootText->file->keep();
    }
    return std::nullopt;
}

Ending run(const CommandLine& commandLine, std::istream& answers, std::ostream& out,
           const StandardOutput& listing) {
    switch (commandLine.request) {
    case CommandLine::Request::ShowVersion:
        print(out, "secdump %s\n", DSK_VERSION);
        return Completed{};
    case CommandLine::Request::ShowHelp:
        print(out, "%s", HELP);
        return Completed{};
    case CommandLine::Request::UsageError:
        return usageError(commandLine);
    case CommandLine::Request::Dump:
        break;
    }
    const Names names(commandLine.imagePath);

    // From here on, a run that does not complete leaves the boot text empty.
    std::optional<BootText> bootText;
    if (commandLine.bootTextEnabled) {
        const char* shownBootText = names.shownBootText.c_str();
        auto opened = BootTextFile::open(names.bootText, [&] {
            print(std::cerr, "secdump: waiting for the lock on %s, which another process holds\n",
                  shownBootText);
        });
        if (!opened.file)
            return bootTextRefused(opened, names);
        bootText.emplace(std::move(opened.file));
    }
    // With --batch nothing is asked: the walk takes the layout that the
    // image names.
    std::optional<CoffVersion> version;
    if (!commandLine.batch) {
        const Answer answer = askCoffVersion(answers, out);
        if (!answer.version)
            return noLayout(answer);
        version = answer.version;
    }
    const auto image = ImageFile::open(names.image);
    if (!image.file)
        return imageRefused(image, names);

    // Without a boot text the walk is given no writer: it lists the image
    // and reads its words all the same.
    BootText* const written = bootText ? &*bootText : nullptr;
    const WalkResult walk =
        SectionWalk(*image.file, names.image, version, written ? &written->writer : nullptr, out).run();
    if (walk.problem)
        return refusal(describeProblem(names.image, *walk.problem));
    if (auto failure = completeRun(written, *image.file, names, out, listing))
        return std::move(*failure);
    return Completed{walk.entryAddress};
}

} // namespace

int secdumpMain(int argc, const char* const* argv) {
    holdStandardDescriptors();
    StandardOutput listing;
    std::ostream out(&listing);
    bool batch = false;
    Ending ending;
    try {
        const CommandLine commandLine = parseCommandLine(argc, argv);
        batch = commandLine.batch;
        ending = run(commandLine, std::cin, out, listing);
    } catch (const std::exception& fault) {
        // Only a fault in the program itself (a logic_error) or memory
        // running out gets here; the boot text is left empty.
        const std::string what = fault.what();
        ending = Failure{Failure::Kind::Run, "secdump: " + what + "\n", what};
    }
    if (const auto* failure = std::get_if<Failure>(&ending))
        tell(out, failure->printed, failure->told);
    out.flush();
    if (const HostError error = listing.error()) {
        // Where the listing could not go, standard error is the one place left to say so.
        tell(out, "", "cannot write to standard output: " + errorReasonText(error));
        ending = Failure{};
    }
    return exitStatus(ending, batch);
}

} // namespace secdump
