// What the POSIX files of the stand-in host's operating-system layer share: the signals that end
// the program and the files they remove, and how two looks at a file tell it is one file.
#pragma once

#include <signal.h>
#include <sys/stat.h>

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

// Whether two looks at files saw one file.
inline bool HostSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
