// The on-disk records of a COFF executable image, declared once.
//
// Every multi-byte field is little-endian. The records are decoded field by
// field through LittleEndianReader from bytes that were read whole; nothing
// is ever cast over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace secdump {

// A section's raw data is 16-bit DSP words of two bytes each, low byte first.
inline constexpr std::size_t BYTES_PER_WORD = 2;

// The section-header layout, as the user chooses it at the prompt.
enum class CoffVersion : int { Coff1 = 1, Coff2 = 2 };

namespace coff_file_header {
inline constexpr std::size_t SIZE = 22;
inline constexpr std::size_t VERSION_ID = 0;            // 2 bytes, unsigned
inline constexpr std::size_t SECTION_COUNT = 2;         // 2 bytes, unsigned
inline constexpr std::size_t TIME_STAMP = 4;            // 4 bytes, signed
inline constexpr std::size_t OPTIONAL_HEADER_SIZE = 16; // 2 bytes, unsigned
inline constexpr std::size_t FLAGS = 18;                // 2 bytes
inline constexpr std::size_t TARGET_ID = 20;            // 2 bytes, last field
static_assert(TARGET_ID + 2 == SIZE, "file header fields must fill the record");

// The version identifiers that a linker writes for each section-header
// layout. Images made otherwise may carry any value, which names none.
inline constexpr std::uint16_t COFF1_VERSION_ID = 0x00C1;
inline constexpr std::uint16_t COFF2_VERSION_ID = 0x00C2;
// Set in a linked image (flags 0x0107), clear in a relocatable object that
// was never linked (0x0104), whose sections all begin at address 0.
inline constexpr std::uint16_t EXECUTABLE_FLAG = 0x0002;
} // namespace coff_file_header

// Fields shared by both section-header layouts.
namespace coff_section_header {
inline constexpr std::size_t NAME = 0;
inline constexpr std::size_t NAME_SIZE = 8;
inline constexpr std::size_t PHYSICAL_ADDRESS = 8;
inline constexpr std::size_t SIZE_IN_WORDS = 16;
inline constexpr std::size_t RAW_DATA_POSITION = 20;
} // namespace coff_section_header

// Where the two layouts differ: the record size and where the page lies.
struct SectionHeaderLayout {
    std::size_t size;
    std::size_t pageOffset; // the one page byte that is used
};
inline constexpr SectionHeaderLayout COFF1_SECTION_HEADER{40, 39};
inline constexpr SectionHeaderLayout COFF2_SECTION_HEADER{48, 46};
static_assert(COFF1_SECTION_HEADER.pageOffset + 1 == COFF1_SECTION_HEADER.size,
              "the COFF1 page byte is the last byte of its header");
static_assert(COFF2_SECTION_HEADER.pageOffset + 2 == COFF2_SECTION_HEADER.size,
              "the COFF2 page field is the last two bytes of its header");

SectionHeaderLayout sectionHeaderLayout(CoffVersion version);

// The layout that a version identifier names, or none.
std::optional<CoffVersion> layoutNamedBy(std::uint16_t versionId);

inline constexpr std::size_t LARGEST_SECTION_HEADER = COFF2_SECTION_HEADER.size;

struct CoffFileHeader {
    std::uint16_t versionId = 0;
    std::uint16_t sectionCount = 0;
    std::int32_t timeStamp = 0;
    std::uint16_t optionalHeaderSize = 0;
    std::uint16_t flags = 0;
};

struct CoffSectionHeader {
    std::string name; // the field's text up to its first zero byte
    std::uint32_t physicalAddress = 0;
    std::uint32_t sizeInWords = 0;
    std::uint32_t rawDataPosition = 0;
    std::int8_t page = 0; // one byte read as signed: the low byte in COFF2
};

// Decode a record from exactly its own number of bytes.
CoffFileHeader decodeFileHeader(std::span<const std::uint8_t> bytes);
CoffSectionHeader decodeSectionHeader(std::span<const std::uint8_t> bytes, SectionHeaderLayout layout);

} // namespace secdump
