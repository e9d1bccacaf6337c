// hostload finding its driver on POSIX: places that cannot be looked at,
// named in the host's words (as another user too, which needs root), a
// copy under a versioned name, and an empty variable.
#include "hostload_driver_runs.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

using namespace test_support;

namespace {

// What keeps a driver place from being looked at, in the host's words.
TEST(HostloadDriver, APlaceThatCannotBeLookedAtSaysWhyInTheHostsWords) {
    BoardDir board;
    const auto loop = board.dir().path() / "loop.so";
    std::filesystem::create_symlink(board.dir().path() / "back.so", loop);
    std::filesystem::create_symlink(loop, board.dir().path() / "back.so");
    const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", loop.string()}});
    expectRefusedAtTheFirstStep(run, board);
    EXPECT_EQ(lines(run.output).at(3),
              "  " + shown(loop) + ", named by HOSTLOAD_DRIVER: " + std::strerror(ELOOP));
}

// Runs hostload as another user (nobody), who cannot search what root can,
// from `directory`. Only root can.
bool canRunAsAnotherUser() { return ::geteuid() == 0; }
ProcessResult runAsAnotherUser(const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory,
                               const std::map<std::string, std::string>& environment) {
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", HOSTLOAD_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.workingDirectory = directory.string();
    options.environment = environment;
    return runProcess("/usr/bin/setpriv", command, options);
}

TEST(HostloadDriver, ADriverInADirectoryThatCannotBeSearchedSaysPermissionDenied) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "needs root, to run hostload as another user";
    BoardDir board;
    const auto locked = board.dir().path() / "locked";
    std::filesystem::create_directory(locked);
    std::filesystem::copy_file(STAND_IN_DRIVER, locked / DRIVER_FILE);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    const ProcessResult run = runAsAnotherUser({"boot.c"}, board.dir().path(),
                                               {{"HOSTLOAD_DRIVER", (locked / DRIVER_FILE).string()}});
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(lines(run.output).at(3),
              "  " + shown(locked / DRIVER_FILE) + ", named by HOSTLOAD_DRIVER: " + std::strerror(EACCES))
        << run.output;
}

// A current directory that cannot be opened cannot lead the search
// anywhere either: the installed driver is found all the same.
TEST(HostloadDriver, AnInstalledDriverIsFoundFromACurrentDirectoryThatCannotBeOpened) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "needs root, to run hostload as another user";
    BoardDir board;
    const auto installed = board.dir().path() / "installed";
    const auto closed = board.dir().path() / "closed";
    std::filesystem::create_directory(installed);
    std::filesystem::create_directory(closed);
    std::filesystem::copy_file(STAND_IN_DRIVER, installed / DRIVER_FILE);
    std::filesystem::permissions(closed, std::filesystem::perms::none);
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    const ProcessResult run =
        runAsAnotherUser({(board.dir().path() / "boot.c").string()}, closed,
                         {{"HOSTLOAD_DRIVER", ""}, {"LD_LIBRARY_PATH", installed.string()}});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with(ENTRY_AND_CLOSE)) << run.output;
}

// A driver installed under its versioned name alone, which the system's
// search does not take for the bare name, is named, with how to use it;
// each way, followed through a shell word for word, finds it. (A link in a
// system directory, which needs ldconfig and root, is .ci/driver-check.sh's.)
TEST(HostloadDriver, AVersionedCopyIsNamedWithAdviceThatFindsItWhenFollowed) {
    BoardDir board;
    const auto directory = board.dir().path() / "lib";
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(SIMULATED_BOARD_LIBRARY, directory / "libevmdsk54x.so.1.0");
    std::filesystem::create_symlink("libevmdsk54x.so.1.0", directory / "libevmdsk54x.so.1");
    // One in a relative entry's directory, which is the current one's: never named.
    std::filesystem::create_directories(board.dir().path() / "relative");
    std::filesystem::copy_file(SIMULATED_BOARD_LIBRARY,
                               board.dir().path() / "relative" / "libevmdsk54x.so.9");
    const std::map<std::string, std::string> settings = {
        {"HOSTLOAD_DRIVER", ""},
        {"LD_LIBRARY_PATH", "relative:" + directory.string() + ":" + directory.string()}};
    // The link and the file it leads to are one copy; the directory given
    // twice is looked in once.
    const std::string copy =
        "  " + shown(directory / "libevmdsk54x.so.1") +
        ": a copy under a versioned name, which the system's search does not take for libevmdsk54x.so";
    const std::string setting = "export HOSTLOAD_DRIVER=" + shown(directory / "libevmdsk54x.so.1");
    const std::string link = "ln -s libevmdsk54x.so.1 " + shown(directory / "libevmdsk54x.so");
    const LoadRun run = board.load(TWO_BLOCKS, settings);
    expectRefusedAtTheFirstStep(run, board);
    const auto said = lines(run.output);
    ASSERT_GE(said.size(), 7u) << run.output;
    EXPECT_EQ(said[5], copy);
    EXPECT_EQ(said[6], "To use it, name it in HOSTLOAD_DRIVER (" + setting +
                           "), or make the unversioned link to it: " + link);
    const auto version = lines(board.run({"--version"}, settings).output);
    ASSERT_GE(version.size(), 6u);
    EXPECT_EQ(version[4], copy);

    for (const std::string& command : {setting, link}) {
        SCOPED_TRACE(command);
        const ProcessResult followed = runProcess(
            "/bin/sh", {"-c", command + " && exec \"$0\" boot.c", HOSTLOAD_EXE}, board.options(settings));
        EXPECT_EQ(followed.status, 0) << followed.output;
        EXPECT_TRUE(followed.output.ends_with(ENTRY_AND_CLOSE)) << followed.output;
    }
}

// A child the driver forks ends as it likes, with nothing of hostload's:
// the load it was forked in completes.
TEST(HostloadDriver, AChildTheDriverForksEndsWithoutAWordInHostloadsOutput) {
    BoardDir board;
    const LoadRun run =
        board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_FORK_EXIT", "0"}});
    EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE);
    EXPECT_EQ(run.status, 0);
}

TEST(HostloadDriver, AnEmptyVariableCountsAsUnset) {
    BoardDir board;
    // The runner drops empty variables; env sets one.
    const auto run =
        runProcess("/usr/bin/env", {"HOSTLOAD_DRIVER=", "LD_LIBRARY_PATH=", HOSTLOAD_EXE, "--version"});
    EXPECT_EQ(lines(run.output).at(1),
              "driver library: none found; hostload looked for it here, in this order:");
    EXPECT_EQ(lines(run.output).at(2), "  HOSTLOAD_DRIVER: not set");
}

} // namespace
