/*
 * Turns an ImageProblem into the one line shown to the user. describeProblem tests the variant's
 * alternatives in turn and returns at the one it holds: "Cannot read" begins the lines about
 * getting at the bytes, "Cannot dump" those about what the image contains.
 */
#include "image_problem.h"

#include "shown_name.h"

#include <cinttypes>
#include <cstdio>

namespace secdump {
namespace {

// Text beyond 199 characters is cut off. The arguments have to match the format's conversions in
// number and type.
template <typename... Arguments> std::string formatted(const char* format, Arguments... arguments) {
    char text[200]; // numbers and fixed words: the names go around it
    std::snprintf(text, sizeof text, format, arguments...);
    return text;
}

} // namespace

std::string describeProblem(const std::string& imagePath, const ImageProblem& problem) {
    const std::string image = shownName(imagePath);
    const std::string& part = problem.part;
    if (const auto* cut = std::get_if<CutShort>(&problem.what))
        return "Cannot read " + image + ": " + part +
               formatted(" at offset %" PRIu64 ": only %zu of %zu bytes present\n", cut->offset, cut->present,
                         cut->wanted);
    if (const auto* failed = std::get_if<ReadFailed>(&problem.what))
        return "Cannot read " + image + ": " + part + formatted(" at offset %" PRIu64 ": ", failed->offset) +
               errorReasonText(failed->error) + "\n";
    if (std::holds_alternative<ImageChanged>(problem.what))
        return "Cannot read " + image +
               ": it changed while secdump read it (another program wrote it during the run): "
               "run secdump again once it is complete\n";
    if (std::holds_alternative<WordsInHeaders>(problem.what))
        return "Cannot dump " + image + ": the words of " + part + " lie in the image's headers\n";
    if (const auto* shared = std::get_if<WordsShared>(&problem.what))
        return "Cannot dump " + image + ": the words of " + part +
               " share bytes of the image with those of " + shared->earlierPart + "\n";
    // For 32 words at 0xFFFFFFF0 the line ends in "its 32 words begin at 0xFFFFFFF0": the count is
    // decimal, the address hexadecimal.
    if (const auto* past = std::get_if<PastLastAddress>(&problem.what))
        return "Cannot dump " + image + ": " + part +
               formatted(" runs past the last DSP address 0xFFFFFFFF: its %" PRIu32
                         " words begin at 0x%" PRIX32 "\n",
                         past->words, past->address);
    if (const auto* size = std::get_if<ImpossibleSize>(&problem.what))
        return "Cannot dump " + image + ": " + part +
               formatted(" has a size of 0x%" PRIX32 " words, which no DSP memory holds\n", size->words);
    // The one alternative left. std::get throws for any other, so a new alternative needs its own
    // test above this line.
    const auto& name = std::get<UnwritableName>(problem.what);
    return "Cannot dump " + image + ": the name of " + part +
           formatted(" holds the control character 0x%02X, which a boot text cannot carry\n", name.character);
}

} // namespace secdump
