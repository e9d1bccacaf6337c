// Where a boot text's bytes come from: its file, or bytes already in memory
// (for the tests and the fuzz targets).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace hostload {

struct SourceRead {
    std::size_t bytes = 0; // none, with no failure: the text has ended
    std::string failure;   // the host's reason when the read failed
};

// What reading the source again from its start found.
struct SecondReading {
    enum class Verdict { Alike, Changed, Failed };
    Verdict verdict = Verdict::Alike;
    std::string failure; // Failed: the host's reason
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills some of `into`, and says how much or why not.
    virtual SourceRead read(std::span<char> into) = 0;
    // Asked once, when the text has ended or is refused: whether the source,
    // read again from its start through as many bytes as read() handed out,
    // gives the same bytes, and with `throughTheEnd` also ends there. Only
    // then was what was read one text, not parts of two. Nothing is read
    // after it. Bytes in memory always read alike.
    virtual SecondReading readAgain(bool throughTheEnd) {
        static_cast<void>(throughTheEnd);
        return {};
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    SourceRead read(std::span<char> into) override {
        const std::size_t bytes = std::min(into.size(), bytes_.size());
        std::copy_n(bytes_.begin(), bytes, into.begin());
        bytes_.remove_prefix(bytes);
        return {bytes, {}};
    }

private:
    std::string_view bytes_;
};

} // namespace hostload
