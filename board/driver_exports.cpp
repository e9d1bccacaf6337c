// The nine functions of the driver library: one simulated board for the
// whole process, with its settings, journal and faults from the process
// environment.
#include <stdint.h>

// Exported, in the stdcall convention for the stdcall builds of 32-bit x86.
#if defined(_WIN32)
#define EVMDSK54X_API __declspec(dllexport)
#else
#define EVMDSK54X_API __attribute__((visibility("default")))
#endif
#if defined(EVMDSK54X_STDCALL) && defined(__i386__)
#define EVMDSK54X_CALL __attribute__((stdcall))
#else
#define EVMDSK54X_CALL
#endif

extern "C" {
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_open(uint16_t port, int32_t setting1, int32_t setting2,
                                                    int32_t constant);
EVMDSK54X_API uint32_t EVMDSK54X_CALL evmdsk54x_hpi_open(int32_t board);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_reset_dsp(int32_t board, int32_t constant);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_unreset_dsp(int32_t board, int32_t constant);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_flash_access(int32_t board, int32_t enable);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_hpi_write(uint32_t hpi, uint16_t* words, int32_t* count,
                                                         uint32_t destination, int32_t constant1,
                                                         int32_t constant2);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_hpi_write_single(uint32_t hpi, uint16_t* word,
                                                                uint32_t location, int32_t constant1,
                                                                int32_t constant2);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_hpi_close(uint32_t hpi);
EVMDSK54X_API int32_t EVMDSK54X_CALL evmdsk54x_close(int32_t board);
}

#include "simulated_driver.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* environmentValue(const char* name) { return std::getenv(name); }

board::SimulatedDriver& driver() {
    static board::SimulatedDriver instance(environmentValue);
    return instance;
}

// Once, at the first open: whoever runs the load must be able to tell a
// run on the simulation from one on the board.
void sayWhatThisIs() {
    static bool said = false;
    if (said)
        return;
    said = true;
    const std::string memory = board::memoryPath(environmentValue);
    const std::string where = memory.empty()
                                  ? "the DSP's memory lasts for this run only"
                                  : "the DSP's memory is the file " + memory + " (EVMDSK54X_MEMORY)";
    std::fprintf(stderr, "evmdsk54x: the simulated board, not a board's driver: no hardware is touched; %s\n",
                 where.c_str());
}

// Each exported function's work, with nothing thrown let out: no exception
// may cross into the program that called, which may be C, or C++ with a
// runtime of its own. Only running out of memory throws here; the call
// then fails with the function's failure value.
template <typename Result, typename Work> Result guarded(Result failure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

int32_t EVMDSK54X_CALL evmdsk54x_open(uint16_t port, int32_t setting1, int32_t setting2, int32_t constant) {
    return guarded(int32_t{-1}, [&] {
        sayWhatThisIs();
        return driver().evmdsk54x_open(port, setting1, setting2, constant);
    });
}

uint32_t EVMDSK54X_CALL evmdsk54x_hpi_open(int32_t board) {
    return guarded(uint32_t{0}, [&] { return driver().evmdsk54x_hpi_open(board); });
}

int32_t EVMDSK54X_CALL evmdsk54x_reset_dsp(int32_t board, int32_t constant) {
    return guarded(int32_t{0}, [&] { return driver().evmdsk54x_reset_dsp(board, constant); });
}

int32_t EVMDSK54X_CALL evmdsk54x_unreset_dsp(int32_t board, int32_t constant) {
    return guarded(int32_t{0}, [&] { return driver().evmdsk54x_unreset_dsp(board, constant); });
}

int32_t EVMDSK54X_CALL evmdsk54x_flash_access(int32_t board, int32_t enable) {
    return guarded(int32_t{0}, [&] { return driver().evmdsk54x_flash_access(board, enable); });
}

int32_t EVMDSK54X_CALL evmdsk54x_hpi_write(uint32_t hpi, uint16_t* words, int32_t* count,
                                           uint32_t destination, int32_t constant1, int32_t constant2) {
    return guarded(int32_t{0}, [&] {
        return driver().evmdsk54x_hpi_write(hpi, words, count, destination, constant1, constant2);
    });
}

int32_t EVMDSK54X_CALL evmdsk54x_hpi_write_single(uint32_t hpi, uint16_t* word, uint32_t location,
                                                  int32_t constant1, int32_t constant2) {
    return guarded(int32_t{0}, [&] {
        return driver().evmdsk54x_hpi_write_single(hpi, word, location, constant1, constant2);
    });
}

int32_t EVMDSK54X_CALL evmdsk54x_hpi_close(uint32_t hpi) {
    return guarded(int32_t{0}, [&] { return driver().evmdsk54x_hpi_close(hpi); });
}

int32_t EVMDSK54X_CALL evmdsk54x_close(int32_t board) {
    return guarded(int32_t{0}, [&] { return driver().evmdsk54x_close(board); });
}

} // extern "C"
