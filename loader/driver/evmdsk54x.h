// The board driver library's nine functions, as hostload calls them.
//
// Handles are opaque 32-bit values. evmdsk54x_open fails only with -1,
// evmdsk54x_hpi_open with 0, every other function with 0. Counts and
// addresses are in 16-bit DSP words, which the library only reads. `port` is
// the I/O base address of the board's port, `setting1` and `setting2` the
// board settings that go with it (board_session.h), each `constant` passed
// the same on every call; `enable` 0 turns flash access off. No calling
// convention: the calls go through resolved addresses (library_driver.h).
#pragma once

#include <cstdint>

extern "C" {

int32_t evmdsk54x_open(uint16_t port, int32_t setting1, int32_t setting2, int32_t constant);
uint32_t evmdsk54x_hpi_open(int32_t board);
int32_t evmdsk54x_reset_dsp(int32_t board, int32_t constant);
int32_t evmdsk54x_unreset_dsp(int32_t board, int32_t constant);
int32_t evmdsk54x_flash_access(int32_t board, int32_t enable);
int32_t evmdsk54x_hpi_write(uint32_t hpi, const uint16_t* words, int32_t* count, uint32_t destination,
                            int32_t constant1, int32_t constant2);
int32_t evmdsk54x_hpi_write_single(uint32_t hpi, const uint16_t* word, uint32_t location, int32_t constant1,
                                   int32_t constant2);
int32_t evmdsk54x_hpi_close(uint32_t hpi);
int32_t evmdsk54x_close(int32_t board);
}
