/*
 * Hashes bytes into one running 64-bit XXH3 state, however the calls to add() split them.
 */
#include "fingerprint.h"

#include <xxhash.h>

namespace hostload {

struct Fingerprint::State {
    XXH3_state_t xxh3;
};

Fingerprint::Fingerprint() : state_(std::make_unique<State>()) { XXH3_64bits_reset(&state_->xxh3); }

// Defined here because unique_ptr needs State complete to delete it.
Fingerprint::~Fingerprint() = default;

void Fingerprint::add(std::span<const char> bytes) { XXH3_64bits_update(&state_->xxh3, bytes.data(), bytes.size()); }

std::uint64_t Fingerprint::value() const { return XXH3_64bits_digest(&state_->xxh3); }

} // namespace hostload
