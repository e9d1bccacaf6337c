#include "host/file_fingerprint.h"

#include <xxhash.h>

#include <algorithm>

namespace secdump {

struct Fingerprint::State {
    XXH3_state_t xxh3;
};

Fingerprint::Fingerprint() : state_(std::make_unique<State>()) { XXH3_64bits_reset(&state_->xxh3); }

Fingerprint::~Fingerprint() = default;

void Fingerprint::fold(std::span<const char> bytes) {
    XXH3_64bits_update(&state_->xxh3, bytes.data(), bytes.size());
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
