/*
 * Turns environment variables into a BoardSettings, or into an error for the first one that does
 * not parse or is out of range. Each variable is looked up through the Environment function, so a
 * table can stand in for the process environment. One that is unset or empty keeps the default in
 * the struct.
 */
#include "settings/board_settings.h"

#include "settings/setting_number.h"

#include "port_value.h"

namespace board {
namespace {

std::string_view valueOf(const Environment& environment, const char* name) {
    const char* value = environment(name);
    return value ? std::string_view(value) : std::string_view{};
}

SettingError badValue(const char* name, std::string_view value, const std::string& expected) {
    return {std::string("evmdsk54x: bad value \"") + std::string(value) + "\" for " + name + ": " + expected};
}

} // namespace

std::variant<BoardSettings, SettingError> readBoardSettings(const Environment& environment) {
    BoardSettings settings;
    settings.memoryPath = memoryPath(environment);

    if (auto words = valueOf(environment, "EVMDSK54X_MEMORY_WORDS"); !words.empty()) {
        const auto number = parseSettingNumber(words);
        // Checked as 64 bits before the cast to 32, which would turn 0x100000001 into 1.
        if (!number || *number == 0 || *number > LARGEST_MEMORY_WORDS)
            return badValue("EVMDSK54X_MEMORY_WORDS", words,
                            "a number of words from 1 to " + std::to_string(LARGEST_MEMORY_WORDS));
        settings.memoryWords = static_cast<std::uint32_t>(*number);
    }

    if (auto list = valueOf(environment, "EVMDSK54X_FAIL"); !list.empty()) {
        auto faults = InjectedFaults::parse(list);
        if (!faults)
            return badValue("EVMDSK54X_FAIL", list,
                            "a comma-separated list of driver function names, each with an optional @N");
        settings.faults = std::move(*faults);
    }

    if (auto handle = valueOf(environment, "EVMDSK54X_OPEN_HANDLE"); !handle.empty()) {
        const auto number = parseSignedSettingNumber(handle);
        // Hexadecimal is read as a magnitude, not as a bit pattern: 0xFFFFFFFF is 4294967295 and
        // is refused as too large, while -0x80000000 is INT32_MIN and passes.
        if (!number || *number < INT32_MIN || *number > INT32_MAX || *number == -1)
            return badValue("EVMDSK54X_OPEN_HANDLE", handle,
                            "a signed 32-bit handle other than -1, which means failure");
        settings.openHandle = static_cast<std::int32_t>(*number);
    }

    if (auto port = valueOf(environment, "EVMDSK54X_PORT"); !port.empty()) {
        const auto address = port_value::parse(port);
        if (!address)
            return badValue("EVMDSK54X_PORT", port,
                            std::string("a port's I/O base address, ") + port_value::WANTED);
        settings.port = *address;
    }
    return settings;
}

Environment environmentOf(std::map<std::string, std::string> settings) {
    // The function owns the table, and the pointers it returns point into it: they hold only while
    // this copy of the function lives.
    return [settings = std::move(settings)](const char* name) -> const char* {
        const auto found = settings.find(name);
        return found == settings.end() ? nullptr : found->second.c_str();
    };
}

std::string tracePath(const Environment& environment) {
    // Copied out of the view, so the path does not depend on the environment's own storage.
    return std::string(valueOf(environment, "EVMDSK54X_TRACE"));
}

std::string memoryPath(const Environment& environment) {
    return std::string(valueOf(environment, "EVMDSK54X_MEMORY"));
}

} // namespace board
