// What a run read or wrote of a file, by its bytes' fingerprint (XXH3-64)
// and their count, and the same bytes read again from the file: a file
// that another program wrote meanwhile reads otherwise, whatever its size
// and time stamps say.
#pragma once

#include "host/host_file.h"

#include <cstdint>
#include <memory>
#include <span>

namespace secdump {

class Fingerprint {
public:
    Fingerprint();
    ~Fingerprint();
    Fingerprint(const Fingerprint&) = delete;
    Fingerprint& operator=(const Fingerprint&) = delete;

    void fold(std::span<const char> bytes);
    std::uint64_t bytes() const { return bytes_; }
    // The same bytes, as far as a fingerprint can tell.
    bool operator==(const Fingerprint& other) const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t bytes_ = 0;
};

// `bytes` bytes of `file` from `offset` on, read through `piece` a piece at
// a time and folded into `into`; fewer when the file ends first or a read
// fails.
struct BytesFolded {
    std::uint64_t bytes = 0;
    HostError error; // of the read that failed
};
BytesFolded foldFileBytes(Fingerprint& into, FileHandle file, std::uint64_t offset, std::uint64_t bytes,
                          std::span<char> piece);

} // namespace secdump
