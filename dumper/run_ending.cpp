#include "run_ending.h"

#include "listing/formatted_print.h"

#include <iostream>

namespace secdump {
namespace {

constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_LAYOUT = 1; // nothing was dumped, and a script must see it
constexpr int EXIT_FAILED = -1;
constexpr int BATCH_EXIT_COMPLETED = 0;
constexpr int BATCH_EXIT_FAILED = 1;
constexpr int BATCH_EXIT_USAGE = 2;

} // namespace

Failure refusal(std::string printed) {
    std::string told = printed.substr(0, printed.find('\n'));
    // After the program's name the line reads on in lower case.
    constexpr std::string_view CANNOT = "Cannot ";
    if (told.starts_with(CANNOT))
        told[0] = 'c';
    return {Failure::Kind::Run, std::move(printed), std::move(told)};
}

void tell(std::ostream& out, std::string_view printed, std::string_view told) {
    out << printed;
    out.flush();
    if (!told.empty())
        print(std::cerr, "secdump: %.*s\n", static_cast<int>(told.size()), told.data());
}

int exitStatus(const Ending& ending, bool batch) {
    if (const auto* completed = std::get_if<Completed>(&ending))
        return batch ? BATCH_EXIT_COMPLETED : static_cast<int>(completed->entryAddress);
    switch (std::get<Failure>(ending).kind) {
    case Failure::Kind::Usage:
        return batch ? BATCH_EXIT_USAGE : EXIT_USAGE;
    case Failure::Kind::NoLayout:
        return batch ? BATCH_EXIT_FAILED : EXIT_NO_LAYOUT;
    case Failure::Kind::Run:
        break;
    }
    return batch ? BATCH_EXIT_FAILED : EXIT_FAILED;
}

} // namespace secdump
