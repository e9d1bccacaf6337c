// FileSource on real files: what it opens, and a boot text that changes on
// disk while the reader reads it.
#include "boot_text_reader.h"
#include "file_source.h"
#include "temp_dir.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

using namespace hostload;
using test_support::TWO_BLOCKS;

namespace {

TEST(FileSource, OpensRegularFilesOnly) {
    test_support::TempDir dir;
    test_support::writeFile(dir.path() / "boot.c", TWO_BLOCKS);
    std::filesystem::create_directory(dir.path() / "directory.c");
    struct Case {
        std::string path;
        FileSource::OpenError error;
    };
    const std::vector<Case> cases = {
        {dir.file("boot.c"), FileSource::OpenError::None},
        {dir.file("missing.c"), FileSource::OpenError::CannotOpen},
        {dir.file("directory.c"), FileSource::OpenError::CannotOpen},
#ifdef _WIN32
        {"NUL", FileSource::OpenError::NotAFile},
#else
        {"/dev/null", FileSource::OpenError::NotAFile},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileSource::OpenError error{};
        const auto source = FileSource::open(c.path, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(source != nullptr, c.error == FileSource::OpenError::None);
    }
}

TEST(FileSource, ATextThatChangesOnDiskWhileItIsReadIsRefused) {
    using Change = std::function<void(const std::filesystem::path&)>;
    struct Case {
        std::string what;
        Change change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const std::filesystem::path&) {}, false},
        {"emptied", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); }, true},
        {"cut at its first block's end",
         [](const std::filesystem::path& path) {
             std::filesystem::resize_file(path, TWO_BLOCKS.find("src_addr = 0x0 \nlength = 0x1"));
         },
         true},
        {"grown by a block",
         [](const std::filesystem::path& path) { test_support::writeFile(path, TWO_BLOCKS + TWO_BLOCKS); },
         true},
        // Rewritten with as many bytes: only the time of the write shows it.
        {"written again",
         [](const std::filesystem::path& path) {
             const auto written = std::filesystem::last_write_time(path);
             test_support::writeFile(path, TWO_BLOCKS);
             std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const auto path = dir.path() / "boot.c";
        test_support::writeFile(path, TWO_BLOCKS);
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
        EXPECT_NE(reader->refusal().reason.find("the file changed while it was read"), std::string::npos)
            << reader->refusal().reason;
    }
}

} // namespace
