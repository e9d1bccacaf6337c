// The walk over a COFF image: header lines, the section table, the entry
// address, and every loadable section handed to the block writer in blocks.
#pragma once

#include "boot_text/boot_text_writer.h"
#include "coff/coff_records.h"
#include "coff/image_problem.h"
#include "coff/image_source.h"
#include "listing/section_listing.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace secdump {

struct WalkResult {
    std::uint32_t entryAddress = 0;
    // Set when the walk stopped short: the image is cut short or cannot be
    // read, or holds a section that no boot text can carry.
    std::optional<ImageProblem> problem;
};

// What the walk does with one section.
struct SectionRole {
    std::uint32_t sizeInWords = 0; // as listed, and as dumped
    enum class Words {
        Listed,         // only listed
        Dumped,         // its words read, and handed to the block writer block by block
        ImpossibleSize, // listed: a size negative as a signed number, which no boot text may carry
    } words = Words::Listed;
    bool givesEntryAddress = false; // its physical address is the run's entry address
};
// The one rule for which sections are dumped and which gives the entry
// address; `index` counts the sections from 1.
SectionRole roleOf(int index, const CoffSectionHeader& header);

// Lists the image on `listing` and hands each block of each dumped section
// to `writer`, the boot text's. Without a writer (a run without a boot
// text) the dumped sections' words are read all the same, so that the
// listing and its failures are those of a run with one, and only what a
// boot text alone cannot carry, such as an object file, is let pass.
// `imagePath` only names the image in the "App File" line. `version` is
// the layout answered at the prompt; without one, the walk reads the
// headers in the layout that the image's version identifier names, and
// refuses an image whose identifier names none. A walk runs once.
class SectionWalk {
public:
    SectionWalk(ImageSource& image, const std::string& imagePath, std::optional<CoffVersion> version,
                BlockWriter* writer, std::ostream& listing)
        : image_(image), imagePath_(imagePath), version_(version), writer_(writer), listing_(listing) {}

    WalkResult run();

private:
    // `namePart` says which part of the image the bytes are; it is only
    // called when the read fails.
    template <typename NamePart>
    std::optional<ImageProblem> readExactly(std::span<std::uint8_t> into, std::uint64_t offset,
                                            const NamePart& namePart);
    std::optional<ImageProblem> fileHeaderRefusal(const CoffFileHeader& header) const;
    std::optional<ImageProblem> refusal(int index, const CoffSectionHeader& header, const SectionRole& role);
    std::optional<ImageProblem> overlap(int index, const CoffSectionHeader& header,
                                        std::uint32_t sizeInWords);
    std::optional<ImageProblem> dumpSection(int index, const CoffSectionHeader& header,
                                            std::uint32_t sizeInWords);

    ImageSource& image_;
    const std::string& imagePath_;
    std::optional<CoffVersion> version_; // once the file header is read, the one the walk reads in
    SectionHeaderLayout layout_{};
    BlockWriter* writer_; // none: no boot text
    SectionListing listing_;
    std::array<std::uint8_t, MAX_BLOCK_WORDS * BYTES_PER_WORD> blockBytes_{};
    std::array<std::uint16_t, MAX_BLOCK_WORDS> blockWords_{};
    std::uint64_t headersEnd_ = 0; // the offset that the last section header ends at
    // The bytes that dumped sections' words take, from where they begin to
    // where they end, with the section: at most 65535, none of them
    // overlapping another.
    struct DumpedWords {
        std::uint64_t end;
        int index;
        std::string name; // as in the header: no longer than 8 bytes, and held in place
    };
    std::map<std::uint64_t, DumpedWords> dumpedWords_;
};

} // namespace secdump
