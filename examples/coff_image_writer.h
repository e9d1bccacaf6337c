// Builds COFF executable images in either section-header layout, for the
// example image and for the tests' fixtures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coff_image {

enum class Layout { Coff1, Coff2 };

struct Section {
    std::string name; // up to 8 bytes; shorter names are padded with zero bytes
    std::uint32_t physicalAddress = 0;
    std::vector<std::uint16_t> words;
    // The size field; by default the number of words.
    std::optional<std::uint32_t> sizeInWords;
    // By default the words are placed after the headers and earlier sections'
    // words; a section without words then gets position 0 (no raw data).
    std::optional<std::uint32_t> rawDataPosition;
    // COFF1 keeps only the low byte; COFF2 keeps all 16 bits.
    std::uint16_t page = 0;
};

// A section whose words are placed after the headers.
Section loaded(std::string name, std::uint32_t physicalAddress, std::vector<std::uint16_t> words,
               std::uint16_t page = 0);
// A section with a size but no raw data (position 0), as uninitialised data is.
Section withoutRawData(std::string name, std::uint32_t physicalAddress, std::uint32_t sizeInWords,
                       std::uint16_t page = 0);
// A section whose header says where its words are; `words` are put there.
Section placed(std::string name, std::uint32_t physicalAddress, std::uint32_t sizeInWords,
               std::uint32_t rawDataPosition, std::vector<std::uint16_t> words = {});

// The file header's flags as a linker writes them for a linked image, and
// for a relocatable object that was never linked (its executable flag,
// 0x0002, clear).
inline constexpr std::uint16_t LINKED_IMAGE_FLAGS = 0x0107;
inline constexpr std::uint16_t OBJECT_FILE_FLAGS = 0x0104;

struct Image {
    Layout layout = Layout::Coff2;
    // The file header's version identifier; by default the one a linker
    // writes for the layout: 0x00C1 for COFF1, 0x00C2 for COFF2.
    std::optional<std::uint16_t> versionId;
    std::uint16_t flags = LINKED_IMAGE_FLAGS;
    std::int32_t timeStamp = 0;
    std::vector<std::uint8_t> optionalHeader;
    std::vector<Section> sections;
    // The section count field; by default the number of sections.
    std::optional<std::uint16_t> sectionCount;
};

std::size_t sectionHeaderSize(Layout layout);

// The image's bytes: file header, optional header, section headers, then
// each section's words, low byte first.
std::vector<std::uint8_t> build(const Image& image);

} // namespace coff_image
