#include "load/board_session.h"

#include "load/alternate_hex.h"

#include <string>

namespace hostload {

struct BoardSession::Step {
    const char* progress;
    const char* failureText;
    bool (*run)(BoardSession& session);
};

namespace {

// A failed write, named for the line on standard error: the words are
// built only then, out of the pages that a load runs through.
[[gnu::cold]] LoadFailure blockWriteFailed(std::size_t words, std::uint32_t destination) {
    return {LoadFailure::Kind::Write,
            "evmdsk54x_hpi_write failed for the block of " + alternateHex(words) + " words at " +
                alternateHex(destination),
            WHOLE_TEXT};
}
[[gnu::cold]] LoadFailure entryWriteFailed() {
    return {LoadFailure::Kind::Write,
            "evmdsk54x_hpi_write_single failed for the entry address " + alternateHex(BOOT_ENTRY_ADDRESS) +
                " at location 0x007f",
            WHOLE_TEXT};
}

// The calls' constant arguments, passed for the same reason as the board
// settings (board_session.h); only flash access's is known by its effect.
constexpr std::int32_t OPEN_CONSTANT = 1;
constexpr std::int32_t RESET_CONSTANT = 0; // also of taking the DSP out of reset
constexpr std::int32_t FLASH_ACCESS_OFF = 0;
constexpr std::int32_t BLOCK_WRITE_CONSTANT1 = 0;
constexpr std::int32_t BLOCK_WRITE_CONSTANT2 = 0;
constexpr std::int32_t ENTRY_WRITE_CONSTANT1 = 1;
constexpr std::int32_t ENTRY_WRITE_CONSTANT2 = 0;

} // namespace

std::optional<LoadFailure> BoardSession::runSteps(std::span<const Step> steps) {
    for (const Step& step : steps) {
        out_ << step.progress;
        if (!step.run(*this))
            return LoadFailure{LoadFailure::Kind::BoardStep, step.failureText, WHOLE_TEXT};
    }
    return std::nullopt;
}

std::optional<LoadFailure> BoardSession::dsk_init() {
    static constexpr Step OPEN_STEPS[] = {
        {FIRST_STEP, "evmdsk54x_open failed",
         [](BoardSession& s) {
             s.boardHandle_ = s.driver_.evmdsk54x_open(s.port_.address, BOARD_OPEN_SECOND_ARG,
                                                       BOARD_OPEN_THIRD_ARG, OPEN_CONSTANT);
             return s.boardHandle_ != -1; // 0 and other negative handles are valid
         }},
        {"\n**   Opening HPI", "evmdsk54x_hpi_open failed",
         [](BoardSession& s) {
             s.hpiHandle_ = s.driver_.evmdsk54x_hpi_open(s.boardHandle_);
             return s.hpiHandle_ != 0;
         }},
        {"\n**    Resetting DSP", "evmdsk54x_reset_dsp failed",
         [](BoardSession& s) { return s.driver_.evmdsk54x_reset_dsp(s.boardHandle_, RESET_CONSTANT) != 0; }},
        {"\n**    Taking DSP out of reset", "evmdsk54x_unreset_dsp failed",
         [](BoardSession& s) {
             return s.driver_.evmdsk54x_unreset_dsp(s.boardHandle_, RESET_CONSTANT) != 0;
         }},
        {"\n**    Disabling FLASH access", "evmdsk54x_flash_access failed",
         [](BoardSession& s) {
             return s.driver_.evmdsk54x_flash_access(s.boardHandle_, FLASH_ACCESS_OFF) != 0;
         }},
    };
    if (auto failure = runSteps(OPEN_STEPS)) {
        // Only a failed open leaves the handle at -1: the board may be elsewhere.
        if (boardHandle_ == -1)
            failure->text.append("\n").append(portHint(port_)).append("\n");
        return failure;
    }
    out_ << "\n**    DSK Init Passed\n\n";
    return std::nullopt;
}

std::optional<LoadFailure> BoardSession::dsk_close() {
    static constexpr Step CLOSE_STEPS[] = {
        {"**      Closing HPI\n", "evmdsk54x_hpi_close failed\n",
         [](BoardSession& s) { return s.driver_.evmdsk54x_hpi_close(s.hpiHandle_) != 0; }},
        {"**      Closing DSK communication channel\n", "evmdsk54x_close failed\n",
         [](BoardSession& s) { return s.driver_.evmdsk54x_close(s.boardHandle_) != 0; }},
    };
    return runSteps(CLOSE_STEPS);
}

bool BoardSession::hpiWrite(std::span<const std::uint16_t> words, std::uint32_t destination) {
    // The driver reads the count through a pointer: a variable of its own,
    // so that nothing the driver does to it reaches the reader's block.
    auto count = static_cast<std::int32_t>(words.size());
    return driver_.evmdsk54x_hpi_write(hpiHandle_, words.data(), &count, destination, BLOCK_WRITE_CONSTANT1,
                                       BLOCK_WRITE_CONSTANT2) != 0;
}

std::optional<LoadFailure> BoardSession::writeBlock(std::span<const std::uint16_t> words,
                                                    std::uint32_t destination) {
    const std::uint64_t end = std::uint64_t{destination} + words.size();
    bool written = false;
    if (destination <= BOOT_ENTRY_LOCATION && BOOT_ENTRY_LOCATION < end) {
        // The DSP starts on the first nonzero word at its entry location, so
        // a block's own word there would start it before the rest is
        // written. The entry write puts its word there anyway: the block
        // goes without it, as the words before it and the words after it.
        const std::size_t before = BOOT_ENTRY_LOCATION - destination;
        const auto after = words.subspan(before + 1);
        written = (before == 0 || hpiWrite(words.first(before), destination)) &&
                  (after.empty() || hpiWrite(after, BOOT_ENTRY_LOCATION + 1));
    } else {
        written = hpiWrite(words, destination);
    }
    if (written)
        return std::nullopt;
    return blockWriteFailed(words.size(), destination);
}

std::optional<LoadFailure> BoardSession::writeEntryPoint() {
    const std::uint16_t entryValue = BOOT_ENTRY_ADDRESS;
    if (driver_.evmdsk54x_hpi_write_single(hpiHandle_, &entryValue, BOOT_ENTRY_LOCATION,
                                           ENTRY_WRITE_CONSTANT1, ENTRY_WRITE_CONSTANT2) != 0)
        return std::nullopt;
    return entryWriteFailed();
}

} // namespace hostload
