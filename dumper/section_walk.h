// The walk over a COFF image: header lines, the section table, the entry
// address, and every loadable section handed to the block writer in blocks.
#pragma once

#include "boot_text_writer.h"
#include "coff_records.h"
#include "image_damage.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace secdump {

struct WalkResult {
    std::uint32_t entryAddress = 0;
    // Set when a read came up short; the walk stopped there.
    std::optional<ImageDamage> damage;
};

// Lists the image on `listing` and hands each block of each dumped section
// to `writer`. `imagePath` only names the image in the "App File" line.
WalkResult SectionWalk(std::istream& image, const std::string& imagePath, CoffVersion version,
                       BlockWriter& writer, std::ostream& listing);

} // namespace secdump
