/*
 * Sleeps, starts a detached thread and forks a child to wait for, all with POSIX calls.
 */
#include "stand_in_host.h"

#include <pthread.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

void standInPauseAMillisecond(void) {
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, NULL);
}

static void (*threadRuns)(void);

static void* runThe(void* unused) {
    (void)unused;
    threadRuns();
    return NULL;
}

void standInStartThread(void (*run)(void)) {
    pthread_t thread;
    /* Set before the thread exists, since runThe reads it there. */
    threadRuns = run;
    if (pthread_create(&thread, NULL, runThe, NULL) == 0)
        pthread_detach(thread);
}

void standInForkAnExit(int code) {
    const pid_t child = fork();
    /* exit, unlike _exit, also runs the atexit handlers the child inherited. */
    if (child == 0)
        exit(code);
    if (child > 0)
        waitpid(child, NULL, 0);
}
