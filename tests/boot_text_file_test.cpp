// The boot text file in this process, on every host: what two runs on one
// file leave in it, the order they are held to, and the temporary file that
// a signal handler must be able to remove while it is open.
#include "boot_text_file.h"
#include "process_runner.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace test_support;
namespace fs = std::filesystem;

namespace {

const std::string LONG_TEXT = "Section = .text\nsrc_addr = 0x80 \n" + std::string(5000, '1') + "\n";
const std::string SHORT_TEXT = "Section = .data\nsrc_addr = 0x90 \n";

std::unique_ptr<secdump::BootTextFile> openBootText(const TempDir& dir) {
    auto opened = secdump::BootTextFile::open(dir.file("prog.out.c"));
    EXPECT_TRUE(opened.file) << "error " << opened.error;
    return std::move(opened.file);
}

// Every name in the directory but the boot text and its other name.
std::vector<std::string> strayFiles(const TempDir& dir) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename() != "prog.out.c" && entry.path().filename() != "deploy.c")
            stray.push_back(entry.path().filename().string());
    return stray;
}

// The boot text with a second name: the runs copy their texts into it.
struct HardLinkedBootText {
    HardLinkedBootText() {
        writeFile(dir.path() / "prog.out.c", std::string());
        fs::create_hard_link(dir.path() / "prog.out.c", dir.path() / "deploy.c");
    }
    std::string text() const { return readFile(dir.path() / "deploy.c"); }
    TempDir dir;
};

// The file's lock, taken through a file of this test's own, as another run would.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) {
#ifdef _WIN32
        file_ = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        OVERLAPPED start{};
        EXPECT_TRUE(LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start));
#else
        file_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(file_, LOCK_EX), 0);
#endif
    }
    ~HeldLock() {
#ifdef _WIN32
        CloseHandle(file_);
#else
        ::close(file_);
#endif
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
#ifdef _WIN32
    HANDLE file_;
#else
    int file_;
#endif
};

TEST(BootTextFile, RunsCopyingIntoOneFileLeaveOneWholeText) {
    // Both emptied it at their start; the longer text is copied in first.
    const HardLinkedBootText linked;
    const auto first = openBootText(linked.dir);
    const auto second = openBootText(linked.dir);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->write(LONG_TEXT), 0);
    EXPECT_EQ(second->write(SHORT_TEXT), 0);
    EXPECT_EQ(first->commit(), 0);
    EXPECT_EQ(linked.text(), toHostText(LONG_TEXT));
    EXPECT_EQ(second->commit(), 0);
    EXPECT_EQ(linked.text(), toHostText(SHORT_TEXT));
}

// Neither a run's look at the file and its emptying at the start, nor its
// copy, come in the middle of another run's copy.
TEST(BootTextFile, RunsWaitForAnotherRunsCopyToEnd) {
    const HardLinkedBootText linked;
    std::future<std::unique_ptr<secdump::BootTextFile>> opened;
    {
        const HeldLock copying(linked.dir.path() / "deploy.c");
        opened = std::async(std::launch::async, [&] { return openBootText(linked.dir); });
        EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    }
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto run = opened.get();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->write(SHORT_TEXT), 0);
    std::future<int> committed;
    {
        const HeldLock copying(linked.dir.path() / "deploy.c");
        committed = std::async(std::launch::async, [&] { return run->commit(); });
        EXPECT_EQ(committed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    }
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(committed.get(), 0);
    EXPECT_EQ(linked.text(), toHostText(SHORT_TEXT));
}

// As the handler does when a signal (on Windows, Ctrl-C or Ctrl-Break) ends
// the run: by its name, while the run holds it open.
TEST(BootTextFile, TheTemporaryCanBeRemovedWhileItIsOpen) {
    TempDir dir;
    writeFile(dir.path() / "prog.out.c", std::string());
    auto run = openBootText(dir);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->write(SHORT_TEXT), 0);
    const auto temporaries = strayFiles(dir);
    ASSERT_EQ(temporaries.size(), 1u);
    std::error_code failed;
    EXPECT_TRUE(fs::remove(dir.path() / temporaries[0], failed)) << failed.message();
    run.reset();
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), "");
    EXPECT_EQ(strayFiles(dir), std::vector<std::string>{});
}

} // namespace
