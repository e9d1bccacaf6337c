/*
 * Pauses through nanosleep for one million nanoseconds, that is one millisecond.
 */
#include "stand_in_pause.h"

#include <time.h>

void standInPauseAMillisecond(void) {
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, NULL);
}
