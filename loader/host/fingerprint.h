// An XXH3-64 fingerprint of bytes given a piece at a time: two readings of a
// file that give the same fingerprint gave the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace hostload {

class Fingerprint {
public:
    Fingerprint();
    ~Fingerprint();
    Fingerprint(const Fingerprint&) = delete;
    Fingerprint& operator=(const Fingerprint&) = delete;

    void add(std::span<const char> bytes);
    std::uint64_t value() const;

private:
    struct State; // xxHash's, kept out of the header
    std::unique_ptr<State> state_;
};

} // namespace hostload
