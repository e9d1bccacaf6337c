// hostload's standard output as a reader meets it while the load runs, one
// half a host (progress_reader_posix.cpp, progress_reader_win32.cpp), and
// the wait of the tests that read it.
#pragma once

#include "hostload_runner.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace test_support {

inline constexpr auto PATIENCE = std::chrono::seconds(60);

// Waits until `done()` holds, for a minute at most; whether it held.
template <typename Condition> bool waitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline bool exists(const std::string& file) { return std::filesystem::exists(file); }

// hostload loading TWO_BLOCKS, its standard output read through a pipe (a
// FIFO) on POSIX, in its file on Windows, where the runner gives it one.
class ProgressReader {
public:
    ProgressReader(const BoardDir& board, const std::map<std::string, std::string>& settings);
    ~ProgressReader();
    ProgressReader(const ProgressReader&) = delete;
    ProgressReader& operator=(const ProgressReader&) = delete;

    // What has arrived so far.
    std::string arrived();
    // Waits until at least `bytes` have arrived; what has.
    std::string arrivedAtLeast(std::size_t bytes) {
        waitUntil([&] { return arrived().size() >= bytes; });
        return arrived();
    }
    RunningProcess& process() { return *run_; }
    // The status, and everything that arrived.
    std::pair<int, std::string> end();

private:
    struct Pipe; // the host's way to the output: on POSIX the FIFO and what came through
    std::unique_ptr<Pipe> pipe_;
    std::unique_ptr<RunningProcess> run_;
};

} // namespace test_support
