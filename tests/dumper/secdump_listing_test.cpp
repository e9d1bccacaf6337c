// Whole runs of secdump: the listing, the boot text and the exit status,
// byte for byte, on images in both layouts.
#include "secdump_runner.h"

#include <gtest/gtest.h>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using coff_image::placed;
using coff_image::withoutRawData;
using namespace test_support;

namespace {

// The leading newline is part of the constant: a search for LISTING_HEAD plus a row finds that row
// only directly below the dashes. It has to stay above SMALL_LISTING, which is built from it,
// because namespace-scope strings in one file are constructed in the order they are defined.
const std::string LISTING_HEAD = "\nSection\t\tAddress\t\tSize\tPage\n"
                                 "---------------------------------------------\n";

// SMALL_LISTING and SMALL_BOOT_TEXT spell out what this image gives, so a changed section means
// changing both. The sections cover a first .text, an address wider than 16 bits on page 1, a
// section without raw data, and .xref, which is listed but gets no block.
Image smallImage(Layout layout) {
    Image image;
    image.layout = layout;
    image.sections = {
        loaded(".text", 0x80, {0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080, 0x0043}),
        loaded(".data", 0x12345, {1, 2, 3, 4, 5}, 1),
        withoutRawData(".bss", 0x900, 0x40, 1),
        loaded(".xref", 0, {9, 9}),
    };
    return image;
}

// Addresses and sizes take at least four hex digits and grow when they need to, as 12345h does.
// The .bss row shows 0000h: the 0x40 that smallImage passes for it does not reach the size column.
const std::string SMALL_LISTING = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                  "Optional header = 0 \n" +
                                  LISTING_HEAD +
                                  ".text\t\t0080h\t\t0006h\tPROG\n"
                                  ".data\t\t12345h\t\t0005h\tDATA\n"
                                  ".bss\t\t0900h\t\t0000h\tDATA\n"
                                  ".xref\t\t0000h\t\t0002h\tPROG\n"
                                  "\nEntry Point is: 0080\n\n";

// Only .text and .data have blocks here. The checksum is the exclusive or of the block's words,
// padded with spaces to four places. For .text, FF00 ^ 00FF ^ 8000 ^ 7FFF is 0, then 0080 ^ 0043
// gives C3; for .data, 1 ^ 2 ^ 3 is 0 and 4 ^ 5 gives 1. Words stand four to a line.
const std::string SMALL_BOOT_TEXT = "Section = .text\n"
                                    "src_addr = 0x0 \n"
                                    "length = 0x6 (6) \n"
                                    "dest_addr = 0x80\n"
                                    "space = 0\n"
                                    "    \n"
                                    "0xFF00,  0x00FF,  0x8000,  0x7FFF,  \n"
                                    "    0x0080,  0x0043,  \n"
                                    "\n"
                                    "checksum = 0x  C3\n"
                                    "\n"
                                    "Section = .data\n"
                                    "src_addr = 0x0 \n"
                                    "length = 0x5 (5) \n"
                                    "dest_addr = 0x12345\n"
                                    "space = 1\n"
                                    "    \n"
                                    "0x0001,  0x0002,  0x0003,  0x0004,  \n"
                                    "    0x0005,  \n"
                                    "\n"
                                    "checksum = 0x   1\n"
                                    "\n";

// Holds no state of its own. The instantiation further down runs each TEST_P of this suite once
// per layout, and GetParam() tells the test which one it has.
class BothLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(BothLayouts, ListsSectionsAndWritesTheirBlocks) {
    const Image image = smallImage(GetParam());
    const DumpRun run = dumpImage(image, answerFor(image));
    EXPECT_EQ(run.output, SECDUMP_PROMPT + SMALL_LISTING + "Output file is prog.out.c\n");
    // The exit status is the entry address, here that of .text. 0x80 fits in the eight bits a
    // POSIX host passes on, so it can be compared directly.
    EXPECT_EQ(run.status, 0x80);
    // Stops the test if there is no boot text, since the next line dereferences it.
    ASSERT_TRUE(run.bootText);
    EXPECT_EQ(*run.bootText, SMALL_BOOT_TEXT);
}

TEST_P(BothLayouts, TheBootTextHasTheHostsLineEnds) {
    const Image image = smallImage(GetParam());
    TempDir dir;
    // This overload works in the caller's directory, so prog.out.c is still there to be read as
    // raw bytes until dir goes out of scope.
    dumpImage(dir, coff_image::build(image), answerFor(image));
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), toHostText(SMALL_BOOT_TEXT));
}

