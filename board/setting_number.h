// Numbers in the board's settings: decimal, or hexadecimal after 0x, with
// an optional minus sign where a setting allows one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace board {

std::optional<std::uint64_t> parseSettingNumber(std::string_view text);
std::optional<std::int64_t> parseSignedSettingNumber(std::string_view text);

} // namespace board
