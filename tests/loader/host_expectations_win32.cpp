/*
 * Gives the tests the wording and settings expected of hostload on Windows, with search places
 * under their control. One helper makes four empty directories and hands them to the search's
 * inputs; another writes the lines that a failed search through them should print. The two share
 * the directories' names and order, so a change in one needs the same change in the other.
 */
#include "host_expectations.h"

#include "driver/driver_messages.h"
#include "library_headers.h"

#include <cerrno>

namespace test_support {

const HostExpectations SAID_OF_THIS_HOST = {
    .driverFile = "evmdsk54x.dll",
    .library = "DLL",
    .program = "hostload.exe",
    .setVariable = "set HOSTLOAD_DRIVER=",
    .nullDevice = "NUL",
    .searchVariable = "PATH",
    .foundBySearch = ", in a directory of PATH",
    // Every PATH entry that leads to the current directory in disguise.
    .currentDirectoryEntries = ".;;relative;.\\relative",
    .dependencyMissing = "(error 126): the DLL, or a DLL that it needs, is missing",
    .namesHoldControlCharacters = false,
    .hasQuickExit = false, // msvcrt has none
};

// 32 gives 0x014C; every other value, not 64 alone, gives 0x8664.
std::vector<std::uint8_t> libraryStart(unsigned bits) { return peStart(bits == 32 ? 0x014C : 0x8664); }

std::string otherWordSizeAdvice(unsigned libraryBits, unsigned) {
    return "use the hostload.exe of dsk-boot-tools-" DSK_VERSION "-win" + std::to_string(libraryBits) +
           ".zip with it.";
}

std::string searchFromTheCurrentDirectory(const std::vector<std::string>& directories) {
    std::string value;
    // A ';' goes only between directories: {"a", "b"} gives "a;b", with no empty entry.
    for (const std::string& directory : directories)
        value += (value.empty() ? "" : ";") + directory;
    return value;
}

void giveEmptyHostPlaces(hostload::SearchInputs& inputs, const std::filesystem::path& directory) {
    for (const char* name : {"bin", "system32", "windows", "tools"})
        std::filesystem::create_directory(directory / name);
    inputs.programDirectory = directory / "bin";
    inputs.systemDirectory = directory / "system32";
    inputs.windowsDirectory = directory / "windows";
    // After "tools" come "." and an empty entry, which lead to the current directory: the kind
    // that the last line of addHostPlacesSaid calls skipped.
    inputs.pathVariable = (directory / "tools").wstring() + L";.;";
}

void addHostPlacesSaid(const std::filesystem::path& directory, const std::vector<std::string>&,
                       std::vector<std::string>& expected) {
    const auto at = [&directory](const char* name) {
        return hostload::displayPath(directory / name / "evmdsk54x.dll");
    };
    const std::string noSuchFile = hostErrorText(ENOENT, 2);
    expected.push_back("  " + at("bin") + ", beside hostload.exe: " + noSuchFile);
    expected.push_back("  " + at("system32") + ", in the system directory: " + noSuchFile);
    expected.push_back("  " + at("windows") + ", in the Windows directory: " + noSuchFile);
    expected.push_back("  " + at("tools") + ", in a directory of PATH: " + noSuchFile);
    expected.push_back(
        "  (PATH's empty, \".\" and relative entries are skipped: the current directory is never searched)");
}

std::optional<ProcessResult> hostloadWithEmptyVariables(const std::vector<std::string>&,
                                                        const std::vector<std::string>&) {
    // Nothing is run, so a caller must test the result before reading a status or output from it.
    return std::nullopt;
}

} // namespace test_support
