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
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// How a run ended, which its exit status tells (statusOf).
enum class Outcome { Completed, UsageError, Failed };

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
    "hostload --batch FILENAME and hostload --batch --check FILENAME, for scripts\n"
    "and builds, do the same with the exit status 0 when the run completed, 1 when\n"
    "it failed, 2 for a usage error, on every host (on Windows -1 is an errorlevel\n"
    "that \"if errorlevel 1\" does not see).\n"
    "\n"
    "Every failure is also told on standard error, in one line: \"hostload: \", what\n"
    "failed and the system's reason. So is a load in which no block writes the entry\n"
    "address 0x0500, where the DSP starts: it starts on what its memory holds there.\n"
    "\n"
    "The board is opened at the I/O base address of the port it is attached to:\n"
    "0x378, a PC's first parallel port, unless HOSTLOAD_PORT gives another, in\n"
    "hexadecimal after 0x (0x278, 0x3BC, or the base a PCIe card was given) or in\n"
    "decimal.\n";

// Without --batch the statuses hostload has always given, which callers
// rely on; with it the ones that scripts and builds read alike on every
// host (-1 keeps all 32 bits on Windows: an errorlevel below 1).
int statusOf(Outcome outcome, bool batch) {
    switch (outcome) {
    case Outcome::Completed:
        return 0;
    case Outcome::UsageError:
        return batch ? 2 : 1;
    case Outcome::Failed:
        break;
    }
    return batch ? 1 : -1;
}

// A failure as it is told: its lines on standard output, byte for byte as
// they have always been, and what failed, for the one line on standard
// error that a log keeping errors apart from the progress shows. What
// words and prints one runs only on a failed run: marked cold, its code
// stays out of the pages that a load runs through.
struct Told {
    std::string output;
    std::string summary;
};

// The one place that prints a failure. What the run printed before it is
// written out first, and where both go to one place, a line that it left
// open (" -- failed") is ended there, not continued. Of a summary of several lines the
// first is told, without the colon that leads into a list the rest gives
// (the driver's search).
[[gnu::cold]] void tell(std::ostream& out, std::string_view output, std::string_view summary) {
    out << output << std::flush;
    summary = summary.substr(0, summary.find('\n'));
    if (summary.ends_with(':'))
        summary.remove_suffix(1);
    const bool lineOpen = !output.empty() && !output.ends_with('\n');
    std::cerr << (lineOpen && hostload::standardErrorSharesStandardOutput() ? "\nhostload: " : "hostload: ")
              << summary << "\n";
}
void tell(std::ostream& out, const Told& told) { tell(out, told.output, told.summary); }

// Every failure of a load or a check, as the user sees it: a board step's
// after its progress line, a write's after the block's lines, a refusal
// with the text's path and line.
[[gnu::cold]] Told toldOf(const std::string& path, const hostload::LoadFailure& failure) {
    using Kind = hostload::LoadFailure::Kind;
    switch (failure.kind) {
    case Kind::BoardStep:
        return {"!! Error:\n" + failure.text, failure.text};
    case Kind::Write:
        return {" -- failed", failure.text};
    case Kind::Refusal:
        break;
    }
    std::string refusal = hostload::shownPath(path);
    if (failure.line != hostload::WHOLE_TEXT)
        refusal += ", line " + std::to_string(failure.line);
    refusal += ": " + failure.text;
    return {"!! Error:\n" + refusal + "\n", refusal};
}

// A failure that a C++ exception from the driver caused: the line after it.
[[gnu::cold]] void addEscapedException(Told& told, const hostload::LoadFailure& failure,
                                       const hostload::EscapedException& escaped) {
    const bool lineOpen = failure.kind == hostload::LoadFailure::Kind::Write || !failure.text.ends_with('\n');
    const std::string escape = "the driver library let a C++ exception out of " +
                               std::string(hostload::nameOf(escaped.function)) + ": " + escaped.what;
    told.output += (lineOpen ? "\n" : "") + escape + "\n";
    told.summary = told.summary.substr(0, told.summary.find('\n')) + ": " + escape;
}

// Why the file named is not read as a boot text.
[[gnu::cold]] Told toldOf(const std::string& path, const hostload::FileSource::OpenError& error) {
    using Kind = hostload::FileSource::OpenError::Kind;
    const std::string shown = hostload::shownPath(path);
    std::string refusal;
    switch (error.kind) {
    case Kind::CannotOpen:
        // The line scripts look for, then why, in the host's words.
        return {"File could not be opened for reading\n" + shown + ": " + error.reason + "\n",
                "cannot open " + shown + ": " + error.reason};
    case Kind::NotAFile:
        refusal = shown + " is not a regular file: a pipe, a device or another stream cannot be known to be "
                          "whole; give the boot text as a file";
        break;
    case Kind::CoffImage:
        refusal = shown + " is " + error.reason + ", not a boot text: run secdump -out " + shown +
                  " and load the boot text it writes, " + shown + ".c";
        break;
    }
    return {"!! Error:\n" + refusal + "\n", refusal};
}

// The port HOSTLOAD_PORT gives, or the line that refuses its value.
std::variant<hostload::BoardPort, std::string> portOfThisRun() {
    const char* value = std::getenv(hostload::PORT_VARIABLE);
    if (auto port = hostload::boardPort(value))
        return *port;
    return "bad value \"" + hostload::shownPath(value) + "\" for " + hostload::PORT_VARIABLE + ": " +
           hostload::portWanted();
}

