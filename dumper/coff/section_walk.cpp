#include "coff/section_walk.h"

#include "coff/little_endian_reader.h"
#include "listing/shown_name.h"

#include <algorithm>

namespace secdump {
namespace {

// Listed, and never dumped whatever its size: cross-reference data for the
// tools, not for DSP memory.
constexpr const char* CROSS_REFERENCE_SECTION = ".xref";
constexpr const char* CODE_SECTION = ".text";

// DSP word addresses are 32 bits.
constexpr std::uint64_t DSP_ADDRESS_COUNT = std::uint64_t{1} << 32;

// The name of a dumped section must hold no ASCII control character when a
// boot text is written. A line feed would end its section line early, and
// every other one but tab, vertical tab, form feed and carriage return is a
// byte that hostload refuses in a boot text. Those four hostload reads as
// white space in the line it passes over; they are refused too, so that the
// section line stays one line in every editor and tool, and a name that
// the listing shows escaped never stands raw in the text.
std::optional<unsigned char> controlCharacterIn(const std::string& name) {
    const auto found = std::find_if(name.begin(), name.end(),
                                    [](char c) { return isAsciiControl(static_cast<unsigned char>(c)); });
    if (found == name.end())
        return std::nullopt;
    return static_cast<unsigned char>(*found);
}

std::string sectionPart(int index, const std::string& name) {
    return "section " + std::to_string(index) + " (" + shownName(name) + ")";
}
std::string sectionPart(int index, const CoffSectionHeader& header) {
    return sectionPart(index, header.name);
}

} // namespace

// The one rule for which sections are dumped and which gives the entry
// address. A section without raw data (its position 0) has nothing to dump,
// whatever its size field says, and is listed with size 0; the
// cross-reference section is never dumped; a size with its top bit set,
// negative as a signed number, is not a size that DSP memory holds (2^31
// words or more). The optional header, which may hold an entry address, is
// never read: the program starts where the code section begins, when the
// linker has put that section first.
SectionRole roleOf(int index, const CoffSectionHeader& header) {
    SectionRole role;
    role.sizeInWords = header.rawDataPosition == 0 ? 0 : header.sizeInWords;
    role.givesEntryAddress = index == 1 && header.name == CODE_SECTION;
    if (role.sizeInWords == 0 || header.name == CROSS_REFERENCE_SECTION)
        role.words = SectionRole::Words::Listed;
    else if (static_cast<std::int32_t>(role.sizeInWords) < 0)
        role.words = SectionRole::Words::ImpossibleSize;
    else
        role.words = SectionRole::Words::Dumped;
    return role;
}

template <typename NamePart>
std::optional<ImageProblem> SectionWalk::readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                                     const NamePart& namePart) {
    const BytesRead got = image_.readAt(offset, into);
    if (got.error)
        return ImageProblem{namePart(), ReadFailed{offset, got.error}};
    if (got.bytes < into.size())
        return ImageProblem{namePart(), CutShort{offset, into.size(), got.bytes}};
    return std::nullopt;
}

WalkResult SectionWalk::run() {
    WalkResult result;
    std::array<std::uint8_t, coff_file_header::SIZE> fileHeaderBytes{};
    if ((result.problem = readExactly(fileHeaderBytes, 0, [] { return std::string("the file header"); })))
        return result;
    const CoffFileHeader fileHeader = decodeFileHeader(fileHeaderBytes);
    if (!version_)
        version_ = layoutNamedBy(fileHeader.versionId);
    if ((result.problem = fileHeaderRefusal(fileHeader)))
        return result;
    layout_ = sectionHeaderLayout(*version_);
    listing_.printHead(imagePath_, fileHeader);

    // The section headers follow the optional header without a gap.
    const std::uint64_t firstHeader = coff_file_header::SIZE + fileHeader.optionalHeaderSize;
    headersEnd_ = firstHeader + std::uint64_t{fileHeader.sectionCount} * layout_.size;
    std::array<std::uint8_t, LARGEST_SECTION_HEADER> headerBytes{};
    const auto headerSpan = std::span(headerBytes).first(layout_.size);
    for (int index = 1; index <= fileHeader.sectionCount; ++index) {
        const std::uint64_t headerOffset = firstHeader + static_cast<std::uint64_t>(index - 1) * layout_.size;
        if ((result.problem = readExactly(headerSpan, headerOffset,
                                          [&] { return "section header " + std::to_string(index); })))
            return result;
        const CoffSectionHeader header = decodeSectionHeader(headerSpan, layout_);

        const SectionRole role = roleOf(index, header);
        if (role.givesEntryAddress)
            result.entryAddress = header.physicalAddress;
        listing_.printSection(header, role.sizeInWords);
        if ((result.problem = refusal(index, header, role)))
            return result;
        if (role.words == SectionRole::Words::Dumped) {
            if ((result.problem = dumpSection(index, header, role.sizeInWords)))
                return result;
        }
        listing_.endSection();
    }
    listing_.printEntryPoint(result.entryAddress);
    return result;
}

