/*
 * Turns an Image into bytes field by field; a count, size or data position set by the caller goes
 * out as given, even if it contradicts the rest. The section helpers set the optional fields that
 * build otherwise derives. build passes over the sections three times: the headers, with data
 * positions worked out ahead, then the words of sections without a set position, then those of
 * sections with one, which overwrite whatever lies there.
 */
#include "coff_image_writer.h"

#include <algorithm>
#include <stdexcept>

namespace coff_image {
namespace {

// The fields build writes before the optional header: 2+2+4+4+4+2+2+2 bytes.
constexpr std::size_t FILE_HEADER_SIZE = 22;

class ByteSink {
public:
    explicit ByteSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        u8(static_cast<std::uint8_t>(value));
        u8(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

} // namespace

Section loaded(std::string name, std::uint32_t physicalAddress, std::vector<std::uint16_t> words,
               std::uint16_t page) {
    Section section;
    section.name = std::move(name);
    section.physicalAddress = physicalAddress;
    section.words = std::move(words);
    section.page = page;
    return section;
}

Section withoutRawData(std::string name, std::uint32_t physicalAddress, std::uint32_t sizeInWords,
                       std::uint16_t page) {
    Section section = loaded(std::move(name), physicalAddress, {}, page);
    section.sizeInWords = sizeInWords;
    section.rawDataPosition = 0;
    return section;
}

Section placed(std::string name, std::uint32_t physicalAddress, std::uint32_t sizeInWords,
               std::uint32_t rawDataPosition, std::vector<std::uint16_t> words) {
    Section section = loaded(std::move(name), physicalAddress, std::move(words));
    section.sizeInWords = sizeInWords;
    section.rawDataPosition = rawDataPosition;
    return section;
}

// Both layouts share 32 bytes, the name and six 32-bit fields; build then adds 8 bytes for COFF1
// or 16 for COFF2. The two must agree, or the data positions are off.
std::size_t sectionHeaderSize(Layout layout) { return layout == Layout::Coff1 ? 40 : 48; }

std::vector<std::uint8_t> build(const Image& image) {
    // Counts the sections really present, not sectionCount, so a false count field moves no data.
    const std::size_t headersEnd = FILE_HEADER_SIZE + image.optionalHeader.size() +
                                   image.sections.size() * sectionHeaderSize(image.layout);
    std::vector<std::uint8_t> bytes;
    ByteSink out(bytes);

    out.u16(image.versionId.value_or(image.layout == Layout::Coff1 ? 0x00C1 : 0x00C2));
    out.u16(image.sectionCount.value_or(static_cast<std::uint16_t>(image.sections.size())));
    out.u32(static_cast<std::uint32_t>(image.timeStamp));
    out.u32(0); // symbol table position
    out.u32(0); // symbol count
    out.u16(static_cast<std::uint16_t>(image.optionalHeader.size()));
    out.u16(image.flags);
    out.u16(0); // target identifier
    bytes.insert(bytes.end(), image.optionalHeader.begin(), image.optionalHeader.end());

    std::uint32_t nextData = static_cast<std::uint32_t>(headersEnd);
    for (const Section& section : image.sections) {
        // A name of exactly 8 bytes fills the field and has no zero after it.
        if (section.name.size() > 8)
            throw std::invalid_argument("section name longer than 8 bytes");
        // With a 28-byte optional header and four COFF2 sections, the first words go to 22 + 28 +
        // 4 * 48 = 242; if there are 48 of them, the next section's go to 338.
        std::uint32_t position = section.rawDataPosition.value_or(section.words.empty() ? 0 : nextData);
        if (!section.rawDataPosition)
            nextData += static_cast<std::uint32_t>(section.words.size() * 2);

        for (std::size_t i = 0; i < 8; ++i)
            out.u8(i < section.name.size() ? static_cast<std::uint8_t>(section.name[i]) : 0);
        out.u32(section.physicalAddress);
        out.u32(section.physicalAddress); // virtual address, not read
        out.u32(section.sizeInWords.value_or(static_cast<std::uint32_t>(section.words.size())));
        out.u32(position);
        out.u32(0); // relocation position
        out.u32(0); // line-number position
        if (image.layout == Layout::Coff1) {
            out.u16(0); // relocation count
            out.u16(0); // line-number count
            out.u16(0); // flags
            out.u8(0);  // reserved
            out.u8(static_cast<std::uint8_t>(section.page));
        } else {
            out.u32(0); // relocation count
            out.u32(0); // line-number count
            out.u32(0); // flags
            out.u16(0); // reserved
            out.u16(section.page);
        }
    }

    // Must keep the header loop's order and skip the same sections, since nextData assumed both.
    for (const Section& section : image.sections) {
        if (section.rawDataPosition)
            continue;
        for (std::uint16_t word : section.words)
            out.u16(word);
    }
    // Sections placed by hand may lie past the rest; their words go there.
    for (const Section& section : image.sections) {
        // Without words only the header's claim remains, and its position may lie past the end of
        // the image.
        if (!section.rawDataPosition || section.words.empty())
            continue;
        const std::size_t at = *section.rawDataPosition;
        // Any gap before the words is filled with zeros; the image never shrinks.
        if (bytes.size() < at + section.words.size() * 2)
            bytes.resize(at + section.words.size() * 2, 0);
        for (std::size_t i = 0; i < section.words.size(); ++i) {
            bytes[at + 2 * i] = static_cast<std::uint8_t>(section.words[i]);
            bytes[at + 2 * i + 1] = static_cast<std::uint8_t>(section.words[i] >> 8);
        }
    }
    return bytes;
}

} // namespace coff_image
