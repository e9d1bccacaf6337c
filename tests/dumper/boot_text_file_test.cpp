// The boot text file in this process, on every host: its first byte held
// back until the run completes, the text read back before it, the lock
// that puts runs one after the other and the word that a run waits for it,
// and the name that must still lead to the file written.
#include "boot_text/boot_text_file.h"
#include "expected_boot_text.h"
#include "held_lock.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace test_support;
namespace fs = std::filesystem;

namespace {

const std::string OLD_TEXT = "Section = old\nsrc_addr = 0x0 \n";
const std::string NEW_TEXT = "Section = .text\nsrc_addr = 0x80 \n";

std::unique_ptr<secdump::BootTextFile> openBootText(const TempDir& dir) {
    auto opened =
        secdump::BootTextFile::open(dir.file("prog.out.c"), [] { ADD_FAILURE() << "no lock is held"; });
    EXPECT_TRUE(opened.file) << "error " << opened.error.code;
    return std::move(opened.file);
}

TEST(BootTextFile, TheFirstByteWaitsForTheRunToComplete) {
    TempDir dir;
    writeFile(dir.path() / "prog.out.c", OLD_TEXT);
    auto run = openBootText(dir);
    ASSERT_TRUE(run);
    const auto textMeanwhile = [&](const std::string& expected) {
        if (lockedFilesCanBeRead()) {
            EXPECT_EQ(readFile(dir.path() / "prog.out.c"), expected);
        }
    };
    textMeanwhile(""); // emptied as the run starts
    EXPECT_EQ(run->write(NEW_TEXT.substr(0, 20)), 0);
    EXPECT_EQ(run->write(NEW_TEXT.substr(20)), 0);
    textMeanwhile('\0' + NEW_TEXT.substr(1));
    EXPECT_TRUE(run->stillNamedBy(dir.file("prog.out.c")));
    const auto stored = run->store();
    EXPECT_EQ(stored.error.code, 0);
    EXPECT_EQ(stored.readError.code, 0);
    EXPECT_TRUE(stored.asWritten);
    textMeanwhile('\0' + NEW_TEXT.substr(1));
    EXPECT_EQ(run->complete().code, 0);
    textMeanwhile(NEW_TEXT);
    run->keep();
    run.reset();
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), toHostText(NEW_TEXT));

    // One that is let go uncompleted, or completed and not kept, is emptied.
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed ? "completed" : "uncompleted");
        run = openBootText(dir);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->write(NEW_TEXT), 0);
        if (completed) {
            EXPECT_TRUE(run->store().asWritten);
            EXPECT_EQ(run->complete().code, 0);
        }
        run.reset();
        EXPECT_EQ(readFile(dir.path() / "prog.out.c"), "");
    }
}

// What another program (cp, which takes no lock) wrote into the text
// during the run: the text does not read back as written.
TEST(BootTextFile, ATextWrittenOverDuringTheRunDoesNotReadBackAsWritten) {
    if (!lockedFilesCanBeRead())
        GTEST_SKIP() << "no other handle may write a file that a run holds locked here";
    // As the run leaves it on disk: its first byte held back.
    const std::string written = '\0' + NEW_TEXT.substr(1);
    const std::vector<std::pair<std::string, std::string>> overwrites = {
        {"an older text over it", OLD_TEXT},
        {"a byte changed", written.substr(0, 20) + "9" + written.substr(21)},
        {"a byte more", written + " "},
        {"a byte fewer", written.substr(0, written.size() - 1)},
        {"the same bytes", written},
    };
    for (const auto& [what, bytes] : overwrites) {
        SCOPED_TRACE(what);
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", OLD_TEXT);
        auto run = openBootText(dir);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->write(NEW_TEXT), 0);
        writeFile(dir.path() / "prog.out.c", bytes);
        const auto stored = run->store();
        EXPECT_EQ(stored.error.code, 0);
        EXPECT_EQ(stored.readError.code, 0);
        EXPECT_EQ(stored.asWritten, what == "the same bytes");
    }
}

TEST(BootTextFile, ARunSaysOnceThatItWaitsForTheLockThenWaits) {
    TempDir dir;
    writeFile(dir.path() / "prog.out.c", OLD_TEXT);
    std::future<secdump::BootTextFile::Opened> opening;
    int told = 0;
    {
        const HeldLock held(dir.path() / "prog.out.c");
        std::promise<void> waiting;
        opening = std::async(std::launch::async, [&] {
            return secdump::BootTextFile::open(dir.file("prog.out.c"), [&] {
                ++told;
                waiting.set_value();
            });
        });
        ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // It cannot go on while the lock is held here.
        EXPECT_EQ(opening.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto opened = opening.get();
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(opened.file->write(NEW_TEXT), 0);
    EXPECT_EQ(opened.file->complete().code, 0);
    opened.file->keep();
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), toHostText(NEW_TEXT));
}

TEST(BootTextFile, TheNameMustStillLeadToTheFileWritten) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another file put in its place" : "moved away");
        TempDir dir;
        writeFile(dir.path() / "prog.out.c", OLD_TEXT);
        auto run = openBootText(dir);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->write(NEW_TEXT), 0);
        fs::rename(dir.path() / "prog.out.c", dir.path() / "moved.c");
        if (replaced)
            writeFile(dir.path() / "prog.out.c", OLD_TEXT);
        EXPECT_FALSE(run->stillNamedBy(dir.file("prog.out.c")));
        EXPECT_TRUE(run->stillNamedBy(dir.file("moved.c")));
        run.reset();
        EXPECT_EQ(readFile(dir.path() / "moved.c"), "");
        if (replaced) {
            EXPECT_EQ(readFile(dir.path() / "prog.out.c"), OLD_TEXT);
        }
    }
}

} // namespace
