// The boot text file on Windows, through secdump.exe: a text that another
// process holds open is written, and a failure is told in the system's own
// words.
#include "expected_boot_text.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

using namespace test_support;

namespace {

const std::string OLD_TEXT = "Section = old\nsrc_addr = 0x0 \n";

// An image of one section, and the text it gives.
struct OneSection {
    OneSection() {
        coff_image::Image image;
        image.sections = {coff_image::loaded(".text", 0x80, {1, 2, 3})};
        bytes = coff_image::build(image);
        text = expectedSection(".text", 0x80, 0, image.sections[0].words);
    }
    std::vector<std::uint8_t> bytes;
    std::string text;
};

// Open as a loader holds it while it loads: for reading, sharing reading
// and writing with other processes.
TEST(BootTextFile, SecdumpWritesATextThatAnotherProcessHoldsOpen) {
    const OneSection image;
    TempDir dir;
    writeFile(dir.path() / "prog.out.c", OLD_TEXT);
    const HANDLE loading =
        CreateFileW((dir.path() / "prog.out.c").wstring().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(loading, INVALID_HANDLE_VALUE);
    const DumpRun run = dumpImage(dir, image.bytes);
    CloseHandle(loading);
    EXPECT_EQ(run.status, 0x80) << run.output;
    EXPECT_EQ(run.bootText, image.text);
}

TEST(BootTextFile, AFailureOnWindowsIsToldInTheSystemsWords) {
    const OneSection image;
    TempDir dir;
    writeFile(dir.path() / "prog.out.c", OLD_TEXT);
    // Held with no sharing at all: no other process may open it.
    const HANDLE held = CreateFileW((dir.path() / "prog.out.c").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    writeFile(dir.path() / "prog.out", image.bytes);
    const auto run = runSecdump({"-out", "prog.out"}, "2\n", dir.path().string());
    CloseHandle(held);
    EXPECT_EQ(run.output,
              "cannot open file prog.out.c.  " + errorNumberText(0, ERROR_SHARING_VIOLATION) + "\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), OLD_TEXT);
}

} // namespace
