// secdump's command line and the answer at its prompt, run as a user would.
#include "one_section_image.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using namespace test_support;

namespace {

const std::string USAGE = "usage: secdump [-out] <coff_image>\n";
const std::string BATCH_USAGE = "usage: secdump --batch [-out] <coff_image>\n";

TEST(SecdumpCommandLine, UsageErrorsTouchNoFile) {
    const std::string plain = " (usage: secdump [-out] <coff_image>)\n";
    const std::string batch = " (usage: secdump --batch [-out] <coff_image>)\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        int status;
    };
    const std::vector<Case> cases = {
        {{}, USAGE, "secdump: no COFF image was named" + plain, 1},
        {{"prog.out", "-out"},
         USAGE,
         "secdump: with two or more words the first must be -out, not prog.out" + plain,
         1},
        {{"-OUT", "prog.out"},
         USAGE,
         "secdump: with two or more words the first must be -out, not -OUT" + plain,
         1},
        {{"-o", "prog.out", "x"},
         USAGE,
         "secdump: with two or more words the first must be -out, not -o" + plain,
         1},
        // --batch counts only as the first word.
        {{"prog.out", "--batch"},
         USAGE,
         "secdump: with two or more words the first must be -out, not prog.out" + plain,
         1},
        // After it, the words read as they do without it; a usage error is 2.
        {{"--batch"}, BATCH_USAGE, "secdump: no COFF image was named" + batch, 2},
        {{"--batch", "prog.out", "-out"},
         BATCH_USAGE,
         "secdump: with two or more words the first must be -out, not prog.out" + batch,
         2},
        {{"--batch", "--batch", "prog.out"},
         BATCH_USAGE,
         "secdump: with two or more words the first must be -out, not --batch" + batch,
         2},
        {{"--batch", "--version", "prog.out"},
         BATCH_USAGE,
         "secdump: with two or more words the first must be -out, not --version" + batch,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        TempDir dir;
        writeFile(dir.path() / "prog.out", oneSectionImage(Layout::Coff2));
        const auto run = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog.out.c"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "-out.c"));
    }
}

TEST(SecdumpCommandLine, VersionAndHelpOnlyAsTheOneWord) {
    TempDir dir;
    const auto help = runSecdump({"--help"}, "", dir.path().string());
    EXPECT_EQ(help.output.find(USAGE + "       secdump --batch [-out] <coff_image>\n"), 0u) << help.output;
    EXPECT_NE(help.output.find("--batch, for scripts and builds, asks nothing"), std::string::npos);
    EXPECT_EQ(help.status, 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    };
    const std::vector<Case> cases = {
        {{"--version"}, "secdump " DSK_VERSION "\n", 0},
        {{"--batch", "--version"}, "secdump " DSK_VERSION "\n", 0},
        {{"-h"}, help.output, 0},
        {{"--batch", "--help"}, help.output, 0},
        {{"--batch", "-h"}, help.output, 0},
        {{"--version", "prog.out"}, USAGE, 1},
        {{"-h", "prog.out"}, USAGE, 1},
        // After -out it is an image path like any other.
        {{"-out", "--help"}, SECDUMP_PROMPT + "Cannot open --help file\n", hostExitStatus(-1)},
        {{"-out", "-h"}, SECDUMP_PROMPT + "Cannot open -h file\n", hostExitStatus(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1 % c.arguments.size()]);
        const auto run = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// The run of an image whose one section, .text, is the word 0xABCD at
// `address`, as the user sees it and as its text holds it.
std::string oneSectionListing(unsigned address) {
    char addresses[64];
    std::snprintf(addresses, sizeof addresses, ".text\t\t%04xh\t\t0001h\tPROG\n\nEntry Point is: %04x\n\n",
                  address, address);
    return "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
           "Optional header = 0 \n"
           "\nSection\t\tAddress\t\tSize\tPage\n"
           "---------------------------------------------\n" +
           std::string(addresses);
}
std::string oneSectionText(unsigned address) {
    char destination[32];
    std::snprintf(destination, sizeof destination, "dest_addr = 0x%X\n", address);
    return "Section = .text\n"
           "src_addr = 0x0 \n"
           "length = 0x1 (1) \n" +
           std::string(destination) +
           "space = 0\n"
           "    \n"
           "0xABCD,  \n"
           "\n"
           "checksum = 0xABCD\n"
           "\n";
}
const std::string ONE_SECTION_LISTING = oneSectionListing(0x42);
const std::string ONE_SECTION_TEXT = oneSectionText(0x42);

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
        std::string errors;
        std::map<std::string, std::string> filesAfter;
    };
    const std::string noFile = hostErrorText(ENOENT, 2 /* ERROR_FILE_NOT_FOUND */);
    const std::string noPath = hostErrorText(ENOENT, 3 /* ERROR_PATH_NOT_FOUND */);
    const std::vector<Case> cases = {
        // A lone -out is the image path: no boot text is made.
        {{"-out"},
         {},
         SECDUMP_PROMPT + "Cannot open -out file\n",
         "secdump: cannot open -out: " + noFile + "\n",
         {}},
        // An image that cannot be opened leaves an empty boot text.
        {{"-out", "missing.out"},
         {{"missing.out.c", "Section = old\n"}},
         SECDUMP_PROMPT + "Cannot open missing.out file\n",
         "secdump: cannot open missing.out: " + noFile + "\n",
         {{"missing.out.c", ""}}},
        {{"-out", "nowhere/prog.out"},
         {{"prog.out", image}},
         "cannot open file nowhere/prog.out.c.  " + errorNumberText(ENOENT, 3 /* ERROR_PATH_NOT_FOUND */) +
             "\n",
         "secdump: cannot open nowhere/prog.out.c: " + noPath + "\n",
         {{"prog.out", image}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempDir dir;
        for (const auto& [name, bytes] : c.filesBefore)
            writeFile(dir.path() / name, bytes);
        const auto run = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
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
        std::string errors;
    };
    // A directory opens on POSIX hosts, then is found to be one; on Windows it does not open.
    const std::string directoryError =
        hostHasSpecialFiles() ? "it is a directory" : hostErrorText(EISDIR, 5 /* ERROR_ACCESS_DENIED */);
    std::vector<Case> cases = {{"directory", "Cannot open prog.out file\n",
                                "secdump: cannot open prog.out: " + directoryError + "\n"}};
    if (hostHasSpecialFiles()) {
        const std::string pipe = "read prog.out: it is a pipe or another stream that cannot be read at "
                                 "offsets; give the image as a "
                                 "file\n";
        cases.push_back({"fifo", "Cannot " + pipe, "secdump: cannot " + pipe});
        // Read as an image, it has no sections; /dev/urandom would never end.
        const std::string device =
            "read prog.out: it is a device, not a regular file; give the image as a file\n";
        cases.push_back({"device", "Cannot " + device, "secdump: cannot " + device});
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
        EXPECT_EQ(run.errors, c.errors);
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
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(fromHostText(readFile(dir.path() / "prog.out.c")), ONE_SECTION_TEXT);
        } else {
            EXPECT_EQ(run.output, "prog.out.c exists and is not a boot text; it was left as it is\n");
            EXPECT_EQ(run.errors,
                      "secdump: prog.out.c exists and is not a boot text; it was left as it is\n");
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(readFile(dir.path() / "prog.out.c"), c.before);
        }
    }
}

TEST(SecdumpAnswer, OnlyTheFirstCharacterCounts) {
    struct Case {
        const char* answer;
        Layout layout;       // the image's layout, which the answer must select
        std::string refusal; // none: it selects that layout
    };
    const std::string answerNeeded = " selects no layout at the prompt: answer 1 for COFF1 or 2 for COFF2\n";
    const std::vector<Case> cases = {
        {"1\n", Layout::Coff1, ""},
        {"2\n", Layout::Coff2, ""},
        {"12\n", Layout::Coff1, ""},
        {"2", Layout::Coff2, ""},
        {"21x\n", Layout::Coff2, ""},
        {" 2\n", Layout::Coff2, "an answer that begins with the byte 0x20" + answerNeeded},
        {"\t2\n", Layout::Coff2, "an answer that begins with the byte 0x09" + answerNeeded},
        {"\xC3\xB6\n", Layout::Coff2, "an answer that begins with the byte 0xC3" + answerNeeded},
        {"\n", Layout::Coff2, "an empty line" + answerNeeded},
        {"3\n", Layout::Coff2, "an answer that begins with '3'" + answerNeeded},
        {"0\n", Layout::Coff2, "an answer that begins with '0'" + answerNeeded},
        {"+2\n", Layout::Coff2, "an answer that begins with '+'" + answerNeeded},
        {"x\n", Layout::Coff2, "an answer that begins with 'x'" + answerNeeded},
        {"", Layout::Coff2,
         "standard input ended before the layout was answered at the prompt (1 for COFF1, 2 for COFF2); with "
         "--batch the image's version identifier gives it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer '") + c.answer + "'");
        TempDir dir;
        // An older boot text is emptied whether or not the run goes on.
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const DumpRun run = dumpImage(dir, oneSectionImage(c.layout), c.answer);
        const std::string bootText = run.bootText.value_or("no boot text");
        if (c.refusal.empty()) {
            EXPECT_EQ(run.output, SECDUMP_PROMPT + ONE_SECTION_LISTING + "Output file is prog.out.c\n");
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(run.status, 0x42);
            EXPECT_EQ(bootText, ONE_SECTION_TEXT);
        } else {
            // Standard output says nothing more, as it always has.
            EXPECT_EQ(run.output, SECDUMP_PROMPT);
            EXPECT_EQ(run.errors, "secdump: " + c.refusal);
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
        EXPECT_EQ(run.errors, "secdump: " + c.refusal);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.bootText.value_or("no boot text"), "");
        const DumpRun listed = dumpImage(image, c.answer, false);
        EXPECT_EQ(listed.output, SECDUMP_PROMPT + c.refusal);
        EXPECT_EQ(listed.status, hostExitStatus(-1));
        EXPECT_FALSE(listed.bootText);
    }
}

// A completed --batch run exits 0, whatever the entry address would leave
// as a status (0x0501 leaves 1, 0x01FF leaves 255 on POSIX hosts, where
// only the low byte is kept), and asks nothing: the answer on standard
// input, the other layout's, is never read, and the image's own version
// identifier gives the layout.
TEST(SecdumpBatch, ACompletedRunExitsZeroWhateverItsEntryAddress) {
    struct Case {
        unsigned entryAddress;
        Layout layout;
    };
    const std::vector<Case> cases = {
        {0x0501, Layout::Coff2}, {0x0480, Layout::Coff1}, {0x01FF, Layout::Coff2}, {0x0100, Layout::Coff1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryAddress);
        Image image;
        image.layout = c.layout;
        image.sections = {loaded(".text", c.entryAddress, {0xABCD})};
        TempDir dir;
        writeFile(dir.path() / "prog.out", coff_image::build(image));
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const std::string otherAnswer = c.layout == Layout::Coff1 ? "2\n" : "1\n";
        const auto run = runSecdump({"--batch", "-out", "prog.out"}, otherAnswer, dir.path().string());
        EXPECT_EQ(run.output, oneSectionListing(c.entryAddress) + "Output file is prog.out.c\n");
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(fromHostText(readFile(dir.path() / "prog.out.c")), oneSectionText(c.entryAddress));

        const auto listed = runSecdump({"--batch", "prog.out"}, otherAnswer, dir.path().string());
        EXPECT_EQ(listed.output, oneSectionListing(c.entryAddress));
        EXPECT_EQ(listed.status, 0);
        // Without --batch the status stays the entry address.
        const auto asked = runSecdump({"-out", "prog.out"}, answerFor(image), dir.path().string());
        EXPECT_EQ(asked.status, hostExitStatus(static_cast<int>(c.entryAddress)));
    }
}

// An identifier that names neither layout is refused before anything is
// listed, with and without -out, and the boot text is left empty.
TEST(SecdumpBatch, AnImageThatNamesNoLayoutIsRefused) {
    for (const std::uint16_t versionId : {0x0002, 0x00C0, 0x00C3, 0xC200}) {
        char refusal[256];
        std::snprintf(refusal, sizeof refusal,
                      "prog.out names no section-header layout (its version identifier is 0x%04X, not 0x00C1 "
                      "for COFF1 or 0x00C2 for COFF2): run secdump without --batch and choose the layout at "
                      "the prompt\n",
                      versionId);
        SCOPED_TRACE(refusal);
        Image image;
        image.versionId = versionId;
        image.sections = {loaded(".text", 0x42, {0xABCD})};
        TempDir dir;
        writeFile(dir.path() / "prog.out", coff_image::build(image));
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        for (const bool withBootText : {true, false}) {
            const auto run = runSecdump(withBootText ? std::vector<std::string>{"--batch", "-out", "prog.out"}
                                                     : std::vector<std::string>{"--batch", "prog.out"},
                                        "2\n", dir.path().string());
            EXPECT_EQ(run.output, refusal);
            EXPECT_EQ(run.errors, std::string("secdump: ") + refusal);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(readFile(dir.path() / "prog.out.c"), "");
        }
        // At the prompt the answer chooses.
        const auto asked = runSecdump({"-out", "prog.out"}, "2\n", dir.path().string());
        EXPECT_EQ(asked.output, SECDUMP_PROMPT + ONE_SECTION_LISTING + "Output file is prog.out.c\n");
        EXPECT_EQ(asked.status, 0x42);
    }
}

// A failed --batch run exits 1 on every host, and says what a run without
// --batch says, without the prompt, on both streams.
TEST(SecdumpBatch, AFailedRunExitsOneAndTellsWhatARunWithoutItTells) {
    const auto whole = coff_image::build(Image{});
    Image object;
    object.flags = coff_image::OBJECT_FILE_FLAGS;
    const std::map<std::string, std::vector<std::uint8_t>> files = {
        {"cut.out", {whole.begin(), whole.begin() + 10}},
        {"object.out", coff_image::build(object)},
        {"text.out", oneSectionImage(Layout::Coff2)},
    };
    struct Case {
        std::vector<std::string> arguments; // after --batch
        bool prompted;                      // without --batch: the run got as far as the prompt
    };
    const std::vector<Case> cases = {
        {{"-out"}, true},
        {{"-out", "missing.out"}, true},
        {{"-out", "nowhere/prog.out"}, false},
        {{"-out", "text.out"}, false}, // text.out.c is not a boot text
        {{"-out", "cut.out"}, true},
        {{"cut.out"}, true},
        {{"-out", "object.out"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempDir dir;
        for (const auto& [name, bytes] : files)
            writeFile(dir.path() / name, bytes);
        writeFile(dir.path() / "text.out.c", std::string("int main(void) { return 0; }\n"));
        std::vector<std::string> batchArguments = {"--batch"};
        batchArguments.insert(batchArguments.end(), c.arguments.begin(), c.arguments.end());
        const auto batch = runSecdump(batchArguments, "", dir.path().string());
        const auto asked = runSecdump(c.arguments, "2\n", dir.path().string());
        EXPECT_EQ(asked.status, hostExitStatus(-1));
        EXPECT_EQ(batch.status, 1);
        EXPECT_EQ((c.prompted ? SECDUMP_PROMPT : "") + batch.output, asked.output);
        EXPECT_EQ(batch.errors, asked.errors);
        EXPECT_NE(batch.errors, "");
    }
}

} // namespace
