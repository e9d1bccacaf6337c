// Runs the built hostload on a boot text, onto the simulated board (named
// by HOSTLOAD_DRIVER), whose memory file and journal live in the test's
// directory.
#pragma once

#include "process_runner.h"
#include "temp_dir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// What hostload prints when the board comes up.
inline const std::string BOARD_UP = "\n**   Initializing DSK communication channel"
                                    "\n**   Opening HPI"
                                    "\n**    Resetting DSP"
                                    "\n**    Taking DSP out of reset"
                                    "\n**    Disabling FLASH access"
                                    "\n**    DSK Init Passed\n\n";
// ...and when the load ends well.
inline const std::string ENTRY_AND_CLOSE = "**    Writing program entry point to complete HPI boot\n"
                                           "Entry point: 0x500 written at location 0x007f\n"
                                           "\nClosing...\n\n"
                                           "**      Closing HPI\n"
                                           "**      Closing DSK communication channel\n";

// What hostload prints when the board does not open at the default port.
inline const std::string OPEN_FAILED =
    "\n**   Initializing DSK communication channel!! Error:\nevmdsk54x_open failed\n"
    "The board was looked for at port 0x378 (the default); if it is attached elsewhere (0x278, 0x3BC, "
    "or the base a PCIe card was given), set HOSTLOAD_PORT to that port's I/O base address.\n";

// What hostload says on standard error before the entry write when no
// block writes the entry address 0x0500 (as in TWO_BLOCKS).
inline const std::string NO_ENTRY_ADDRESS_WARNING = "hostload: warning: no block writes the entry address "
                                                    "0x0500, so the DSP starts on whatever its memory holds "
                                                    "there\n";

// The journal of a board that comes up with the default handles.
inline const std::vector<std::string> BOARD_UP_CALLS = {
    "evmdsk54x_open port=0x378 2 1 1 -> 1",  "evmdsk54x_hpi_open board=1 -> 18512",
    "evmdsk54x_reset_dsp board=1 0 -> 1",    "evmdsk54x_unreset_dsp board=1 0 -> 1",
    "evmdsk54x_flash_access board=1 0 -> 1",
};
inline const std::vector<std::string> ENTRY_AND_CLOSE_CALLS = {
    "evmdsk54x_hpi_write_single hpi=18512 value=0x500 location=0x7f 1 0 -> 1 (DSP started)",
    "evmdsk54x_hpi_close hpi=18512 -> 1",
    "evmdsk54x_close board=1 -> 1",
};

struct LoadRun {
    int status = 0;
    std::string output;
    std::string errors;
    std::vector<std::string> journal; // one driver call a line
};

class BoardDir {
public:
    BoardDir() = default;
    const TempDir& dir() const { return dir_; }
    std::string memoryPath() const { return dir_.file("dsp.mem"); }
    std::string journalPath() const { return dir_.file("journal.txt"); }

    // What puts hostload onto this board, with extra board settings.
    ProcessOptions options(const std::map<std::string, std::string>& settings = {}) const;
    // Runs hostload with these arguments and extra board settings.
    LoadRun run(const std::vector<std::string>& arguments, const ProcessOptions& options) const;
    LoadRun run(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& settings = {}) const {
        return run(arguments, options(settings));
    }
    // Starts it and returns at once; each run's journal goes where
    // EVMDSK54X_TRACE in `settings` says (by default journalPath()).
    std::unique_ptr<RunningProcess> start(const std::vector<std::string>& arguments,
                                          const std::map<std::string, std::string>& settings = {}) const;
    // Writes `text` as boot.c byte for byte and loads it.
    LoadRun load(const std::string& text, const std::map<std::string, std::string>& settings = {}) const;

    // The memory file's words (empty when there is none).
    std::vector<std::uint16_t> memory() const;

private:
    TempDir dir_;
};

std::vector<std::string> lines(const std::string& text);
LoadRun loadRunOf(const ProcessResult& process, const std::string& journalPath);
std::vector<std::uint16_t> readMemoryFile(const std::string& path);
// Empty when the two memories are the same; else where they first differ,
// so that a failure shows that rather than two lists of thousands of words.
std::string firstDifference(const std::vector<std::uint16_t>& actual,
                            const std::vector<std::uint16_t>& expected);
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts);

} // namespace test_support
