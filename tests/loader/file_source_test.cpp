// FileSource on real files: what it opens, and a boot text that changes on
// disk while the reader reads it, known by a second reading of its bytes.
#include "host/file_calls.h"
#include "host/file_source.h"
#include "host_expectations.h"
#include "load/text_check.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

// The file's source, and a change made to the file once its first read is
// done: the reader reads on, and reads the text again, with the change.
class ChangedAfterTheFirstRead final : public ByteSource {
public:
    ChangedAfterTheFirstRead(FileSource& file, std::function<void()> change)
        : file_(file), change_(std::move(change)) {}
    SourceRead read(std::span<char> into) override {
        SourceRead got = file_.read(into);
        if (change_)
            std::exchange(change_, nullptr)();
        return got;
    }
    SecondReading readAgain() override { return file_.readAgain(); }

private:
    FileSource& file_;
    std::function<void()> change_;
};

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
        // The first read brings the first blocks, then the file changes under the reader.
        ChangedAfterTheFirstRead changing(*source, [&] { c.change(path); });
        const auto checked = checkBootText(changing);
        const auto* refusal = std::get_if<BootTextRefusal>(&checked);
        EXPECT_EQ(refusal ? refusal->reason : "", c.refusal);
        if (c.refusal == CHANGED_WHILE_READ) {
            EXPECT_EQ(refusal->line, WHOLE_TEXT);
        }
    }
}

// The second reading itself: through the bytes handed out, piece by piece,
// and through the end once a read has found it.
TEST(FileSource, TheSecondReadingComparesEveryByteHandedOutAndTheEnd) {
    const std::string text = longText();
    using Verdict = SecondReading::Verdict;
    struct Case {
        std::string what;
        std::size_t read; // bytes read before the change
        bool endFound;    // and then a read that found the end
        std::string now;  // the file's bytes after it
        Verdict verdict;
    };
    std::string lastByteChanged = text;
    lastByteChanged.back() = ' ';
    std::string firstByteChanged = text;
    firstByteChanged.front() = 's';
    const std::vector<Case> cases = {
        {"unchanged", text.size(), true, text, Verdict::Alike},
        {"a byte more, the end not yet found", text.size(), false, text + " ", Verdict::Alike},
        {"a byte more", text.size(), true, text + " ", Verdict::Changed},
        {"a byte less", text.size(), false, text.substr(0, text.size() - 1), Verdict::Changed},
        {"its last byte", text.size(), false, lastByteChanged, Verdict::Changed},
        {"its first byte", text.size(), true, firstByteChanged, Verdict::Changed},
        {"its last byte, not yet read", text.size() - 1, false, lastByteChanged, Verdict::Alike},
        {"empty when read, then written", 0, true, text, Verdict::Changed},
        {"nothing read, then written", 0, false, text, Verdict::Alike},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const auto path = dir.path() / "boot.c";
        test_support::writeFile(path, c.endFound ? text.substr(0, c.read) : text);
        auto opened = FileSource::open(path.string());
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileSource>>(opened));
        const auto source = std::move(std::get<std::unique_ptr<FileSource>>(opened));
        std::vector<char> into(c.read + 1);
        for (std::size_t done = 0; done < c.read;) {
            const SourceRead got = source->read(std::span(into).subspan(done, c.read - done));
            ASSERT_GT(got.bytes, 0u) << got.failure;
            done += got.bytes;
        }
        if (c.endFound) {
            ASSERT_EQ(source->read(std::span(into).subspan(c.read)).bytes, 0u);
        }
        test_support::writeFile(path, c.now);
        EXPECT_EQ(source->readAgain().verdict, c.verdict);
    }
}

} // namespace
