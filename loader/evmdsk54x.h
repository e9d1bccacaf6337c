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
 * typed as declared here. On 32-bit Windows it calls through a thunk that
 * serves cdecl and stdcall alike.
 *
 * EVMDSK54X_CALL is the functions' calling convention as a library built
 * with this header exports them: stdcall on 32-bit x86 when
 * EVMDSK54X_STDCALL is defined (the simulated board's stdcall builds),
 * else the host's one convention. */
#ifndef EVMDSK54X_H
#define EVMDSK54X_H

#include <stdint.h>

#if defined(_WIN32) && defined(EVMDSK54X_BUILDING_LIBRARY)
#define EVMDSK54X_API __declspec(dllexport)
#elif defined(_WIN32)
#define EVMDSK54X_API __declspec(dllimport)
#elif defined(EVMDSK54X_BUILDING_LIBRARY)
#define EVMDSK54X_API __attribute__((visibility("default")))
#else
#define EVMDSK54X_API
#endif

#if defined(EVMDSK54X_STDCALL) && (defined(__i386__) || defined(_M_IX86))
#if defined(_WIN32)
#define EVMDSK54X_CALL __stdcall
#else
#define EVMDSK54X_CALL __attribute__((stdcall))
#endif
#else
#define EVMDSK54X_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
