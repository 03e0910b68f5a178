// What the POSIX files of the stand-in host's operating-system layer share: the signals that end
// the program and the files they remove, the watch over a library that may end it, and how two
// looks at a file tell it is one file.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

// The signals whose default action ends the program and that can be caught (SIGXFSZ aside, which
// is ignored): those sent from outside, and the faults of the program's own code.
sigset_t HostEndingSignals();
// Has an interrupt remove the file of that name in the folder. A few files can be so at once;
// one more is not removed.
void HostRemoveOnInterrupt(int folder, const std::string& name);
// Has an interrupt leave that file again.
void HostKeepOnInterrupt(int folder, const std::string& name);
// Has an interrupt remove nothing: in a child, whose end must leave the parent's files.
void HostDisarmInterruptSlots();
// Removes the files an interrupt would remove, now, and has an interrupt remove nothing more: the
// program is about to end otherwise than by a signal.
void HostRemoveFilesBeingWritten();

// Watches a call into a library (OpenImageIO's and the libraries under it) while it lives: what
// they write on the error stream goes to an unnamed file instead, and should one of them end the
// program with exit() (libjpeg's writer does on an error), the files being written are removed,
// the error stream is led back, and the program ends with exit code 1 and one line: `line`
// ("cannot write NAME"), ": " and the first line the libraries wrote that says anything. Should
// one crash (OpenEXR's decoder does where an allocation fails it), the line says how
// (HostLibraryWatchTellCrash). One call at a time: another thread's watch waits for this one's
// end. The fuzzing build leaves the error stream and the program's end to the libraries.
class HostLibraryWatch {
public:
    explicit HostLibraryWatch(std::string line);
    ~HostLibraryWatch();
    HostLibraryWatch(const HostLibraryWatch&) = delete;
    HostLibraryWatch& operator=(const HostLibraryWatch&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// From the handler of a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS),
// async-signal-safe: during a watched call, leads the error stream back, tells the watch's line
// and the crash, and answers true, the program then to end with exit code 1; else false.
bool HostLibraryWatchTellCrash(int signal);

// Whether two looks at files saw one file.
inline bool HostSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
