// How a run of secdump ends: completed, or failed with the words that tell
// it, and the exit status of each. Every failure is told from here, onto
// both standard streams, so that a log that keeps the listing apart from
// the errors still shows why a run failed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace secdump {

// A dump that completed, with its entry address; --version and --help
// complete with 0.
struct Completed {
    std::uint32_t entryAddress = 0;
};

struct Failure {
    enum class Kind { Usage, NoLayout, Run };
    Kind kind = Kind::Run;
    std::string printed; // onto standard output, byte for byte as it has always been; may be empty
    // After "secdump: " on standard error, without a line end: what failed,
    // and the system's reason where there is one. Empty only for a listing
    // that did not reach standard output, which secdumpMain tells anyway.
    std::string told;
};

using Ending = std::variant<Completed, Failure>;

// A failure whose line on standard output already says what failed:
// standard error tells it in the same words.
Failure refusal(std::string printed);

// `printed` onto `out`, the listing's stream, written out first, so that a
// log that joins the two streams has the error line after the listing;
// then "secdump: TOLD" on standard error, unless `told` is empty.
void tell(std::ostream& out, std::string_view printed, std::string_view told);

// Without --batch: the entry address (as much of it as the host keeps), 1
// for a usage error or no layout, -1 for any other failure. With --batch,
// on every host: 0 completed, 1 failed, 2 a usage error.
int exitStatus(const Ending& ending, bool batch);

} // namespace secdump
