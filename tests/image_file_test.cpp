// The image file read through its window: reads at any offsets, in any
// order and of any size, give the file's own bytes.
#include "image_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace secdump;

namespace {

TEST(ImageFile, ReadsAtAnyOffsetsGiveTheFilesBytes) {
    constexpr std::size_t WINDOW = ImageFile::WINDOW_SIZE;
    std::mt19937 random(20261222);
    std::vector<std::uint8_t> bytes(2 * WINDOW + 12345);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    test_support::TempDir dir;
    test_support::writeFile(dir.path() / "prog.out", bytes);
    const auto opened = ImageFile::open(dir.file("prog.out"));
    ASSERT_TRUE(opened.file);

    struct Read {
        std::uint64_t offset;
        std::size_t size;
    };
    // A read far on, then one a few bytes before it (as a section's next
    // header lies before its words), one across the window's end, one
    // larger than the window, one across the file's end and past it...
    std::vector<Read> reads = {{WINDOW + 100, 4000}, {WINDOW + 60, 48},         {0, 22},
                               {WINDOW - 10, 48},    {WINDOW - 10, WINDOW + 1}, {bytes.size() - 30, 48},
                               {bytes.size(), 1},    {bytes.size() + 5, 4000},  {3, 0}};
    // ...and many at random, near one another.
    long long at = 0;
    for (int i = 0; i < 3000; ++i) {
        at = std::max(0LL, at + std::uniform_int_distribution<long long>(-300, 4000)(random));
        if (at > static_cast<long long>(bytes.size()) + 10) // from somewhere else again
            at = std::uniform_int_distribution<long long>(0, static_cast<long long>(bytes.size()))(random);
        reads.push_back(
            {static_cast<std::uint64_t>(at), std::uniform_int_distribution<std::size_t>(0, 4000)(random)});
    }
    for (const Read& read : reads) {
        SCOPED_TRACE(std::to_string(read.offset) + " " + std::to_string(read.size));
        std::vector<std::uint8_t> got(read.size, 0xEE);
        const ImageRead result = opened.file->readAt(read.offset, got);
        const std::size_t present =
            read.offset >= bytes.size() ? 0 : std::min<std::uint64_t>(read.size, bytes.size() - read.offset);
        ASSERT_EQ(result.bytes, present);
        EXPECT_EQ(result.error.code, 0);
        if (present > 0) {
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(present),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(read.offset)));
        }
    }
}

} // namespace
