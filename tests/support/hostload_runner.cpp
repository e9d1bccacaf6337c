/*
 * Prepares a board directory's environment, runs hostload in it and collects what the run left
 * behind. options() points the simulated driver at the memory file and journal in the directory;
 * run() waits for the program and gathers its result through loadRunOf, while start() hands back
 * the running process. The memory file is not cleared between runs here, but run() removes the
 * journal first. The free functions turn those files into words and lines and compare them.
 */
#include "hostload_runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace test_support {

ProcessOptions BoardDir::options(const std::map<std::string, std::string>& settings) const {
    ProcessOptions options;
    options.workingDirectory = dir_.path().string();
    // The empty values make applyChanges remove these variables, so settings left in the tester's
    // own environment do not reach hostload.
    options.environment = {{"HOSTLOAD_DRIVER", SIMULATED_BOARD_LIBRARY},
                           {"EVMDSK54X_MEMORY", memoryPath()},
                           {"EVMDSK54X_TRACE", journalPath()},
                           {"EVMDSK54X_MEMORY_WORDS", ""},
                           {"EVMDSK54X_PORT", ""},
                           {"EVMDSK54X_FAIL", ""},
                           {"EVMDSK54X_OPEN_HANDLE", ""},
                           {"HOSTLOAD_PORT", ""}};
    // Applied last, so a test's setting wins over the defaults above, the file paths included.
    for (const auto& [name, value] : settings)
        options.environment[name] = value;
    return options;
}

LoadRun loadRunOf(const ProcessResult& process, const std::string& journalPath) {
    LoadRun run{process.status, process.output, process.errors, {}};
    // A run that made no journal leaves the list empty instead of failing in readFile.
    if (std::filesystem::exists(journalPath))
        run.journal = lines(readFile(journalPath));
    return run;
}

LoadRun BoardDir::run(const std::vector<std::string>& arguments, const ProcessOptions& options) const {
    // Without this, a run that writes no journal would be credited with the calls of the run
    // before it.
    std::filesystem::remove(journalPath());
    return loadRunOf(runProcess(HOSTLOAD_EXE, arguments, options), journalPath());
}

std::unique_ptr<RunningProcess> BoardDir::start(const std::vector<std::string>& arguments,
                                                const std::map<std::string, std::string>& settings) const {
    // An older journal is left in place here, since other started programs may still be writing to
    // it.
    return std::make_unique<RunningProcess>(HOSTLOAD_EXE, arguments, options(settings));
}

LoadRun BoardDir::load(const std::string& text, const std::map<std::string, std::string>& settings) const {
    writeFile(dir_.path() / "boot.c", text);
    return run({"boot.c"}, settings);
}

std::vector<std::uint16_t> BoardDir::memory() const { return readMemoryFile(memoryPath()); }

std::vector<std::uint16_t> readMemoryFile(const std::string& path) {
    if (!std::filesystem::exists(path))
        return {};
    const std::string bytes = readFile(path);
    // Two bytes make a word, so an odd last byte is dropped.
    std::vector<std::uint16_t> words(bytes.size() / 2);
    // The low byte comes first: bytes 34 12 (hex) give 0x1234. The casts to unsigned char keep a
    // byte of 0x80 or more from being sign-extended over the high half.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return words;
}

std::string firstDifference(const std::vector<std::uint16_t>& actual,
                            const std::vector<std::uint16_t>& expected) {
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end())
        return "";
    char text[160];
    // One memory is the beginning of the other, so there is no pair of words to show and one
    // iterator must not be dereferenced; the sizes are told instead.
    if (a == actual.end() || e == expected.end())
        std::snprintf(text, sizeof text, "%zu words where %zu were expected", actual.size(), expected.size());
    else
        std::snprintf(text, sizeof text, "word 0x%04zX holds 0x%04X where 0x%04X was expected",
                      static_cast<std::size_t>(a - actual.begin()), static_cast<unsigned>(*a),
                      static_cast<unsigned>(*e));
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // A final line end adds no empty line, but blank lines within the text count: "a\n\nb\n" gives
    // "a", "" and "b".
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> result;
    for (const auto& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace test_support
