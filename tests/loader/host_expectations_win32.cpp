#include "host_expectations.h"

#include "driver/driver_binding.h"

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
    .otherWordSize = sizeof(void*) == 8
                         ? "If it is a 32-bit DLL, use the hostload.exe of dsk-boot-tools-" DSK_VERSION
                           "-win32.zip with it: this one is 64-bit."
                         : "If it is a 64-bit DLL, use the hostload.exe of dsk-boot-tools-" DSK_VERSION
                           "-win64.zip with it: this one is 32-bit.",
    .anyBadImageMayBeOtherSize = true,
};

// Windows answers a DLL of the other word size as it answers any file that is no image it can run (error
// 193): a DOS header alone is one (.ci/driver-check.sh loads a DLL of the other size).
std::vector<std::uint8_t> libraryStart(unsigned) { return {'M', 'Z'}; }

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
#ifdef __i386__
    // What a 32-bit program sees as its system directory on 64-bit Windows.
    expected.push_back(
        "  (on 64-bit Windows this 32-bit hostload.exe sees SysWOW64 as its system directory: a "
        "DLL put in the 64-bit System32 is not seen)");
#endif
}

std::optional<ProcessResult> hostloadWithEmptyVariables(const std::vector<std::string>&,
                                                        const std::vector<std::string>&) {
    // Nothing is run, so a caller must test the result before reading a status or output from it.
    return std::nullopt;
}

} // namespace test_support
