// The stand-in host's answer to the signals that end the program, on POSIX systems: any of them
// removes the files being written before the program ends as the signal would have ended it.
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/EndingSignalsPosix.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostPlatformPosix.h"

namespace {

// Read by the handler, which may only call async-signal-safe functions: a slot's folder and name
// are written before the slot is armed, and the slot is disarmed before its folder is closed.
struct InterruptSlot {
    int folder;
    char name[NAME_MAX + 1];
    volatile sig_atomic_t armed;
};
InterruptSlot gInterruptSlots[4];
// The signals sent from outside: set before the handler is installed.
sigset_t gFromOutside;

void OnInterrupt(int signal)
{
#if defined(__linux__)
    // One sent to the program reaches any of its threads that does not hold it: another thread
    // hands it to the main one, which holds these while it puts files in their places (and the
    // module while it writes a store there) and takes it after.
    if (sigismember(&gFromOutside, signal) == 1 && syscall(SYS_gettid) != getpid()) {
        const int saved = errno;
        const bool handed = syscall(SYS_tgkill, getpid(), getpid(), signal) == 0;
        errno = saved;
        if (handed)
            return;
    }
#endif
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed)
            unlinkat(slot.folder, slot.name, 0);
    // A crash inside a library the program watches is its failure, told in one line.
    if (sigismember(&gFromOutside, signal) != 1 && HostLibraryWatchTellCrash(signal))
        _exit(1);
    // Ends the program as the signal would have, so that the caller sees how it ended.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

// Whether a signal is handled as the system does by default: a signal the program was started
// with ignored (SIGHUP under nohup, SIGINT in a script's background job) stays ignored, and a
// handler of a library's own stays.
bool AtDefault(int signal)
{
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

}  // namespace

// An abort and a crash are among them: a library that ends the program so (OpenImageIO's thread
// pool crashes when memory is too short to start its threads) leaves no half-written file either.
sigset_t HostEndingSignals()
{
    sigset_t ending = EndingSignalsFromOutside();
    for (const int fault : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
        sigaddset(&ending, fault);
    return ending;
}

void HostInstallInterruptHandler()
{
    static bool installed = false;
    if (installed)
        return;
    gFromOutside = EndingSignalsFromOutside();
    const sigset_t ending = HostEndingSignals();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = ending;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&ending, signal) == 1 && AtDefault(signal))
            sigaction(signal, &action, nullptr);
    if (AtDefault(SIGXFSZ)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    }
    installed = true;
}

void HostRemoveOnInterrupt(int folder, const std::string& name)
{
    HostInstallInterruptHandler();
    if (name.empty() || name.size() >= sizeof gInterruptSlots[0].name)
        return;
    for (InterruptSlot& slot : gInterruptSlots) {
        if (slot.armed)
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.armed = 1;
        return;
    }
}

void HostKeepOnInterrupt(int folder, const std::string& name)
{
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed && slot.folder == folder && name == slot.name)
            slot.armed = 0;
}

void HostDisarmInterruptSlots()
{
    for (InterruptSlot& slot : gInterruptSlots)
        slot.armed = 0;
}

void HostRemoveFilesBeingWritten()
{
    for (InterruptSlot& slot : gInterruptSlots) {
        if (!slot.armed)
            continue;
        slot.armed = 0;
        unlinkat(slot.folder, slot.name, 0);
    }
}
