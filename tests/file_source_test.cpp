// FileSource on real files: what it opens, and a boot text that changes on
// disk while the reader reads it.
#include "boot_text_reader.h"
#include "file_calls.h"
#include "file_source.h"
#include "interrupting_signals.h"
#include "temp_dir.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace hostload;
using test_support::TWO_BLOCKS;

namespace {

TEST(FileSource, OpensRegularFilesOnlyAndSaysWhyNot) {
    test_support::TempDir dir;
    test_support::writeFile(dir.path() / "boot.c", TWO_BLOCKS);
    std::filesystem::create_directory(dir.path() / "directory.c");
    using Kind = FileSource::OpenError::Kind;
    struct Case {
        std::string path;
        Kind kind;
        int number;
    };
    const std::vector<Case> cases = {
        {dir.file("boot.c"), Kind::None, 0},
        {dir.file("missing.c"), Kind::CannotOpen, ENOENT},
        {dir.file("directory.c"), Kind::CannotOpen, EISDIR},
#ifdef _WIN32
        {"NUL", Kind::NotAFile, 0},
#else
        {"/dev/null", Kind::NotAFile, 0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileSource::OpenError error{Kind::None, -1};
        const auto source = FileSource::open(c.path, error);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.number, c.number);
        EXPECT_EQ(source != nullptr, c.kind == Kind::None);
    }
}

TEST(FileSource, ATextThatChangesOnDiskWhileItIsReadIsRefused) {
    // Longer than what the reader reads at a time, so that the change can
    // come before the reader reaches it.
    std::string text;
    while (text.size() < 3 * TextScanner::BUFFER_SIZE)
        text += TWO_BLOCKS;
    const std::size_t pairs = text.size() / TWO_BLOCKS.size();
    using Change = std::function<void(const std::filesystem::path&)>;
    struct Case {
        std::string what;
        Change change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const std::filesystem::path&) {}, false},
        {"emptied", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); }, true},
        {"cut at a block boundary",
         [&](const std::filesystem::path& path) {
             std::filesystem::resize_file(path, pairs / 2 * TWO_BLOCKS.size());
         },
         true},
        {"cut inside its last block",
         [&](const std::filesystem::path& path) { std::filesystem::resize_file(path, text.size() - 10); },
         true},
        {"grown by a block",
         [&](const std::filesystem::path& path) { test_support::writeFile(path, text + TWO_BLOCKS); }, true},
        // Rewritten with as many bytes: only the time of the write shows it.
        {"written again",
         [&](const std::filesystem::path& path) {
             const auto written = std::filesystem::last_write_time(path);
             test_support::writeFile(path, text);
             std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const auto path = dir.path() / "boot.c";
        test_support::writeFile(path, text);
        FileSource::OpenError error{};
        const auto source = FileSource::open(path.string(), error);
        ASSERT_TRUE(source);
        auto reader = std::make_unique<BootTextReader>(*source); // its buffers are large
        // The first block is read, then the file changes under the reader.
        ASSERT_EQ(reader->next(), BootTextReader::Next::Block);
        c.change(path);
        EXPECT_EQ(source->changedWhileRead(), c.changed);
        auto next = reader->next();
        while (next == BootTextReader::Next::Block)
            next = reader->next();
        if (!c.changed) {
            EXPECT_EQ(next, BootTextReader::Next::End);
            continue;
        }
        ASSERT_EQ(next, BootTextReader::Next::Refused);
        EXPECT_EQ(reader->refusal().line, WHOLE_TEXT);
        EXPECT_EQ(reader->refusal().reason,
                  "the file changed while it was read (a secdump run writing it, say): "
                  "load it again once it is complete");
    }
}

TEST(FileSource, AChangeSeenOnceIsNotForgottenWhenItIsUndone) {
    test_support::TempDir dir;
    const auto path = dir.path() / "boot.c";
    test_support::writeFile(path, TWO_BLOCKS);
    const auto written = std::filesystem::last_write_time(path);
    FileSource::OpenError error{};
    const auto source = FileSource::open(path.string(), error);
    ASSERT_TRUE(source);
    std::filesystem::resize_file(path, 0);
    EXPECT_TRUE(source->changedWhileRead());
    test_support::writeFile(path, TWO_BLOCKS);
    std::filesystem::last_write_time(path, written);
    EXPECT_TRUE(source->changedWhileRead()); // what was read may be a mixture all the same
}

#ifndef _WIN32
// A read that a signal interrupts before anything arrives is made again,
// not taken for an error. (A regular file's reads are never interrupted;
// a pipe's are.)
TEST(FileCalls, AReadInterruptedAgainAndAgainWaitsForItsBytes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        test_support::InterruptingSignals::Blocked blocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::write(ends[1], "Section", 7), 7);
    });
    SourceRead got;
    char into[16];
    {
        test_support::InterruptingSignals signals;
        got = readSome(ends[0], into);
    }
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(got.error, 0) << errorText(got.error);
    EXPECT_EQ(std::string(into, got.bytes), "Section");
}
#endif

} // namespace
