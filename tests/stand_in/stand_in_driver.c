/* A stand-in for a board maker's driver: plain C, carrying nothing of C++,
 * with its own declarations, as such a library comes. It drives no board:
 * each function succeeds exactly when it is given the arguments hostload
 * passes, in their order, so a call that arrives shuffled or cut fails.
 *
 * Built in several forms (tests/stand_in/CMakeLists.txt), which give
 * STAND_IN_EXPORT (the host's export attribute, empty for a DLL exported
 * through a .def file) and STAND_IN_CALL (stdcall for the 32-bit Windows
 * forms that take it, else empty), and may define:
 *   STAND_IN_WITHOUT_WRITES  lacks evmdsk54x_hpi_write and
 *                            evmdsk54x_hpi_write_single, as a library that
 *                            is not the board's driver would
 *   STAND_IN_UNRESOLVED      (POSIX) needs a function that nothing provides,
 *                            as a driver built against a runtime the host
 *                            lacks does
 *   STAND_IN_DEPENDENT       needs a library of its own
 *                            (stand_in_dependency.c), whose word it takes
 *                            for whether the board opens
 *
 *   STAND_IN_NAMES_ITSELF    exports the line by which the simulated board
 *                            says what it is (evmdsk54x_simulated_board),
 *                            with words of its own
 *   STAND_IN_THROWS          (built as C++, stand_in_throwing_driver.cpp)
 *                            throws from evmdsk54x_hpi_write when told to
 *
 * Every form ends the process from evmdsk54x_hpi_write when told to, as a
 * driver that gives up on a board may (from evmdsk54x_open instead for
 * STAND_IN_AT=open): with exit(N) for STAND_IN_EXIT=N, with quick_exit(N)
 * for STAND_IN_QUICK_EXIT=N where the C runtime has quick_exit (built with
 * STAND_IN_HAS_QUICK_EXIT), with abort() for STAND_IN_ABORT=1. It also
 * calls exit(N) as it is loaded for STAND_IN_LOAD_EXIT=N; for
 * STAND_IN_THREAD_EXIT=N, from a thread of its own that evmdsk54x_open
 * starts, once the file PATH that STAND_IN_EXIT_WHEN names exists (having
 * made PATH.exiting first); and (POSIX) from a
 * child it forks in the first evmdsk54x_hpi_write and waits for,
 * for STAND_IN_FORK_EXIT=N. As a board that takes its time, it holds the Nth
 * call of evmdsk54x_hpi_write, for STAND_IN_HOLD=PATH, until the file PATH.N
 * exists, having first made PATH.N.held, so that a test knows the call
 * runs; such a held call, and every call for STAND_IN_CALL_MS=M, takes at
 * least M milliseconds (20 when held). It prints STAND_IN_PRINT's value on
 * standard output through the C runtime in evmdsk54x_hpi_write, as a
 * driver that talks to its user may. When it is loaded it opens
 * STAND_IN_LOG's file for appending and keeps it open, as a driver that
 * keeps a log may. */
#include "stand_in_host.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PORT 0x378
#define BOARD 7
#define HPI 0x4321
#define ENTRY_ADDRESS 0x0500
#define ENTRY_LOCATION 0x7F

#ifdef STAND_IN_UNRESOLVED
int standInMissingPortAccess(void);
#endif
#ifdef STAND_IN_DEPENDENT
int standInDependencyWorks(void);
#endif

#ifdef STAND_IN_NAMES_ITSELF
STAND_IN_EXPORT extern const char evmdsk54x_simulated_board[];
/* One line is taken, up to its end. */
const char evmdsk54x_simulated_board[] = "a stand-in that names itself: no hardware is touched\nand not this";
#endif

/* The endings told, when `at` is where they are to happen. */
static void endWhenTold(const char* at) {
    const char* where = getenv("STAND_IN_AT");
    const char* code = getenv("STAND_IN_EXIT");
    if (strcmp(where ? where : "write", at) != 0)
        return;
    if (code)
        exit(atoi(code));
#ifdef STAND_IN_HAS_QUICK_EXIT
    code = getenv("STAND_IN_QUICK_EXIT");
    if (code)
        quick_exit(atoi(code));
#endif
    if (getenv("STAND_IN_ABORT"))
        abort();
#ifdef STAND_IN_THROWS
    standInThrowWhenTold();
#endif
}

__attribute__((constructor)) static void endAsLoaded(void) {
    const char* code = getenv("STAND_IN_LOAD_EXIT");
    if (code)
        exit(atoi(code));
}

