// FileSource on real files: what it opens, and a boot text that changes on
// disk while the reader reads it, known by a second reading of its bytes.
#include "host/file_calls.h"
#include "host/file_source.h"
#include "host_expectations.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "text/boot_text_reader.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace hostload;
using test_support::TWO_BLOCKS;

namespace {

constexpr unsigned long WINDOWS_FILE_NOT_FOUND = 2;

TEST(FileSource, OpensRegularFilesOnlyAndSaysWhyNot) {
    test_support::TempDir dir;
    test_support::writeFile(dir.path() / "boot.c", TWO_BLOCKS);
    std::filesystem::create_directory(dir.path() / "directory.c");
    using Kind = FileSource::OpenError::Kind;
    struct Case {
        std::string path;
        std::optional<Kind> kind; // nullopt: opened
        std::string reason;
    };
    const std::vector<Case> cases = {
        {dir.file("boot.c"), std::nullopt, ""},
        {dir.file("missing.c"), Kind::CannotOpen,
         test_support::hostErrorText(ENOENT, WINDOWS_FILE_NOT_FOUND)},
        // As on every host, though Windows itself says "access denied".
        {dir.file("directory.c"), Kind::CannotOpen, std::strerror(EISDIR)},
        {test_support::SAID_OF_THIS_HOST.nullDevice, Kind::NotAFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto opened = FileSource::open(c.path);
        const auto* error = std::get_if<FileSource::OpenError>(&opened);
        EXPECT_EQ(error ? std::optional(error->kind) : std::nullopt, c.kind);
        EXPECT_EQ(error ? error->reason : "", c.reason);
    }
}

// Longer than what the reader reads at a time, so that a change can come
// before the reader reaches it, and than the second reading's piece.
std::string longText() {
    std::string text;
    while (text.size() < 3 * TextScanner::BUFFER_SIZE)
        text += TWO_BLOCKS;
    return text;
}

// The text with its words and checksums changed, at the same size: the text
// of another build, say.
std::string anotherBuildOf(std::string text) {
    for (auto at = text.find("0x1234"); at != std::string::npos; at = text.find("0x1234", at))
        text.replace(at, 6, "0x4321");
    return text;
}

const std::string CHANGED_WHILE_READ =
    "the file changed while it was read (a secdump run writing it, say): load it again once it is complete";

TEST(FileSource, ATextThatChangesOnDiskWhileItIsReadIsRefused) {
    const std::string text = longText();
    const std::size_t pairs = text.size() / TWO_BLOCKS.size();
    using Change = std::function<void(const std::filesystem::path&)>;
    struct Case {
        std::string what;
        Change change;
        std::string refusal; // empty: it loads
    };
    const std::vector<Case> cases = {
        {"untouched", [](const std::filesystem::path&) {}, ""},
        {"emptied", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); },
         CHANGED_WHILE_READ},
        // Read on to the cut, which the reading then meets, as in a file
        // cut before the load: the text as it is now.
        {"cut inside its last block",
         [&](const std::filesystem::path& path) { std::filesystem::resize_file(path, text.size() - 10); },
         "the block header ends early"},
        {"cut at a block boundary",
         [&](const std::filesystem::path& path) {
             std::filesystem::resize_file(path, pairs / 2 * TWO_BLOCKS.size());
         },
         ""},
        // A coarse clock: as many bytes, and the time of the last write as it was.
        {"written over by another text of its size, its time given back",
         [&](const std::filesystem::path& path) {
             const auto written = std::filesystem::last_write_time(path);
             test_support::writeFile(path, anotherBuildOf(text));
             std::filesystem::last_write_time(path, written);
             ASSERT_EQ(std::filesystem::last_write_time(path), written);
             ASSERT_EQ(std::filesystem::file_size(path), text.size());
         },
         CHANGED_WHILE_READ},
        // What was read is one text all the same.
        {"written again with the same bytes, a second later",
         [&](const std::filesystem::path& path) {
             const auto written = std::filesystem::last_write_time(path);
             test_support::writeFile(path, text);
             std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
         },
         ""},
        {"grown by a block, which is read too",
         [&](const std::filesystem::path& path) { test_support::writeFile(path, text + TWO_BLOCKS); }, ""},
        // The open file is read on and read again, whatever the name now
        // leads to (Windows lets another program move it only when it is
        // open with delete sharing).
        {"moved away, and another text written under its name",
         [&](const std::filesystem::path& path) {
             std::filesystem::rename(path, path.string() + ".old");
             test_support::writeFile(path, anotherBuildOf(text));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const auto path = dir.path() / "boot.c";
        test_support::writeFile(path, text);
        auto opened = FileSource::open(path.string());
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileSource>>(opened));
        const auto source = std::move(std::get<std::unique_ptr<FileSource>>(opened));
        auto reader = std::make_unique<BootTextReader>(*source); // its buffers are large
        // The first block is read, then the file changes under the reader.
        ASSERT_EQ(reader->next(), BootTextReader::Next::Block);
        c.change(path);
        auto next = reader->next();
        while (next == BootTextReader::Next::Block)
            next = reader->next();
        EXPECT_EQ(next == BootTextReader::Next::Refused ? reader->refusal().reason : "", c.refusal);
        if (c.refusal == CHANGED_WHILE_READ) {
            EXPECT_EQ(reader->refusal().line, WHOLE_TEXT);
        }
    }
}

// The second reading itself: through the bytes handed out, piece by piece,
// and through the end only when asked.
TEST(FileSource, TheSecondReadingComparesEveryByteHandedOutAndTheEnd) {
    const std::string text = longText();
    using Verdict = SecondReading::Verdict;
    struct Case {
        std::string what;
        std::size_t read; // bytes read before the change
        std::string now;  // the file's bytes after it
        Verdict throughWhatWasRead;
        Verdict throughTheEnd;
    };
    std::string lastByteChanged = text;
    lastByteChanged.back() = ' ';
    std::string firstByteChanged = text;
    firstByteChanged.front() = 's';
    const std::vector<Case> cases = {
        {"unchanged", text.size(), text, Verdict::Alike, Verdict::Alike},
        {"a byte more", text.size(), text + " ", Verdict::Alike, Verdict::Changed},
        {"a byte less", text.size(), text.substr(0, text.size() - 1), Verdict::Changed, Verdict::Changed},
        {"its last byte", text.size(), lastByteChanged, Verdict::Changed, Verdict::Changed},
        {"its first byte", text.size(), firstByteChanged, Verdict::Changed, Verdict::Changed},
        {"its last byte, not yet read", text.size() - 1, lastByteChanged, Verdict::Alike, Verdict::Changed},
        {"nothing read, then written", 0, text, Verdict::Alike, Verdict::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const auto path = dir.path() / "boot.c";
        test_support::writeFile(path, c.read == 0 ? std::string() : text);
        auto opened = FileSource::open(path.string());
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileSource>>(opened));
        const auto source = std::move(std::get<std::unique_ptr<FileSource>>(opened));
        std::vector<char> into(c.read);
        for (std::size_t done = 0; done < c.read;) {
            const SourceRead got = source->read(std::span(into).subspan(done));
            ASSERT_GT(got.bytes, 0u) << got.failure;
            done += got.bytes;
        }
        test_support::writeFile(path, c.now);
        EXPECT_EQ(source->readAgain(false).verdict, c.throughWhatWasRead);
        EXPECT_EQ(source->readAgain(true).verdict, c.throughTheEnd);
    }
}

} // namespace
