// Values of a port setting and the port each names, or none: the one
// table that HOSTLOAD_PORT and the simulated board's EVMDSK54X_PORT are
// both held to, so that a value one of them takes the other takes alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct PortValue {
    std::string value;
    std::optional<std::uint16_t> port; // nullopt: refused
};

inline const std::vector<PortValue> PORT_VALUES = {
    {"", 0x378}, // empty counts as unset: the default
    {"0x278", 0x278},
    {"0X3bc", 0x3BC},
    {"0xd010", 0xD010},
    {"0x0378", 0x378}, // leading zeros after 0x
    {"0x0000D010", 0xD010},
    {"888", 0x378},
    {"1", 1},
    {"0x1", 1},
    {"65535", 0xFFFF},
    {"0xFFFF", 0xFFFF},
    {"0378", std::nullopt}, // a hexadecimal port with its x left out, never decimal 378
    {"0888", std::nullopt},
    {"00", std::nullopt},
    {"0", std::nullopt},
    {"0x0", std::nullopt},
    {"0x0000", std::nullopt},
    {"65536", std::nullopt},
    {"0x10000", std::nullopt},
    {"0x100000000000378", std::nullopt}, // never cut to its low 16 bits
    {"99999999999999999999", std::nullopt},
    {"0x", std::nullopt},
    {"3bc", std::nullopt}, // hexadecimal digits without 0x
    {"378h", std::nullopt},
    {"0x1g", std::nullopt},
    {"-1", std::nullopt},
    {"+888", std::nullopt},
    {" 0x378", std::nullopt},
    {"0x378 ", std::nullopt},
};

} // namespace test_support