// "board port: ..." for --version and --help.
std::string portLine(const std::variant<hostload::BoardPort, std::string>& port) {
    if (const auto* good = std::get_if<hostload::BoardPort>(&port))
        return "board port: " + hostload::describePort(*good) + "\n";
    return "board port: " + std::get<std::string>(port) + "\n";
}

// The boot text opened; or null, once it is told why it will not be read.
std::unique_ptr<hostload::FileSource> openBootText(std::ostream& out, const std::string& path) {
    auto opened = hostload::FileSource::open(path);
    if (const auto* error = std::get_if<hostload::FileSource::OpenError>(&opened)) {
        tell(out, toldOf(path, *error));
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<hostload::FileSource>>(opened));
}

// --check: the whole text read as a load reads it, with no driver and no board.
Outcome check(std::ostream& out, const std::string& path) {
    const auto bootText = openBootText(out, path);
    if (!bootText)
        return Outcome::Failed;
    const auto checked = hostload::checkBootText(*bootText);
    if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&checked)) {
        tell(out, toldOf(path, {hostload::LoadFailure::Kind::Refusal, refusal->reason, refusal->line}));
        return Outcome::Failed;
    }
    out << hostload::describeSummary(hostload::shownPath(path), std::get<hostload::TextSummary>(checked));
    return Outcome::Completed;
}

Outcome load(std::ostream& out, const std::string& path, const hostload::SearchInputs& inputs) {
    const auto bootText = openBootText(out, path);
    if (!bootText)
        return Outcome::Failed;
    // The port and the driver are taken after the text is opened and before
    // the board is: either that will not do fails the first step, and
    // nothing of the driver is called.
    const auto port = portOfThisRun();
    if (const auto* refusal = std::get_if<std::string>(&port)) {
        out << hostload::FIRST_STEP;
        tell(out, toldOf(path, {hostload::LoadFailure::Kind::BoardStep, *refusal + "\n"}));
        return Outcome::Failed;
    }
    auto binding = hostload::bindDriver(inputs);
    if (!binding.library) {
        out << hostload::FIRST_STEP;
        tell(out, toldOf(path, {hostload::LoadFailure::Kind::BoardStep, binding.failure}));
        return Outcome::Failed;
    }
    hostload::LibraryDriver driver(std::move(binding), out);
    hostload::BoardSession board(driver, out, std::get<hostload::BoardPort>(port));
    const hostload::LoadResult result = hostload::loadBootText(*bootText, board, out, std::cerr);
    if (const auto* failure = std::get_if<hostload::LoadFailure>(&result)) {
        Told told = toldOf(path, *failure);
        if (const auto& escaped = driver.escapedException())
            addEscapedException(told, *failure, *escaped);
        tell(out, told);
        return Outcome::Failed;
    }
    return Outcome::Completed;
}

[[gnu::cold]] Outcome usageError(std::ostream& out) {
    tell(out, {USAGE, "no boot text named (hostload --help says how to run it)"});
    return Outcome::UsageError;
}

// `words` are the arguments after the program's name and --batch.
Outcome run(std::span<const char* const> words, std::ostream& out) {
    if (words.empty())
        return usageError(out);
    const std::string_view first = words[0];
    // --check only as the first word (after --batch), with the text's name after it.
    if (first == "--check") {
        if (words.size() < 2)
            return usageError(out);
        return check(out, words[1]);
    }
    const hostload::SearchInputs inputs = hostload::hostSearchInputs();
    // Only as the one word (after --batch); anything else is a boot text's name.
    const bool alone = words.size() == 1;
    if (alone && first == "--version") {
        out << "hostload " DSK_VERSION "\n"
            << hostload::bindDriver(inputs).choice << portLine(portOfThisRun());
        return Outcome::Completed;
    }
    if (alone && (first == "--help" || first == "-h")) {
        out << USAGE << ABOUT << portLine(portOfThisRun()) << "\n" << hostload::searchOrderHelp(inputs);
        return Outcome::Completed;
    }
    return load(out, words[0], inputs);
}

} // namespace

int hostloadMain(int argc, const char* const* argv) {
    hostload::holdStandardDescriptors();
    // --batch only as the first word.
    std::span<const char* const> words(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    const bool batch = !words.empty() && std::string_view(words[0]) == "--batch";
    if (batch)
        words = words.subspan(1);
    hostload::StandardOutput output;
    std::ostream out(&output);
    const hostload::DriverExitGuard guard(output, statusOf(Outcome::Failed, batch));
    Outcome outcome = Outcome::Failed;
    try {
        outcome = run(words, out);
    } catch (const std::exception& failure) {
        // No memory left (std::bad_alloc), or a fault of the program's own
        // (std::logic_error); the board stays as it was left. Told with
        // nothing built, which could need memory.
        out << "!! Error:\nhostload: " << failure.what() << "\n";
        tell(out, {}, failure.what());
        outcome = Outcome::Failed;
    }
    out.flush();
    if (const int error = output.error()) {
        // Where the progress could not go, this is the one place left to say
        // so: a lost report must not pass for a load that went well.
        std::cerr << "hostload: cannot write to standard output: " << hostload::errorText(error) << "\n";
        outcome = Outcome::Failed;
    }
    return statusOf(outcome, batch);
}
