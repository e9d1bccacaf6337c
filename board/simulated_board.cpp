/*
 * Plays the part of a DSP board: it checks handles, keeps the board's memory and notes when the
 * DSP would start. open must succeed first, then hpiOpen gives the handle that the HPI writes
 * need. Successful writes go to the memory and then to afterWrite, which watches the boot entry
 * location. A call with a wrong handle or in the wrong state is refused with false, 0 or -1 and
 * changes nothing.
 */
#include "simulated_board.h"

#include "shown_number.h"

namespace board {

std::int32_t SimulatedBoard::open(std::uint16_t port, const BoardSettings& settings, std::string& problem) {
    // A second open is refused without touching the running board or `problem`.
    if (isOpen())
        return -1;
    if (port != settings.port) {
        // As a board at another port, or none, would be: not there. The
        // word says which port a run on the simulation should name.
        problem = "evmdsk54x: no board at port " + hex(port) + ": the simulated board answers at port " +
                  hex(settings.port) + " (EVMDSK54X_PORT)";
        return -1;
    }
    // close leaves the memory object in place, so one from an earlier opening is dropped before
    // the next is made.
    memory_.reset();
    std::unique_ptr<DspMemory> memory;
    if (settings.memoryPath.empty()) {
        memory = makeMemoryForOneRun(settings.memoryWords);
    } else {
        LockedFile::OpenError error = LockedFile::OpenError::None;
        std::string why;
        memory = openMemoryFile(settings.memoryPath, settings.memoryWords, error, why);
        if (!memory) {
            problem = error == LockedFile::OpenError::Busy
                          ? "evmdsk54x: the board is in use by another process (memory file " +
                                settings.memoryPath + ")"
                          : "evmdsk54x: cannot use the memory file " + settings.memoryPath +
                                " named by EVMDSK54X_MEMORY: " + why;
            return -1;
        }
    }
    // The board's state changes only once its memory is at hand, so a failure above leaves it
    // closed.
    memory_ = std::move(memory);
    open_ = true;
    boardHandle_ = settings.openHandle;
    // The board's handle can be chosen by a setting; should it equal the usual HPI handle, the
    // other value is used to tell the two apart.
    hpiHandle_ = static_cast<std::uint32_t>(boardHandle_) == HPI_HANDLE ? OTHER_HPI_HANDLE : HPI_HANDLE;
    hpiOpen_ = false;
    holdDspInReset();
    return boardHandle_;
}

// 0 stands for failure, which includes asking again while the HPI is already open.
std::uint32_t SimulatedBoard::hpiOpen(std::int32_t board) {
    if (!isOpenWith(board) || hpiOpen_)
        return 0;
    hpiOpen_ = true;
    return hpiHandle_;
}

bool SimulatedBoard::resetDsp(std::int32_t board) {
    if (!isOpenWith(board))
        return false;
    holdDspInReset();
    return true;
}

bool SimulatedBoard::unresetDsp(std::int32_t board) {
    if (!isOpenWith(board))
        return false;
    dspInReset_ = false;
    return true;
}

bool SimulatedBoard::flashAccess(std::int32_t board) { return isOpenWith(board); }

// Each reset, and each open, begins a fresh run: the start is forgotten and the count of later
// writes returns to zero. The memory's contents are not touched.
void SimulatedBoard::holdDspInReset() {
    dspInReset_ = true;
    started_ = false;
    writesAfterStart_ = 0;
}

void SimulatedBoard::afterWrite(const std::uint16_t* words, std::uint32_t count, std::uint32_t destination) {
    // Counts write calls, not words, and leaves out the write that started the DSP. Before the
    // start, a block beginning 2 words below the entry location reaches it with a count of 3 but
    // not of 2. Subtracting the destination, instead of adding the count to it, avoids overflow.
    if (started_) {
        ++writesAfterStart_;
        return;
    }
    // The DSP polls its entry location: it starts on the first nonzero word there.
    if (destination <= BOOT_ENTRY_LOCATION && BOOT_ENTRY_LOCATION - destination < count &&
        words[BOOT_ENTRY_LOCATION - destination] != 0)
        started_ = true;
}

bool SimulatedBoard::hpiWrite(std::uint32_t hpi, const std::uint16_t* words, const std::int32_t* count,
                              std::uint32_t destination) {
    // `count` is tested for null before it is read. A count of zero may come with null words, as
    // there is nothing to read from them.
    if (!takesWritesThrough(hpi) || count == nullptr || *count < 0 || (*count > 0 && words == nullptr))
        return false;
    const auto wordCount = static_cast<std::uint32_t>(*count);
    if (!memory_->write(destination, words, wordCount))
        return false;
    // Reached only when the memory took the write, so a refused block can neither start the DSP
    // nor be counted.
    afterWrite(words, wordCount, destination);
    return true;
}

bool SimulatedBoard::hpiWriteSingle(std::uint32_t hpi, const std::uint16_t* word, std::uint32_t location) {
    if (!takesWritesThrough(hpi) || word == nullptr || !memory_->write(location, word, 1))
        return false;
    afterWrite(word, 1, location);
    return true;
}

bool SimulatedBoard::hpiClose(std::uint32_t hpi) {
    if (!isOpen() || !hpiOpen_ || hpi != hpiHandle_)
        return false;
    hpiOpen_ = false;
    return true;
}

// Closes the HPI as well if it is still open. The start flag and write count are left as they are
// until the next open or reset.
bool SimulatedBoard::close(std::int32_t board) {
    if (!isOpenWith(board))
        return false;
    memory_->release(); // a memory file and its lock go with the board
    open_ = false;
    hpiOpen_ = false;
    return true;
}

} // namespace board
