// The board behind the driver functions: opened and closed, an HPI opened
// and closed, a DSP held in reset or running, and the DSP's memory. A call
// with a handle this board did not hand out, or out of order, fails and
// changes nothing.
#pragma once

#include "dsp_memory.h"
#include "settings/board_settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace board {

// A nonzero word written to this location completes the boot: the DSP
// starts, whether the word came with a block write or a single write.
inline constexpr std::uint32_t BOOT_ENTRY_LOCATION = 0x7F;
// The HPI handle the board hands out, or the other one when the board's
// handle has the same value: any nonzero value unlike the board's will do.
inline constexpr std::uint32_t HPI_HANDLE = 0x4850;
inline constexpr std::uint32_t OTHER_HPI_HANDLE = 0x4851;

class SimulatedBoard {
public:
    // The handle, or -1. The board answers only at the port its settings
    // name. `problem` is set when the failure deserves a word to the user
    // (no board at that port; the memory file is busy or cannot be used).
    std::int32_t open(std::uint16_t port, const BoardSettings& settings, std::string& problem);
    std::uint32_t hpiOpen(std::int32_t board);
    bool resetDsp(std::int32_t board);
    bool unresetDsp(std::int32_t board);
    // Flash access is the board's own business: the call only checks the handle.
    bool flashAccess(std::int32_t board);
    bool hpiWrite(std::uint32_t hpi, const std::uint16_t* words, const std::int32_t* count,
                  std::uint32_t destination);
    bool hpiWriteSingle(std::uint32_t hpi, const std::uint16_t* word, std::uint32_t location);
    bool hpiClose(std::uint32_t hpi);
    bool close(std::int32_t board);

    bool isOpen() const { return open_; }
    bool hasStarted() const { return started_; }
    // HPI writes that succeeded after the DSP started: a load that starts
    // the DSP before its last write starts it on a partial program.
    std::uint64_t writesAfterStart() const { return writesAfterStart_; }
    // The DSP's memory while the board is open; memory for one run also
    // after it is closed, until the board is opened again.
    const DspMemory* memory() const { return memory_.get(); }

private:
    // Open, and `board` the handle it handed out.
    bool isOpenWith(std::int32_t board) const { return isOpen() && board == boardHandle_; }
    // The HPI open under `hpi`, and the DSP out of reset.
    bool takesWritesThrough(std::uint32_t hpi) const {
        return isOpen() && hpiOpen_ && hpi == hpiHandle_ && !dspInReset_;
    }
    // Stopped, and nothing written after a start: as at the open, and after every reset.
    void holdDspInReset();
    // After a write of `count` words from `destination` on has succeeded:
    // starts the DSP when it put a nonzero word at the entry location, and
    // counts the writes after the start.
    void afterWrite(const std::uint16_t* words, std::uint32_t count, std::uint32_t destination);

    bool open_ = false;
    std::unique_ptr<DspMemory> memory_;
    std::int32_t boardHandle_ = -1;
    std::uint32_t hpiHandle_ = 0;
    bool hpiOpen_ = false;
    bool dspInReset_ = true;
    bool started_ = false;
    std::uint64_t writesAfterStart_ = 0;
};

} // namespace board
