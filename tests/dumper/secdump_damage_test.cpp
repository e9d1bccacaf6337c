// Damaged images: secdump stops at the first read that comes up short,
// names what is missing, and leaves no boot text to load.
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using coff_image::Image;
using coff_image::loaded;
using coff_image::placed;
using coff_image::withoutRawData;
using namespace test_support;

namespace {

const std::string HEAD = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                         "Optional header = 0 \n"
                         "\nSection\t\tAddress\t\tSize\tPage\n"
                         "---------------------------------------------\n";
const std::string BSS_LINE = ".bss\t\t0040h\t\t0000h\tPROG\n";
const std::string TEXT_LINE = ".text\t\t0080h\t\t0003h\tPROG\n";
const std::string BIG_LINE = "big\t\t1000h\t\t1194h\tPROG\n";

// File header 22 bytes, three COFF2 section headers at 22, 70 and 118,
// .text's words at 166, big's 4500 words at 172.
Image twoSections() {
    Image image;
    std::vector<std::uint16_t> big(4500, 0x5A5A);
    image.sections = {withoutRawData(".bss", 0x40, 0x10), loaded(".text", 0x80, {1, 2, 3}),
                      loaded("big", 0x1000, big)};
    return image;
}

TEST(SecdumpDamage, ACutImageEndsWithAMessageAndAnEmptyBootText) {
    struct Case {
        std::size_t keptBytes;
        std::string listed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {0, "", "the file header at offset 0: only 0 of 22 bytes present"},
        {10, "", "the file header at offset 0: only 10 of 22 bytes present"},
        {22, HEAD, "section header 1 at offset 22: only 0 of 48 bytes present"},
        {90, HEAD + BSS_LINE, "section header 2 at offset 70: only 20 of 48 bytes present"},
        // .text's words are read before the third header
        {140, HEAD + BSS_LINE + TEXT_LINE,
         "words 0-2 of section 2 (.text) at offset 166: only 0 of 6 bytes present"},
        {168, HEAD + BSS_LINE + TEXT_LINE,
         "words 0-2 of section 2 (.text) at offset 166: only 2 of 6 bytes present"},
        {172, HEAD + BSS_LINE + TEXT_LINE + BIG_LINE,
         "words 0-1999 of section 3 (big) at offset 172: only 0 of 4000 bytes present"},
        {4272, HEAD + BSS_LINE + TEXT_LINE + BIG_LINE,
         "words 2000-3999 of section 3 (big) at offset 4172: only 100 of 4000 bytes present"},
        {9171, HEAD + BSS_LINE + TEXT_LINE + BIG_LINE,
         "words 4000-4499 of section 3 (big) at offset 8172: only 999 of 1000 bytes present"},
    };
    const auto whole = coff_image::build(twoSections());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptBytes);
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", std::string("Section = older\n"));
        const DumpRun run =
            dumpImage(dir, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keptBytes)});
        EXPECT_EQ(run.output, SECDUMP_PROMPT + c.listed + "Cannot read prog.out: " + c.message + "\n");
        EXPECT_EQ(run.errors, "secdump: cannot read prog.out: " + c.message + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.bootText.value_or("no boot text"), "");
    }
}

TEST(SecdumpDamage, RawDataPastTheEndIsCaughtAtTheRead) {
    Image image;
    image.sections = {placed("far", 0x10, 4, 100000)};
    const DumpRun run = dumpImage(image);
    EXPECT_EQ(run.output, SECDUMP_PROMPT + HEAD + "far\t\t0010h\t\t0004h\tPROG\n" +
                              "Cannot read prog.out: words 0-3 of section 1 (far) at offset 100000: "
                              "only 0 of 8 bytes present\n");
    EXPECT_EQ(*run.bootText, "");
}

