// Boot texts with one block damaged, each with the line and the reason of
// its refusal: the reader's table of refusals, which --check and a load
// must give alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct DamagedText {
    std::string text;
    std::size_t blocksBefore; // blocks of TWO_BLOCKS read whole before the damage: 0 to 2
    std::uint64_t line;
    std::string reason;
};

const std::vector<DamagedText>& damagedTexts();

} // namespace test_support
