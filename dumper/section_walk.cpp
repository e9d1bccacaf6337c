#include "section_walk.h"

#include "formatted_print.h"
#include "little_endian_reader.h"
#include "shown_name.h"
#include "time_stamp.h"

#include <algorithm>
#include <array>

namespace secdump {
namespace {

// Sections that are listed but never dumped, whatever their size.
constexpr const char* CROSS_REFERENCE_SECTION = ".xref";
// The first section gives the entry address only when it has this name.
constexpr const char* CODE_SECTION = ".text";

// C0 controls and DEL break a boot text's lines or are refused by its
// reader. (The listing escapes these and more: shownName.)
bool breaksABootText(unsigned char c) { return c < 0x20 || c == 0x7F; }

class Walk {
public:
    Walk(ImageSource& image, const std::string& imagePath, CoffVersion version, BlockWriter& writer,
         std::ostream& listing)
        : image_(image), imagePath_(imagePath), layout_(sectionHeaderLayout(version)), writer_(writer),
          listing_(listing) {}

    WalkResult run();

private:
    // `namePart` says which part of the image the bytes are; it is only
    // called when the read fails.
    template <typename NamePart>
    std::optional<ImageProblem> readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                            const NamePart& namePart);
    std::optional<ImageProblem> dumpSection(int index, const CoffSectionHeader& header,
                                            std::uint32_t sizeInWords);

    ImageSource& image_;
    const std::string& imagePath_;
    SectionHeaderLayout layout_;
    BlockWriter& writer_;
    std::ostream& listing_;
    std::array<std::uint8_t, MAX_BLOCK_WORDS * 2> blockBytes_{};
    std::array<std::uint16_t, MAX_BLOCK_WORDS> blockWords_{};
};

template <typename NamePart>
std::optional<ImageProblem> Walk::readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                              const NamePart& namePart) {
    const ImageRead got = image_.readAt(offset, into);
    if (got.error != 0)
        return ImageProblem{namePart(), ReadFailed{offset, got.error}};
    if (got.bytes < into.size())
        return ImageProblem{namePart(), CutShort{offset, into.size(), got.bytes}};
    return std::nullopt;
}

WalkResult Walk::run() {
    WalkResult result;

    std::array<std::uint8_t, coff_file_header::SIZE> fileHeaderBytes{};
    if ((result.problem = readExactly(fileHeaderBytes, 0, [] { return std::string("the file header"); })))
        return result;
    const CoffFileHeader fileHeader = decodeFileHeader(fileHeaderBytes);

    print(listing_, "App File: %s   %s", shownName(imagePath_).c_str(),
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
        const std::uint64_t headerOffset = firstHeader + static_cast<std::uint64_t>(index - 1) * layout_.size;
        if ((result.problem = readExactly(headerSpan, headerOffset,
                                          [&] { return "section header " + std::to_string(index); })))
            return result;
        const CoffSectionHeader header = decodeSectionHeader(headerSpan, layout_);

        // A section without raw data has nothing to dump, whatever its size says.
        const std::uint32_t sizeInWords = header.rawDataPosition == 0 ? 0 : header.sizeInWords;
        if (index == 1 && header.name == CODE_SECTION)
            result.entryAddress = header.physicalAddress;

        print(listing_, "%s\t\t", shownName(header.name).c_str());
        print(listing_, "%4.4xh\t\t", static_cast<unsigned>(header.physicalAddress));
        print(listing_, "%4.4xh\t", static_cast<unsigned>(sizeInWords));
        print(listing_, header.page == 0 ? "PROG\n" : "DATA\n");

        if (sizeInWords != 0 && header.name != CROSS_REFERENCE_SECTION) {
            if ((result.problem = dumpSection(index, header, sizeInWords)))
                return result;
        }
        listing_.flush();
    }

    print(listing_, "\nEntry Point is: %4.4x\n\n", static_cast<unsigned>(result.entryAddress));
    return result;
}

std::optional<ImageProblem> Walk::dumpSection(int index, const CoffSectionHeader& header,
                                              std::uint32_t sizeInWords) {
    const std::string section = "section " + std::to_string(index) + " (" + shownName(header.name) + ")";
    // A size with its top bit set, negative as a signed number, is listed
    // and not dumped. No DSP memory holds 2^31 words, so with a boot text it
    // is damage: one flipped bit would drop the section from the text unseen.
    if (static_cast<std::int32_t>(sizeInWords) < 0) {
        if (writer_.BootTextEnabled())
            return ImageProblem{section, ImpossibleSize{sizeInWords}};
        return std::nullopt;
    }
    // Destinations are 32-bit: a section that runs past the last address
    // would have its later blocks land at 0 on.
    if (std::uint64_t{header.physicalAddress} + sizeInWords > std::uint64_t{0xFFFFFFFF} + 1)
        return ImageProblem{section, PastLastAddress{header.physicalAddress, sizeInWords}};
    if (writer_.BootTextEnabled()) {
        const auto unwritable = std::find_if(header.name.begin(), header.name.end(), [](char c) {
            return breaksABootText(static_cast<unsigned char>(c));
        });
        if (unwritable != header.name.end())
            return ImageProblem{section, UnwritableName{static_cast<unsigned char>(*unwritable)}};
    }

    writer_.writeSectionLine(header.name);
    std::uint32_t wordsDone = 0;
    while (wordsDone < sizeInWords) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeInWords - wordsDone, MAX_BLOCK_WORDS));
        const auto bytes = std::span(blockBytes_).first(std::size_t{count} * 2);
        const std::uint64_t offset = std::uint64_t{header.rawDataPosition} + std::uint64_t{wordsDone} * 2;
        auto namePart = [&] {
            return "words " + std::to_string(wordsDone) + "-" + std::to_string(wordsDone + count - 1) +
                   " of " + section;
        };
        if (auto problem = readExactly(bytes, offset, namePart))
            return problem;

        // Word i is bytes 2i and 2i + 1, low byte first, whatever the host's order.
        LittleEndianReader(bytes).u16s(0, std::span(blockWords_).first(count));

        writer_.write(BootBlock{0, count, header.physicalAddress + wordsDone, header.page, blockWords_});
        wordsDone += count;
    }
    return std::nullopt;
}

} // namespace

WalkResult SectionWalk(ImageSource& image, const std::string& imagePath, CoffVersion version,
                       BlockWriter& writer, std::ostream& listing) {
    return Walk(image, imagePath, version, writer, listing).run();
}

} // namespace secdump
