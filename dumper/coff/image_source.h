// Where a COFF image's bytes come from: its file, or bytes already in
// memory (for the tests and the fuzz targets). Every read names its offset,
// so that nothing depends on where an earlier read left off.
#pragma once

#include "coff/image_problem.h"
#include "host/host_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace secdump {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Fills `into` from `offset` on, as far as the image reaches.
    virtual BytesRead readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    // After the walk: whether the bytes it read are the image's bytes still
    // (ImageChanged when they are not), read a second time. Bytes in
    // memory do not change.
    virtual std::optional<ImageProblem> readAgain() { return std::nullopt; }
};

class MemoryImage final : public ImageSource {
public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    BytesRead readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (offset >= bytes_.size())
            return {};
        const auto from = bytes_.subspan(static_cast<std::size_t>(offset));
        const std::size_t bytes = std::min(into.size(), from.size());
        std::copy_n(from.begin(), bytes, into.begin());
        return {bytes, {}};
    }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace secdump
