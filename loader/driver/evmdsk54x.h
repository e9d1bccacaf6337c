/* The board driver library's nine functions, as hostload calls them.
 *
 * Handles are opaque 32-bit values. evmdsk54x_open fails only with -1;
 * evmdsk54x_hpi_open fails with 0; every other function returns 0 on
 * failure and nonzero on success. Word counts and addresses are in 16-bit
 * DSP words.
 *
 * What some arguments select inside the library is not documented where
 * hostload can see it, and their names say only what is known: `port` is
 * the I/O base address of the port the board is attached to; `setting1`
 * and `setting2` are the two board settings that go with it
 * (BOARD_OPEN_SECOND_ARG and BOARD_OPEN_THIRD_ARG, board_session.h); each
 * `constant` is a value that hostload passes the same on every call; and
 * `enable` 0 turns the board's flash access off. A library must accept the
 * values hostload passes (board_session.h says why these).
 *
 * hostload does not link against the library: it loads it when the board
 * is opened and calls these functions through the addresses it resolves,
 * typed as declared here. The declarations carry no calling convention:
 * on 32-bit Windows hostload calls through a thunk that serves cdecl and
 * stdcall alike, and every other host has one convention. */
#ifndef EVMDSK54X_H
#define EVMDSK54X_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t evmdsk54x_open(uint16_t port, int32_t setting1, int32_t setting2, int32_t constant);
uint32_t evmdsk54x_hpi_open(int32_t board);
int32_t evmdsk54x_reset_dsp(int32_t board, int32_t constant);
int32_t evmdsk54x_unreset_dsp(int32_t board, int32_t constant);
int32_t evmdsk54x_flash_access(int32_t board, int32_t enable);
int32_t evmdsk54x_hpi_write(uint32_t hpi, uint16_t* words, int32_t* count, uint32_t destination,
                            int32_t constant1, int32_t constant2);
int32_t evmdsk54x_hpi_write_single(uint32_t hpi, uint16_t* word, uint32_t location, int32_t constant1,
                                   int32_t constant2);
int32_t evmdsk54x_hpi_close(uint32_t hpi);
int32_t evmdsk54x_close(int32_t board);

#ifdef __cplusplus
}
#endif

#endif
