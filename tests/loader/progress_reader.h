// hostload's standard output as a reader meets it while the load runs, one
// half a host (progress_reader_posix.cpp, progress_reader_win32.cpp).
#pragma once

#include "hostload_runner.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace test_support {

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
    // Waits until `expected` has arrived, or what has arrived goes another
    // way, or the program has ended; what has arrived.
    std::string arrivedAs(const std::string& expected) {
        return waitForText(*run_, expected, [&] { return arrived(); });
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
