// Numbers in the board's settings: decimal, or hexadecimal after 0x, with
// an optional minus sign where a setting allows one, and at most 16 digits.
// The board is the driver's stand-in, not part of the loader: its settings
// are written by people in the environment, where decimal comes first, so
// they have rules of their own and do not use the boot text's hexadecimal
// reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace board {

std::optional<std::uint64_t> parseSettingNumber(std::string_view text);
std::optional<std::int64_t> parseSignedSettingNumber(std::string_view text);

} // namespace board
