// secdump's command line and the answer at its prompt, run as a user would.
#include "one_section_image.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using namespace test_support;

namespace {

const std::string USAGE = "usage: secdump [-out] <coff_image>\n";

TEST(SecdumpCommandLine, UsageErrorsTouchNoFile) {
    const std::vector<std::vector<std::string>> usageErrors = {
        {}, {"prog.out", "-out"}, {"-OUT", "prog.out"}, {"-o", "prog.out", "x"}};
    for (const auto& arguments : usageErrors) {
        TempDir dir;
        writeFile(dir.path() / "prog.out", oneSectionImage(Layout::Coff2));
        const auto run = runSecdump(arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, USAGE);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog.out.c"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "-out.c"));
    }
}

TEST(SecdumpCommandLine, VersionAndHelpOnlyAsTheOneWord) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    };
    const std::vector<Case> cases = {
        {{"--version"}, "secdump " DSK_VERSION "\n", 0},
        {{"--help"}, USAGE, 0},
        {{"--version", "prog.out"}, USAGE, 1},
        // After -out it is an image path like any other.
        {{"-out", "--help"}, SECDUMP_PROMPT + "Cannot open --help file\n", hostExitStatus(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        TempDir dir;
        const auto run = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// The one-section image's run, as the user sees it and as its text holds it.
const std::string ONE_SECTION_LISTING = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                        "Optional header = 0 \n"
                                        "\nSection\t\tAddress\t\tSize\tPage\n"
                                        "---------------------------------------------\n"
                                        ".text\t\t0042h\t\t0001h\tPROG\n"
                                        "\nEntry Point is: 0042\n\n";
const std::string ONE_SECTION_TEXT = "Section = .text\n"
                                     "src_addr = 0x0 \n"
                                     "length = 0x1 (1) \n"
                                     "dest_addr = 0x42\n"
                                     "space = 0\n"
                                     "    \n"
                                     "0xABCD,  \n"
                                     "\n"
                                     "checksum = 0xABCD\n"
                                     "\n";

// Each file in the directory, and what it holds.
std::map<std::string, std::string> filesIn(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

TEST(SecdumpCommandLine, RunsThatEndBeforeTheWalk) {
    const auto imageBytes = oneSectionImage(Layout::Coff2);
    const std::string image(imageBytes.begin(), imageBytes.end());
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> filesBefore;
        std::string output;
        std::map<std::string, std::string> filesAfter;
    };
    const std::vector<Case> cases = {
        // A lone -out is the image path: no boot text is made.
        {{"-out"}, {}, SECDUMP_PROMPT + "Cannot open -out file\n", {}},
        // An image that cannot be opened leaves an empty boot text.
        {{"-out", "missing.out"},
         {{"missing.out.c", "Section = old\n"}},
         SECDUMP_PROMPT + "Cannot open missing.out file\n",
         {{"missing.out.c", ""}}},
        // A boot text that cannot be created ends the run at once.
        {{"-out", "nowhere/prog.out"},
         {{"prog.out", image}},
         "cannot open file nowhere/prog.out.c.  " + errorNumberText(ENOENT, 3 /* ERROR_PATH_NOT_FOUND */) +
             "\n",
         {{"prog.out", image}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempDir dir;
        for (const auto& [name, bytes] : c.filesBefore)
            writeFile(dir.path() / name, bytes);
        const auto run = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(filesIn(dir.path()), c.filesAfter);
    }
}

TEST(SecdumpCommandLine, WordsAfterTheImageAreIgnored) {
    TempDir dir;
    writeFile(dir.path() / "prog.out", oneSectionImage(Layout::Coff2));
    const auto run = runSecdump({"-out", "prog.out", "extra", "words"}, "2\n", dir.path().string());
    EXPECT_EQ(run.output, SECDUMP_PROMPT + ONE_SECTION_LISTING + "Output file is prog.out.c\n");
    EXPECT_EQ(run.status, 0x42);
    EXPECT_EQ(fromHostText(readFile(dir.path() / "prog.out.c")), ONE_SECTION_TEXT);
}

TEST(SecdumpCommandLine, AnImageThatIsNotAFileIsRefused) {
    struct Case {
        std::string kind;
        std::string message;
    };
    std::vector<Case> cases = {{"directory", "Cannot open prog.out file\n"}};
    if (hostHasSpecialFiles()) {
        cases.push_back({"fifo",
                         "Cannot read prog.out: it is a pipe or another stream that cannot be read at "
                         "offsets; give the image as a file\n"});
        // Read as an image, it has no sections; /dev/urandom would never end.
        cases.push_back({"device",
                         "Cannot read prog.out: it is a device, not a regular file; give the image as a "
                         "file\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const auto image = dir.path() / "prog.out";
        if (c.kind == "directory")
            std::filesystem::create_directory(image);
        else if (c.kind == "device")
            std::filesystem::create_symlink("/dev/zero", image);
        else
            EXPECT_EQ(makeFifo(image), 0);
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const auto run = runSecdump({"-out", "prog.out"}, "2\n", dir.path().string());
        EXPECT_EQ(run.output, SECDUMP_PROMPT + c.message);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(readFile(dir.path() / "prog.out.c"), "");
    }
}

TEST(SecdumpCommandLine, AFileThatIsNotABootTextIsLeftAsItIs) {
    struct Case {
        std::string before;
        bool taken; // as a boot text, and emptied
    };
    const std::vector<Case> cases = {
        {"int main(void) { return 0; }\n", false},
        {"section = .text\n", false}, // not as secdump writes it
        {" Section = .text\n", false},
        {"\n", false},
        {std::string("\0x", 2), false},
        {std::string("S\0", 2), false},
        {"Section =x", false},
        {"\x1A"
         "Section = .text\n",
         false}, // a Ctrl-Z, where a text read ends on Windows
        {"", true},
        {"Section = .text\nsrc_addr = 0x0 \n", true},
        {"Section = .text\r\nsrc_addr = 0x0 \r\n", true}, // from the other host
        {"Section = ", true},
        {"Section =", true}, // as far as it goes, the beginning of one
        {"S", true},
        // One whose run stopped before it completed, which holds a NUL
        // where the first byte goes.
        {std::string("\0ection = .text\nsrc_addr = 0x0 \n", 32), true},
        {std::string("\0", 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        TempDir dir;
        writeFile(dir.path() / "prog.out", oneSectionImage(Layout::Coff2));
        writeFile(dir.path() / "prog.out.c", c.before);
        const auto run = runSecdump({"-out", "prog.out"}, "2\n", dir.path().string());
        if (c.taken) {
            EXPECT_EQ(run.status, 0x42);
            EXPECT_EQ(fromHostText(readFile(dir.path() / "prog.out.c")), ONE_SECTION_TEXT);
        } else {
            EXPECT_EQ(run.output, "prog.out.c exists and is not a boot text; it was left as it is\n");
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(readFile(dir.path() / "prog.out.c"), c.before);
        }
    }
}

TEST(SecdumpAnswer, OnlyTheFirstCharacterCounts) {
    struct Case {
        const char* answer;
        Layout layout; // the image's layout, which the answer must select
        bool selects;
    };
    const std::vector<Case> cases = {
        {"1\n", Layout::Coff1, true},   {"2\n", Layout::Coff2, true},   {"12\n", Layout::Coff1, true},
        {"2", Layout::Coff2, true},     {"21x\n", Layout::Coff2, true}, {" 2\n", Layout::Coff2, false},
        {"\n", Layout::Coff2, false},   {"3\n", Layout::Coff2, false},  {"0\n", Layout::Coff2, false},
        {"+2\n", Layout::Coff2, false}, {"x\n", Layout::Coff2, false},  {"", Layout::Coff2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer '") + c.answer + "'");
        TempDir dir;
        // An older boot text is emptied whether or not the run goes on.
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const DumpRun run = dumpImage(dir, oneSectionImage(c.layout), c.answer);
        const std::string bootText = run.bootText.value_or("no boot text");
        if (c.selects) {
            EXPECT_EQ(run.output, SECDUMP_PROMPT + ONE_SECTION_LISTING + "Output file is prog.out.c\n");
            EXPECT_EQ(run.status, 0x42);
            EXPECT_EQ(bootText, ONE_SECTION_TEXT);
        } else {
            EXPECT_EQ(run.output, SECDUMP_PROMPT);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(bootText, "");
        }
    }
}

// A linker's version identifier names the image's layout: the other
// layout's answer is refused before anything is listed, with or without
// -out, and the boot text is left empty. Any other identifier names none,
// and the answer's layout is read as it stands: this COFF2 image reads the
// same in COFF1.
TEST(SecdumpAnswer, TheOtherLayoutThanTheImageNamesIsRefused) {
    const std::string coff1Named =
        "prog.out is a COFF1 image (its version identifier is 0x00C1): answer 1 at the prompt, not 2\n";
    const std::string coff2Named =
        "prog.out is a COFF2 image (its version identifier is 0x00C2): answer 2 at the prompt, not 1\n";
    struct Case {
        Layout layout;
        std::optional<std::uint16_t> versionId; // by default the writer's, a linker's
        const char* answer;
        std::string refusal; // none: the run completes
    };
    const std::vector<Case> cases = {
        {Layout::Coff2, std::nullopt, "1\n", coff2Named},
        {Layout::Coff1, std::nullopt, "2\n", coff1Named},
        // The identifier decides, whatever the headers hold.
        {Layout::Coff1, 0x00C2, "1\n", coff2Named},
        {Layout::Coff2, 0x00C1, "2\n", coff1Named},
        // An image that names no layout.
        {Layout::Coff2, 2, "1\n", ""},
        {Layout::Coff2, 0x00C0, "1\n", ""},
        {Layout::Coff2, 0x00C3, "1\n", ""},
        {Layout::Coff2, 0x01C2, "1\n", ""},
        {Layout::Coff2, 0xC200, "1\n", ""}, // 0x00C2's bytes in the other order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.versionId ? std::to_string(*c.versionId) : "the writer's identifier") + " answered " +
                     c.answer);
        Image image;
        image.layout = c.layout;
        image.versionId = c.versionId;
        image.sections = {loaded(".text", 0x42, {0xABCD})};
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const DumpRun run = dumpImage(dir, coff_image::build(image), c.answer);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.output, SECDUMP_PROMPT + ONE_SECTION_LISTING + "Output file is prog.out.c\n");
            EXPECT_EQ(run.status, 0x42);
            EXPECT_EQ(run.bootText.value_or("no boot text"), ONE_SECTION_TEXT);
            continue;
        }
        EXPECT_EQ(run.output, SECDUMP_PROMPT + c.refusal);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.bootText.value_or("no boot text"), "");
        const DumpRun listed = dumpImage(image, c.answer, false);
        EXPECT_EQ(listed.output, SECDUMP_PROMPT + c.refusal);
        EXPECT_EQ(listed.status, hostExitStatus(-1));
        EXPECT_FALSE(listed.bootText);
    }
}

} // namespace
