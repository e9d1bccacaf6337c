// The simulated board's settings, all from the environment.
#pragma once

#include "settings/injected_faults.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace board {

// As many words as a 16-bit address reaches; at most 8M words (a memory
// file of 16 MiB), for loads placed above that.
inline constexpr std::uint32_t DEFAULT_MEMORY_WORDS = 65536;
inline constexpr std::uint32_t LARGEST_MEMORY_WORDS = 8388608;
// What an open returns unless EVMDSK54X_OPEN_HANDLE says otherwise.
inline constexpr std::int32_t DEFAULT_OPEN_HANDLE = 1;
// The I/O base at which the board answers unless EVMDSK54X_PORT says
// otherwise: a PC's first parallel port, where a loader looks by default.
inline constexpr std::uint16_t DEFAULT_PORT = 0x378;

struct BoardSettings {
    std::string memoryPath;                           // EVMDSK54X_MEMORY; empty: memory for one run only
    std::uint32_t memoryWords = DEFAULT_MEMORY_WORDS; // EVMDSK54X_MEMORY_WORDS
    InjectedFaults faults;                            // EVMDSK54X_FAIL
    std::int32_t openHandle = DEFAULT_OPEN_HANDLE;    // EVMDSK54X_OPEN_HANDLE
    std::uint16_t port = DEFAULT_PORT;                // EVMDSK54X_PORT
};

// A setting with a bad value: one line that names it.
struct SettingError {
    std::string message;
};

using Environment = std::function<const char*(const char* name)>;

// Settings from a table of its own instead of the process environment: for
// a board in a test's or fuzz target's own process.
Environment environmentOf(std::map<std::string, std::string> settings);

std::variant<BoardSettings, SettingError> readBoardSettings(const Environment& environment);

// EVMDSK54X_TRACE, read on its own: the journal records calls made before
// the board's other settings are read.
std::string tracePath(const Environment& environment);

// EVMDSK54X_MEMORY, read on its own, to say where the memory is.
std::string memoryPath(const Environment& environment);

} // namespace board
