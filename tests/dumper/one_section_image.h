// The image of secdump's command-line tests: one section, .text, of one
// word at 0x42, in either layout.
#pragma once

#include "coff_image_writer.h"

#include <cstdint>
#include <vector>

namespace test_support {

inline std::vector<std::uint8_t> oneSectionImage(coff_image::Layout layout) {
    coff_image::Image image;
    image.layout = layout;
    image.sections = {coff_image::loaded(".text", 0x42, {0xABCD})};
    return coff_image::build(image);
}

} // namespace test_support
