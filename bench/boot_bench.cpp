// Measures secdump and hostload on a large image against objcopy doing the
// nearest conversion a user would otherwise reach for, alternating runs and
// reporting medians, ratios and peak resident memory.
//
//   boot_bench [--runs N] [--dir DIR]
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

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data() + from),
              static_cast<std::streamsize>(bytes.size() - from));
}

struct Row {
    explicit Row(std::string name) : what(std::move(name)) {}
    std::string what;
    std::vector<double> seconds;
    long peakKilobytes = 0;
    void add(const Sample& s) {
        seconds.push_back(s.seconds);
        peakKilobytes = std::max(peakKilobytes, s.peakKilobytes);
    }
};

void print(const Row& row, const Row* against = nullptr) {
    std::printf("  %-48s %9.1f ms  %7ld KB", row.what.c_str(), median(row.seconds) * 1000, row.peakKilobytes);
    if (against)
        std::printf("   ratio %.2f", median(row.seconds) / median(against->seconds));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    fs::path dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
    }
    const bool ownDir = dir.empty();
    if (ownDir)
        dir = fs::temp_directory_path() / ("boot-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string secdump = SECDUMP_EXE, hostload = HOSTLOAD_EXE;
    const std::map<std::string, std::string> board = {{"EVMDSK54X_MEMORY_WORDS", "8388608"},
                                                      {"EVMDSK54X_MEMORY", (dir / "dsp.mem").string()}};
    writeBytes(dir / "answer", {'2', '\n'});
    const std::string none = "/dev/null";

    std::printf("boot_bench: %d runs each, alternating, in %s\n", runs, dir.c_str());
    for (int scale : {1, 10}) {
        const std::size_t imageSize = [&] {
            const auto image = coff_image::build(largeImage(3 * scale));
            const std::size_t headers = 22 + 48 * static_cast<std::size_t>(3 * scale);
            writeBytes(dir / "image.out", image);
            writeBytes(dir / "payload.bin", image, headers); // the loadable words as raw bytes
            return image.size();
        }();
        const std::string img = (dir / "image.out").string(), text = img + ".c";
        const std::string payload = (dir / "payload.bin").string(), hex = (dir / "payload.hex").string();
        std::printf("\nimage: %d sections of 1000000 words (%zu bytes)\n", 3 * scale, imageSize);

        Row dump("secdump -out image.out"), toHex("objcopy -I binary -O ihex payload.bin payload.hex");
        Row load("hostload image.out.c (8M-word memory file)"),
            fromHex("objcopy -I ihex -O binary payload.hex");
        Row floor("cat image.out.c > /dev/null"), copy("cp image.out.c copy.c (writing the same bytes)");
        const int scaleRuns = scale == 1 ? runs : std::max(3, runs / 3);
        run({secdump, "-out", img}, (dir / "answer").string(), none); // the files exist from here on
        run({"objcopy", "-I", "binary", "-O", "ihex", payload, hex}, none, none);
        for (int r = 0; r < scaleRuns; ++r) {
            dump.add(run({secdump, "-out", img}, (dir / "answer").string(), none));
            toHex.add(run({"objcopy", "-I", "binary", "-O", "ihex", payload, hex}, none, none));
            load.add(run({hostload, text}, none, none, board));
            fromHex.add(
                run({"objcopy", "-I", "ihex", "-O", "binary", hex, (dir / "back.bin").string()}, none, none));
            floor.add(run({"cat", text}, none, none));
            copy.add(run({"cp", text, (dir / "copy.c").string()}, none, none));
        }
        std::printf("  boot text: %ju bytes; Intel HEX: %ju bytes\n",
                    static_cast<std::uintmax_t>(fs::file_size(text)),
                    static_cast<std::uintmax_t>(fs::file_size(hex)));
        print(dump, &toHex);
        print(toHex);
        print(load, &fromHex);
        print(fromHex);
        print(floor);
        print(copy);
    }
    if (ownDir)
        fs::remove_all(dir);
    return 0;
}
