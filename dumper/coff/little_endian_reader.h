// Bounds-checked little-endian field reads over a record's bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

namespace secdump {

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8(std::size_t offset) const { return field(offset, 1)[0]; }
    std::int8_t i8(std::size_t offset) const { return static_cast<std::int8_t>(u8(offset)); }

    std::uint16_t u16(std::size_t offset) const {
        auto b = field(offset, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }

    std::uint32_t u32(std::size_t offset) const {
        auto b = field(offset, 4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }

    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }

    // Consecutive 16-bit fields from `offset` on, one for each of `into`:
    // the words of a block, millions of them in an image. On a host whose
    // words are little-endian they are the bytes as they stand.
    void u16s(std::size_t offset, std::span<std::uint16_t> into) const {
        auto b = field(offset, into.size() * 2);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(into.data(), b.data(), b.size());
            return;
        }
        for (std::size_t i = 0; i < into.size(); ++i)
            into[i] = static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    }

    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t width) const {
        return field(offset, width);
    }

private:
    // Records are read whole before they are decoded, so a field outside the
    // record is a fault in the decoder, never in the image.
    std::span<const std::uint8_t> field(std::size_t offset, std::size_t width) const {
        if (offset > bytes_.size() || width > bytes_.size() - offset)
            throw std::logic_error("field outside its record");
        return bytes_.subspan(offset, width);
    }

    std::span<const std::uint8_t> bytes_;
};

} // namespace secdump
