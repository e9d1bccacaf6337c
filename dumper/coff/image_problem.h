// Why the walk stopped short of the image's end, carried from where it was
// found back to the front end, which prints it.
#pragma once

#include "coff/coff_records.h"
#include "host/host_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace secdump {

// The image ends before a part that the walk reads.
struct CutShort {
    std::uint64_t offset; // where in the image the part begins
    std::size_t wanted;   // bytes the part needs
    std::size_t present;  // bytes the image holds of it
};
// A read of the image failed.
struct ReadFailed {
    std::uint64_t offset;
    HostError error;
};
// The bytes that the walk read are not the image's bytes at its end:
// another program wrote the image during the run.
struct ImageChanged {};
// A dumped section whose words would run past the last DSP address, so
// that its blocks' destinations would wrap around to 0.
struct PastLastAddress {
    std::uint32_t address;
    std::uint32_t words;
};
// A dumped section whose name no boot text can carry.
struct UnwritableName {
    unsigned char character;
};
// A dumped section whose words lie in the bytes of the file header, the
// optional header or the section headers...
struct WordsInHeaders {};
// ...or in bytes that an earlier dumped section's words take: a text made
// of the same bytes over and over would have no bound but the sections'
// sizes.
struct WordsShared {
    std::string earlierPart; // that section, as `part` names a section
};
// A section, dumped but for its size, whose size has its top bit set.
struct ImpossibleSize {
    std::uint32_t words;
};
// The file header's version identifier names the layout that was not
// chosen at the prompt: read in the chosen one, the headers are garbage.
struct OtherLayout {
    std::uint16_t versionId;
    CoffVersion named;    // the layout the identifier names
    CoffVersion answered; // the layout chosen
};
// No layout was chosen, and the file header's version identifier names
// none.
struct NoLayoutNamed {
    std::uint16_t versionId;
};
// A boot text asked of a relocatable object: its header does not mark it
// executable, and its sections, never linked, all begin at address 0.
struct NotLinked {};

struct ImageProblem {
    std::string part; // "the file header", "section header 3", "section 2 (.data)", ...; none for a change
    std::variant<CutShort, ReadFailed, ImageChanged, PastLastAddress, UnwritableName, ImpossibleSize,
                 WordsInHeaders, WordsShared, OtherLayout, NoLayoutNamed, NotLinked>
        what;
};

// One line in the dumper's voice, naming the image (escaped as the listing
// shows names), the part and what is wrong.
std::string describeProblem(const std::string& imagePath, const ImageProblem& problem);

} // namespace secdump
