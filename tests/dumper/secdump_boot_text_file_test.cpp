// How secdump's boot text reaches its file: written in place, never a text
// that loads before the run completes, whatever stops it, and one run's
// whole text when runs overlap. These start, signal and race processes,
// and so are POSIX only.
#include "expected_boot_text.h"
#include "failing_calls.h"
#include "held_lock.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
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

// What a run that stopped before it completed leaves: nothing, or a text
// whose first byte is a NUL, which no loader takes; the rest, as far as it
// goes, is the run's text.
bool leftByAStoppedRun(const std::string& text, const std::string& whole) {
    return text.empty() || (text.size() <= whole.size() && text[0] == '\0' &&
                            whole.compare(1, text.size() - 1, text, 1) == 0);
}

// The file's bytes, or none while it is not there yet.
std::string readOnceThere(const fs::path& path) { return fs::exists(path) ? readFile(path) : std::string(); }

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
    EXPECT_EQ(waitForText(*run, SECDUMP_PROMPT, [&] { return run->outputSoFar(); }), SECDUMP_PROMPT);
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
    EXPECT_EQ(dump.strayFiles({"answer"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SecdumpBootTextFile, StoppedAtThePrompt,
                         ::testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const auto& info) { return signalName(info.param); });

TEST(SecdumpBootTextFile, ARunKilledWhileWritingLeavesNoTextThatLoads) {
    DumpDir dump(bigImage());
    ASSERT_EQ(dump.run().status, 0x80);
    const std::string whole = textOf(bigImageSections());
    ASSERT_EQ(firstDifferentLine(whole, dump.bootText()), "");
    ASSERT_GT(whole.size(), 10'000'000u);

    // Signalled once the text has reached a size anywhere in its first
    // mebibytes or at its end, or once the run has said that it is done.
    std::mt19937 random(20261222);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int signal = attempt % 2 ? SIGKILL : SIGTERM;
        const auto reached = static_cast<std::uintmax_t>(
            static_cast<double>(whole.size()) * std::uniform_real_distribution<double>(0.0, 1.1)(random));
        SCOPED_TRACE(std::string(strsignal(signal)) + " once the text holds " + std::to_string(reached) +
                     " bytes");
        writeFile(dump.dir.path() / "prog.out.c", OLD_TEXT);
        RunningProcess run(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
        while (fs::file_size(dump.dir.path() / "prog.out.c") < reached &&
               run.outputSoFar().find("Output file is") == std::string::npos && !run.ended())
            std::this_thread::yield();
        run.signal(signal);
        run.wait();

        // Or the older text, when the signal came before the run began.
        const std::string text = dump.bootText();
        EXPECT_TRUE(leftByAStoppedRun(text, whole) || text == whole || text == OLD_TEXT)
            << "a boot text of " << text.size() << " bytes, beginning with " << int(text[0]);
        EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
    }
    // What a stopped run left is a boot text to the next run.
    ASSERT_EQ(dump.run().status, 0x80);
    EXPECT_TRUE(dump.bootText() == whole);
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

TEST(SecdumpBootTextFile, AWriteThatFailsIsReportedAndLeavesItEmpty) {
    // A file-size limit stops the boot text's writes, not the small listing's.
    DumpDir dump(bigImage());
    const auto limited =
        runProcess("/bin/sh", {"-c", "ulimit -f 200 && exec \"$0\" -out prog.out", SECDUMP_EXE},
                   secdumpOptions("2\n", dump.dir.path().string()));
    const std::string tooLarge = "cannot write file prog.out.c.  errno = " + std::to_string(EFBIG) + "\n";
    ASSERT_GE(limited.output.size(), tooLarge.size());
    EXPECT_EQ(limited.output.substr(limited.output.size() - tooLarge.size()), tooLarge);
    EXPECT_EQ(limited.errors,
              std::string("secdump: cannot write prog.out.c: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(limited.status, hostExitStatus(-1));
    EXPECT_EQ(dump.bootText(), "");
    EXPECT_TRUE(dump.strayFiles().empty());

    // A full disk: a file system of 1 MiB, in which the image leaves no
    // room for its text. The size the text is left with is told on
    // standard error, from inside the mount namespace, after the failure.
    coff_image::Image image;
    image.sections = {coff_image::loaded(".text", 0x80, std::vector<std::uint16_t>(200000, 0x1234))};
    writeFile(dump.dir.path() / "image", coff_image::build(image));
    TempDir mounted;
    const std::string script = "mount -t tmpfs -o size=1m none \"$1\" && cd \"$1\" && cp \"$2\" prog.out && "
                               "echo 'Section = old' >prog.out.c && \"$0\" -out prog.out; status=$?; "
                               "wc -c <prog.out.c >&2; exit $status";
    const auto full = runProcess("/usr/bin/unshare",
                                 {"-m", "--propagation", "private", "/bin/sh", "-c", script, SECDUMP_EXE,
                                  mounted.path().string(), (dump.dir.path() / "image").string()},
                                 secdumpOptions("2\n", mounted.path().string()));
    if (full.output.find(SECDUMP_PROMPT) != 0)
        GTEST_SKIP() << "no mount namespace with a file system of its own can be made here";
    const std::string noRoom = "cannot write file prog.out.c.  errno = " + std::to_string(ENOSPC) + "\n";
    ASSERT_GE(full.output.size(), noRoom.size());
    EXPECT_EQ(full.output.substr(full.output.size() - noRoom.size()), noRoom);
    EXPECT_EQ(full.status, hostExitStatus(-1));
    EXPECT_EQ(full.errors,
              std::string("secdump: cannot write prog.out.c: ") + std::strerror(ENOSPC) + "\n0\n");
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

// Standard input and output closed together (`secdump prog.out <&- >&-`):
// both held on the null device, so that the image opened next takes
// neither. The prompt's answer is the null device's end, which ends the
// run with 1, and nothing fails to be written; the image and the boot
// text beside it are as they were.
TEST(SecdumpBootTextFile, StandardInputAndOutputClosedTogetherAreHeldOnTheNullDevice) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    ProcessOptions options = secdumpOptions("", dump.dir.path().string());
    options.closedDescriptors = {0, 1};
    const ProcessResult run = runProcess(SECDUMP_EXE, {"prog.out"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.find("cannot write"), std::string::npos) << run.errors;
    EXPECT_TRUE(readFile(dump.dir.path() / "prog.out") ==
                std::string(small.bytes.begin(), small.bytes.end()));
    EXPECT_EQ(dump.bootText(), OLD_TEXT);
}

// Standard output and standard error closed together: both held on the
// null device while the run waits at its prompt, and the text whole.
TEST(SecdumpBootTextFile, StandardOutputAndErrorClosedTogetherAreHeldOnTheNullDevice) {
    const SmallImage small;
    DumpDir dump(small.bytes);
    const std::string answer = dump.dir.file("answer");
    ASSERT_EQ(mkfifo(answer.c_str(), 0600), 0);
    ProcessOptions options = secdumpOptions("", dump.dir.path().string());
    options.standardInputFile = answer;
    RunningProcess run("/bin/sh", {"-c", "echo $$ >pid && exec \"$0\" -out prog.out >&- 2>&-", SECDUMP_EXE},
                       options);
    // At the prompt: reading its answer from descriptor 0.
    const std::string reading = std::to_string(SYS_read) + " 0x0 ";
    std::string pid;
    ASSERT_TRUE(waitUntil(run, [&] {
        pid = readOnceThere(dump.dir.path() / "pid");
        return !pid.empty() && pid.back() == '\n' &&
               readOnceThere("/proc/" + pid.substr(0, pid.size() - 1) + "/syscall").rfind(reading, 0) == 0;
    }));
    pid.pop_back();
    for (const int descriptor : {1, 2}) {
        SCOPED_TRACE(descriptor);
        char held[64] = {};
        EXPECT_GT(
            readlink(("/proc/" + pid + "/fd/" + std::to_string(descriptor)).c_str(), held, sizeof held - 1),
            0);
        EXPECT_STREQ(held, "/dev/null");
    }
    writeFile(dump.dir.path() / "answer", "2\n");
    EXPECT_EQ(run.wait().status, 0x80);
    EXPECT_EQ(dump.bootText(), small.text);
    EXPECT_EQ(dump.strayFiles({"answer", "pid"}), std::vector<std::string>{});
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

TEST(SecdumpBootTextFile, LinksAreFollowedAndPermissionsKept) {
    const SmallImage small;
    DumpDir dump(small.bytes);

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
    EXPECT_EQ(readFile(real / "target.c"), small.text);
    EXPECT_EQ(fs::status(real / "target.c").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dump.strayFiles({"real"}), std::vector<std::string>{});
    EXPECT_EQ(fs::directory_iterator(real)->path().filename(), "target.c");
}

// A FIFO or a device can hold no text whose first byte waits, nor one that
// a loader could read a second time: refused, and left as it is. A FIFO
// opened for reading and writing does not wait for a reader.
TEST(SecdumpBootTextFile, AFileThatIsNotRegularIsRefusedAndLeftAsItIs) {
    const SmallImage small;
    for (const std::string kind : {"FIFO", "/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(kind);
        DumpDir dump(small.bytes);
        const std::string bootText = dump.dir.file("prog.out.c");
        fs::remove(bootText);
        if (kind == "FIFO")
            ASSERT_EQ(mkfifo(bootText.c_str(), 0600), 0);
        else
            fs::create_symlink(kind, bootText);
        const int reader = kind == "FIFO" ? ::open(bootText.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const auto run = runProcess(SECDUMP_EXE, DUMP, secdumpOptions("2\n", dump.dir.path().string()));
        EXPECT_EQ(run.output, "prog.out.c is not a regular file; a boot text is written only into a regular "
                              "file, so it was left as it is\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        if (reader >= 0) {
            char nothing = 0;
            EXPECT_EQ(::read(reader, &nothing, 1), 0); // empty, and no writer holds it
            ::close(reader);
            EXPECT_TRUE(fs::is_fifo(bootText));
        } else {
            EXPECT_TRUE(fs::is_character_file(bootText));
        }
    }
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

TEST(SecdumpBootTextFile, AFileMountedOverItsNameGetsTheNewText) {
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

// The name given to another file, or to none, while the run waits at its
// prompt: the run fails with a line that says so, and what now has the
// name is left as it is.
TEST(SecdumpBootTextFile, ANameThatNowLeadsElsewhereIsNotCompleted) {
    const SmallImage small;
    const std::string other = "Section = another run's\n";
    const std::vector<std::string> changes = {"a file moved there", "a directory moved there", "removed"};
    for (const std::string& change : changes) {
        SCOPED_TRACE(change);
        DumpDir dump(small.bytes);
        const fs::path bootText = dump.dir.path() / "prog.out.c";
        const auto run = startAtThePrompt(dump, "answer");
        if (change == "a file moved there") {
            writeFile(dump.dir.path() / "other.c", other);
            fs::rename(dump.dir.path() / "other.c", bootText);
        } else {
            fs::remove(bootText);
            if (change == "a directory moved there") {
                fs::create_directory(dump.dir.path() / "other");
                writeFile(dump.dir.path() / "other" / "kept", other);
                fs::rename(dump.dir.path() / "other", bootText);
            }
        }
        writeFile(dump.dir.path() / "answer", "2\n");
        const auto result = run->wait();
        const std::string refused = "\nEntry Point is: 0080\n\ncannot complete file prog.out.c: the name now "
                                    "leads to another file than the one written (it was moved or replaced "
                                    "during the run); run secdump again\n";
        ASSERT_GE(result.output.size(), refused.size());
        EXPECT_EQ(result.output.substr(result.output.size() - refused.size()), refused);
        EXPECT_EQ(result.errors, "secdump: " + refused.substr(refused.find("cannot")));
        EXPECT_EQ(result.status, hostExitStatus(-1));
        if (change == "a file moved there")
            EXPECT_EQ(readFile(bootText), other);
        else if (change == "removed")
            EXPECT_FALSE(fs::exists(bootText));
        else
            EXPECT_EQ(readFile(bootText / "kept"), other);
        EXPECT_EQ(dump.strayFiles({"answer"}), std::vector<std::string>{});
    }
}

// The whole file's shared lock, as a reader may hold it while it reads.
class SharedLock {
public:
    explicit SharedLock(const fs::path& path) : file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(file_, F_OFD_SETLK, &whole), 0);
    }
    ~SharedLock() { ::close(file_); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    int file_;
};

// Another process holds the boot text's lock, as another run does, or a
// shared one, as a reader may: the run says once that it waits, waits, and
// completes once the lock is let go.
TEST(SecdumpBootTextFile, ARunWaitsForTheLockAndSaysSo) {
    const SmallImage small;
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a shared lock" : "another run's lock");
        DumpDir dump(small.bytes);
        const fs::path bootText = dump.dir.path() / "prog.out.c";
        std::shared_ptr<void> held = shared ? std::shared_ptr<void>(std::make_shared<SharedLock>(bootText))
                                            : std::shared_ptr<void>(std::make_shared<HeldLock>(bootText));
        RunningProcess run("/bin/sh", {"-c", "exec \"$0\" -out prog.out 2>errors", SECDUMP_EXE},
                           secdumpOptions("2\n", dump.dir.path().string()));
        const std::string waiting =
            "secdump: waiting for the lock on prog.out.c, which another process holds\n";
        EXPECT_EQ(waitForText(run, waiting, [&] { return readOnceThere(dump.dir.path() / "errors"); }),
                  waiting);
        EXPECT_EQ(run.outputSoFar(), "");
        EXPECT_EQ(readFile(dump.dir.path() / "prog.out.c"),
                  OLD_TEXT); // not looked at, nor emptied, before the lock
        held.reset();
        const auto result = run.wait();
        EXPECT_EQ(result.status, 0x80);
        EXPECT_EQ(dump.bootText(), small.text);
        EXPECT_EQ(readFile(dump.dir.path() / "errors"), waiting);
    }
}

// A file system that keeps no locks (NFS without its lock service), or
// refuses them: no text is written without a lock, and the one there is
// left as it was, before the prompt.
TEST(SecdumpBootTextFile, ATextThatCannotBeLockedIsLeftAsItWas) {
    const SmallImage small;
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        DumpDir dump(small.bytes);
        ProcessOptions options = secdumpOptions("2\n", dump.dir.path().string());
        failCall(options, {"lock", error, "prog.out.c"});
        const auto run = runProcess(SECDUMP_EXE, DUMP, options);
        EXPECT_EQ(run.output, "cannot lock file prog.out.c.  errno = " + std::to_string(error) +
                                  ": a boot text is written only under a lock that other runs see, so it was "
                                  "left as it is\n");
        EXPECT_EQ(run.errors, std::string("secdump: cannot lock prog.out.c: ") + std::strerror(error) +
                                  "; write the boot text on a local disk, or mount its file system with "
                                  "locking\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), OLD_TEXT);
    }
}

// A write of the text that takes nothing, a first byte that does not go
// in, a flush to disk that fails before or after the first byte, and a
// reading back that fails: the run says why, never that the text is done,
// and leaves it empty.
TEST(SecdumpBootTextFile, AWriteAFlushToDiskOrAReadingBackThatFailsLeavesNoText) {
    const SmallImage small;
    const std::string eio = std::to_string(EIO);
    const auto cannotWrite = [](int error) {
        return std::pair("cannot write file prog.out.c.  errno = " + std::to_string(error) + "\n",
                         "secdump: cannot write prog.out.c: " + std::string(std::strerror(error)) + "\n");
    };
    struct Case {
        std::string what;
        FailingCall failing;
        std::pair<std::string, std::string> told; // on standard output, and on standard error
    };
    const std::vector<Case> cases = {
        {"a write that takes nothing", {"write", 0, "prog.out.c"}, cannotWrite(EIO)},
        {"a first byte that does not go in", {"pwrite", 0, "prog.out.c"}, cannotWrite(EIO)},
        {"the flush before the first byte", {"fdatasync", EIO, "prog.out.c"}, cannotWrite(EIO)},
        {"the flush after it", {"fdatasync", ENOSPC, "prog.out.c", -1, 1}, cannotWrite(ENOSPC)},
        // The first read looks at what the name held.
        {"the reading back",
         {"pread", EIO, "prog.out.c", -1, 1},
         {"cannot read file prog.out.c back.  errno = " + eio + "\n",
          "secdump: cannot read prog.out.c back: " + std::string(std::strerror(EIO)) + "\n"}},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.what);
        DumpDir dump(small.bytes);
        ProcessOptions options = secdumpOptions("2\n", dump.dir.path().string());
        failCall(options, failing.failing);
        options.timeLimit = std::chrono::seconds(20); // a write retried for ever would hang
        const auto run = runProcess(SECDUMP_EXE, DUMP, options);
        const std::string told = "\nEntry Point is: 0080\n\n" + failing.told.first;
        ASSERT_GE(run.output.size(), told.size()) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - told.size()), told);
        EXPECT_EQ(run.errors, failing.told.second);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), "");
    }
}

// secdump started by /bin/sh in `dir` with `arguments`, after the shell
// command `before`, its process number in the file "pid" of `dir`, and its
// standard output in a FIFO with room for `room` bytes: the run is held in
// its first write of the listing past them, until release().
class HeldRun {
public:
    HeldRun(const fs::path& dir, const std::string& before, std::size_t room,
            const std::string& arguments = "-out prog.out")
        : dir_(dir) {
        const std::string fifo = (dir / "listing").string();
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fifo_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const int size = ::fcntl(fifo_, F_SETPIPE_SZ, 4096);
        EXPECT_EQ(size, 4096);
        filler_ = std::string(static_cast<std::size_t>(size) - room, '.');
        EXPECT_EQ(::write(fifo_, filler_.data(), filler_.size()), static_cast<ssize_t>(filler_.size()));
        ProcessOptions options = secdumpOptions("2\n", dir.string());
        options.standardOutputFile = fifo;
        run_ = std::make_unique<RunningProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", "echo $$ >pid && " + before + " && exec \"$0\" " + arguments,
                                     SECDUMP_EXE},
            options);
    }
    ~HeldRun() { ::close(fifo_); }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    // Once the run waits in a write to its standard output.
    bool waitUntilHeld() const {
        return waitUntil(*run_, [&] {
            std::string pid = readOnceThere(dir_ / "pid");
            if (pid.empty())
                return false;
            pid.pop_back();
            const std::string call = readOnceThere("/proc/" + pid + "/syscall");
            return call.rfind(std::to_string(SYS_write) + " 0x1 ", 0) == 0;
        });
    }
    RunningProcess& run() { return *run_; }
    // Reads the FIFO until the run ends: its status and listing.
    ProcessResult release() {
        std::string listing;
        auto ended = std::async(std::launch::async, [&] { return run_->wait(); });
        for (bool done = false;;) {
            pollfd readable{fifo_, POLLIN, 0};
            ::poll(&readable, 1, 10);
            char piece[65536];
            const ssize_t got = ::read(fifo_, piece, sizeof piece);
            if (got > 0)
                listing.append(piece, static_cast<std::size_t>(got));
            else if (done)
                break;
            done = done || ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }
        ProcessResult result = ended.get();
        EXPECT_EQ(listing.rfind(filler_, 0), 0u);
        result.output = listing.substr(filler_.size());
        return result;
    }

private:
    fs::path dir_;
    int fifo_ = -1;
    std::string filler_;
    std::unique_ptr<RunningProcess> run_;
};

const std::string LISTING_HEAD = "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                 "Optional header = 0 \n"
                                 "\nSection\t\tAddress\t\tSize\tPage\n"
                                 "---------------------------------------------\n";

// The image rewritten with other words of the same size while the run is
// held after its first read, as `cp new.out prog.out` during a run would:
// the words read before and after would make a text of both images.
TEST(SecdumpBootTextFile, AnImageThatChangedDuringTheRunIsRefused) {
    coff_image::Image before = bigImageSections(), after = bigImageSections();
    for (auto& section : after.sections)
        for (auto& word : section.words)
            word = static_cast<std::uint16_t>(~word);
    const std::string changed = "Cannot read prog.out: it changed while secdump read it (another program "
                                "wrote it during the run): run secdump again once it is complete\n";
    for (const bool withBootText : {true, false}) {
        SCOPED_TRACE(withBootText);
        DumpDir dump(coff_image::build(before));
        HeldRun held(dump.dir.path(), "true", SECDUMP_PROMPT.size(),
                     withBootText ? "-out prog.out" : "prog.out");
        ASSERT_TRUE(held.waitUntilHeld());
        writeFile(dump.dir.path() / "prog.out", coff_image::build(after));
        const auto result = held.release();
        const std::string tail = "\nEntry Point is: 0080\n\n" + changed;
        ASSERT_GE(result.output.size(), tail.size());
        EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
        EXPECT_EQ(result.errors, "secdump: c" + changed.substr(1));
        EXPECT_EQ(result.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), withBootText ? "" : OLD_TEXT);
    }
}

