// How secdump's boot text reaches its file: never part of a text, whatever
// stops the run, and one run's whole text when runs overlap. These start,
// signal and race processes, and so are POSIX only.
#include "expected_boot_text.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace test_support;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> DUMP = {"-out", "prog.out"};
const std::string OLD_TEXT = "Section = old\nsrc_addr = 0x0 \n";

// Three sections of 400000 words: a boot text of 12 MB, which takes a
// while to write.
coff_image::Image bigImageSections() {
    coff_image::Image image;
    for (std::uint32_t s = 0; s < 3; ++s) {
        std::vector<std::uint16_t> words(400000);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(i * 40503u + s);
        const std::string name = s == 0 ? std::string(".text") : std::string("data").append(1, char('0' + s));
        image.sections.push_back(coff_image::loaded(name, 0x80 + 0x100000 * s, words));
    }
    return image;
}
std::vector<std::uint8_t> bigImage() { return coff_image::build(bigImageSections()); }

// The text of an image of loaded sections on page 0, as the format gives it.
std::string textOf(const coff_image::Image& image) {
    std::string text;
    for (const auto& section : image.sections)
        text += expectedSection(section.name, section.physicalAddress, 0, section.words);
    return text;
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

// A small image, and its text.
struct SmallImage {
    SmallImage() {
        coff_image::Image image;
        image.sections = {coff_image::loaded(".text", 0x80, {1, 2, 3})};
        bytes = coff_image::build(image);
        text = textOf(image);
    }
    std::vector<std::uint8_t> bytes;
    std::string text;
};

// Of a fixed length, with nothing a later run could guess (no process
// number, no boot text's name), and never ending in ".c".
bool isLeftOverByAKill(const std::string& name) {
    const std::string prefix = "secdump-incomplete-";
    return name.size() == prefix.size() + 12 && name.rfind(prefix, 0) == 0 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567", prefix.size()) == std::string::npos;
}

int signalledStatus(int signal) { return 128 + signal; }

std::string signalName(int signal) {
    if (signal >= SIGRTMIN)
        return "RTMIN" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

// Started with a FIFO that no one writes as its standard input, and
// waiting at the prompt.
std::unique_ptr<RunningProcess> startAtThePrompt(const DumpDir& dump, const std::string& fifo,
                                                 const std::string& program = SECDUMP_EXE,
                                                 const std::vector<std::string>& arguments = DUMP) {
    const std::string answer = dump.dir.file(fifo);
    EXPECT_EQ(mkfifo(answer.c_str(), 0600), 0);
    ProcessOptions options = secdumpOptions("", dump.dir.path().string());
    options.standardInputFile = answer;
    auto run = std::make_unique<RunningProcess>(program, arguments, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run->outputSoFar() != SECDUMP_PROMPT && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(run->outputSoFar(), SECDUMP_PROMPT);
    return run;
}

class StoppedAtThePrompt : public ::testing::TestWithParam<int> {};

TEST_P(StoppedAtThePrompt, LeavesTheBootTextEmpty) {
    const int signal = GetParam();
    DumpDir dump(bigImage());
    const auto run = startAtThePrompt(dump, "answer");
    run->signal(signal);
    EXPECT_EQ(run->wait().status, signalledStatus(signal));

    EXPECT_EQ(dump.bootText(), "");
    const auto stray = dump.strayFiles({"answer"});
    if (signal == SIGKILL) { // nothing can clean up after that
        ASSERT_EQ(stray.size(), 1u);
        EXPECT_TRUE(isLeftOverByAKill(stray[0])) << stray[0];
    } else {
        EXPECT_EQ(stray, std::vector<std::string>{});
    }
}

// SIGKILL, and every other signal whose default action ends the process
// (of the real-time ones, the first and the last).
INSTANTIATE_TEST_SUITE_P(SecdumpBootTextFile, StoppedAtThePrompt,
                         ::testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1,
                                           SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
                                           SIGSTKFLT, SIGSYS, SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                           SIGILL, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) { return signalName(info.param); });

TEST(SecdumpBootTextFile, TemporariesHaveNamesThatNoOneCouldGuess) {
    DumpDir dump(bigImage());
    const auto first = startAtThePrompt(dump, "first");
    const auto second = startAtThePrompt(dump, "second");
    const auto temporaries = dump.strayFiles({"first", "second"});
    ASSERT_EQ(temporaries.size(), 2u);
    EXPECT_NE(temporaries[0], temporaries[1]);
    for (const std::string& name : temporaries)
        EXPECT_TRUE(isLeftOverByAKill(name)) << name;
}

TEST(SecdumpBootTextFile, ASignalIgnoredAtTheStartStaysIgnored) {
    DumpDir dump(bigImage());
    // As nohup starts it.
    const auto run = startAtThePrompt(dump, "answer", "/bin/sh",
                                      {"-c", "trap '' HUP && exec \"$0\" -out prog.out", SECDUMP_EXE});
    run->signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait().status, signalledStatus(SIGTERM));
    EXPECT_EQ(dump.strayFiles({"answer"}), std::vector<std::string>{});
}

TEST(SecdumpBootTextFile, ARunKilledWhileWritingLeavesItEmptyOrWhole) {
    DumpDir dump(bigImage());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(dump.run().status, 0x80);
    const auto wholeRun = std::chrono::steady_clock::now() - started;
    const std::string whole = textOf(bigImageSections());
    ASSERT_EQ(firstDifferentLine(whole, dump.bootText()), "");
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
    const std::string whole = textOf(bigImageSections());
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
    const SmallImage small;
    DumpDir dump(small.bytes);
    ProcessOptions options = secdumpOptions("2\n", dump.dir.path().string());
    options.closedDescriptors = {1};
    EXPECT_EQ(runProcess(SECDUMP_EXE, DUMP, options).status, 0x80);
    EXPECT_EQ(dump.bootText(), small.text);
}

// Held on the null device, standard error takes no file of the run's place,
// where a message, a sanitizer's or the runtime's, would be written into it.
TEST(SecdumpBootTextFile, AClosedStandardErrorIsHeldOnTheNullDevice) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const auto atThePrompt = startAtThePrompt(
        dump, "answer", "/bin/sh", {"-c", "echo $$ >pid && exec \"$0\" -out prog.out 2>&-", SECDUMP_EXE});
    std::string pid = readFile(dump.dir.path() / "pid");
    pid.pop_back();
    char held[64] = {};
    EXPECT_GT(readlink(("/proc/" + pid + "/fd/2").c_str(), held, sizeof held - 1), 0);
    EXPECT_STREQ(held, "/dev/null");
    atThePrompt->signal(SIGTERM);
    EXPECT_EQ(atThePrompt->wait().status, signalledStatus(SIGTERM));

    // A run whose listing fails has nowhere to say so, and fails all the same.
    for (const std::string& output : {std::string(), std::string(" >/dev/full")}) {
        SCOPED_TRACE(output);
        writeFile(dump.dir.path() / "prog.out.c", OLD_TEXT);
        const auto run = runProcess("/bin/sh", {"-c", "exec \"$0\" -out prog.out 2>&-" + output, SECDUMP_EXE},
                                    secdumpOptions("2\n", dump.dir.path().string()));
        EXPECT_EQ(run.status, output.empty() ? 0x80 : hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), output.empty() ? small.text : "");
        EXPECT_EQ(dump.strayFiles({"answer", "pid"}), std::vector<std::string>{});
    }
}

