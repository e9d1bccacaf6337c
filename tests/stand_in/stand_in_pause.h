/* The stand-in's one call that differs by host, one half a host
 * (stand_in_pause_posix.c, stand_in_pause_win32.c): a pause of at least a
 * millisecond, for a call that takes its time. */
#pragma once

void standInPauseAMillisecond(void);
