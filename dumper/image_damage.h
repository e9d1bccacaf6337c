// What a damaged image lacks, carried from the read that came up short back
// to the front end, which prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace secdump {

struct ImageDamage {
    std::string part;      // "the file header", "section header 3", ...
    std::uint64_t offset;  // where in the image the part begins
    std::size_t wanted;    // bytes the part needs
    std::size_t present;   // bytes the image holds of it
};

// One line in the dumper's voice, naming the image and what is missing.
std::string describeDamage(const std::string& imagePath, const ImageDamage& damage);

} // namespace secdump
