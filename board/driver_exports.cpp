// The nine driver functions over one simulated board per process, with the
// journal and the injected faults that the environment asks for.
#include "evmdsk54x.h"

#include "board_settings.h"
#include "call_journal.h"
#include "driver_function.h"
#include "simulated_board.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using board::DriverFunction;

const board::Environment PROCESS_ENVIRONMENT = [](const char* name) { return std::getenv(name); };

struct Driver {
    board::SimulatedBoard board;
    board::CallJournal journal{board::tracePath(PROCESS_ENVIRONMENT)};
    board::FaultPlan faults; // from the last open that read good settings
    std::array<std::uint64_t, board::DRIVER_FUNCTION_COUNT> calls{};
};

Driver& driver() {
    static Driver instance;
    return instance;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Counts the call, fails it when the fault plan says so, and journals it
// as "name arguments -> result".
template <typename Result, typename Body>
Result call(DriverFunction function, Result failure, const std::string& arguments, Body body) {
    Driver& d = driver();
    const std::uint64_t callNumber = ++d.calls[static_cast<std::size_t>(function)];
    const bool injected = d.faults.fails(function, callNumber);
    const Result result = injected ? failure : body(d.board);
    d.journal.record(std::string(board::nameOf(function)) + " " + arguments + " -> " +
                     std::to_string(result) + (injected ? " (injected)" : ""));
    return result;
}

std::int32_t asResult(bool success) { return success ? 1 : 0; }

void tellUser(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

} // namespace

extern "C" {

int32_t evmdsk54x_open(uint16_t port, int32_t second, int32_t third, int32_t fourth) {
    Driver& d = driver();
    const std::string arguments = "port=" + hex(port) + " " + std::to_string(second) + " " +
                                  std::to_string(third) + " " + std::to_string(fourth);
    auto settings = board::readBoardSettings(PROCESS_ENVIRONMENT);
    std::string problem;
    if (auto* error = std::get_if<board::SettingError>(&settings))
        problem = error->message;
    else if (!d.journal.usable())
        problem = "evmdsk54x: cannot append to the journal " + d.journal.path() +
                  " named by EVMDSK54X_TRACE";
    if (!problem.empty()) {
        ++d.calls[static_cast<std::size_t>(DriverFunction::Open)];
        tellUser(problem);
        d.journal.record(std::string(board::nameOf(DriverFunction::Open)) + " " + arguments + " -> -1");
        return -1;
    }
    const auto& good = std::get<board::BoardSettings>(settings);
    d.faults = good.faults;
    return call(DriverFunction::Open, std::int32_t{-1}, arguments, [&](board::SimulatedBoard& b) {
        std::string busy;
        const std::int32_t handle = b.open(port, good, busy);
        if (!busy.empty())
            tellUser(busy);
        return handle;
    });
}

uint32_t evmdsk54x_hpi_open(int32_t boardHandle) {
    return call(DriverFunction::HpiOpen, std::uint32_t{0}, "board=" + std::to_string(boardHandle),
                [&](board::SimulatedBoard& b) { return b.hpiOpen(boardHandle); });
}

int32_t evmdsk54x_reset_dsp(int32_t boardHandle, int32_t option) {
    return call(DriverFunction::ResetDsp, std::int32_t{0},
                "board=" + std::to_string(boardHandle) + " " + std::to_string(option),
                [&](board::SimulatedBoard& b) { return asResult(b.resetDsp(boardHandle)); });
}

int32_t evmdsk54x_unreset_dsp(int32_t boardHandle, int32_t option) {
    return call(DriverFunction::UnresetDsp, std::int32_t{0},
                "board=" + std::to_string(boardHandle) + " " + std::to_string(option),
                [&](board::SimulatedBoard& b) { return asResult(b.unresetDsp(boardHandle)); });
}

int32_t evmdsk54x_flash_access(int32_t boardHandle, int32_t enable) {
    return call(DriverFunction::FlashAccess, std::int32_t{0},
                "board=" + std::to_string(boardHandle) + " " + std::to_string(enable),
                [&](board::SimulatedBoard& b) { return asResult(b.flashAccess(boardHandle, enable)); });
}

int32_t evmdsk54x_hpi_write(uint32_t hpi, uint16_t* words, int32_t* count, uint32_t destination,
                            int32_t fifth, int32_t sixth) {
    const std::string shownCount = count ? std::to_string(*count) : std::string("null");
    return call(DriverFunction::HpiWrite, std::int32_t{0},
                "hpi=" + std::to_string(hpi) + " count=" + shownCount + " dest=" + hex(destination) +
                    " " + std::to_string(fifth) + " " + std::to_string(sixth),
                [&](board::SimulatedBoard& b) { return asResult(b.hpiWrite(hpi, words, count, destination)); });
}

int32_t evmdsk54x_hpi_write_single(uint32_t hpi, uint16_t* word, uint32_t location, int32_t fourth,
                                   int32_t fifth) {
    const std::string shownValue = word ? hex(*word) : std::string("null");
    return call(DriverFunction::HpiWriteSingle, std::int32_t{0},
                "hpi=" + std::to_string(hpi) + " value=" + shownValue + " location=" + hex(location) +
                    " " + std::to_string(fourth) + " " + std::to_string(fifth),
                [&](board::SimulatedBoard& b) { return asResult(b.hpiWriteSingle(hpi, word, location)); });
}

int32_t evmdsk54x_hpi_close(uint32_t hpi) {
    return call(DriverFunction::HpiClose, std::int32_t{0}, "hpi=" + std::to_string(hpi),
                [&](board::SimulatedBoard& b) { return asResult(b.hpiClose(hpi)); });
}

int32_t evmdsk54x_close(int32_t boardHandle) {
    return call(DriverFunction::Close, std::int32_t{0}, "board=" + std::to_string(boardHandle),
                [&](board::SimulatedBoard& b) { return asResult(b.close(boardHandle)); });
}

} // extern "C"
