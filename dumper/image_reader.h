// Reads an image's bytes at absolute offsets through the stream it is handed.
//
// A move is only remembered, never checked: moving past the end of an image
// is harmless until something is read there. A read reports how many bytes
// it got, so that the caller can say which part of the image is cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>

namespace secdump {

class ImageReader {
public:
    explicit ImageReader(std::istream& image) : image_(image) {}

    void seek(std::uint64_t offset) { position_ = offset; }
    std::uint64_t position() const { return position_; }

    // Fills as much of `into` as the image holds from the current position
    // on and moves past what was read. Returns the number of bytes read.
    std::size_t read(std::span<std::uint8_t> into);

private:
    std::istream& image_;
    std::uint64_t position_ = 0;
    // Where the stream itself stands, so that sequential reads need no seek.
    std::uint64_t streamPosition_ = 0;
    bool streamPositionKnown_ = false;
};

} // namespace secdump
