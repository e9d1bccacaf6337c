// Every cut of an image, from no bytes to all of them, walked in this
// process in both layouts: where the cut takes bytes that the walk reads,
// the walk stops with one line that says so, after a listing that is the
// whole image's as far as it goes; where it does not, the walk is that of
// the whole image. A few cuts run through the program too: the message,
// the status and the empty boot text that a user sees.
#include "coff/section_walk.h"
#include "expected_boot_text.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <sstream>

using coff_image::Image;
using coff_image::Layout;
using namespace test_support;

namespace {

Image cutImage(Layout layout) {
    Image image;
    image.layout = layout;
    image.optionalHeader.assign(6, 0xAB);
    image.sections = {
        coff_image::loaded(".text", 0x80, {1, 2, 3, 4, 5, 6}),
        coff_image::withoutRawData(".bss", 0x200, 0x100, 1),
        coff_image::loaded("tail", 0x300, std::vector<std::uint16_t>(9, 0x7E7E)),
        // Listed but never read: its words end the image and may be cut freely.
        coff_image::loaded(".xref", 0, std::vector<std::uint16_t>(8, 0xEEEE)),
    };
    return image;
}

const std::string WHOLE_LISTING = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                  "Optional header = 6 \n"
                                  "COFF (.out) file\n"
                                  "\nSection\t\tAddress\t\tSize\tPage\n"
                                  "---------------------------------------------\n"
                                  ".text\t\t0080h\t\t0006h\tPROG\n"
                                  ".bss\t\t0200h\t\t0000h\tDATA\n"
                                  "tail\t\t0300h\t\t0009h\tPROG\n"
                                  ".xref\t\t0000h\t\t0008h\tPROG\n"
                                  "\nEntry Point is: 0080\n\n";

struct Walked {
    std::string listing;
    std::string bootText;
    secdump::WalkResult result;
};

Walked walk(std::span<const std::uint8_t> bytes, Layout layout) {
    secdump::MemoryImage image(bytes);
    std::ostringstream listing;
    Walked walked;
    secdump::StringSink sink(walked.bootText);
    secdump::BlockWriter writer(sink);
    const auto version = layout == Layout::Coff1 ? secdump::CoffVersion::Coff1 : secdump::CoffVersion::Coff2;
    walked.result = secdump::SectionWalk(image, "prog.out", version, &writer, listing).run();
    EXPECT_EQ(writer.flush(), 0);
    walked.listing = listing.str();
    return walked;
}

class EveryCut : public ::testing::TestWithParam<Layout> {};

TEST_P(EveryCut, EndsWithOneLineOrWalksAsTheWholeImage) {
    const Image image = cutImage(GetParam());
    const auto whole = coff_image::build(image);
    const std::size_t bytesRead = whole.size() - 16; // all but .xref's words
    const std::string wholeText = expectedSection(".text", 0x80, 0, image.sections[0].words) +
                                  expectedSection("tail", 0x300, 0, image.sections[2].words);

    const Walked full = walk(whole, GetParam());
    ASSERT_EQ(full.listing, WHOLE_LISTING);
    ASSERT_FALSE(full.result.problem);
    ASSERT_EQ(full.result.entryAddress, 0x80u);
    ASSERT_EQ(full.bootText, wholeText);

    for (std::size_t kept = 0; kept <= whole.size(); ++kept) {
        SCOPED_TRACE(kept);
        const Walked cut = walk(std::span(whole).first(kept), GetParam());
        if (kept >= bytesRead) {
            EXPECT_EQ(cut.listing, WHOLE_LISTING);
            EXPECT_FALSE(cut.result.problem);
            EXPECT_EQ(cut.result.entryAddress, 0x80u);
            EXPECT_EQ(cut.bootText, wholeText);
            continue;
        }
        // What was listed before the cut stands; one line names it.
        EXPECT_EQ(WHOLE_LISTING.compare(0, cut.listing.size(), cut.listing), 0) << cut.listing;
        EXPECT_LT(cut.listing.size(), WHOLE_LISTING.size());
        ASSERT_TRUE(cut.result.problem);
        ASSERT_TRUE(std::holds_alternative<secdump::CutShort>(cut.result.problem->what));
        const std::string message = secdump::describeProblem("prog.out", *cut.result.problem);
        EXPECT_EQ(message.rfind("Cannot read prog.out: ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        EXPECT_NE(message.find(" bytes present\n"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryCut, ::testing::Values(Layout::Coff1, Layout::Coff2),
                         [](const auto& info) { return info.param == Layout::Coff1 ? "Coff1" : "Coff2"; });

// Through the program: the listing as far as it goes, the message, -1 and an
// empty boot text; or the whole run, once only .xref's words are cut. In
// COFF2: the section headers at 28, 48 bytes each, .text's words at 220.
TEST(SecdumpCutImage, EndsWithTheMessageAndAnEmptyBootText) {
    const Image image = cutImage(Layout::Coff2);
    const auto whole = coff_image::build(image);
    const std::string head = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                             "Optional header = 6 \n"
                             "COFF (.out) file\n"
                             "\nSection\t\tAddress\t\tSize\tPage\n"
                             "---------------------------------------------\n";
    struct Case {
        std::size_t kept;
        std::string output;
    };
    const std::vector<Case> cases = {
        {0, "Cannot read prog.out: the file header at offset 0: only 0 of 22 bytes present\n"},
        {21, "Cannot read prog.out: the file header at offset 0: only 21 of 22 bytes present\n"},
        {50, head + "Cannot read prog.out: section header 1 at offset 28: only 22 of 48 bytes present\n"},
        {230, head +
                  ".text\t\t0080h\t\t0006h\tPROG\n"
                  "Cannot read prog.out: words 0-5 of section 1 (.text) at offset 220: only 10 of 12 bytes "
                  "present\n"},
        {whole.size() - 1, WHOLE_LISTING + "Output file is prog.out.c\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        writeFile(dir.path() / "prog.out.c", std::string("Section = old\n"));
        const DumpRun run =
            dumpImage(dir, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.kept)});
        EXPECT_EQ(run.output, SECDUMP_PROMPT + c.output);
        const bool completed = c.kept == whole.size() - 1;
        EXPECT_EQ(run.status, completed ? 0x80 : hostExitStatus(-1));
        EXPECT_EQ(run.bootText.value_or("no boot text"),
                  completed ? expectedSection(".text", 0x80, 0, image.sections[0].words) +
                                  expectedSection("tail", 0x300, 0, image.sections[2].words)
                            : "");
    }
}

} // namespace
