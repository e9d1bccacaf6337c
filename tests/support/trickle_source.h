// A boot text given a few bytes at a time, and then, if asked, a failed
// read: it puts the ends of the reader's reads wherever a test wants them.
#pragma once

#include "text/byte_source.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace test_support {

class TrickleSource final : public hostload::ByteSource {
public:
    TrickleSource(std::string text, std::size_t piece, int errorAtEnd = 0)
        : text_(std::move(text)), piece_(piece), errorAtEnd_(errorAtEnd) {}
    hostload::SourceRead read(std::span<char> into) override {
        const std::size_t bytes = std::min({into.size(), piece_, text_.size() - at_});
        if (bytes == 0)
            return {0, errorAtEnd_ != 0 ? std::strerror(errorAtEnd_) : std::string()};
        std::memcpy(into.data(), text_.data() + at_, bytes);
        at_ += bytes;
        return {bytes, {}};
    }

private:
    std::string text_;
    std::size_t piece_;
    int errorAtEnd_;
    std::size_t at_ = 0;
};

} // namespace test_support
