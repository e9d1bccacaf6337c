// hostload: loads a boot text into the DSP through the HPI and starts it.
//
// The one place that turns what the load gives back into output and an
// exit status: every failure of a run is printed here.
#include "hostload_main.h"

#include "driver/driver_exit_guard.h"
#include "driver/library_driver.h"
#include "host/file_calls.h"
#include "host/file_source.h"
#include "host/shown_path.h"
#include "host/standard_output.h"
#include "load/board_port.h"
#include "load/boot_loader.h"
#include "load/text_check.h"

#include <cstdlib>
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
    "\n"
    "hostload --check FILENAME reads and checks the whole text as a load does, and\n"
    "says what a load would write, without a driver or a board. Exit status: 0 a\n"
    "sound text, 1 no FILENAME, -1 refused.\n"
    "\n"
    "The board is opened at the I/O base address of the port it is attached to:\n"
    "0x378, a PC's first parallel port, unless HOSTLOAD_PORT gives another, in\n"
    "hexadecimal after 0x (0x278, 0x3BC, or the base a PCIe card was given) or in\n"
    "decimal.\n";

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

// The line after a failure that a C++ exception from the driver caused.
void printEscapedException(std::ostream& out, const hostload::LoadFailure& failure,
                           const hostload::EscapedException& escaped) {
    const bool lineOpen = failure.kind == hostload::LoadFailure::Kind::Write || !failure.text.ends_with('\n');
    out << (lineOpen ? "\n" : "") << "the driver library let a C++ exception out of "
        << hostload::nameOf(escaped.function) << ": " << escaped.what << "\n";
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

// The port HOSTLOAD_PORT gives, or the line that refuses its value.
std::variant<hostload::BoardPort, std::string> portOfThisRun() {
    const char* value = std::getenv(hostload::PORT_VARIABLE);
    if (auto port = hostload::boardPort(value))
        return *port;
    return "bad value \"" + hostload::shownPath(value) + "\" for " + hostload::PORT_VARIABLE + ": " +
           hostload::PORT_WANTED;
}

// "board port: ..." for --version and --help.
std::string portLine(const std::variant<hostload::BoardPort, std::string>& port) {
    if (const auto* good = std::get_if<hostload::BoardPort>(&port))
        return "board port: " + hostload::describePort(*good) + "\n";
    return "board port: " + std::get<std::string>(port) + "\n";
}

// The boot text opened; or null, once it is said why it will not be read.
std::unique_ptr<hostload::FileSource> openBootText(std::ostream& out, const std::string& path) {
    auto opened = hostload::FileSource::open(path);
    if (const auto* error = std::get_if<hostload::FileSource::OpenError>(&opened)) {
        printOpenError(out, path, *error);
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<hostload::FileSource>>(opened));
}

// --check: the whole text read as a load reads it, with no driver and no board.
int check(std::ostream& out, const std::string& path) {
    const auto bootText = openBootText(out, path);
    if (!bootText)
        return EXIT_FAILED;
    hostload::BootTextReader reader(*bootText);
    const auto checked = hostload::checkBootText(reader);
    if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&checked)) {
        printFailure(out, path, {hostload::LoadFailure::Kind::Refusal, refusal->reason, refusal->line});
        return EXIT_FAILED;
    }
    out << hostload::describeSummary(hostload::shownPath(path), std::get<hostload::TextSummary>(checked));
    return EXIT_LOADED;
}

int load(std::ostream& out, const std::string& path, const hostload::SearchInputs& inputs) {
    const auto bootText = openBootText(out, path);
    if (!bootText)
        return EXIT_FAILED;
    // The port and the driver are taken after the text is opened and before
    // the board is: either that will not do fails the first step, and
    // nothing of the driver is called.
    const auto port = portOfThisRun();
    if (const auto* refusal = std::get_if<std::string>(&port)) {
        out << hostload::FIRST_STEP;
        printFailure(out, path, {hostload::LoadFailure::Kind::BoardStep, *refusal + "\n"});
        return EXIT_FAILED;
    }
    auto binding = hostload::bindDriver(inputs);
    if (!binding.library) {
        out << hostload::FIRST_STEP;
        printFailure(out, path, {hostload::LoadFailure::Kind::BoardStep, binding.failure});
        return EXIT_FAILED;
    }
    hostload::LibraryDriver driver(std::move(binding), out);
    hostload::BootTextReader reader(*bootText);
    hostload::BoardSession board(driver, out, std::get<hostload::BoardPort>(port));
    const hostload::LoadResult result = hostload::loadBootText(reader, board, out);
    if (const auto* failure = std::get_if<hostload::LoadFailure>(&result)) {
        printFailure(out, path, *failure);
        if (const auto& escaped = driver.escapedException())
            printEscapedException(out, *failure, *escaped);
        return EXIT_FAILED;
    }
    return EXIT_LOADED;
}

int run(int argc, const char* const* argv, std::ostream& out) {
    if (argc < 2) {
        out << USAGE;
        return EXIT_USAGE;
    }
    const std::string_view first = argv[1];
    // --check only as the first word, with the text's name after it.
    if (first == "--check") {
        if (argc < 3) {
            out << USAGE;
            return EXIT_USAGE;
        }
        return check(out, argv[2]);
    }
    const hostload::SearchInputs inputs = hostload::hostSearchInputs();
    // Only as the one word after the program name; anything else is a boot text's name.
    if (argc == 2 && first == "--version") {
        out << "hostload " DSK_VERSION "\n"
            << hostload::bindDriver(inputs).choice << portLine(portOfThisRun());
        return EXIT_LOADED;
    }
    if (argc == 2 && first == "--help") {
        out << USAGE << ABOUT << portLine(portOfThisRun()) << "\n" << hostload::searchOrderHelp(inputs);
        return EXIT_LOADED;
    }
    return load(out, argv[1], inputs);
}

} // namespace

int hostloadMain(int argc, const char* const* argv) {
    hostload::holdStandardDescriptors();
    hostload::StandardOutput output;
    std::ostream out(&output);
    const hostload::DriverExitGuard guard(output);
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, out);
    } catch (const std::exception& failure) {
        // No memory left (std::bad_alloc), or a fault of the program's own
        // (std::logic_error); the board stays as it was left.
        out << "!! Error:\nhostload: " << failure.what() << "\n";
    }
    out.flush();
    if (const int error = output.error()) {
        // Where the progress could not go, this is the one place left to say
        // so: a lost report must not pass for a load that went well.
        std::cerr << "hostload: cannot write to standard output: " << hostload::errorText(error) << "\n";
        status = EXIT_FAILED;
    }
    return status;
}
