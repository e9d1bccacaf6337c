// Fuzzes the COFF section walk with arbitrary image bytes, in both
// section-header layouts and in the one the image names, with the boot
// text written.
#include "boot_text/boot_text_writer.h"
#include "coff/section_walk.h"
#include "discard_stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::optional<secdump::CoffVersion> version :
         {std::optional(secdump::CoffVersion::Coff1), std::optional(secdump::CoffVersion::Coff2),
          std::optional<secdump::CoffVersion>()}) {
        secdump::MemoryImage image({data, size});
        DiscardStream listing;
        std::string bootText;
        secdump::StringSink sink(bootText);
        secdump::BlockWriter writer(sink);
        secdump::SectionWalk(image, "fuzz.out", version, &writer, listing).run();
    }
    return 0;
}
