// How secdump's boot text reaches its file: never part of a text, whatever
// stops the run, and one run's whole text when runs overlap. These start,
// signal and race processes, and so are POSIX only.
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace test_support;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> DUMP = {"-out", "prog.out"};
const std::string OLD_TEXT = "Section = old\nsrc_addr = 0x0 \n";

// Three sections of 400000 words: a boot text of 12 MB, which takes a
// while to write.
std::vector<std::uint8_t> bigImage() {
    coff_image::Image image;
    for (std::uint32_t s = 0; s < 3; ++s) {
        std::vector<std::uint16_t> words(400000);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(i * 40503u + s);
        const std::string name = s == 0 ? std::string(".text") : std::string("data").append(1, char('0' + s));
        image.sections.push_back(coff_image::loaded(name, 0x80 + 0x100000 * s, words));
    }
    return coff_image::build(image);
}

// A directory with the image as prog.out and an older boot text beside it.
struct DumpDir {
    explicit DumpDir(const std::vector<std::uint8_t>& image) {
        writeFile(dir.path() / "prog.out", image);
        writeFile(dir.path() / "prog.out.c", OLD_TEXT);
    }
    std::string bootText() const { return readFile(dir.path() / "prog.out.c"); }
    // Every file but the image, the boot text and those named.
    std::vector<std::string> strayFiles(std::set<std::string> known = {}) const {
        known.insert({"prog.out", "prog.out.c"});
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (!known.count(entry.path().filename().string()))
                stray.push_back(entry.path().filename().string());
        return stray;
    }
    ProcessResult run(const std::string& answer = "2\n") const {
        return runProcess(SECDUMP_EXE, DUMP, secdumpOptions(answer, dir.path().string()));
    }
    TempDir dir;
};

bool isLeftOverByAKill(const std::string& name) {
    return name.rfind("prog.out.c.incomplete-", 0) == 0 && name.substr(name.size() - 2) != ".c";
}

int signalledStatus(int signal) { return 128 + signal; }

class StoppedAtThePrompt : public ::testing::TestWithParam<int> {};