// With -out, words that lie in the headers or in another dumped section's
// words are damage: the same bytes dumped over and over would make a text
// that no bound but the sections' sizes holds. Without -out they are
// listed as ever.
TEST(SecdumpDamage, WordsThatShareBytesAreRefusedForABootText) {
    // Three COFF2 section headers end at 166; "a" takes 200-207.
    const std::string aLine = "a\t\t0010h\t\t0004h\tPROG\n";
    const std::string bLine = "b\t\t0020h\t\t0004h\tPROG\n";
    struct Case {
        std::uint32_t bPosition; // b's 4 words, after a's at 200
        std::string refusal;     // none: dumped
    };
    const std::vector<Case> cases = {
        {208, ""}, // right after a's
        {192, ""}, // right before
        {207, "the words of section 2 (b) share bytes of the image with those of section 1 (a)\n"},
        {193, "the words of section 2 (b) share bytes of the image with those of section 1 (a)\n"},
        {200, "the words of section 2 (b) share bytes of the image with those of section 1 (a)\n"},
        {166, ""}, // right after the headers
        {165, "the words of section 2 (b) lie in the image's headers\n"},
        {1, "the words of section 2 (b) lie in the image's headers\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bPosition);
        Image image;
        image.sections = {placed("a", 0x10, 4, 200, {1, 2, 3, 4}), placed("b", 0x20, 4, c.bPosition),
                          withoutRawData(".bss", 0x40, 0x10)};
        std::vector<std::uint8_t> bytes = coff_image::build(image);
        bytes.resize(400, 0x11);
        TempDir dir;
        const DumpRun run = dumpImage(dir, bytes);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_NE(run.output.find("\nOutput file is prog.out.c\n"), std::string::npos);
            EXPECT_NE(run.bootText->find("Section = b\n"), std::string::npos);
        } else {
            EXPECT_EQ(run.output,
                      SECDUMP_PROMPT + HEAD + aLine + bLine + "Cannot dump prog.out: " + c.refusal);
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(*run.bootText, "");
        }
        const DumpRun listed = dumpImage(dir, bytes, "2\n", false);
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.output,
                  SECDUMP_PROMPT + HEAD + aLine + bLine + BSS_LINE + "\nEntry Point is: 0000\n\n");
    }

    // Many sections over the same bytes, in any order: the first that shares
    // them is refused, naming the earlier one it meets, and the text stays
    // empty however many there are.
    Image many;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const std::uint32_t position = i < 999 ? 100000 - 8 * i : 100000 - 8 * 998 - 4;
        many.sections.push_back(placed(std::string(1, 's').append(std::to_string(i)), 0x10, 4, position));
    }
    std::vector<std::uint8_t> bytes = coff_image::build(many);
    bytes.resize(100008, 0x22);
    TempDir dir;
    const DumpRun run = dumpImage(dir, bytes);
    EXPECT_NE(
        run.output.find("Cannot dump prog.out: the words of section 1000 (s999) share bytes of the image "
                        "with those of section 999 (s998)\n"),
        std::string::npos);
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(*run.bootText, "");
}

TEST(SecdumpDamage, MovesPastTheEndAreNotErrorsByThemselves) {
    // Sections that are not dumped are never read, wherever they point.
    Image image;
    image.sections = {placed(".xref", 0x10, 4, 100000), placed("none", 0, 0, 200000)};
    const DumpRun run = dumpImage(image);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\nEntry Point is: 0000\n\nOutput file is prog.out.c\n"), std::string::npos);
}

