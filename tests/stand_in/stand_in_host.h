/* The stand-in's calls that differ by host, one half a host
 * (stand_in_host_posix.c, stand_in_host_win32.c): a pause of at least a
 * millisecond, for a call that takes its time; a thread of its own, which
 * runs `run`; and (POSIX; nothing elsewhere) a child forked, which calls
 * exit(code), and waited for. */
#pragma once

void standInPauseAMillisecond(void);
void standInStartThread(void (*run)(void));
void standInForkAnExit(int code);
