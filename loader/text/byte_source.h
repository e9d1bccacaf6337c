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
    // Fills some of `into` (never empty), and says how much or why not.
    virtual SourceRead read(std::span<char> into) = 0;
    // Asked once, when the reading of the text has ended, by a refusal or
    // at its end: whether the source, read again from its start through as
    // many bytes as read() handed out, gives the same bytes, and, where
    // read() found the end, still ends there. Only then was what was read
    // one text, not parts of two. Nothing is read after it. Bytes in
    // memory always read alike.
    virtual SecondReading readAgain() { return {}; }
};

// A text whose read failed, refused with the host's reason.
inline std::string readFailure(const std::string& reason) { return "reading the text failed: " + reason; }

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
