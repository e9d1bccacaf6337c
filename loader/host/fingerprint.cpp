#include "host/fingerprint.h"

#include <xxhash.h>

namespace hostload {

#ifdef DSK_FINGERPRINT_AVX2
// fingerprint_avx2.cpp: the same update, accumulating with AVX2, about
// four times as fast as with SSE2 on a text of hundreds of megabytes.
void addWithAvx2(XXH3_state_t* state, const void* bytes, size_t size);
#endif

namespace {

using Add = void (*)(XXH3_state_t* state, const void* bytes, std::size_t size);

void addPortably(XXH3_state_t* state, const void* bytes, std::size_t size) {
    XXH3_64bits_update(state, bytes, size);
}

// Chosen once, for the CPU the program runs on; both give the same value.
Add chosenAdd() {
#ifdef DSK_FINGERPRINT_AVX2
    if (__builtin_cpu_supports("avx2"))
        return addWithAvx2;
#endif
    return addPortably;
}

} // namespace

struct Fingerprint::State {
    XXH3_state_t xxh3;
};

Fingerprint::Fingerprint() : state_(std::make_unique<State>()) { XXH3_64bits_reset(&state_->xxh3); }

Fingerprint::~Fingerprint() = default;

void Fingerprint::add(std::span<const char> bytes) {
    static const Add add = chosenAdd();
    add(&state_->xxh3, bytes.data(), bytes.size());
}

std::uint64_t Fingerprint::value() const { return XXH3_64bits_digest(&state_->xxh3); }

} // namespace hostload
