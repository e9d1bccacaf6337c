/*
 * Turns an ImageDamage into one printed line. Only the numbers go through the fixed buffer, since
 * path and part can have any length.
 */
#include "image_damage.h"

#include <cinttypes>
#include <cstdio>

namespace secdump {

std::string describeDamage(const std::string& imagePath, const ImageDamage& damage) {
    char counts[160];
    std::snprintf(counts, sizeof counts, " at offset %" PRIu64 ": only %zu of %zu bytes present\n",
                  damage.offset, damage.present, damage.wanted);
    return "Cannot read " + imagePath + ": " + damage.part + counts;
}

} // namespace secdump
