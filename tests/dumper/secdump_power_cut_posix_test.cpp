// A power cut after secdump's run, on a file system of its own: a loop
// device, shut down without a flush of its log (xfs_io's shutdown, as
// crash tests cut a file system), then mounted again. Before the cut, the
// file system writes back what it likes: nothing more, or only the text's
// first page and its size, which is the worst order it may choose. A
// completed text must be whole after the cut; one whose first byte had not
// reached the disk must begin with a NUL, never with the first page of the
// text alone. Needs root, a loop device, unshare and xfs_io (Linux).
#include "expected_boot_text.h"
#include "failing_calls.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <unistd.h>

using namespace test_support;
namespace fs = std::filesystem;

namespace {

struct FileSystem {
    std::string name;
    std::string make;    // the command that makes it in the file $1
    std::string options; // its mount options
    std::string size;    // of its image, sparse
};
std::ostream& operator<<(std::ostream& out, const FileSystem& fileSystem) { return out << fileSystem.name; }

// ext4 without the heuristic that writes a truncated file's data out early
// (noauto_da_alloc), which leaves the order of its pages to writeback; XFS
// as it comes.
const std::vector<FileSystem> FILE_SYSTEMS = {
    {"ext4", "mkfs.ext4 -q -F \"$1\"", "noauto_da_alloc", "64M"},
    {"xfs", "mkfs.xfs -q -f \"$1\"", "defaults", "320M"},
};

// The file system's writeback of the text's first page alone, and the
// commit of its log that makes the file's new size durable (the fsync of
// another file); the pause lets the write of the page complete first.
const std::string FIRST_PAGE_WRITTEN_BACK =
    "xfs_io -c 'sync_range -w 0 4096' prog.out.c && sleep 0.3 && : >other && xfs_io -c fsync other";

// Mounts the image file $1 on $2/mounted with the options $3, runs
// secdump (the program $0) on the image $2/prog.out there over an older
// text, runs the shell command $4, cuts the file system, mounts it again
// and copies the text to $2/after. Exits 77 when the file system cannot be
// mounted, else with secdump's status.
const std::string CUT_AFTER_A_RUN = R"(set -e
mount -o loop,"$3" "$1" "$2/mounted" || exit 77
cd "$2/mounted"
cp ../prog.out prog.out
echo 'Section = old' >prog.out.c
sync -f .
status=0
"$0" -out prog.out || status=$?
eval "$4"
xfs_io -x -c shutdown .
cd /
umount "$2/mounted"
mount -o loop "$1" "$2/mounted"
cp "$2/mounted/prog.out.c" "$2/after"
umount "$2/mounted"
exit $status)";

bool found(const std::string& program) {
    return runProcess("/bin/sh", {"-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

class SecdumpPowerCut : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root, to mount a file system on a loop device";
        for (const std::string program : {"unshare", "mount", "xfs_io"})
            if (!found(program))
                GTEST_SKIP() << "needs " << program;
        const FileSystem& fileSystem = GetParam();
        fs::create_directory(dir_.path() / "mounted");
        const auto made =
            runProcess("/bin/sh", {"-c", "truncate -s " + fileSystem.size + " \"$1\" && " + fileSystem.make,
                                   "make", dir_.file("disk")});
        if (made.status != 0)
            GTEST_SKIP() << "cannot make " << fileSystem.name << " here: " << made.errors;
        // Eleven pages of text.
        coff_image::Image image;
        std::vector<std::uint16_t> words(5000);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(i * 40503u);
        image.sections = {coff_image::loaded(".text", 0x80, words)};
        writeFile(dir_.path() / "prog.out", coff_image::build(image));
        whole_ = expectedSection(".text", 0x80, 0, words);
        ASSERT_GT(whole_.size(), 10 * 4096u);
    }

    // The run, with `writeback` before the cut, and with a call failing
    // as `failing` says when there is one; after() is what the cut left.
    ProcessResult cutAfterARun(const std::string& writeback, const std::optional<FailingCall>& failing = {}) {
        ProcessOptions options = secdumpOptions("2\n", dir_.path().string());
        if (failing)
            failCall(options, *failing);
        options.timeLimit = std::chrono::seconds(60);
        fs::remove(dir_.path() / "after");
        return runProcess("/usr/bin/unshare",
                          {"-m", "--propagation", "private", "/bin/sh", "-c", CUT_AFTER_A_RUN, SECDUMP_EXE,
                           dir_.file("disk"), dir_.path().string(), GetParam().options, writeback},
                          options);
    }
    std::string after() const { return readFile(dir_.path() / "after"); }

    TempDir dir_;
    std::string whole_;
};

TEST_P(SecdumpPowerCut, ACompletedTextIsWholeAfterTheCut) {
    for (const std::string& writeback : {std::string(":"), FIRST_PAGE_WRITTEN_BACK}) {
        SCOPED_TRACE(writeback);
        const auto run = cutAfterARun(writeback);
        if (run.status == 77)
            GTEST_SKIP() << "no loop device can be mounted here: " << run.errors;
        ASSERT_EQ(run.status, 0x80) << run.output << run.errors;
        ASSERT_TRUE(run.output.ends_with("\nOutput file is prog.out.c\n")) << run.output;
        EXPECT_TRUE(after() == whole_)
            << "a text of " << after().size() << " bytes, beginning with " << after().substr(0, 10);
    }
}

// The cut as it would come in the moment after the first byte went in:
// the flush that would put it on disk does nothing.
TEST_P(SecdumpPowerCut, ATextCutBeforeItsFirstByteReachedTheDiskBeginsWithANul) {
    const auto run = cutAfterARun(FIRST_PAGE_WRITTEN_BACK, FailingCall{"fdatasync", 0, "prog.out.c", -1, 1});
    if (run.status == 77)
        GTEST_SKIP() << "no loop device can be mounted here: " << run.errors;
    EXPECT_EQ(run.status, 0x80) << run.output << run.errors;
    const std::string left = after();
    EXPECT_TRUE(left == whole_ || left == '\0' + whole_.substr(1))
        << "a text of " << left.size() << " bytes, beginning with " << left.substr(0, 10);
}

INSTANTIATE_TEST_SUITE_P(SecdumpBootTextFile, SecdumpPowerCut, ::testing::ValuesIn(FILE_SYSTEMS),
                         [](const auto& info) { return info.param.name; });

} // namespace
