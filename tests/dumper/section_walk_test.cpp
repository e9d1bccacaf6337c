// The walk in this process, over an image whose reads fail part way: where
// it stops, and the message that secdump prints for it.
#include "coff/section_walk.h"
#include "coff_image_writer.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

using namespace secdump;

namespace {

// A disk's read fault, as the host numbers it.
const int READ_FAULT = test_support::hostErrorNumber(EIO, 30 /* ERROR_READ_FAULT */);

// The image's bytes, of which every read that reaches `failingFrom` fails
// there, as a disk's bad sector would.
class FailingImage final : public ImageSource {
public:
    FailingImage(std::vector<std::uint8_t> bytes, std::uint64_t failingFrom)
        : bytes_(std::move(bytes)), failingFrom_(failingFrom) {}
    BytesRead readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (offset + into.size() <= failingFrom_)
            return MemoryImage(bytes_).readAt(offset, into);
        const BytesRead before = MemoryImage(std::span(bytes_).first(failingFrom_)).readAt(offset, into);
        return {before.bytes, {READ_FAULT}};
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t failingFrom_;
};

TEST(SectionWalk, AReadThatFailsStopsTheWalkWithTheSystemsReason) {
    // File header 22 bytes, three COFF2 section headers at 22, 70 and 118,
    // .text's 2500 words at 166, .data's 3 at 5166.
    coff_image::Image image;
    image.sections = {coff_image::withoutRawData(".bss", 0x40, 0x10),
                      coff_image::loaded(".text", 0x80, std::vector<std::uint16_t>(2500, 0x1234)),
                      coff_image::loaded(".data", 0x4000, {1, 2, 3}, 1)};
    const std::string head = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                             "Optional header = 0 \n"
                             "\nSection\t\tAddress\t\tSize\tPage\n"
                             "---------------------------------------------\n";
    const std::string bssLine = ".bss\t\t0040h\t\t0000h\tPROG\n";
    const std::string bssAndTextLines = bssLine + ".text\t\t0080h\t\t09c4h\tPROG\n";
    struct Case {
        std::uint64_t failingFrom;
        std::string listed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {0, "", "the file header at offset 0"},
        {21, "", "the file header at offset 0"},
        {22, head, "section header 1 at offset 22"},
        {100, head + bssLine, "section header 2 at offset 70"},
        // .text's words are read before the third header
        {120, head + bssAndTextLines, "words 0-1999 of section 2 (.text) at offset 166"},
        {4166, head + bssAndTextLines, "words 2000-2499 of section 2 (.text) at offset 4166"},
        {5171, head + bssAndTextLines + ".data\t\t4000h\t\t0003h\tDATA\n",
         "words 0-2 of section 3 (.data) at offset 5166"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingFrom);
        FailingImage failing(coff_image::build(image), c.failingFrom);
        std::ostringstream listing;
        std::string text;
        StringSink sink(text);
        BlockWriter writer(sink);
        const WalkResult walk = SectionWalk(failing, "prog.out", CoffVersion::Coff2, &writer, listing).run();
        EXPECT_EQ(listing.str(), c.listed);
        ASSERT_TRUE(walk.problem);
        EXPECT_EQ(describeProblem("prog.out", *walk.problem),
                  "Cannot read prog.out: " + c.message + ": " + test_support::hostErrorText(EIO, 30) + "\n");
    }
}

} // namespace
