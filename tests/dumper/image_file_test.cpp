// The image file read through its window: reads at any offsets, in any
// order and of any size, give the file's own bytes; and a second reading
// finds any byte that was read and has changed since.
#include "coff/image_file.h"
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
        const BytesRead result = opened.file->readAt(read.offset, got);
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

TEST(ImageFile, ASecondReadingFindsAnyByteReadThatChanged) {
    constexpr std::size_t WINDOW = ImageFile::WINDOW_SIZE;
    std::vector<std::uint8_t> bytes(3 * WINDOW);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // As the walk reads: the headers at the start, then blocks of 4000
    // bytes on from WINDOW / 2, across two windows' ends, to a little
    // before the file's end; and a header again at the start.
    const auto walk = [&](ImageFile& image) {
        std::vector<std::uint8_t> block(4000);
        image.readAt(0, std::span(block).first(22));
        for (std::uint64_t at = WINDOW / 2; at + 4000 <= bytes.size() - 100; at += 4000)
            image.readAt(at, block);
        image.readAt(22, std::span(block).first(48));
    };
    struct Case {
        std::string change;
        std::uint64_t offset; // the byte changed
        bool found;
    };
    const std::size_t lastRead = WINDOW / 2 + (bytes.size() - 100 - WINDOW / 2) / 4000 * 4000;
    const std::vector<Case> cases = {
        {"none", 0, false},
        {"in the first window", 100, true},
        // A read away from the window takes a little, not a window: an image
        // of many sections far apart is not read a window a section.
        {"past the headers' read, never read", 2 * ImageFile::FIRST_FILL, false},
        {"just before the first block, never read", WINDOW / 2 - 1, false},
        {"in the first window's end, kept when it moved on", WINDOW - 1, true},
        {"at the second window's start", WINDOW, true},
        {"in the last block", lastRead - 1, true},
        {"past the last block, read with the last window", bytes.size() - 1, true},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test_support::writeFile(dir.path() / "prog.out", bytes);
        const auto opened = ImageFile::open(dir.file("prog.out"));
        ASSERT_TRUE(opened.file);
        walk(*opened.file);
        std::vector<std::uint8_t> changed = bytes;
        if (c.change != "none")
            changed[c.offset] ^= 1;
        test_support::writeFile(dir.path() / "prog.out", changed);
        const auto problem = opened.file->readAgain();
        EXPECT_EQ(problem.has_value(), c.found);
        if (problem) {
            EXPECT_EQ(
                describeProblem("prog.out", *problem),
                "Cannot read prog.out: it changed while secdump read it (another program wrote it during "
                "the run): run secdump again once it is complete\n");
        }
    }

    // Cut shorter, or longer past what was read.
    for (const std::size_t size : {bytes.size() - 1, bytes.size() + 1}) {
        SCOPED_TRACE(size);
        test_support::writeFile(dir.path() / "prog.out", bytes);
        const auto opened = ImageFile::open(dir.file("prog.out"));
        ASSERT_TRUE(opened.file);
        walk(*opened.file);
        std::vector<std::uint8_t> resized = bytes;
        resized.resize(size, 0);
        test_support::writeFile(dir.path() / "prog.out", resized);
        EXPECT_EQ(opened.file->readAgain().has_value(), size < bytes.size());
    }
}

} // namespace