// An older text copied over the boot text while the run writes it (cp
// takes no lock): its first mebibytes and the run's rest would load. The
// run reads its text back and refuses what it did not write.
TEST(SecdumpBootTextFile, ATextCopiedOverTheRunsIsRefused) {
    coff_image::Image older = bigImageSections();
    for (auto& section : older.sections)
        for (auto& word : section.words)
            word = static_cast<std::uint16_t>(~word);
    DumpDir dump(bigImage());
    writeFile(dump.dir.path() / "older.c", textOf(older));
    HeldRun held(dump.dir.path(), "true", SECDUMP_PROMPT.size() + LISTING_HEAD.size());
    ASSERT_TRUE(held.waitUntilHeld());
    ASSERT_EQ(
        runProcess("/bin/cp", {"older.c", "prog.out.c"}, secdumpOptions("", dump.dir.path().string())).status,
        0);
    const auto result = held.release();
    const std::string refused =
        "\nEntry Point is: 0080\n\ncannot complete file prog.out.c: it does not hold the "
        "text written (another program wrote it during the run); run secdump again\n";
    ASSERT_GE(result.output.size(), refused.size()) << result.output;
    EXPECT_EQ(result.output.substr(result.output.size() - refused.size()), refused);
    EXPECT_EQ(result.errors,
              "secdump: cannot complete prog.out.c: another program wrote it during the run\n");
    EXPECT_EQ(result.status, hostExitStatus(-1));
    EXPECT_EQ(dump.bootText(), "");
}

