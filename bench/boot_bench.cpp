// Measures secdump and hostload on a large image, and on one ten times
// larger, against the floors that the file system itself sets (writing the
// same bytes and putting them on disk, reading them) and against objcopy
// doing the nearest conversion a user would otherwise reach for. Every command runs in the
// same rounds, in a rotated order, after an untimed warm-up; it prints
// medians, ratios and peak resident memory, for a disk and for memory.
//
//   boot_bench [--runs N] [--dir DIR]...
#include "coff_image_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
    double seconds;
    long peakKilobytes;
};

// Runs a command through measure_run with stdin and stdout redirected and
// the given extra environment; exits the benchmark if it fails.
Sample run(const std::vector<std::string>& command, const std::string& in, const std::string& out,
           const std::map<std::string, std::string>& extraEnvironment = {}) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    for (const auto& [name, value] : extraEnvironment)
        envText.push_back(std::string(name).append(1, '=').append(value));
    std::vector<char*> envp, argv;
    for (auto& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {MEASURE_RUN_EXE, in, out};
    args.insert(args.end(), command.begin(), command.end());
    for (auto& text : args)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char report[128] = {};
    const ssize_t got = read(pipeEnds[0], report, sizeof report - 1);
    close(pipeEnds[0]);
    int ignored = 0;
    waitpid(pid, &ignored, 0);
    int status = -1;
    Sample sample{0, 0};
    if (got <= 0 || std::sscanf(report, "%d %lf %ld", &status, &sample.seconds, &sample.peakKilobytes) != 3 ||
        (status != 0 && command[0] != SECDUMP_EXE)) { // secdump exits with the entry address
        std::fprintf(stderr, "%s failed (%s)\n", command[0].c_str(), report);
        std::exit(2);
    }
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `sections` sections of a million words each, in extended program memory
// above 0xFFFF; more than seven reuse the addresses so that every load fits
// the simulated board's 8M words.
coff_image::Image largeImage(int sections) {
    coff_image::Image image;
    image.layout = coff_image::Layout::Coff2;
    for (int s = 0; s < sections; ++s) {
        std::vector<std::uint16_t> words(1000000);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>((i + s) * 2654435761u >> 11);
        image.sections.push_back(coff_image::loaded(s == 0 ? ".text" : "sect" + std::to_string(s),
                                                    0x100000u * static_cast<std::uint32_t>(1 + s % 7),
                                                    words));
    }
    return image;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file system's name, from the kernel's list of mounts: the longest
// mount point that holds `dir`.
std::string fileSystemOf(const fs::path& dir) {
    std::ifstream mounts("/proc/mounts");
    std::string device, mountPoint, type, rest, best = "unknown";
    std::size_t longest = 0;
    const std::string path = fs::canonical(dir).string();
    while (mounts >> device >> mountPoint >> type && std::getline(mounts, rest))
        if (path.rfind(mountPoint, 0) == 0 && mountPoint.size() >= longest) {
            longest = mountPoint.size();
            best = type;
        }
    return best;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data() + from),
              static_cast<std::streamsize>(bytes.size() - from));
}

struct Row {
    explicit Row(std::string name) : what(std::move(name)) {}
    std::string what;
    std::vector<double> seconds;
    long peakKilobytes = 0; // 0: not a program of its own
    void add(const Sample& s) {
        seconds.push_back(s.seconds);
        peakKilobytes = std::max(peakKilobytes, s.peakKilobytes);
    }
    double medianMs() const { return median(seconds) * 1000; }
};

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// What a program that only empties the existing boot text, as fopen "w"
// does, writes secdump's bytes into it and puts them on disk (one
// fdatasync) costs: the floor under secdump, which puts its text on disk.
Sample writeFloor(const fs::path& path, const std::string& bytes) {
    const auto started = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    constexpr std::size_t PIECE = std::size_t{1} << 20;
    for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += PIECE)
        if (write(fd, bytes.data() + at, std::min(PIECE, bytes.size() - at)) < 0)
            break;
    if (fd < 0 || fdatasync(fd) != 0 || close(fd) != 0) {
        std::fprintf(stderr, "the write floor cannot write %s\n", path.c_str());
        std::exit(2);
    }
    return {secondsSince(started), 0};
}

// A command's sample with the time it takes to put its output on disk
// afterwards, so that it is held against secdump on the same terms.
Sample thenOnDisk(Sample sample, const std::string& output) {
    const auto started = std::chrono::steady_clock::now();
    const int fd = open(output.c_str(), O_RDONLY);
    if (fd < 0 || fdatasync(fd) != 0 || close(fd) != 0) {
        std::fprintf(stderr, "cannot put %s on disk\n", output.c_str());
        std::exit(2);
    }
    sample.seconds += secondsSince(started);
    return sample;
}