TEST(SecdumpDamage, ASizeWithItsTopBitSetIsDamageForABootText) {
    struct Case {
        std::uint32_t size;
        std::string listedSize;
        std::string message; // with -out
        bool readWithoutOut;
    };
    const std::vector<Case> cases = {
        {0x80000000u, "80000000h",
         "Cannot dump prog.out: section 2 (huge) has a size of 0x80000000 words, which no DSP memory holds\n",
         false},
        {0xFFFFFFFFu, "ffffffffh",
         "Cannot dump prog.out: section 2 (huge) has a size of 0xFFFFFFFF words, which no DSP memory holds\n",
         false},
        // The largest size that is dumped: read, and found cut short.
        {0x7FFFFFFFu, "7fffffffh",
         "Cannot read prog.out: words 0-1999 of section 2 (huge) at offset 256: only 0 of 4000 bytes "
         "present\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listedSize);
        Image image;
        image.sections = {loaded(".text", 0x80, {1, 2, 3}), placed("huge", 0x1000, c.size, 0x100)};
        const std::string listed =
            SECDUMP_PROMPT + HEAD + TEXT_LINE + "huge\t\t1000h\t\t" + c.listedSize + "\tPROG\n";
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", std::string("Section = older\n"));
        const DumpRun withOut = dumpImage(dir, coff_image::build(image));
        EXPECT_EQ(withOut.output, listed + c.message);
        EXPECT_EQ(withOut.status, hostExitStatus(-1));
        EXPECT_EQ(withOut.bootText.value_or("no boot text"), "");

        const DumpRun plain = dumpImage(image, "2\n", false);
        EXPECT_EQ(plain.output, listed + (c.readWithoutOut ? c.message : "\nEntry Point is: 0080\n\n"));
        EXPECT_EQ(plain.status, c.readWithoutOut ? hostExitStatus(-1) : 0x80);
    }

    // Sections that are not dumped whatever their size are not damage.
    Image notDumped;
    notDumped.sections = {placed(".xref", 0x10, 0x80000000u, 0x100),
                          withoutRawData("bss", 0x20, 0x80000000u)};
    EXPECT_EQ(dumpImage(notDumped).status, 0);
}

// A relocatable object was never linked: its sections all begin at 0, and a
// load of its text would write them over one another. Only the executable
// flag of the file header decides; a boot text of an object is refused
// before anything is listed, and its listing without -out stays.
TEST(SecdumpDamage, AnObjectFileIsRefusedForABootText) {
    struct Case {
        std::uint16_t flags;
        bool linked;
    };
    const std::vector<Case> cases = {
        {coff_image::LINKED_IMAGE_FLAGS, true},
        {0x0002, true},
        {0xFFFF, true},
        {coff_image::OBJECT_FILE_FLAGS, false},
        {0x0000, false},
        {0xFFFD, false},
        {0x0200, false}, // the flag's bit in the other byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Image image;
        image.flags = c.flags;
        image.sections = {loaded(".text", 0, {1, 2, 3}), loaded(".data", 0, {4}, 1)};
        const std::string listing = SECDUMP_PROMPT + HEAD + ".text\t\t0000h\t\t0003h\tPROG\n" +
                                    ".data\t\t0000h\t\t0001h\tDATA\n" + "\nEntry Point is: 0000\n\n";
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", std::string("Section = older\n"));
        const DumpRun withOut = dumpImage(dir, coff_image::build(image));
        if (c.linked) {
            EXPECT_EQ(withOut.output, listing + "Output file is prog.out.c\n");
            EXPECT_EQ(withOut.status, 0);
            EXPECT_NE(withOut.bootText.value_or(""), "");
        } else {
            EXPECT_EQ(withOut.output,
                      SECDUMP_PROMPT + "prog.out is an object file, not a linked image: link it first\n");
            EXPECT_EQ(withOut.errors,
                      "secdump: prog.out is an object file, not a linked image: link it first\n");
            EXPECT_EQ(withOut.status, hostExitStatus(-1));
            EXPECT_EQ(withOut.bootText.value_or("no boot text"), "");
        }
        const DumpRun plain = dumpImage(image, "2\n", false);
        EXPECT_EQ(plain.output, listing);
        EXPECT_EQ(plain.status, 0);
    }

    // The layout is told first: what the other layout reads of the flags
    // means nothing.
    Image object;
    object.flags = coff_image::OBJECT_FILE_FLAGS;
    EXPECT_EQ(
        dumpImage(object, "1\n").output,
        SECDUMP_PROMPT +
            "prog.out is a COFF2 image (its version identifier is 0x00C2): answer 2 at the prompt, not 1\n");
}

TEST(SecdumpDamage, WithoutOutTheSameMessageAndNoFile) {
    const auto whole = coff_image::build(twoSections());
    TempDir dir;
    const DumpRun run = dumpImage(dir, {whole.begin(), whole.begin() + 4272}, "2\n", false);
    EXPECT_EQ(run.output, SECDUMP_PROMPT + HEAD + BSS_LINE + TEXT_LINE + BIG_LINE +
                              "Cannot read prog.out: words 2000-3999 of section 3 (big) at offset "
                              "4172: only 100 of 4000 bytes present\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_FALSE(run.bootText);
}

TEST(SecdumpDamage, SectionsRunningPastTheLastAddressAreRefused) {
    struct Case {
        std::uint32_t address;
        std::size_t words;
        bool refused;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFF0u, 16, false}, {0xFFFFFFFFu, 1, false},   {0xFFFFFFF0u, 17, true},
        {0xFFFFFFFFu, 2, true},   {0xFFFFF000u, 4097, true}, // a third block would start at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " " + std::to_string(c.words));
        Image image;
        image.sections = {loaded("far", c.address, std::vector<std::uint16_t>(c.words, 0x1234))};
        for (bool withBootText : {true, false}) {
            TempDir dir;
            writeFile(dir.path() / "prog.out.c", toHostText("Section = older\n"));
            const DumpRun run = dumpImage(dir, coff_image::build(image), "2\n", withBootText);
            char listed[64];
            std::snprintf(listed, sizeof listed, "far\t\t%4.4xh\t\t%4.4zxh\tPROG\n", c.address, c.words);
            if (!c.refused) {
                EXPECT_EQ(run.status, 0);
                continue;
            }
            char message[160];
            std::snprintf(message, sizeof message,
                          "Cannot dump prog.out: section 1 (far) runs past the last DSP address 0xFFFFFFFF: "
                          "its %zu words begin at 0x%X\n",
                          c.words, c.address);
            EXPECT_EQ(run.output, SECDUMP_PROMPT + HEAD + listed + message);
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(*run.bootText, withBootText ? "" : "Section = older\n");
        }
    }
}

TEST(SecdumpDamage, NamesThatNoBootTextCanCarryAreRefusedAndNeverShownRaw) {
    struct Case {
        std::string name;
        std::string shown;      // in the listing, with or without -out
        const char* refusedFor; // with -out: the character named, or nullptr
    };
    const std::vector<Case> cases = {
        {"a\nb", "a\\x0Ab", "0x0A"},
        {"\x1B[2J", "\\x1B[2J", "0x1B"},
        {"t\tb", "t\\x09b", "0x09"},
        {"del\x7F", "del\\x7F", "0x7F"},
        {"us\x1F", "us\\x1F", "0x1F"},
        {"cr\r", "cr\\x0D", "0x0D"},
        // The printable neighbours of the controls.
        {" a~", " a~", nullptr},
        // A C1 control may drive a terminal, but a boot text carries it.
        {"c1\x9B"
         "1m",
         "c1\\x9B1m", nullptr},
        // The last C1 control and the first byte after them; a line feed
        // as an overlong form, which no terminal should take for one.
        {"c1\x9F\xA0", "c1\\x9F\xA0", nullptr},
        {"o\xC0\x8A", "o\xC0\\x8A", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Image image;
        image.sections = {withoutRawData(c.name, 0x40, 0x10), loaded(c.name, 0x80, {1, 2, 3})};
        const std::string listed =
            c.shown + "\t\t0040h\t\t0000h\tPROG\n" + c.shown + "\t\t0080h\t\t0003h\tPROG\n";

        const DumpRun plain = dumpImage(image, "2\n", false);
        EXPECT_EQ(plain.output, SECDUMP_PROMPT + HEAD + listed + "\nEntry Point is: 0000\n\n");
        EXPECT_EQ(plain.status, 0);

        const DumpRun withOut = dumpImage(image);
        if (c.refusedFor) {
            EXPECT_EQ(withOut.output, SECDUMP_PROMPT + HEAD + listed +
                                          "Cannot dump prog.out: the name of section 2 (" + c.shown +
                                          ") holds the control character " + c.refusedFor +
                                          ", which a boot text cannot carry\n");
            EXPECT_EQ(withOut.status, hostExitStatus(-1));
            EXPECT_EQ(*withOut.bootText, "");
        } else {
            EXPECT_EQ(withOut.status, 0);
            EXPECT_EQ(withOut.bootText->find("Section = " + c.name + "\n"), 0u);
        }
    }
}

} // namespace
