#include "coff/image_problem.h"

#include "listing/shown_name.h"

#include <cinttypes>
#include <cstdio>
#include <variant>

namespace secdump {
namespace {

template <typename... Arguments> std::string formatted(const char* format, Arguments... arguments) {
    // snprintf cuts anything past 199 characters without an error, so a longer message or a %s
    // argument of open length does not belong here.
    char text[200]; // numbers and fixed words: the names go around it
    std::snprintf(text, sizeof text, format, arguments...);
    return text;
}

// The cases of a visit, one lambda each.
template <typename... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
// Lets the compiler work out Cases from the lambdas in the braces, whose types have no names to
// write out.
template <typename... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace

std::string describeProblem(const std::string& imagePath, const ImageProblem& problem) {
    const std::string image = shownName(imagePath);
    const std::string& part = problem.part;
    // One case for each problem: a problem without its words does not compile.
    const auto words = Overloaded{
        [&](const CutShort& cut) {
            return "Cannot read " + image + ": " + part +
                   formatted(" at offset %" PRIu64 ": only %zu of %zu bytes present\n", cut.offset,
                             cut.present, cut.wanted);
        },
        [&](const ReadFailed& failed) {
            return "Cannot read " + image + ": " + part +
                   formatted(" at offset %" PRIu64 ": ", failed.offset) + errorReasonText(failed.error) +
                   "\n";
        },
        [&](const ImageChanged&) {
            return "Cannot read " + image +
                   ": it changed while secdump read it (another program wrote it during the run): "
                   "run secdump again once it is complete\n";
        },
        [&](const WordsInHeaders&) {
            return "Cannot dump " + image + ": the words of " + part + " lie in the image's headers\n";
        },
        [&](const WordsShared& shared) {
            return "Cannot dump " + image + ": the words of " + part +
                   " share bytes of the image with those of " + shared.earlierPart + "\n";
        },
        [&](const PastLastAddress& past) {
            return "Cannot dump " + image + ": " + part +
                   formatted(" runs past the last DSP address 0xFFFFFFFF: its %" PRIu32
                             " words begin at 0x%" PRIX32 "\n",
                             past.words, past.address);
        },
        [&](const ImpossibleSize& size) {
            return "Cannot dump " + image + ": " + part +
                   formatted(" has a size of 0x%" PRIX32 " words, which no DSP memory holds\n", size.words);
        },
        [&](const UnwritableName& name) {
            return "Cannot dump " + image + ": the name of " + part +
                   formatted(" holds the control character 0x%02X, which a boot text cannot carry\n",
                             name.character);
        },
        [&](const OtherLayout& other) {
            return image +
                   formatted(" is a COFF%d image (its version identifier is 0x%04X): answer %d at the "
                             "prompt, not %d\n",
                             static_cast<int>(other.named), static_cast<unsigned>(other.versionId),
                             static_cast<int>(other.named), static_cast<int>(other.answered));
        },
        [&](const NoLayoutNamed& none) {
            return image +
                   formatted(" names no section-header layout (its version identifier is 0x%04X, not 0x00C1 "
                             "for COFF1 or 0x00C2 for COFF2): run secdump without --batch and choose the "
                             "layout at the prompt\n",
                             static_cast<unsigned>(none.versionId));
        },
        [&](const NotLinked&) { return image + " is an object file, not a linked image: link it first\n"; },
    };
    return std::visit(words, problem.what);
}

} // namespace secdump
