// secdump's command line on POSIX, whose names may hold control characters:
// every path it prints shows them escaped.
#include "one_section_image.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using coff_image::Image;
using coff_image::Layout;
using namespace test_support;

namespace {

// Runs the built program in a temporary directory and compares what it prints with text spelled
// out here. The first test gives one awkward name to a dump that completes, then to a table of
// failures, then to a usage error. The second sends both output streams into one and checks the
// order of their lines.
TEST(SecdumpCommandLine, PathsAreShownWithTheirControlCharactersEscaped) {
    // An escape sequence, a C1 control in UTF-8, and a letter that stays.
    const std::string name = "e\x1B[2J\xC2\x9B\xC3\xB6";
    // The doubled backslashes make this literal text: ESC becomes the four characters \x1B, and
    // the C1 control becomes eight, as its bytes C2 and 9B are escaped one by one. C3 B6, the
    // letter, passes through unchanged.
    const std::string shown = "e\\x1B[2J\\xC2\\x9B\xC3\xB6";
    TempDir dir;
    writeFile(dir.path() / (name + ".out"), oneSectionImage(Layout::Coff2));
    const auto whole = runSecdump({"-out", name + ".out"}, "2\n", dir.path().string());
    EXPECT_EQ(whole.output.find(SECDUMP_PROMPT + "App File: " + shown + ".out   "), 0u) << whole.output;
    EXPECT_NE(whole.output.find("\nOutput file is " + shown + ".out.c\n"), std::string::npos);

    const auto cut = coff_image::build(Image{});
    writeFile(dir.path() / (name + ".cut"), std::vector<std::uint8_t>(cut.begin(), cut.begin() + 10));
    writeFile(dir.path() / (name + ".one"), oneSectionImage(Layout::Coff1));
    Image object;
    object.flags = coff_image::OBJECT_FILE_FLAGS;
    writeFile(dir.path() / (name + ".obj"), coff_image::build(object));
    writeFile(dir.path() / (name + ".c"), std::string("not a boot text\n"));
    struct Case {
        std::string path;
        std::string message;
    };
    // The last two entries expect no prompt because the boot text, the path plus ".c", is opened
    // before the layout is asked. No image called just `name` exists, yet the run stops at the
    // `.c` file written above.
    const std::vector<Case> cases = {
        {name + ".cut", SECDUMP_PROMPT + "Cannot read " + shown +
                            ".cut: the file header at offset 0: only 10 of 22 bytes present\n"},
        {name + ".missing", SECDUMP_PROMPT + "Cannot open " + shown + ".missing file\n"},
        {name + ".one",
         SECDUMP_PROMPT + shown +
             ".one is a COFF1 image (its version identifier is 0x00C1): answer 1 at the prompt, "
             "not 2\n"},
        {name + ".obj",
         SECDUMP_PROMPT + shown + ".obj is an object file, not a linked image: link it first\n"},
        {name + "/prog.out",
         "cannot open file " + shown + "/prog.out.c.  errno = " + std::to_string(ENOENT) + "\n"},
        {name, shown + ".c exists and is not a boot text; it was left as it is\n"},
    };
    // The cases can share one directory because each path has its own boot text, such as the name
    // plus ".cut.c".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = runSecdump({"-out", c.path}, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.message);
        // Standard error names the file as standard output does.
        EXPECT_NE(run.errors.find(shown), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\x1B'), std::string::npos) << run.errors;
    }
    const auto usage = runSecdump({name, "prog.out"}, "", dir.path().string());
    EXPECT_EQ(usage.errors, "secdump: with two or more words the first must be -out, not " + shown +
                                " (usage: secdump [-out] <coff_image>)\n");
}

// A log that takes both streams has each failure's line on standard error
// after the listing that came before it, not ahead of it.
TEST(SecdumpCommandLine, ALogOfBothStreamsHasTheFailureAfterTheListing) {
    TempDir dir;
    const auto whole = oneSectionImage(Layout::Coff2);
    // 30 bytes hold the 22-byte file header and, with no optional header, the first 8 of section
    // header 1's 48.
    writeFile(dir.path() / "prog.out", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30));
    // The shell takes the word after the script as $0, so exec replaces it with secdump, both
    // streams already joined.
    const auto run = runProcess("/bin/sh", {"-c", "exec \"$0\" prog.out 2>&1", SECDUMP_EXE},
                                secdumpOptions("2\n", dir.path().string()));
    // Standard output left buffered until exit would put the "secdump:" line first and fail this
    // exact comparison.
    EXPECT_EQ(run.output,
              SECDUMP_PROMPT +
                  "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                  "Optional header = 0 \n"
                  "\nSection\t\tAddress\t\tSize\tPage\n"
                  "---------------------------------------------\n"
                  "Cannot read prog.out: section header 1 at offset 22: only 8 of 48 bytes present\n"
                  "secdump: cannot read prog.out: section header 1 at offset 22: only 8 of 48 bytes "
                  "present\n");
}

} // namespace
