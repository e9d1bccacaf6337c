#include "section_walk.h"

#include "formatted_print.h"
#include "image_reader.h"
#include "little_endian_reader.h"
#include "time_stamp.h"

#include <algorithm>
#include <array>

namespace secdump {
namespace {

// Sections that are listed but never dumped, whatever their size.
constexpr const char* CROSS_REFERENCE_SECTION = ".xref";
// The first section gives the entry address only when it has this name.
constexpr const char* CODE_SECTION = ".text";

class Walk {
public:
    Walk(std::istream& image, const std::string& imagePath, CoffVersion version,
         BlockWriter& writer, std::ostream& listing)
        : reader_(image), imagePath_(imagePath), layout_(sectionHeaderLayout(version)),
          writer_(writer), listing_(listing) {}

    WalkResult run();

private:
    // `namePart` says which part of the image the bytes are; it is only
    // called when the image is cut short.
    template <typename NamePart>
    std::optional<ImageDamage> readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                           const NamePart& namePart);
    std::optional<ImageDamage> dumpSection(int index, const CoffSectionHeader& header,
                                           std::uint32_t sizeInWords);

    ImageReader reader_;
    const std::string& imagePath_;
    SectionHeaderLayout layout_;
    BlockWriter& writer_;
    std::ostream& listing_;
    std::array<std::uint8_t, MAX_BLOCK_WORDS * 2> blockBytes_{};
    std::array<std::uint16_t, MAX_BLOCK_WORDS> blockWords_{};
};

template <typename NamePart>
std::optional<ImageDamage> Walk::readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                             const NamePart& namePart) {
    reader_.seek(offset);
    std::size_t got = reader_.read(into);
    if (got == into.size())
        return std::nullopt;
    return ImageDamage{namePart(), offset, into.size(), got};
}

WalkResult Walk::run() {
    WalkResult result;

    std::array<std::uint8_t, coff_file_header::SIZE> fileHeaderBytes{};
    if ((result.damage = readExactly(fileHeaderBytes, 0, [] { return std::string("the file header"); })))
        return result;
    const CoffFileHeader fileHeader = decodeFileHeader(fileHeaderBytes);

    print(listing_, "App File: %s   %s", imagePath_.c_str(),
          renderTimeStamp(fileHeader.timeStamp).c_str());
    print(listing_, "Optional header = %u \n", static_cast<unsigned>(fileHeader.optionalHeaderSize));
    if (fileHeader.optionalHeaderSize != 0)
        print(listing_, "COFF (.out) file\n");
    print(listing_, "\nSection\t\tAddress\t\tSize\tPage\n");
    print(listing_, "---------------------------------------------\n");
    listing_.flush();

    // The section headers follow the optional header without a gap.
    const std::uint64_t firstHeader = coff_file_header::SIZE + fileHeader.optionalHeaderSize;
    std::array<std::uint8_t, LARGEST_SECTION_HEADER> headerBytes{};
    const auto headerSpan = std::span(headerBytes).first(layout_.size);

    for (int index = 1; index <= fileHeader.sectionCount; ++index) {
        const std::uint64_t headerOffset =
            firstHeader + static_cast<std::uint64_t>(index - 1) * layout_.size;
        if ((result.damage = readExactly(headerSpan, headerOffset, [&] {
                 return "section header " + std::to_string(index);
             })))
            return result;
        const CoffSectionHeader header = decodeSectionHeader(headerSpan, layout_);

        // A section without raw data has nothing to dump, whatever its size says.
        const std::uint32_t sizeInWords = header.rawDataPosition == 0 ? 0 : header.sizeInWords;
        if (index == 1 && header.name == CODE_SECTION)
            result.entryAddress = header.physicalAddress;

        print(listing_, "%s\t\t", header.name.c_str());
        print(listing_, "%4.4xh\t\t", static_cast<unsigned>(header.physicalAddress));
        print(listing_, "%4.4xh\t", static_cast<unsigned>(sizeInWords));
        print(listing_, header.page == 0 ? "PROG\n" : "DATA\n");

        if (static_cast<std::int32_t>(sizeInWords) >= 1 && header.name != CROSS_REFERENCE_SECTION) {
            if ((result.damage = dumpSection(index, header, sizeInWords)))
                return result;
        }
        listing_.flush();
    }

    print(listing_, "\nEntry Point is: %4.4x\n\n", static_cast<unsigned>(result.entryAddress));
    return result;
}

std::optional<ImageDamage> Walk::dumpSection(int index, const CoffSectionHeader& header,
                                             std::uint32_t sizeInWords) {
    writer_.writeSectionLine(header.name);
    std::uint32_t wordsDone = 0;
    while (wordsDone < sizeInWords) {
        const auto count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sizeInWords - wordsDone, MAX_BLOCK_WORDS));
        const auto bytes = std::span(blockBytes_).first(count * 2);
        const std::uint64_t offset = std::uint64_t{header.rawDataPosition} + std::uint64_t{wordsDone} * 2;
        auto namePart = [&] {
            return "words " + std::to_string(wordsDone) + "-" + std::to_string(wordsDone + count - 1) +
                   " of section " + std::to_string(index) + " (" + header.name + ")";
        };
        if (auto damage = readExactly(bytes, offset, namePart))
            return damage;

        // Word i is bytes 2i and 2i + 1, low byte first, whatever the host's order.
        LittleEndianReader(bytes).u16s(0, std::span(blockWords_).first(count));

        writer_.write(BootBlock{0, count, header.physicalAddress + wordsDone, header.page, blockWords_});
        wordsDone += count;
    }
    return std::nullopt;
}

} // namespace

WalkResult SectionWalk(std::istream& image, const std::string& imagePath, CoffVersion version,
                       BlockWriter& writer, std::ostream& listing) {
    return Walk(image, imagePath, version, writer, listing).run();
}

} // namespace secdump
