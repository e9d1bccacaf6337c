// hostload: loads a boot text into the DSP through the HPI and starts it.
//
// The one place that turns what the load gives back into output and an
// exit status: every failure of a run is printed here.
#include "hostload_main.h"

#include "driver/driver_exit_guard.h"
#include "driver/driver_messages.h"
#include "driver/library_driver.h"
#include "host/file_calls.h"
#include "host/file_source.h"
#include "host/shown_path.h"
#include "load/boot_loader.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_FAILED = -1;

constexpr const char* USAGE = "Correct Syntax: hostload FILENAME\n"
                              "where FILENAME is a parsed COFF file\n";
constexpr const char* ABOUT =
    "\n"
    "Loads the boot text FILENAME, as secdump -out writes it, into the DSP of the DSK\n"
    "board through the HPI, writes the entry address 0x0500 to location 0x007F, which\n"
    "starts the DSP, and closes the board. Every block is checked before it is\n"
    "written, and the DSP is started only when the file, read a second time, gives\n"
    "the bytes loaded. Exit status: 0 loaded, 1 no FILENAME, -1 anything failed.\n"
    "\n";

// Every failure of a run, as the user sees it: a board step's after its
// progress line, a write's after the block's lines, a refusal with the
// text's path and line.
void printFailure(std::ostream& out, const std::string& path, const hostload::LoadFailure& failure) {
    using Kind = hostload::LoadFailure::Kind;
    switch (failure.kind) {
    case Kind::BoardStep:
        out << "!! Error:\n" << failure.text;
        break;
    case Kind::Write:
        out << " -- failed";
        break;
    case Kind::Refusal:
        out << "!! Error:\n" << hostload::shownPath(path);
        if (failure.line != hostload::WHOLE_TEXT)
            out << ", line " << failure.line;
        out << ": " << failure.text << "\n";
        break;
    }
}

void printOpenError(std::ostream& out, const std::string& path,
                    const hostload::FileSource::OpenError& error) {
    if (error.kind == hostload::FileSource::OpenError::Kind::NotAFile) {
        out << "!! Error:\n"
            << hostload::shownPath(path)
            << " is not a regular file: a pipe, a device or another stream cannot be known to be whole; "
               "give the boot text as a file\n";
        return;
    }
    // The line scripts look for, then why, in the host's words.
    out << "File could not be opened for reading\n"
        << hostload::shownPath(path) << ": " << error.reason << "\n";
}

int run(int argc, const char* const* argv, std::ostream& out) {
    if (argc < 2) {
        out << USAGE;
        return EXIT_USAGE;
    }
    const hostload::SearchInputs inputs = hostload::hostSearchInputs();
    // Only as the one word after the program name; anything else is a boot text's name.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        out << "hostload " DSK_VERSION "\n" << hostload::driverChoice(inputs, hostload::findDriver(inputs));
        return EXIT_LOADED;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        out << USAGE << ABOUT << hostload::searchOrderHelp(inputs);
        return EXIT_LOADED;
    }
    const std::string path = argv[1];
    auto opened = hostload::FileSource::open(path);
    if (const auto* error = std::get_if<hostload::FileSource::OpenError>(&opened)) {
        printOpenError(out, path, *error);
        return EXIT_FAILED;
    }
    hostload::FileSource& bootText = *std::get<std::unique_ptr<hostload::FileSource>>(opened);

    // The driver is bound after the text is opened and before the board is:
    // one that cannot be fails the first step, and nothing of it is called.
    auto binding = hostload::bindDriver(inputs);
    if (const auto* findings = std::get_if<std::vector<hostload::PlaceFinding>>(&binding)) {
        out << hostload::FIRST_STEP;
        printFailure(out, path,
                     {hostload::LoadFailure::Kind::BoardStep, hostload::bindingFailure(inputs, *findings)});
        return EXIT_FAILED;
    }
    hostload::LibraryDriver driver(std::move(std::get<hostload::BoundLibrary>(binding)));
    hostload::BootTextReader reader(bootText);
    hostload::BoardSession board(driver, out);
    const hostload::LoadResult result = hostload::loadBootText(reader, board, out);
    if (const auto* failure = std::get_if<hostload::LoadFailure>(&result)) {
        printFailure(out, path, *failure);
        return EXIT_FAILED;
    }
    return EXIT_LOADED;
}

} // namespace

int hostloadMain(int argc, const char* const* argv) {
    hostload::holdStandardDescriptors();
    hostload::armDriverExitGuard();
    std::ostream& out = std::cout;
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, out);
    } catch (const std::exception& failure) {
        // No memory left (std::bad_alloc), or a fault of the program's own
        // (std::logic_error); the board stays as it was left.
        out << "!! Error:\nhostload: " << failure.what() << "\n";
    }
    out.flush();
    return status;
}
