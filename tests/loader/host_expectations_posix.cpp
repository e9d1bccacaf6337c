/*
 * Supplies the POSIX values and helpers that the loader tests compare hostload's output with or
 * feed to it. The constants are fixed text, chosen by pointer size where the word size matters.
 * The helpers build a refused library image and a search path, or start hostload through env. Only
 * the dynamic loader's own reason is taken from the output under test, after its start and end are
 * checked.
 */
#include "host_expectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace test_support {

// The header's extern declaration gives this const object external linkage; without it the tests
// could not link to it.
const HostExpectations SAID_OF_THIS_HOST = {
    .driverFile = "libevmdsk54x.so",
    .library = "library",
    .program = "hostload",
    .setVariable = "export HOSTLOAD_DRIVER=",
    .nullDevice = "/dev/null",
    .searchVariable = "LD_LIBRARY_PATH",
    .foundBySearch =
        ", by the system's search (LD_LIBRARY_PATH, the loader's cache, the system's library directories)",
    // Empty and relative entries, which the dynamic loader reads against
    // the current directory.
    .currentDirectoryEntries = "/nowhere::relative:",
    .dependencyMissing = "libstand_in_dependency.so: cannot open shared object file",
    .namesHoldControlCharacters = true,
    .hasQuickExit = true,
    .otherWordSize = sizeof(void*) == 8
                         ? "It is a 32-bit library and this hostload is 64-bit: use a 64-bit build "
                           "of the driver, or a hostload built for 32 bits."
                         : "It is a 64-bit library and this hostload is 32-bit: use a 32-bit build "
                           "of the driver, or a hostload built for 64 bits.",
    .anyBadImageMayBeOtherSize = false,
};

// An ELF header of that class, for a shared object of the i386 or x86-64 machine.
std::vector<std::uint8_t> libraryStart(unsigned bits) {
    std::vector<std::uint8_t> bytes(64, 0);
    // After the magic come the class (1 for 32-bit, 2 for 64-bit), little-endian data and version
    // 1. Little-endian order is why the low bytes at 16 and 18 are enough below.
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', bits == 32 ? std::uint8_t{1} : std::uint8_t{2}, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bytes.begin());
    bytes[16] = 3;                   // a shared object
    bytes[18] = bits == 32 ? 3 : 62; // i386, x86-64
    return bytes;
}

std::string searchFromTheCurrentDirectory(const std::vector<std::string>& directories) {
    std::string value;
    // The ':' goes before each directory, so {"/a", "/b"} gives ":/a:/b", whose empty first entry
    // is the current directory. No directories give an empty string.
    for (const std::string& directory : directories)
        value += ":" + directory;
    return value;
}

void giveEmptyHostPlaces(hostload::SearchInputs&, const std::filesystem::path&) {}

void addHostPlacesSaid(const std::filesystem::path&, const std::vector<std::string>& said,
                       std::vector<std::string>& expected) {
    // The system's search: its reason is the dynamic loader's own.
    const std::string search =
        "  libevmdsk54x.so, by the system's search (LD_LIBRARY_PATH, the loader's cache, the "
        "system's library directories): not found (";
    // A failed ASSERT returns from this function only: the caller goes on, with `expected` not
    // extended.
    ASSERT_GE(said.size(), 4u);
    EXPECT_EQ(said[3].substr(0, search.size()), search);
    // The loader's reason names the file it looked for.
    EXPECT_TRUE(said[3].substr(search.size()).starts_with("libevmdsk54x.so") && said[3].ends_with(")"))
        << said[3];
    // Added as it was said, so a later comparison cannot fail on this line; the checks above are
    // its test.
    expected.push_back(said[3]);
}

std::optional<ProcessResult> hostloadWithEmptyVariables(const std::vector<std::string>& names,
                                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    command.reserve(names.size() + 1 + arguments.size());
    // env reads NAME= operands up to the first word without '=', which it runs, so the variables
    // must precede the program.
    for (const std::string& name : names)
        command.push_back(name + "=");
    command.push_back(HOSTLOAD_EXE);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProcess("/usr/bin/env", command);
}

} // namespace test_support
