// POSIX: a signal delivered to this thread every few microseconds for as
// long as one of these lives, with a handler that does nothing and does not
// restart what it interrupts, so that a blocking read or write returns
// early (EINTR, or fewer bytes than asked) again and again. For tests of
// the loops that must go on after that. Threads that must not be
// interrupted block the signal with `Blocked`.
#pragma once

#include <csignal>
#include <pthread.h>
#include <sys/time.h>

namespace test_support {

class InterruptingSignals {
public:
    static constexpr int SIGNAL = SIGALRM;

    explicit InterruptingSignals(long everyMicroseconds = 200) {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART
        sigaction(SIGNAL, &action, &previous_);
        const itimerval timer{{0, everyMicroseconds}, {0, everyMicroseconds}};
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~InterruptingSignals() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGNAL, &previous_, nullptr);
    }
    InterruptingSignals(const InterruptingSignals&) = delete;
    InterruptingSignals& operator=(const InterruptingSignals&) = delete;

    // Keeps the signal away from the thread that makes one.
    struct Blocked {
        Blocked() {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGNAL);
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
        }
    };

private:
    struct sigaction previous_ {};
};

} // namespace test_support
