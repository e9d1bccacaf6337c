// The walk over a COFF image: header lines, the section table, the entry
// address, and every loadable section handed to the block writer in blocks.
#pragma once

#include "boot_text_writer.h"
#include "coff_records.h"
#include "image_problem.h"
#include "image_source.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace secdump {

struct WalkResult {
    std::uint32_t entryAddress = 0;
    // Set when the walk stopped short: the image is cut short or cannot be
    // read, or holds a section that no boot text can carry.
    std::optional<ImageProblem> problem;
};

// Lists the image on `listing` and hands each block of each dumped section
// to `writer`. `imagePath` only names the image in the "App File" line.
WalkResult SectionWalk(ImageSource& image, const std::string& imagePath, CoffVersion version,
                       BlockWriter& writer, std::ostream& listing);

} // namespace secdump
