/*
 * Pauses and starts threads through the Win32 API; the fork does nothing here.
 */
#include "stand_in_host.h"

#include <windows.h>

void standInPauseAMillisecond(void) { Sleep(1); }

static void (*threadRuns)(void);

static DWORD WINAPI runThe(LPVOID unused) {
    (void)unused;
    threadRuns();
    return 0;
}

void standInStartThread(void (*run)(void)) {
    HANDLE thread = NULL;
    threadRuns = run;
    thread = CreateThread(NULL, 0, runThe, NULL, 0, NULL);
    /* Closing the handle leaves the thread running; nothing waits for it. */
    if (thread)
        CloseHandle(thread);
}

void standInForkAnExit(int code) { (void)code; }
