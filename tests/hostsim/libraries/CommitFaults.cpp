// Put before the C library (LD_PRELOAD) in a run of tarvola-host, places one fault at a fixed
// point of the run: the first time a file whose name holds TARVOLA_FAULT_FILE (or any of its
// words between colons) is synced (fsync) or renamed (renameat, renameat2), as TARVOLA_FAULT_CALL
// names, it does what TARVOLA_FAULT says; with TARVOLA_FAULT_FROM=N, the N-th time and every time
// after:
//   "move FROM TO"  renames FROM to TO before the call (a folder moved while the file is synced);
//   "signal N"      sends signal N to the program after the call, as another program would;
//   "fail N"        fails the call with the error N, without making it.
// With TARVOLA_FAULT_AFTER, every call after the first that meets the file does what that says
// instead (a folder moved in at the first rename, every rename after failed).
// With TARVOLA_FAULT_NO_EXCHANGE set, besides, every renameat2 that asks for more than a rename
// (an exchange of two names, a rename that replaces nothing) fails with EINVAL, as on a file
// system that cannot (bindfs and other FUSE ones, some network ones).
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> gMet{0};

// Whether the name holds one of the words between the colons of the text.
bool HoldsAny(const std::string& name, const std::string& words)
{
    for (size_t start = 0; start <= words.size();) {
        const size_t end = std::min(words.find(':', start), words.size());
        if (end > start && name.find(words.substr(start, end - start)) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

// The text of the fault this call of this file meets, or null: the first call to meet it, or
// every one from the one TARVOLA_FAULT_FROM counts on, and TARVOLA_FAULT_AFTER's after the first.
const char* FaultOfCall(const char* call, const std::string& name)
{
    const char* wanted = std::getenv("TARVOLA_FAULT_CALL");
    const char* file = std::getenv("TARVOLA_FAULT_FILE");
    if (!wanted || !file || std::strcmp(wanted, call) != 0 || !HoldsAny(name, file))
        return nullptr;
    const char* from = std::getenv("TARVOLA_FAULT_FROM");
    const char* after = std::getenv("TARVOLA_FAULT_AFTER");
    const int met = ++gMet;
    if (met > 1 && after)
        return after;
    return (from ? met >= std::atoi(from) : met == 1) ? std::getenv("TARVOLA_FAULT") : nullptr;
}

std::string NameOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[4096];
    const ssize_t length = readlink(link, name, sizeof name - 1);
    return length > 0 ? std::string(name, size_t(length)) : std::string();
}

// The fault's word and its number, or its two paths.
struct Fault {
    std::string what;
    int number = 0;
    std::string from, to;
};

Fault FaultOfText(const char* text)
{
    Fault fault;
    if (!text)
        return fault;
    const std::string words(text);
    const size_t space = words.find(' ');
    fault.what = words.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : words.substr(space + 1);
    if (fault.what == "move") {
        const size_t split = rest.find(' ');
        fault.from = rest.substr(0, split);
        fault.to = split == std::string::npos ? std::string() : rest.substr(split + 1);
    } else {
        fault.number = std::atoi(rest.c_str());
    }
    return fault;
}

// Does the fault's part before the call; true when the call is to fail instead.
bool Before(const Fault& fault)
{
    if (fault.what == "move")
        ::rename(fault.from.c_str(), fault.to.c_str());
    if (fault.what != "fail")
        return false;
    errno = fault.number;
    return true;
}

void After(const Fault& fault)
{
    if (fault.what == "signal")
        ::kill(getpid(), fault.number);
}

template <typename Proc>
Proc Next(const char* name)
{
    return reinterpret_cast<Proc>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    const char* met = FaultOfCall("fsync", NameOfDescriptor(fd));
    if (!met)
        return next(fd);
    const Fault fault = FaultOfText(met);
    if (Before(fault))
        return -1;
    const int result = next(fd);
    const int saved = errno;
    After(fault);
    errno = saved;
    return result;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (flags != 0 && std::getenv("TARVOLA_FAULT_NO_EXCHANGE")) {
        errno = EINVAL;
        return -1;
    }
    const char* met = FaultOfCall("renameat", from);
    if (!met)
        return next(fromFolder, from, toFolder, to, flags);
    const Fault fault = FaultOfText(met);
    if (Before(fault))
        return -1;
    const int result = next(fromFolder, from, toFolder, to, flags);
    const int saved = errno;
    After(fault);
    errno = saved;
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const char* met = FaultOfCall("renameat", from);
    if (!met)
        return next(fromFolder, from, toFolder, to);
    const Fault fault = FaultOfText(met);
    if (Before(fault))
        return -1;
    const int result = next(fromFolder, from, toFolder, to);
    const int saved = errno;
    After(fault);
    errno = saved;
    return result;
}
