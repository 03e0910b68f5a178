// The signals that end a program by default and come to it from outside (a user, a terminal, a
// timer, a limit of the system), as opposed to the faults of its own code (a crash, an abort):
// the ones a program may hold for a moment, while it puts a file in its place, and take after.
// POSIX systems only.
#pragma once

#include <pthread.h>
#include <signal.h>

inline sigset_t EndingSignalsFromOutside()
{
    static constexpr int kSignals[] = {
        SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL,
#if defined(SIGSTKFLT)
        SIGSTKFLT,
#endif
#if defined(SIGPWR)
        SIGPWR,
#endif
    };
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    // The real-time ones end a program too; the C library keeps those below SIGRTMIN for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

// Holds them on the calling thread until the release with what it returns (the thread's mask
// before): one sent meanwhile waits, and is taken at the release.
inline sigset_t EndingSignalsHold()
{
    const sigset_t fromOutside = EndingSignalsFromOutside();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &fromOutside, &before);
    return before;
}

inline void EndingSignalsRelease(const sigset_t& before)
{
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Holds them on the calling thread for as long as it lives, released on every way out of its
// scope.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() : before_(EndingSignalsHold()) {}
    ~EndingSignalsHeld() { EndingSignalsRelease(before_); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};
