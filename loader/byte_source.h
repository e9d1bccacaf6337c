// Where a boot text's bytes come from: its file, or bytes already in memory
// (for the tests and the fuzz targets).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace hostload {

struct SourceRead {
    std::size_t bytes = 0; // none, with no error: the text has ended
    int error = 0;         // the error number of a read that failed
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills some of `into`, and says how much or why not.
    virtual SourceRead read(std::span<char> into) = 0;
    // Asked when the text has ended or is refused: whether its bytes may
    // have changed since the source was opened, so that what was read need
    // not be one whole text. Once true, it stays true. Bytes in memory
    // never change.
    virtual bool changedWhileRead() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    SourceRead read(std::span<char> into) override {
        const std::size_t bytes = std::min(into.size(), bytes_.size());
        std::copy_n(bytes_.begin(), bytes, into.begin());
        bytes_.remove_prefix(bytes);
        return {bytes, 0};
    }

private:
    std::string_view bytes_;
};

} // namespace hostload
