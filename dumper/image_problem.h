// Why the walk stopped short of the image's end, carried from where it was
// found back to the front end, which prints it.
#pragma once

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
    int error;
};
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
// A section, dumped but for its size, whose size has its top bit set.
struct ImpossibleSize {
    std::uint32_t words;
};

struct ImageProblem {
    std::string part; // "the file header", "section header 3", "section 2 (.data)", ...
    std::variant<CutShort, ReadFailed, PastLastAddress, UnwritableName, ImpossibleSize> what;
};

// One line in the dumper's voice, naming the image (escaped as the listing
// shows names), the part and what is wrong.
std::string describeProblem(const std::string& imagePath, const ImageProblem& problem);

} // namespace secdump