// Without -out no block reaches a boot text: none is made, and one that
// is there already is neither emptied nor written.
TEST_P(BothLayouts, WithoutOutTheListingIsTheSameAndNoFileIsMade) {
    const Image image = smallImage(GetParam());
    const DumpRun run = dumpImage(image, answerFor(image), false);
    EXPECT_EQ(run.output, SECDUMP_PROMPT + SMALL_LISTING);
    EXPECT_EQ(run.status, 0x80);
    EXPECT_FALSE(run.bootText);

    TempDir dir;
    // Unlike anything secdump would write for this image, so emptying, overwriting or appending
    // would each change what is read back.
    const std::string older = "Section = old\nsrc_addr = 0x0 \n";
    writeFile(dir.path() / "prog.out.c", older);
    const DumpRun beside = dumpImage(dir, coff_image::build(image), answerFor(image), false);
    EXPECT_EQ(beside.output, SECDUMP_PROMPT + SMALL_LISTING);
    EXPECT_EQ(beside.status, 0x80);
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), older);
}

// Page 0 alone lists as PROG. The space is the page's byte taken as signed: 0xFF becomes -1, and
// 0x80 becomes 0x80 - 0x100 = -128.
TEST_P(BothLayouts, PagesListAsProgOrDataAndBecomeTheSignedSpace) {
    struct Case {
        std::uint16_t page;
        const char* listed;
        const char* space;
    };
    const bool coff2 = GetParam() == Layout::Coff2;
    std::vector<Case> cases = {
        {0, "PROG", "0"}, {1, "DATA", "1"}, {2, "DATA", "2"}, {0xFF, "DATA", "-1"}, {0x80, "DATA", "-128"}};
    if (coff2) // only the low byte of the COFF2 page field counts
        cases.push_back({256, "PROG", "0"});
    for (const Case& c : cases) {
        Image image;
        image.layout = GetParam();
        image.sections = {loaded("p", 0x40, {0x1234}, c.page)};
        const DumpRun run = dumpImage(image, answerFor(image));
        SCOPED_TRACE(c.page);
        EXPECT_NE(run.output.find(std::string("p\t\t0040h\t\t0001h\t") + c.listed + "\n"), std::string::npos);
        // The newline after the number matters: without it, a search for -1 would also match -128.
        // With value_or, a run that made no boot text fails the check instead of dereferencing
        // nothing.
        EXPECT_NE(run.bootText.value_or("").find(std::string("\nspace = ") + c.space + "\n"),
                  std::string::npos);
    }
}

// The lambda names the tests by layout. A third layout needs a branch of its own, because
// everything but Coff1 is called Coff2 and gtest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Layouts, BothLayouts, ::testing::Values(Layout::Coff1, Layout::Coff2),
                         [](const auto& info) { return info.param == Layout::Coff1 ? "Coff1" : "Coff2"; });

TEST(SecdumpListing, OptionalHeaderIsShownAndSkipped) {
    // The smallest, 28 bytes, and a size whose high byte counts.
    for (const std::size_t size : {1, 28, 0x123}) {
        SCOPED_TRACE(size);
        Image image = smallImage(Layout::Coff2);
        image.optionalHeader.assign(size, 0xEE); // would read as garbage headers if not skipped
        const DumpRun run = dumpImage(image);
        // An optional header changes the size shown and adds the COFF line; from the headings on,
        // the listing must equal that of the image without one, so that part is cut from
        // SMALL_LISTING. With 0x123 the size must read 291; the low byte alone would give 35.
        const std::string expected = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                     "Optional header = " +
                                     std::to_string(size) +
                                     " \n"
                                     "COFF (.out) file\n" +
                                     SMALL_LISTING.substr(SMALL_LISTING.find(LISTING_HEAD));
        EXPECT_EQ(run.output, SECDUMP_PROMPT + expected + "Output file is prog.out.c\n");
        EXPECT_EQ(run.bootText.value_or("no boot text"), SMALL_BOOT_TEXT);
    }
}