#ifndef STAND_IN_WITHOUT_WRITES
static int exists(const char* path) {
    FILE* file = fopen(path, "r");
    if (file)
        fclose(file);
    return file != NULL;
}

/* Says it is about to exit by the file PATH.exiting. */
static void exitOnceTheFileIsThere(void) {
    const char* when = getenv("STAND_IN_EXIT_WHEN");
    char exiting[4096 + 16];
    FILE* marker = NULL;
    while (!exists(when))
        standInPauseAMillisecond();
    snprintf(exiting, sizeof exiting, "%s.exiting", when);
    marker = fopen(exiting, "w");
    if (marker)
        fclose(marker);
    exit(atoi(getenv("STAND_IN_THREAD_EXIT")));
}

static void holdWhenTold(void) {
    static unsigned long calls = 0;
    const char* hold = getenv("STAND_IN_HOLD");
    const char* callMilliseconds = getenv("STAND_IN_CALL_MS");
    long milliseconds = callMilliseconds ? atol(callMilliseconds) : 0;
    char until[4096];
    char held[4096 + 8];
    ++calls;
    if (hold) {
        FILE* marker = NULL;
        snprintf(until, sizeof until, "%s.%lu", hold, calls);
        snprintf(held, sizeof held, "%s.held", until);
        marker = fopen(held, "w");
        if (marker)
            fclose(marker);
        while (!exists(until))
            standInPauseAMillisecond();
        if (milliseconds < 20)
            milliseconds = 20;
    }
    /* At least that long: a millisecond's pause may take longer. */
    for (; milliseconds > 0; --milliseconds)
        standInPauseAMillisecond();
}

#endif

/* Opened when the library is loaded, before any of its functions is called. */
static FILE* keptLog;
__attribute__((constructor)) static void openTheLogWhenTold(void) {
    const char* path = getenv("STAND_IN_LOG");
    if (path)
        keptLog = fopen(path, "a");
}

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_open(uint16_t port, int32_t setting1, int32_t setting2,
                                                     int32_t constant) {
#ifdef STAND_IN_UNRESOLVED
    if (standInMissingPortAccess() != 0)
        return -1;
#endif
#ifdef STAND_IN_DEPENDENT
    if (!standInDependencyWorks())
        return -1;
#endif
    endWhenTold("open");
#ifndef STAND_IN_WITHOUT_WRITES
    if (getenv("STAND_IN_THREAD_EXIT"))
        standInStartThread(exitOnceTheFileIsThere);
#endif
    return port == PORT && setting1 == 2 && setting2 == 1 && constant == 1 ? BOARD : -1;
}

STAND_IN_EXPORT uint32_t STAND_IN_CALL evmdsk54x_hpi_open(int32_t board) { return board == BOARD ? HPI : 0; }

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_reset_dsp(int32_t board, int32_t constant) {
    return board == BOARD && constant == 0;
}

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_unreset_dsp(int32_t board, int32_t constant) {
    return board == BOARD && constant == 0;
}

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_flash_access(int32_t board, int32_t enable) {
    return board == BOARD && enable == 0;
}

#ifndef STAND_IN_WITHOUT_WRITES
STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_hpi_write(uint32_t hpi, uint16_t* words, int32_t* count,
                                                          uint32_t destination, int32_t constant1,
                                                          int32_t constant2) {
    static int calls = 0;
    (void)destination;
    if (getenv("STAND_IN_PRINT"))
        printf("%s", getenv("STAND_IN_PRINT"));
    holdWhenTold();
    endWhenTold("write");
    if (++calls == 1 && getenv("STAND_IN_FORK_EXIT"))
        standInForkAnExit(atoi(getenv("STAND_IN_FORK_EXIT")));
    return hpi == HPI && words && count && *count >= 0 && constant1 == 0 && constant2 == 0;
}

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_hpi_write_single(uint32_t hpi, uint16_t* word,
                                                                 uint32_t location, int32_t constant1,
                                                                 int32_t constant2) {
    return hpi == HPI && word && *word == ENTRY_ADDRESS && location == ENTRY_LOCATION && constant1 == 1 &&
           constant2 == 0;
}
#endif

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_hpi_close(uint32_t hpi) { return hpi == HPI; }

STAND_IN_EXPORT int32_t STAND_IN_CALL evmdsk54x_close(int32_t board) { return board == BOARD; }
