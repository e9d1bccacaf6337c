// hostload's standard output: its own buffer over the host's plain writes,
// so that hostload decides when its bytes leave (a load's progress must
// reach a pipe while the load runs, not at its end), knows whether they
// could be written, and can write out what it holds when a signal ends the
// run during a driver call.
#pragma once

#include <array>
#include <streambuf>
#include <string_view>

namespace hostload {

class StandardOutput final : public std::streambuf {
public:
    StandardOutput();
    ~StandardOutput() override; // writes out what is left
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The host's error number of the first write that failed, or 0.
    // Nothing is written after it, and the stream's flush fails.
    int error() const { return error_; }

    // What the buffer holds, then `more`, written with the host's plain
    // write and nothing else, so that a signal handler may call it while
    // nothing else changes the buffer (during a driver call). The process
    // is about to end: the buffer is not emptied.
    void writePendingNow(std::string_view more = {}) noexcept;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void writeOut();

    // A page: the progress of a block or two goes out in one write.
    std::array<char, 4096> buffer_{};
    int error_ = 0;
};

} // namespace hostload
