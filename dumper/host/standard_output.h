// Standard output as the listing's stream, written with the host's own
// writes so that a failed write is known, with its error number: a listing
// lost to a full disk or a closed pipe must not pass for a run that went
// well.
#pragma once

#include "host/host_error.h"

#include <array>
#include <streambuf>

namespace secdump {

class StandardOutput final : public std::streambuf {
public:
    StandardOutput();
    ~StandardOutput() override; // writes out what is left
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The first write's that failed; nothing is written after it, and the
    // stream's flush fails.
    HostError error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void writeOut();

    std::array<char, 4096> buffer_{}; // a page: a listing goes out in a write or a few
    HostError error_;
};

} // namespace secdump
