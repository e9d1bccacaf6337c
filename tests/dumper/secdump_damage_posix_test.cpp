// Damaged images on POSIX: a read that fails part way, which a link to the
// run's own memory gives.
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace test_support;

namespace {

// The image is a link to the run's own memory, a regular file to the
// system, whose first page no process has mapped: its read fails.
TEST(SecdumpDamage, AReadThatFailsIsReportedWithTheSystemsReason) {
    TempDir dir;
    std::filesystem::create_symlink("/proc/self/mem", dir.path() / "prog.out");
    writeFile(dir.path() / "prog.out.c", std::string("Section = older\n"));
    const auto run = runSecdump({"-out", "prog.out"}, "2\n", dir.path().string());
    if (run.output == SECDUMP_PROMPT + "Cannot open prog.out file\n")
        GTEST_SKIP() << "this system does not let a process read its own memory";
    EXPECT_EQ(run.output, SECDUMP_PROMPT + "Cannot read prog.out: the file header at offset 0: " +
                              std::strerror(EIO) + "\n");
    EXPECT_EQ(run.errors, std::string("secdump: cannot read prog.out: the file header at offset 0: ") +
                              std::strerror(EIO) + "\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(readFile(dir.path() / "prog.out.c"), "");
}

} // namespace