TEST(SecdumpListing, NoSectionsGivesTheHeadingsAndEntryZero) {
    Image image;
    image.timeStamp = 1766400000;
    const DumpRun run = dumpImage(image);
    EXPECT_EQ(run.output, SECDUMP_PROMPT +
                              "App File: prog.out   Mon Dec 22 10:40:00 2025\n"
                              "Optional header = 0 \n" +
                              LISTING_HEAD + "\nEntry Point is: 0000\n\nOutput file is prog.out.c\n");
    EXPECT_EQ(run.status, 0);
    // With -out the file is made even when there is no block to put in it.
    EXPECT_EQ(*run.bootText, "");
}

TEST(SecdumpListing, EntryAddressComesOnlyFromAFirstSectionNamedText) {
    struct Case {
        std::vector<coff_image::Section> sections;
        const char* entryLine;
        int status;
    };
    // The name has to match whole, neither longer (.texts) nor shorter (.tex), and a .text in
    // second place does not count. In those cases the entry and the status are both 0.
    const std::vector<Case> cases = {
        {{loaded(".text", 0x1234, {1})}, "Entry Point is: 1234", 0x1234},
        {{loaded(".text", 0x12345, {1})}, "Entry Point is: 12345", 0x12345},
        {{loaded(".data", 0x80, {1}), loaded(".text", 0x90, {1})}, "Entry Point is: 0000", 0},
        {{loaded(".texts", 0x80, {1})}, "Entry Point is: 0000", 0},
        {{loaded(".tex", 0x80, {1})}, "Entry Point is: 0000", 0},
        // a first .text without raw data still names the entry
        {{withoutRawData(".text", 0x300, 16)}, "Entry Point is: 0300", 0x300},
    };
    for (const Case& c : cases) {
        Image image;
        image.sections = c.sections;
        const DumpRun run = dumpImage(image);
        SCOPED_TRACE(c.entryLine);
        // The line ends on both sides pin the whole number, so 1234 cannot match the start of
        // 12345.
        EXPECT_NE(run.output.find(std::string("\n") + c.entryLine + "\n\n"), std::string::npos);
        // A POSIX host keeps only the low eight bits of an exit status, so 0x1234 arrives there as
        // 0x34. The expected value therefore goes through hostExitStatus.
        EXPECT_EQ(run.status, hostExitStatus(c.status));
    }
}

TEST(SecdumpListing, SectionsThatAreListedButNotDumped) {
    Image image;
    image.sections = {
        withoutRawData(".bss", 0x100, 3),  // raw-data position 0
        loaded(".xref", 0x200, {1, 2, 3}), // never dumped
        placed("zero", 0x500, 0, 0x100),
        // Negative as a signed size; with -out refused as damage (SecdumpDamage).
        placed("huge", 0x300, 0x80000000u, 0x100),
        placed("neg", 0x400, 0xFFFFFFFFu, 0x100),
    };
    const DumpRun listed = dumpImage(image, "2\n", false);
    // One search for the headings and all five rows also proves their order and that nothing
    // stands between them. Sizes print as unsigned, so the two huge ones show no minus sign.
    EXPECT_NE(listed.output.find(LISTING_HEAD + ".bss\t\t0100h\t\t0000h\tPROG\n"
                                                ".xref\t\t0200h\t\t0003h\tPROG\n"
                                                "zero\t\t0500h\t\t0000h\tPROG\n"
                                                "huge\t\t0300h\t\t80000000h\tPROG\n"
                                                "neg\t\t0400h\t\tffffffffh\tPROG\n"),
              std::string::npos);
    EXPECT_EQ(listed.status, 0);

    // Drops huge and neg, which must therefore stay last in the list. The three left are passed
    // over for different reasons: no raw-data position, the name .xref, and a size of zero.
    image.sections.resize(3);
    const DumpRun dumped = dumpImage(image);
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(*dumped.bootText, "");
}

