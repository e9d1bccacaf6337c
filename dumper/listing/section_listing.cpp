/*
 * Formats the listing piece by piece onto one stream. The caller keeps the order of head, section
 * lines and entry point, since no state here tracks it.
 */
#include "listing/section_listing.h"

#include "listing/formatted_print.h"
#include "listing/shown_name.h"
#include "listing/time_stamp.h"

namespace secdump {

void SectionListing::printHead(const std::string& imagePath, const CoffFileHeader& header) {
    // The rendered stamp ends in its own newline, so this format adds none.
    print(out_, "App File: %s   %s", shownName(imagePath).c_str(), renderTimeStamp(header.timeStamp).c_str());
    print(out_, "Optional header = %u \n", static_cast<unsigned>(header.optionalHeaderSize));
    if (header.optionalHeaderSize != 0)
        print(out_, "COFF (.out) file\n");
    print(out_, "\nSection\t\tAddress\t\tSize\tPage\n");
    print(out_, "---------------------------------------------\n");
    out_.flush();
}

void SectionListing::printSection(const CoffSectionHeader& header, std::uint32_t sizeInWords) {
    print(out_, "%s\t\t", shownName(header.name).c_str());
    // Pads to four hex digits but never cuts: 0x80 prints as 0080h, 0x12345 as 12345h.
    print(out_, "%4.4xh\t\t", static_cast<unsigned>(header.physicalAddress));
    print(out_, "%4.4xh\t", static_cast<unsigned>(sizeInWords));
    // Any page other than 0 is listed as DATA.
    print(out_, header.page == 0 ? "PROG\n" : "DATA\n");
}

void SectionListing::endSection() { out_.flush(); }

void SectionListing::printEntryPoint(std::uint32_t entryAddress) {
    print(out_, "\nEntry Point is: %4.4x\n\n", static_cast<unsigned>(entryAddress));
}

} // namespace secdump
