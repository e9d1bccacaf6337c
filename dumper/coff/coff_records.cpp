/*
 * Decodes the file header and the section headers of a COFF image from raw bytes into plain
 * structs, and tells which header layout applies. layoutNamedBy goes from a version identifier to
 * a layout's name, and sectionHeaderLayout from that name to the record size and page position,
 * which decodeSectionHeader takes to find the page.
 */
#include "coff/coff_records.h"

#include "coff/little_endian_reader.h"

#include <algorithm>

namespace secdump {

SectionHeaderLayout sectionHeaderLayout(CoffVersion version) {
    return version == CoffVersion::Coff1 ? COFF1_SECTION_HEADER : COFF2_SECTION_HEADER;
}

std::optional<CoffVersion> layoutNamedBy(std::uint16_t versionId) {
    switch (versionId) {
    case coff_file_header::COFF1_VERSION_ID:
        return CoffVersion::Coff1;
    case coff_file_header::COFF2_VERSION_ID:
        return CoffVersion::Coff2;
    // An unknown identifier gives an empty result, not a default layout.
    default:
        return std::nullopt;
    }
}

CoffFileHeader decodeFileHeader(std::span<const std::uint8_t> bytes) {
    namespace f = coff_file_header;
    LittleEndianReader reader(bytes);
    CoffFileHeader header;
    header.versionId = reader.u16(f::VERSION_ID);
    header.sectionCount = reader.u16(f::SECTION_COUNT);
    header.timeStamp = reader.i32(f::TIME_STAMP);
    header.optionalHeaderSize = reader.u16(f::OPTIONAL_HEADER_SIZE);
    header.flags = reader.u16(f::FLAGS);
    return header;
}

CoffSectionHeader decodeSectionHeader(std::span<const std::uint8_t> bytes, SectionHeaderLayout layout) {
    namespace s = coff_section_header;
    LittleEndianReader reader(bytes);
    CoffSectionHeader header;
    // A name of eight characters fills the field and has no terminator.
    auto nameField = reader.bytes(s::NAME, s::NAME_SIZE);
    // Without a zero byte this is the field's end, and all eight characters are kept; ".text"
    // padded with three zeros gives five.
    auto nameEnd = std::find(nameField.begin(), nameField.end(), std::uint8_t{0});
    header.name.assign(nameField.begin(), nameEnd);
    header.physicalAddress = reader.u32(s::PHYSICAL_ADDRESS);
    header.sizeInWords = reader.u32(s::SIZE_IN_WORDS);
    header.rawDataPosition = reader.u32(s::RAW_DATA_POSITION);
    // The one field here whose place depends on the layout: byte 39 for COFF1, 46 for COFF2. It is
    // signed, so 0xFF becomes -1.
    header.page = reader.i8(layout.pageOffset);
    return header;
}

} // namespace secdump