// Eight characters fill the header's name field and leave no room for a terminating NUL, so the
// name has to end at the field's width. An empty name leaves its column blank but keeps the row
// and the block.
TEST(SecdumpListing, NamesOfEightCharactersAndEmptyNames) {
    Image image;
    image.sections = {loaded("abcdefgh", 0x10, {1}), loaded("", 0x20, {2})};
    const DumpRun run = dumpImage(image);
    EXPECT_NE(run.output.find(LISTING_HEAD + "abcdefgh\t\t0010h\t\t0001h\tPROG\n"
                                             "\t\t0020h\t\t0001h\tPROG\n"),
              std::string::npos);
    // Position 0 means that nothing comes before the first block's section line.
    EXPECT_EQ(run.bootText->find("Section = abcdefgh\n"), 0u);
    EXPECT_NE(run.bootText->find("\nSection = \n"), std::string::npos);
}

TEST(SecdumpListing, RawDataPositionIsCountedFromTheStartOfTheImage) {
    Image image;
    // The file header and one COFF2 section header end at byte 70, well short of 0x400. Words
    // looked for right after the headers, or at 0x400 counted from there, would not be these.
    image.sections = {placed("far", 0x10, 2, 0x400, {0xBEEF, 0x0001})};
    const DumpRun run = dumpImage(image);
    EXPECT_NE(run.bootText->find("0xBEEF,  0x0001,  \n"), std::string::npos);
}

TEST(SecdumpListing, TimeStampsInLocalTimeWithLeadingZeros) {
    struct Case {
        std::int32_t stamp;
        const char* shown;
    };
    // The dates are the stamps in UTC, so they hold only where secdump's local time is UTC. The
    // stamp is a signed 32-bit number: 0x7FFFFFFF is the last date it can give, and negative
    // values are shown as plain numbers.
    const std::vector<Case> cases = {
        {0, "Thu Jan 01 00:00:00 1970"},
        {0x7FFFFFFF, "Tue Jan 19 03:14:07 2038"},
        {1709251199, "Thu Feb 29 23:59:59 2024"},
        {-1, "(time stamp -1)"},
        {INT32_MIN, "(time stamp -2147483648)"},
        // Every weekday and every month.
        {1925010431, "Wed Jan 01 05:07:11 2031"},
        {1927707262, "Sat Feb 01 10:14:22 2031"},
        {1930231293, "Sun Mar 02 15:21:33 2031"},
        {1932841724, "Tue Apr 01 20:28:44 2031"},
        {1935365755, "Thu May 01 01:35:55 2031"},
        {1938148926, "Mon Jun 02 06:42:06 2031"},
        {1940932157, "Fri Jul 04 11:49:17 2031"},
        {1943369788, "Fri Aug 01 16:56:28 2031"},
        {1946063019, "Mon Sep 01 21:03:39 2031"},
        {1948587050, "Wed Oct 01 02:10:50 2031"},
        {1951283821, "Sat Nov 01 07:17:01 2031"},
        {1953894252, "Mon Dec 01 12:24:12 2031"},
    };
    for (const Case& c : cases) {
        Image image;
        image.timeStamp = c.stamp;
        SCOPED_TRACE(c.shown);
        const DumpRun run = dumpImage(image);
        const auto lineStart = SECDUMP_PROMPT.size();
        // The + 1 keeps the newline in the compared line. If none were found, npos + 1 wraps to 0,
        // the length below becomes huge, and substr takes the rest of the output, which then fails
        // the comparison.
        const auto lineEnd = run.output.find('\n', lineStart) + 1;
        EXPECT_EQ(run.output.substr(lineStart, lineEnd - lineStart),
                  std::string("App File: prog.out   ") + c.shown + "\n");
    }
}

} // namespace
