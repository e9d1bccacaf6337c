// Fuzzes the COFF section walk with arbitrary image bytes, in both
// section-header layouts, with the boot text written.
#include "boot_text/boot_text_writer.h"
#include "coff/section_walk.h"
#include "discard_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (secdump::CoffVersion version : {secdump::CoffVersion::Coff1, secdump::CoffVersion::Coff2}) {
        secdump::MemoryImage image({data, size});
        DiscardStream listing;
        std::string bootText;
        secdump::StringSink sink(bootText);
        secdump::BlockWriter writer(sink);
        secdump::SectionWalk(image, "fuzz.out", version, &writer, listing).run();
    }
    return 0;
}