// What stops the walk before it lists anything: an image that says it has
// the other layout, whose headers the chosen one would read as garbage, or
// with no layout chosen one that names none; with a boot text, an object
// file, whose sections a load would write over one another at address 0.
std::optional<ImageProblem> SectionWalk::fileHeaderRefusal(const CoffFileHeader& header) const {
    if (!version_)
        return ImageProblem{"the file header", NoLayoutNamed{header.versionId}};
    if (const auto named = layoutNamedBy(header.versionId); named && *named != *version_)
        return ImageProblem{"the file header", OtherLayout{header.versionId, *named, *version_}};
    if (writer_ && (header.flags & coff_file_header::EXECUTABLE_FLAG) == 0)
        return ImageProblem{"the file header", NotLinked{}};
    return std::nullopt;
}

// What stops the walk at a section that no boot text may carry.
std::optional<ImageProblem> SectionWalk::refusal(int index, const CoffSectionHeader& header,
                                                 const SectionRole& role) {
    switch (role.words) {
    case SectionRole::Words::Listed:
        return std::nullopt;
    case SectionRole::Words::ImpossibleSize:
        // Damage, with a boot text: one flipped bit would drop the section
        // from the text unseen.
        if (writer_)
            return ImageProblem{sectionPart(index, header), ImpossibleSize{role.sizeInWords}};
        return std::nullopt;
    case SectionRole::Words::Dumped:
        break;
    }
    // A section that runs past the last address would have its later
    // blocks land at 0 on.
    if (std::uint64_t{header.physicalAddress} + role.sizeInWords > DSP_ADDRESS_COUNT)
        return ImageProblem{sectionPart(index, header),
                            PastLastAddress{header.physicalAddress, role.sizeInWords}};
    if (writer_) {
        if (const auto control = controlCharacterIn(header.name))
            return ImageProblem{sectionPart(index, header), UnwritableName{*control}};
        return overlap(index, header, role.sizeInWords);
    }
    return std::nullopt;
}

// Words that the headers' bytes or another section's give are damage in a
// text: the same bytes dumped many times over would make a text far larger
// than the image, with no bound but 65535 sections of 2^31 words. The
// listing shows such sections as they are.
std::optional<ImageProblem> SectionWalk::overlap(int index, const CoffSectionHeader& header,
                                                 std::uint32_t sizeInWords) {
    const std::uint64_t begin = header.rawDataPosition;
    const std::uint64_t end = begin + std::uint64_t{sizeInWords} * BYTES_PER_WORD;
    if (begin < headersEnd_)
        return ImageProblem{sectionPart(index, header), WordsInHeaders{}};
    // The earlier words that begin first at or after `begin`, and those
    // before them: none of the rest can reach into [begin, end) without
    // overlapping one of these two.
    const auto after = dumpedWords_.lower_bound(begin);
    const auto shared = [&](const DumpedWords& earlier) {
        return ImageProblem{sectionPart(index, header),
                            WordsShared{sectionPart(earlier.index, earlier.name)}};
    };
    if (after != dumpedWords_.begin() && std::prev(after)->second.end > begin)
        return shared(std::prev(after)->second);
    if (after != dumpedWords_.end() && after->first < end)
        return shared(after->second);
    dumpedWords_.emplace_hint(after, begin, DumpedWords{end, index, header.name});
    return std::nullopt;
}

std::optional<ImageProblem> SectionWalk::dumpSection(int index, const CoffSectionHeader& header,
                                                     std::uint32_t sizeInWords) {
    if (writer_)
        writer_->writeSectionLine(header.name);
    std::uint32_t wordsDone = 0;
    while (wordsDone < sizeInWords) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeInWords - wordsDone, MAX_BLOCK_WORDS));
        const auto bytes = std::span(blockBytes_).first(std::size_t{count} * BYTES_PER_WORD);
        const std::uint64_t offset =
            std::uint64_t{header.rawDataPosition} + std::uint64_t{wordsDone} * BYTES_PER_WORD;
        auto namePart = [&] {
            return "words " + std::to_string(wordsDone) + "-" + std::to_string(wordsDone + count - 1) +
                   " of " + sectionPart(index, header);
        };
        if (auto problem = readExactly(bytes, offset, namePart))
            return problem;

        // Word i is bytes 2i and 2i + 1, low byte first, whatever the host's order.
        LittleEndianReader(bytes).u16s(0, std::span(blockWords_).first(count));

        if (writer_)
            writer_->write(BootBlock{0, count, header.physicalAddress + wordsDone, header.page, blockWords_});
        wordsDone += count;
    }
    return std::nullopt;
}

} // namespace secdump
