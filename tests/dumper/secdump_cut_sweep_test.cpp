// Every cut of an image, from no bytes to all of them: where the cut takes
// bytes that the walk reads, secdump says so, exits with -1 and leaves an
// empty boot text; where it does not, the run is that of the whole image.
#include "expected_boot_text.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

using coff_image::Image;
using coff_image::Layout;
using namespace test_support;

namespace {

class EveryCut : public ::testing::TestWithParam<Layout> {};

TEST_P(EveryCut, EndsCleanlyOrRunsAsTheWholeImage) {
    Image image;
    image.layout = GetParam();
    image.optionalHeader.assign(6, 0xAB);
    image.sections = {
        coff_image::loaded(".text", 0x80, {1, 2, 3, 4, 5, 6}),
        coff_image::withoutRawData(".bss", 0x200, 0x100, 1),
        coff_image::loaded("tail", 0x300, std::vector<std::uint16_t>(9, 0x7E7E)),
        // Listed but never read: its words end the image and may be cut freely.
        coff_image::loaded(".xref", 0, std::vector<std::uint16_t>(8, 0xEEEE)),
    };
    const auto whole = coff_image::build(image);
    const std::size_t bytesRead = whole.size() - 16; // all but .xref's words

    TempDir dir;
    const DumpRun full = dumpImage(dir, whole, answerFor(image));
    ASSERT_EQ(full.output, SECDUMP_PROMPT + "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                            "Optional header = 6 \n"
                                            "COFF (.out) file\n"
                                            "\nSection\t\tAddress\t\tSize\tPage\n"
                                            "---------------------------------------------\n"
                                            ".text\t\t0080h\t\t0006h\tPROG\n"
                                            ".bss\t\t0200h\t\t0000h\tDATA\n"
                                            "tail\t\t0300h\t\t0009h\tPROG\n"
                                            ".xref\t\t0000h\t\t0008h\tPROG\n"
                                            "\nEntry Point is: 0080\n\n"
                                            "Output file is prog.out.c\n");
    ASSERT_EQ(full.status, 0x80);
    ASSERT_EQ(full.bootText, expectedSection(".text", 0x80, 0, image.sections[0].words) +
                                 expectedSection("tail", 0x300, 0, image.sections[2].words));

    for (std::size_t kept = 0; kept <= whole.size(); ++kept) {
        SCOPED_TRACE(kept);
        const DumpRun run = dumpImage(dir, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept)},
                                      answerFor(image));
        const std::string bootText = run.bootText.value_or("no boot text");
        if (kept >= bytesRead) {
            EXPECT_EQ(run.output, full.output);
            EXPECT_EQ(run.status, full.status);
            EXPECT_EQ(bootText, *full.bootText);
            continue;
        }
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(bootText, "");
        // What was listed before the cut stands; one message names it.
        const auto message = run.output.rfind("Cannot read prog.out: ");
        if (message == std::string::npos) {
            ADD_FAILURE() << "no message in " << run.output;
            continue;
        }
        EXPECT_EQ(run.output.compare(0, message, full.output, 0, message), 0);
        EXPECT_EQ(run.output.find('\n', message), run.output.size() - 1);
        EXPECT_NE(run.output.find(" bytes present\n", message), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryCut, ::testing::Values(Layout::Coff1, Layout::Coff2),
                         [](const auto& info) { return info.param == Layout::Coff1 ? "Coff1" : "Coff2"; });

} // namespace