TEST_P(StoppedAtThePrompt, LeavesTheBootTextEmpty) {
    const int signal = GetParam();
    DumpDir dump(bigImage());
    const std::string answer = dump.dir.file("answer");
    ASSERT_EQ(mkfifo(answer.c_str(), 0600), 0);
    ProcessOptions options = secdumpOptions("", dump.dir.path().string());
    options.standardInputFile = answer; // never answered
    RunningProcess run(SECDUMP_EXE, DUMP, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.outputSoFar() != SECDUMP_PROMPT && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(run.outputSoFar(), SECDUMP_PROMPT);
    run.signal(signal);
    EXPECT_EQ(run.wait().status, signalledStatus(signal));

    EXPECT_EQ(dump.bootText(), "");
    const auto stray = dump.strayFiles({"answer"});
    if (signal == SIGKILL) { // nothing can clean up after that
        ASSERT_EQ(stray.size(), 1u);
        EXPECT_TRUE(isLeftOverByAKill(stray[0])) << stray[0];
    } else {
        EXPECT_EQ(stray, std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(SecdumpBootTextFile, StoppedAtThePrompt,
                         ::testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SecdumpBootTextFile, ARunKilledWhileWritingLeavesItEmptyOrWhole) {
    DumpDir dump(bigImage());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(dump.run().status, 0x80);
    const auto wholeRun = std::chrono::steady_clock::now() - started;
    const std::string whole = dump.bootText();
    ASSERT_GT(whole.size(), 10'000'000u);

    std::mt19937 random(20261222);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int signal = attempt % 2 ? SIGKILL : SIGTERM;
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(wholeRun) *
                           std::uniform_real_distribution<double>(0.2, 1.1)(random);
        SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(delay.count()) + " us");
        writeFile(dump.dir.path() / "prog.out.c", OLD_TEXT);
        RunningProcess run(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
        std::this_thread::sleep_for(delay);
        run.signal(signal);
        run.wait();

        // Or the older text, when the signal came before the run began.
        const std::string text = dump.bootText();
        EXPECT_TRUE(text.empty() || text == whole || text == OLD_TEXT)
            << "a boot text of " << text.size() << " bytes";
        for (const std::string& stray : dump.strayFiles()) {
            EXPECT_TRUE(signal == SIGKILL && isLeftOverByAKill(stray)) << stray;
            fs::remove(dump.dir.path() / stray);
        }
    }
}

TEST(SecdumpBootTextFile, AFileSizeLimitIsAWriteErrorAndLeavesItEmpty) {
    DumpDir dump(bigImage());
    // The limit stops the boot text's writes, not the small listing's.
    const auto run = runProcess("/bin/sh", {"-c", "ulimit -f 200 && exec \"$0\" -out prog.out", SECDUMP_EXE},
                                secdumpOptions("2\n", dump.dir.path().string()));
    const std::string failed = "cannot write file prog.out.c.  errno = " + std::to_string(EFBIG) + "\n";
    ASSERT_GE(run.output.size(), failed.size());
    EXPECT_EQ(run.output.substr(run.output.size() - failed.size()), failed);
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(dump.bootText(), "");
    EXPECT_TRUE(dump.strayFiles().empty());
}

TEST(SecdumpBootTextFile, RunsAtTheSameTimeLeaveOneWholeText) {
    DumpDir dump(bigImage());
    ASSERT_EQ(dump.run().status, 0x80);
    const std::string whole = dump.bootText();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        writeFile(dump.dir.path() / "prog.out.c", OLD_TEXT);
        RunningProcess first(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
        RunningProcess second(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
        EXPECT_EQ(first.wait().status, 0x80);
        EXPECT_EQ(second.wait().status, 0x80);
        EXPECT_TRUE(dump.bootText() == whole) << "a boot text of " << dump.bootText().size() << " bytes";
        EXPECT_TRUE(dump.strayFiles().empty());
    }
}

TEST(SecdumpBootTextFile, AClosedStandardOutputTakesNothingIn) {
    coff_image::Image image;
    image.sections = {coff_image::loaded(".text", 0x80, {1, 2, 3})};
    DumpDir dump(coff_image::build(image));
    ASSERT_EQ(dump.run().status, 0x80);
    const std::string whole = dump.bootText();

    writeFile(dump.dir.path() / "prog.out.c", OLD_TEXT);
    ProcessOptions options = secdumpOptions("2\n", dump.dir.path().string());
    options.closedDescriptors = {1};
    EXPECT_EQ(runProcess(SECDUMP_EXE, DUMP, options).status, 0x80);
    EXPECT_EQ(dump.bootText(), whole);
}

TEST(SecdumpBootTextFile, LinksAreFollowedDevicesWrittenInPlacePermissionsKept) {
    coff_image::Image image;
    image.sections = {coff_image::loaded(".text", 0x80, {1, 2, 3})};
    DumpDir dump(coff_image::build(image));
    ASSERT_EQ(dump.run().status, 0x80);
    const std::string whole = dump.bootText();

    // A link to a file in another directory: the file takes the new text.
    const fs::path real = dump.dir.path() / "real";
    fs::create_directory(real);
    writeFile(real / "target.c", OLD_TEXT);
    fs::permissions(real / "target.c",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(dump.dir.path() / "prog.out.c");
    fs::create_symlink("real/target.c", dump.dir.path() / "prog.out.c");
    EXPECT_EQ(dump.run().status, 0x80);
    EXPECT_TRUE(fs::is_symlink(dump.dir.path() / "prog.out.c"));
    EXPECT_EQ(readFile(real / "target.c"), whole);
    EXPECT_EQ(fs::status(real / "target.c").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dump.strayFiles({"real"}), std::vector<std::string>{});
    EXPECT_EQ(fs::directory_iterator(real)->path().filename(), "target.c");

    // A link to a device: written in place, the device left as it is.
    fs::remove(dump.dir.path() / "prog.out.c");
    fs::create_symlink("/dev/null", dump.dir.path() / "prog.out.c");
    const auto run = dump.run();
    EXPECT_EQ(run.status, 0x80);
    EXPECT_NE(run.output.find("\nOutput file is prog.out.c\n"), std::string::npos);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(dump.strayFiles({"real"}), std::vector<std::string>{});
}

} // namespace
