// The listing that secdump prints as it walks an image: the "App File"
// line and the optional header's, the section table with one line per
// section, and the entry point, in the forms users and their scripts read.
#pragma once

#include "coff/coff_records.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace secdump {

class SectionListing {
public:
    explicit SectionListing(std::ostream& out) : out_(out) {}

    // Everything before the first section's line. `imagePath` names the image.
    void printHead(const std::string& imagePath, const CoffFileHeader& header);
    // The section's line, with `sizeInWords` as the size that the walk uses.
    void printSection(const CoffSectionHeader& header, std::uint32_t sizeInWords);
    // After the section's words, if any, went to the writer: a user sees
    // how far a long run has come.
    void endSection();
    void printEntryPoint(std::uint32_t entryAddress);

private:
    std::ostream& out_;
};

} // namespace secdump