// Where the run's directory has a path longer than PATH_MAX, no /proc
// lookup could find the file; written in place all the same, a run killed
// outright part way leaves a text whose first byte is a NUL.
TEST(SecdumpBootTextFile, ARunKilledInADeepDirectoryLeavesNoTextThatLoads) {
    TempDir top;
    const std::string component(200, 'd');
    int directory = ::open(top.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t depth = top.path().string().size();
    int levels = 0;
    for (; depth <= PATH_MAX; depth += component.size() + 1, ++levels) {
        ASSERT_EQ(::mkdirat(directory, component.c_str(), 0700), 0);
        const int deeper = ::openat(directory, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(directory);
        directory = deeper;
    }
    const auto writeThere = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const int file = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
    };
    const auto readThere = [&](const std::string& name) {
        const int file = ::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
        std::string text;
        char piece[65536];
        for (ssize_t got; (got = ::read(file, piece, sizeof piece)) > 0;)
            text.append(piece, static_cast<std::size_t>(got));
        ::close(file);
        return text;
    };
    writeThere("prog.out", bigImage());
    writeThere("prog.out.c", std::vector<std::uint8_t>(OLD_TEXT.begin(), OLD_TEXT.end()));
    const std::string down =
        "for i in $(seq " + std::to_string(levels) + "); do cd -P " + component + " || exit 99; done";

    // Held once the first section's 400000 words are written (two writes of
    // a mebibyte), at its line of the listing, which goes out as the section
    // ends: long before the text is whole.
    HeldRun held(top.path(), down, SECDUMP_PROMPT.size() + LISTING_HEAD.size());
    ASSERT_TRUE(held.waitUntilHeld());
    const std::string whole = textOf(bigImageSections());
    EXPECT_GE(readThere("prog.out.c").size(), std::size_t{2} << 20);
    EXPECT_LT(readThere("prog.out.c").size(), whole.size() / 2);
    held.run().kill();
    const std::string left = readThere("prog.out.c");
    EXPECT_TRUE(leftByAStoppedRun(left, whole) && !left.empty())
        << "a boot text of " << left.size() << " bytes, beginning with " << left.substr(0, 10);

    // The next run there takes it as a boot text.
    const auto next = runProcess("/bin/sh", {"-c", down + " && exec \"$0\" -out prog.out", SECDUMP_EXE},
                                 secdumpOptions("2\n", top.path().string()));
    EXPECT_EQ(next.status, 0x80);
    EXPECT_TRUE(readThere("prog.out.c") == whole);
    ::close(directory);
    runProcess("/bin/rm", {"-rf", top.file(component)}); // deeper than remove_all reaches
}

// Runs as another user (nobody), as root may make it.
std::unique_ptr<RunningProcess> startAsNobody(const fs::path& dir) {
    std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", SECDUMP_EXE};
    arguments.insert(arguments.end(), DUMP.begin(), DUMP.end());
    return std::make_unique<RunningProcess>("/usr/bin/setpriv", arguments,
                                            secdumpOptions("2\n", dir.string()));
}

bool canRunAsAnotherUser() { return geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

// A shared directory, sticky so that no one removes or renames another's
// files: a colleague may write the owner's text, and does so in place.
TEST(SecdumpBootTextFile, AColleaguesRunInAStickySharedDirectory) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv, to run as another user";
    const SmallImage small;
    DumpDir dump(small.bytes);
    fs::permissions(dump.dir.path(), fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(dump.dir.path() / "prog.out", fs::perms::all);
    fs::permissions(dump.dir.path() / "prog.out.c", fs::perms::all); // the owner's, root's
    const auto run = startAsNobody(dump.dir.path())->wait();
    EXPECT_EQ(run.status, 0x80) << run.output;
    EXPECT_EQ(dump.bootText(), small.text);
    struct stat status {};
    ASSERT_EQ(::stat(dump.dir.file("prog.out.c").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

// A user's text, written by root: still the user's file, with its
// extended attribute and ACL, which the user's next run can write.
TEST(SecdumpBootTextFile, RootsRunOverAUsersTextKeepsTheUsersFile) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv, to run as another user";
    const SmallImage small;
    DumpDir dump(small.bytes);
    const std::string bootText = dump.dir.file("prog.out.c");
    ASSERT_EQ(::chown(dump.dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(bootText.c_str(), 65534, 65534), 0);
    fs::permissions(dump.dir.path() / "prog.out", fs::perms::all);
    fs::permissions(bootText, fs::perms::owner_read | fs::perms::owner_write);
    const std::string note = "kept";
    const bool noted = ::setxattr(bootText.c_str(), "user.note", note.data(), note.size(), 0) == 0;
    // An ACL that lets user 1234 read the file: its header and five
    // entries (tag, permissions, id), as the system stores it.
    const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        return std::string{char(tag), char(tag >> 8), char(permissions), char(permissions >> 8),
                           char(id),  char(id >> 8),  char(id >> 16),    char(id >> 24)};
    };
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, ~0u) + entry(0x02, 4, 1234) +
                            entry(0x04, 0, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
    const bool listed =
        ::setxattr(bootText.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const auto attribute = [&](const char* name) {
        char value[256] = {};
        const ssize_t got = ::getxattr(bootText.c_str(), name, value, sizeof value);
        return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
    };

    EXPECT_EQ(dump.run().status, 0x80); // as root
    EXPECT_EQ(dump.bootText(), small.text);
    struct stat status {};
    ASSERT_EQ(::stat(bootText.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    if (noted) {
        EXPECT_EQ(attribute("user.note"), note);
    }
    if (listed) {
        EXPECT_EQ(attribute("system.posix_acl_access"), acl);
    }
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});

    writeFile(bootText, OLD_TEXT);
    const auto owners = startAsNobody(dump.dir.path())->wait();
    EXPECT_EQ(owners.status, 0x80) << owners.output;
    EXPECT_EQ(dump.bootText(), small.text);
    if (!noted || !listed)
        GTEST_SKIP() << "this file system keeps no " << (noted ? "ACL" : "extended attribute")
                     << "; the owner and the next run were checked";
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

TEST_F(SecdumpBootTextFileInPlace, AFailedOrStoppedRunLeavesNoTextThatLoads) {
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
    while (fs::file_size(dump.dir.path() / "prog.out.c") == 0 && !running->ended())
        std::this_thread::yield();
    running->signal(SIGTERM);
    const int status = running->wait().status;
    unlockDirectory(dump);
    // Or whole, when the run was done before the signal came.
    if (status == signalledStatus(SIGTERM))
        EXPECT_TRUE(leftByAStoppedRun(dump.bootText(), whole) && !dump.bootText().empty());
    else
        EXPECT_TRUE(dump.bootText() == whole);
    EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
}

TEST(SecdumpBootTextFile, TheLongestNameThatFitsIsWrittenAndShownWhole) {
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

// A run whose listing is lost, from its start or before its end, never
// completes its text, not even for a moment: with the emptying at its end
// undone, as a power cut right after the run could undo it, the text left
// still begins with a NUL.
TEST(SecdumpBootTextFile, ARunWhoseListingIsLostNeverCompletesItsText) {
    const SmallImage small;
    const std::string upToTheEntryPoint = SECDUMP_PROMPT + LISTING_HEAD + ".text\t\t0080h\t\t0003h\tPROG\n";
    const std::vector<std::string> losses = {">/dev/full",
                                             "prlimit --fsize=" + std::to_string(upToTheEntryPoint.size())};
    for (const std::string& loss : losses) {
        SCOPED_TRACE(loss);
        DumpDir dump(small.bytes);
        ProcessOptions options = secdumpOptions("2\n", dump.dir.path().string());
        failCall(options,
                 {"ftruncate", 0, "prog.out.c", -1, 1}); // the emptying as the run starts goes through
        const std::string command = loss.front() == '>' ? "exec \"$0\" -out prog.out " + loss
                                                        : "exec " + loss + " \"$0\" -out prog.out";
        const auto run = runProcess("/bin/sh", {"-c", command, SECDUMP_EXE}, options);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), '\0' + small.text.substr(1));
    }
}

// A listing whose last lines are lost, after all the rest went out: the
// run still fails, and leaves no text; also when all that is lost is the
// last line, which is written once the text is completed.
TEST(SecdumpBootTextFile, AListingWhoseEndIsLostFailsTheRun) {
    const SmallImage small;
    const std::string upToTheEntryPoint = SECDUMP_PROMPT + "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                                           "Optional header = 0 \n"
                                                           "\nSection\t\tAddress\t\tSize\tPage\n"
                                                           "---------------------------------------------\n"
                                                           ".text\t\t0080h\t\t0003h\tPROG\n";
    for (const std::string& kept : {upToTheEntryPoint, upToTheEntryPoint + "\nEntry Point is: 0080\n\n"}) {
        SCOPED_TRACE(kept.substr(kept.size() - 10));
        DumpDir dump(small.bytes);
        // Every file may grow to that size, and no further: the boot text is smaller.
        ASSERT_LT(small.text.size(), kept.size());
        const auto run = runProcess(
            "/usr/bin/prlimit", {"--fsize=" + std::to_string(kept.size()), SECDUMP_EXE, "-out", "prog.out"},
            secdumpOptions("2\n", dump.dir.path().string()));
        EXPECT_EQ(run.output, kept);
        EXPECT_EQ(run.errors,
                  std::string("secdump: cannot write to standard output: ") + std::strerror(EFBIG) + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(dump.bootText(), "");
        EXPECT_EQ(dump.strayFiles(), std::vector<std::string>{});
    }
}

} // namespace
