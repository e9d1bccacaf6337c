// hostload: loads a boot text into the DSP through the HPI and starts it.
//
// The one place that turns what the load gives back into output and an
// exit status.
#include "boot_loader.h"
#include "driver_exit_guard.h"
#include "file_calls.h"
#include "file_source.h"
#include "library_driver.h"
#include "shown_path.h"
#include "wide_text.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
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

int run(int argc, const char* const* argv, std::ostream& out) {
    if (argc < 2) {
        out << USAGE;
        return EXIT_USAGE;
    }
    // Only as the one word after the program name; anything else is a boot text's name.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        out << "hostload " DSK_VERSION "\n" << hostload::driverChoice(hostload::hostSearchInputs());
        return EXIT_LOADED;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        out << USAGE << ABOUT << hostload::searchOrderHelp(hostload::hostSearchInputs());
        return EXIT_LOADED;
    }
    const std::string path = argv[1];
    hostload::FileSource::OpenError openError{};
    const auto bootText = hostload::FileSource::open(path, openError);
    if (openError.kind == hostload::FileSource::OpenError::Kind::NotAFile) {
        out << "!! Error:\n"
            << hostload::shownPath(path)
            << " is not a regular file: a pipe, a device or another stream cannot be known to be whole; "
               "give the boot text as a file\n";
        return EXIT_FAILED;
    }
    if (!bootText) {
        // The line scripts look for, then why, in the host's words.
        out << "File could not be opened for reading\n"
            << hostload::shownPath(path) << ": " << openError.reason << "\n";
        return EXIT_FAILED;
    }

    hostload::BootTextReader reader(*bootText);
    hostload::LibraryDriver driver(hostload::hostSearchInputs());
    hostload::BoardSession board(driver, out);
    const hostload::LoadResult result = hostload::loadBootText(reader, board, out);
    if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&result)) {
        out << "!! Error:\n" << hostload::shownPath(path);
        if (refusal->line != hostload::WHOLE_TEXT)
            out << ", line " << refusal->line;
        out << ": " << refusal->reason << "\n";
    }
    return std::holds_alternative<hostload::Loaded>(result) ? EXIT_LOADED : EXIT_FAILED;
}

int hostloadMain(int argc, const char* const* argv) {
    hostload::holdStandardDescriptors();
    hostload::armDriverExitGuard();
    std::ostream& out = std::cout;
    int status = EXIT_FAILED;
    try {
        status = run(argc, argv, out);
    } catch (const std::exception& failure) {
        // A fault of the program's own (std::logic_error: a driver function
        // called before the driver was bound) or no memory left
        // (std::bad_alloc); the board stays as it was left.
        out << "!! Error:\nhostload: " << failure.what() << "\n";
    }
    out.flush();
    return status;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    const std::vector<std::string> arguments = hostload::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return hostloadMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return hostloadMain(argc, argv); }
#endif