TEST(SecdumpBootTextFile, LinksAreFollowedDevicesWrittenInPlacePermissionsKept) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const std::string& whole = small.text;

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

    // A link to a device: written in place, and never read (this one
    // reads as NUL bytes, which no boot text begins with).
    fs::remove(dump.dir.path() / "prog.out.c");
    fs::create_symlink("/dev/zero", dump.dir.path() / "prog.out.c");
    const auto run = dump.run();
    EXPECT_EQ(run.status, 0x80);
    EXPECT_NE(run.output.find("\nOutput file is prog.out.c\n"), std::string::npos);
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    EXPECT_EQ(dump.strayFiles({"real"}), std::vector<std::string>{});
}

// Runs `program -out prog.out` in `dir` after `mounts` (a shell command, $1
// the directory), in a mount namespace of its own: they never reach this
// process or the host.
ProcessResult inOwnMounts(const std::string& mounts, const std::string& program, const fs::path& dir,
                          const std::string& more = "") {
    return runProcess("/usr/bin/unshare",
                      {"-m", "--propagation", "private", "/bin/sh", "-c",
                       mounts + " && cd \"$1\" && exec \"$0\" -out prog.out", program, dir.string(), more},
                      secdumpOptions("2\n", dir.string()));
}

TEST(SecdumpBootTextFile, ALinkIsFollowedUnderTheSystemsRulesForLinks) {
    const std::string important = "the file a link must not reach\n";
    if (geteuid() != 0)
        GTEST_SKIP() << "the links here are refused only to a run that follows another user's link, as root";
    const SmallImage small;
    bool ranOne = false;

    // Another user's link in a sticky directory that everyone may write,
    // where the kernel refuses to follow it (fs.protected_symlinks = 1).
    if (readFile("/proc/sys/fs/protected_symlinks") == "1\n") {
        ranOne = true;
        DumpDir dump(small.bytes);
        const fs::path shared = dump.dir.path() / "shared";
        fs::create_directory(shared);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        writeFile(shared / "prog.out", small.bytes);
        writeFile(dump.dir.path() / "important.conf", important);
        fs::create_symlink("../important.conf", shared / "prog.out.c");
        ASSERT_EQ(lchown((shared / "prog.out.c").c_str(), 65534, 65534), 0); // nobody's
        const auto run = runProcess(SECDUMP_EXE, DUMP, secdumpOptions("2\n", shared.string()));
        EXPECT_EQ(run.output, "cannot open file prog.out.c.  errno = " + std::to_string(EACCES) + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(readFile(dump.dir.path() / "important.conf"), important);
    }

    // A link on a mount that is not to follow links (nosymfollow).
    const std::string mountNoLinks = "mount --bind \"$1\" \"$1\" && mount -o remount,bind,nosymfollow \"$1\"";
    DumpDir dump(small.bytes);
    if (inOwnMounts(mountNoLinks, "/bin/true", dump.dir.path()).status == 0) {
        ranOne = true;
        writeFile(dump.dir.path() / "important.conf", important);
        fs::remove(dump.dir.path() / "prog.out.c");
        fs::create_symlink("important.conf", dump.dir.path() / "prog.out.c");
        const auto run = inOwnMounts(mountNoLinks, SECDUMP_EXE, dump.dir.path());
        EXPECT_EQ(run.output, "cannot open file prog.out.c.  errno = " + std::to_string(ELOOP) + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(readFile(dump.dir.path() / "important.conf"), important);
    }
    if (!ranOne)
        GTEST_SKIP()
            << "fs.protected_symlinks is 0, and no mount namespace with nosymfollow can be made here";
}

TEST(SecdumpBootTextFile, EveryNameOfAHardLinkedBootTextGetsTheNewText) {
    // A text of a few lines, and one of megabytes, copied in pieces.
    coff_image::Image large;
    large.sections = {coff_image::loaded(".text", 0x80, std::vector<std::uint16_t>(150000, 0x1234))};
    const SmallImage small;
    for (const auto& [bytes, text] :
         {std::pair(small.bytes, small.text), std::pair(coff_image::build(large), textOf(large))}) {
        SCOPED_TRACE(text.size());
        DumpDir dump(bytes);
        fs::create_hard_link(dump.dir.path() / "prog.out.c", dump.dir.path() / "deploy.c");
        EXPECT_EQ(dump.run().status, 0x80);
        EXPECT_TRUE(dump.bootText() == text) << "a boot text of " << dump.bootText().size() << " bytes";
        EXPECT_TRUE(readFile(dump.dir.path() / "deploy.c") == text);
        EXPECT_TRUE(fs::equivalent(dump.dir.path() / "prog.out.c", dump.dir.path() / "deploy.c"));
        EXPECT_EQ(dump.strayFiles({"deploy.c"}), std::vector<std::string>{});

        // A run that fails leaves both names empty.
        EXPECT_EQ(dump.run("x\n").status, 1);
        EXPECT_EQ(readFile(dump.dir.path() / "deploy.c"), "");
        EXPECT_EQ(dump.strayFiles({"deploy.c"}), std::vector<std::string>{});
    }
}

TEST(SecdumpBootTextFile, AFileMountedOverItsNameGetsTheNewTextCopiedIn) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const std::string mountFile = "mount --bind \"$2\" \"$1/prog.out.c\"";
    writeFile(dump.dir.path() / "mounted.c", OLD_TEXT);
    if (inOwnMounts(mountFile, "/bin/true", dump.dir.path(), (dump.dir.path() / "mounted.c").string())
            .status != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    const auto run =
        inOwnMounts(mountFile, SECDUMP_EXE, dump.dir.path(), (dump.dir.path() / "mounted.c").string());
    EXPECT_EQ(run.status, 0x80) << run.output;
    EXPECT_EQ(readFile(dump.dir.path() / "mounted.c"), small.text);
    EXPECT_EQ(dump.strayFiles({"mounted.c"}), std::vector<std::string>{});
}

// The boot text removed between the run's open and its look at where the
// file lies: held by a lease, which makes the open wait until the lease is
// given up, and removed meanwhile. The name is opened again, so that the
// text is found under it, not written into a file that has none.
TEST(SecdumpBootTextFile, ABootTextRemovedWhileItIsOpenedIsOpenedAgainByItsName) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const fs::path bootText = dump.dir.path() / "prog.out.c";
    const int leased = ::open(bootText.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(leased, 0);
    std::signal(SIGIO, SIG_IGN); // what tells the holder that its lease is wanted
    if (::fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
        ::close(leased);
        GTEST_SKIP() << "no lease can be taken here: " << std::strerror(errno);
    }
    RunningProcess run(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::fcntl(leased, F_GETLEASE) != F_UNLCK && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fs::remove(bootText);
    ::fcntl(leased, F_SETLEASE, F_UNLCK);
    ::close(leased);
    const auto result = run.wait();
    EXPECT_EQ(result.status, 0x80) << result.output;
    EXPECT_EQ(dump.bootText(), small.text);
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

// The boot text may be written, its directory not. Root may write any
// directory, so as root the run is nobody's.
class SecdumpBootTextFileInPlace : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "root writes any directory, and setpriv is not here to run as another user";
    }
    // Whatever the umask: the image may be read, the boot text read and
    // written, the directory searched and read, by anyone.
    void lockDirectory(const DumpDir& dump) const {
        const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        const auto searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(dump.dir.path() / "prog.out", readable);
        fs::permissions(dump.dir.path() / "prog.out.c", readable | writable);
        fs::permissions(dump.dir.path(), readable | searchable);
    }
    void unlockDirectory(const DumpDir& dump) const {
        fs::permissions(dump.dir.path(), fs::perms::owner_all);
    }
    std::unique_ptr<RunningProcess> start(const DumpDir& dump) const {
        std::vector<std::string> arguments = DUMP;
        std::string program = SECDUMP_EXE;
        if (geteuid() == 0) {
            arguments.insert(arguments.begin(),
                             {"--reuid=65534", "--regid=65534", "--clear-groups", program});
            program = "/usr/bin/setpriv";
        }
        return std::make_unique<RunningProcess>(program, arguments,
                                                secdumpOptions("2\n", dump.dir.path().string()));
    }
};

TEST_F(SecdumpBootTextFileInPlace, WhenItsDirectoryCannotBeWritten) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    lockDirectory(dump);
    const auto run = start(dump)->wait();
    unlockDirectory(dump);
    EXPECT_EQ(run.status, 0x80);
    EXPECT_EQ(dump.bootText(), small.text);
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

TEST_F(SecdumpBootTextFileInPlace, AFailedOrStoppedRunEmptiesItAgain) {
    // Megabytes of text are written in place before the cut is found.
    auto cut = bigImage();
    cut.resize(cut.size() - 1);
    DumpDir dump(cut);
    lockDirectory(dump);
    const auto failed = start(dump)->wait();
    EXPECT_EQ(failed.status, hostExitStatus(-1));
    EXPECT_NE(failed.output.find("Cannot read prog.out: words 398000-399999 of section 3 (data2)"),
              std::string::npos);
    EXPECT_EQ(dump.bootText(), "");

    // Stopped by a signal part way through the text.
    const std::string whole = textOf(bigImageSections());
    unlockDirectory(dump);
    fs::remove(dump.dir.path() / "prog.out");
    writeFile(dump.dir.path() / "prog.out", bigImage());
    lockDirectory(dump);
    const auto running = start(dump);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::file_size(dump.dir.path() / "prog.out.c") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    running->signal(SIGTERM);
    const int status = running->wait().status;
    unlockDirectory(dump);
    // Or whole, when the run was done before the signal came.
    EXPECT_EQ(dump.bootText().size(), status == signalledStatus(SIGTERM) ? 0 : whole.size());
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

// A FIFO is opened for writing alone, as a plain open for writing would:
// the run waits for a reader before anything else, and is never its reader.
TEST(SecdumpBootTextFile, AFifoWaitsForItsReader) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    fs::remove(dump.dir.path() / "prog.out.c");
    ASSERT_EQ(mkfifo(dump.dir.file("prog.out.c").c_str(), 0600), 0);
    RunningProcess run(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(run.outputSoFar(), "");
    const std::string fifo = dump.dir.file("prog.out.c");
    auto reading = std::async(std::launch::async, [&] { return readFile(fifo); });
    if (reading.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "no text came through the FIFO";
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // an end for the reader
    }
    EXPECT_EQ(reading.get(), small.text);
    EXPECT_EQ(run.wait().status, 0x80);
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

// A user sees each section listed once its words are written: here the run
// is held in the second section's words, by a FIFO that is not read yet.
TEST(SecdumpBootTextFile, EachSectionIsListedOnceItsWordsAreWritten) {
    coff_image::Image image = bigImageSections();
    image.sections.insert(image.sections.begin(), coff_image::loaded("first", 0x10, {1, 2, 3}));
    DumpDir dump(coff_image::build(image));
    fs::remove(dump.dir.path() / "prog.out.c");
    const std::string fifo = dump.dir.file("prog.out.c");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RunningProcess run(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
    const std::string listed = SECDUMP_PROMPT + "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                                "Optional header = 0 \n"
                                                "\nSection\t\tAddress\t\tSize\tPage\n"
                                                "---------------------------------------------\n"
                                                "first\t\t0010h\t\t0003h\tPROG\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.outputSoFar() != listed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // And no more while the run is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(run.outputSoFar(), listed);

    // Read, the FIFO lets the run go on to its end.
    ::fcntl(reader, F_SETFL, 0);
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(reader);
    EXPECT_EQ(run.wait().status, 0); // the first section is not the code section
    EXPECT_TRUE(text == textOf(image)) << "a text of " << text.size() << " bytes";
}

TEST(SecdumpBootTextFile, ABootTextNameThatFitsHasATemporaryThatFits) {
    const SmallImage small;
    TempDir dir;
    // With ".c" the longest name a directory takes (255 bytes here).
    const auto longest = static_cast<std::size_t>(pathconf(dir.path().c_str(), _PC_NAME_MAX));
    const std::string image = std::string(longest - 6, 'p') + ".out";
    writeFile(dir.path() / image, small.bytes);
    const auto run = runProcess(SECDUMP_EXE, {"-out", image}, secdumpOptions("2\n", dir.path().string()));
    EXPECT_EQ(run.status, 0x80) << run.output;
    // Lines longer than the printer's own buffer, whole.
    EXPECT_EQ(run.output.find(SECDUMP_PROMPT + "App File: " + image + "   Thu Jan 01 00:00:00 1970\n"), 0u);
    EXPECT_EQ(run.output.substr(run.output.rfind("\nOutput file is ")), "\nOutput file is " + image + ".c\n");
    EXPECT_EQ(readFile(dir.path() / (image + ".c")), small.text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(SecdumpBootTextFile, AListingThatCannotBeWrittenFailsTheRun) {
    const SmallImage small;
    for (const std::string arguments : {"-out prog.out", "prog.out", "--version"}) {
        SCOPED_TRACE(arguments);
        const bool withBootText = arguments == "-out prog.out";
        DumpDir dump(small.bytes);
        // This device fails every write as a full disk does.
        const auto run =
            runProcess("/bin/sh", {"-c", "exec \"$0\" " + arguments + " >/dev/full", SECDUMP_EXE},
                       secdumpOptions("2\n", dump.dir.path().string()));
        EXPECT_EQ(run.errors,
                  std::string("secdump: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), withBootText ? "" : OLD_TEXT);
        EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
    }
}

// A listing whose last lines are lost, after all the rest went out: the
// run still fails before its text takes the boot text's place.
TEST(SecdumpBootTextFile, AListingWhoseEndIsLostFailsTheRun) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const std::string upToTheEntryPoint = SECDUMP_PROMPT + "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                                           "Optional header = 0 \n"
                                                           "\nSection\t\tAddress\t\tSize\tPage\n"
                                                           "---------------------------------------------\n"
                                                           ".text\t\t0080h\t\t0003h\tPROG\n";
    // Every file may grow to that size, and no further: the boot text is smaller.
    ASSERT_LT(small.text.size(), upToTheEntryPoint.size());
    const auto run =
        runProcess("/usr/bin/prlimit",
                   {"--fsize=" + std::to_string(upToTheEntryPoint.size()), SECDUMP_EXE, "-out", "prog.out"},
                   secdumpOptions("2\n", dump.dir.path().string()));
    EXPECT_EQ(run.output, upToTheEntryPoint);
    EXPECT_EQ(run.errors,
              std::string("secdump: cannot write to standard output: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(dump.bootText(), "");
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

} // namespace