void print(const Row& row) {
    std::printf("  %-46s %9.1f ms", row.what.c_str(), row.medianMs());
    if (row.peakKilobytes)
        std::printf("  %7ld KB", row.peakKilobytes);
    std::printf("\n");
}

void printRatio(const char* what, const Row& row, const Row& against, double goal) {
    const double ratio = row.medianMs() / against.medianMs();
    std::printf("  %-46s %9.2f    (goal %.2f: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "missed");
}

// One directory, one scale: every command once untimed, then `runs` rounds
// with the commands in a rotated order each round.
void measure(const fs::path& dir, const char* filesystem, int scale, int runs) {
    const std::string secdump = SECDUMP_EXE, hostload = HOSTLOAD_EXE;
    const std::string none = "/dev/null", answer = (dir / "answer").string();
    const std::string img = (dir / "image.out").string(), text = img + ".c";
    const std::string payload = (dir / "payload.bin").string(), hex = (dir / "payload.hex").string();
    const std::map<std::string, std::string> board = {{"HOSTLOAD_DRIVER", SIMULATED_BOARD_LIBRARY},
                                                      {"EVMDSK54X_MEMORY_WORDS", "8388608"},
                                                      {"EVMDSK54X_MEMORY", (dir / "dsp.mem").string()}};
    const auto image = coff_image::build(largeImage(3 * scale));
    writeBytes(dir / "image.out", image);
    writeBytes(dir / "payload.bin", image, 22 + 48 * static_cast<std::size_t>(3 * scale)); // the words alone
    writeBytes(dir / "answer", {'2', '\n'});

    Row dump("secdump -out image.out"), floor("durable write floor: 1 MiB writes, fdatasync");
    Row toHex("objcopy -I binary -O ihex, fdatasync"), load("hostload image.out.c (8M-word memory file)");
    Row cat("cat image.out.c > /dev/null"), fromHex("objcopy -I ihex -O binary");
    Row copy("cp image.out.c copy.c (reference)");
    std::string bootText;
    const std::vector<std::pair<Row*, std::function<Sample()>>> commands = {
        {&dump,
         [&] {
             return run({secdump, "-out", img}, answer, none);
         }},
        {&floor, [&] { return writeFloor(text, bootText); }},
        {&toHex,
         [&] {
             return thenOnDisk(run({"objcopy", "-I", "binary", "-O", "ihex", payload, hex}, none, none), hex);
         }},
        {&load,
         [&] {
             return run({hostload, text}, none, none, board);
         }},
        {&cat,
         [&] {
             return run({"cat", text}, none, none);
         }},
        {&fromHex,
         [&] {
             return run({"objcopy", "-I", "ihex", "-O", "binary", hex, (dir / "back.bin").string()}, none,
                        none);
         }},
        {&copy,
         [&] {
             return run({"cp", text, (dir / "copy.c").string()}, none, none);
         }},
    };
    // The warm-up leaves an old boot text, memory file and Intel HEX file in
    // place, as a user re-running the chain has them.
    commands[0].second();
    bootText = readWhole(text);
    for (const auto& [row, command] : commands)
        command();
    for (int round = 0; round < runs; ++round)
        for (std::size_t k = 0; k < commands.size(); ++k) {
            const auto& [row, command] = commands[(k + static_cast<std::size_t>(round)) % commands.size()];
            row->add(command());
        }

    std::printf("\n%s, %dx: image %zu bytes, boot text %zu bytes, Intel HEX %ju bytes\n", filesystem, scale,
                image.size(), bootText.size(), static_cast<std::uintmax_t>(fs::file_size(hex)));
    for (const Row* row : {&dump, &floor, &toHex, &load, &cat, &fromHex, &copy})
        print(*row);
    printRatio("secdump / durable write floor", dump, floor, 1.25);
    printRatio("secdump / objcopy -I binary -O ihex", dump, toHex, 0.45);
    printRatio("hostload / cat", load, cat, 4.0);
    printRatio("hostload / objcopy -I ihex -O binary", load, fromHex, 0.2);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<fs::path> dirs;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            dirs.emplace_back(argv[i + 1]);
    }
    // By default the temporary directory (a disk) and /dev/shm (memory).
    if (dirs.empty()) {
        dirs.push_back(fs::temp_directory_path());
        if (fs::is_directory("/dev/shm"))
            dirs.emplace_back("/dev/shm");
    }
    std::printf("boot_bench: %d rounds, the commands in a rotated order each round; medians\n", runs);
    for (const fs::path& parent : dirs) {
        const fs::path dir = parent / ("boot-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::string filesystem = fileSystemOf(dir) + " (" + parent.string() + ")";
        for (int scale : {1, 10})
            measure(dir, filesystem.c_str(), scale, runs);
        fs::remove_all(dir);
    }
    return 0;
}
