/*
 * Pauses through the Windows Sleep call, which counts in milliseconds.
 */
#include "stand_in_pause.h"

#include <windows.h>

void standInPauseAMillisecond(void) { Sleep(1); }
