// Fuzzes the COFF section walk with arbitrary image bytes, in both
// section-header layouts, with the boot text written.
#include "boot_text_writer.h"
#include "discard_stream.h"
#include "section_walk.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (secdump::CoffVersion version : {secdump::CoffVersion::Coff1, secdump::CoffVersion::Coff2}) {
        std::istringstream image(bytes);
        DiscardStream listing;
        DiscardStream bootText;
        secdump::BlockWriter writer(&bootText);
        secdump::SectionWalk(image, "fuzz.out", version, writer, listing);
    }
    return 0;
}
