#include "host/file_fingerprint.h"

#include <xxhash.h>

#include <algorithm>

namespace secdump {

#ifdef DSK_FINGERPRINT_AVX2
// fingerprint_avx2.cpp: the same update, accumulating with AVX2, about
// three times as fast as with SSE2; a text of hundreds of megabytes is
// folded twice, as it is written and as it is read back.
void foldWithAvx2(XXH3_state_t* state, const void* bytes, size_t size);
#endif

namespace {

using Fold = void (*)(XXH3_state_t* state, const void* bytes, std::size_t size);

void foldPortably(XXH3_state_t* state, const void* bytes, std::size_t size) {
    XXH3_64bits_update(state, bytes, size);
}

// Chosen once, for the CPU the program runs on; both give the same value.
Fold chosenFold() {
#ifdef DSK_FINGERPRINT_AVX2
    if (__builtin_cpu_supports("avx2"))
        return foldWithAvx2;
#endif
    return foldPortably;
}

} // namespace

struct Fingerprint::State {
    XXH3_state_t xxh3;
};

Fingerprint::Fingerprint() : state_(std::make_unique<State>()) { XXH3_64bits_reset(&state_->xxh3); }

Fingerprint::~Fingerprint() = default;

void Fingerprint::fold(std::span<const char> bytes) {
    static const Fold fold = chosenFold();
    fold(&state_->xxh3, bytes.data(), bytes.size());
    bytes_ += bytes.size();
}

bool Fingerprint::operator==(const Fingerprint& other) const {
    return bytes_ == other.bytes_ &&
           XXH3_64bits_digest(&state_->xxh3) == XXH3_64bits_digest(&other.state_->xxh3);
}

BytesFolded foldFileBytes(Fingerprint& into, FileHandle file, std::uint64_t offset, std::uint64_t bytes,
                          std::span<char> piece) {
    BytesFolded result;
    while (result.bytes < bytes) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes - result.bytes, piece.size()));
        const BytesRead got = readAt(file, piece.first(size), offset + result.bytes);
        into.fold(piece.first(got.bytes));
        result.bytes += got.bytes;
        if (got.bytes < size) {
            result.error = got.error;
            break;
        }
    }
    return result;
}

} // namespace secdump
