#include "image_reader.h"

#include <limits>

namespace secdump {

std::size_t ImageReader::read(std::span<std::uint8_t> into) {
    if (into.empty())
        return 0;
    if (!streamPositionKnown_ || streamPosition_ != position_) {
        image_.clear();
        using Off = std::streamoff;
        if (position_ > static_cast<std::uint64_t>(std::numeric_limits<Off>::max()))
            return 0;
        image_.seekg(static_cast<Off>(position_));
        streamPositionKnown_ = static_cast<bool>(image_);
        streamPosition_ = position_;
        // Some streams refuse a move past their end; there is nothing to read.
        if (!image_)
            return 0;
    }
    image_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    auto got = static_cast<std::size_t>(image_.gcount());
    position_ += got;
    streamPosition_ = position_;
    if (got < into.size())
        streamPositionKnown_ = false; // the stream is at its end and failed
    return got;
}

} // namespace secdump
