/*
 * Settles which refusal stands once the text has been read twice, the second reading's verdict
 * going before the reader's own.
 */
#include "load/second_reading.h"

namespace hostload {
namespace {

constexpr const char* CHANGED_WHILE_READ =
    "the file changed while it was read (a secdump run writing it, say): load it again once it is complete";

} // namespace

std::optional<BootTextRefusal> readTheTextAgain(ByteSource& bootText, const BootTextReader& reader,
                                                BootTextReader::Next last) {
    const SecondReading again = bootText.readAgain();
    switch (again.verdict) {
    case SecondReading::Verdict::Alike:
        break;
    case SecondReading::Verdict::Changed:
        return BootTextRefusal{WHOLE_TEXT, CHANGED_WHILE_READ};
    case SecondReading::Verdict::Failed:
        return BootTextRefusal{WHOLE_TEXT, readFailure(again.failure)};
    }
    // Reached only when both readings were alike, so a refusal passed on here describes a text
    // that did not change in between.
    if (last == BootTextReader::Next::Refused)
        return reader.refusal();
    return std::nullopt;
}

} // namespace hostload
