// The host's file calls on POSIX: a read of a pipe that signals interrupt
// again and again before anything arrives waits on for its bytes.
#include "host/file_calls.h"
#include "interrupting_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace hostload;

namespace {

// How often the thread `thread` has waited of its own accord (Linux counts
// it): each read that blocks, and each one made again after a signal, adds
// one. -1 where the host does not tell, and the writer below writes at once.
long waitsOf(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// A read that a signal interrupts before anything arrives is made again,
// not taken for an error. (A regular file's reads are never interrupted;
// a pipe's are.)
TEST(FileCalls, AReadInterruptedAgainAndAgainWaitsForItsBytes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t reader = ::gettid();
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        test_support::InterruptingSignals::Blocked blocked;
        // Written once the read has waited and been made again a few times.
        const long before = waitsOf(reader);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (before >= 0 && !returned && waitsOf(reader) < before + 20 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(::write(ends[1], "Section", 7), 7);
    });
    HostRead got;
    char into[16];
    {
        test_support::InterruptingSignals signals;
        got = readSome(ends[0], into);
        returned = true;
    }
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(got.error, 0) << errorText(got.error);
    EXPECT_EQ(std::string(into, got.bytes), "Section");
}

} // namespace
