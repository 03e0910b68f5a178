// The stand-in host's watch over the calls into OpenImageIO's library on POSIX systems: what the
// libraries under it write on the error stream is kept aside, and one that ends the program itself
// leaves no file beside a target and one line of error, as any failure of the program does.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "hostsim/HostMessageText.h"
#include "hostsim/HostPlatformPosix.h"

namespace {

// libpng tells its errors and warnings on the error stream itself, besides handing them to
// OpenImageIO (whose handler returns, and libpng then prints the error before it gives up), and
// libjpeg's writer prints its error there and ends the program with exit(): while a library
// works, the error stream leads to an unnamed file of this many bytes, which cannot grow (what
// goes past it is lost), and the host's one line of error says what they told. Under the fuzzer
// they keep the error stream and their end: the sanitizers and libFuzzer tell there of an input
// that broke something inside them.
constexpr size_t kToldBytes = size_t(64) << 10;
#if defined(TARVOLA_FUZZ_BUILD)
constexpr bool kWatched = false;
#else
constexpr bool kWatched = true;
#endif

// The call being watched: the file that holds what the libraries write, the error stream as it
// was, and the start of the line that tells a library's end of the program, also made up as the
// program's line ("tarvola-host: LINE: ") for a crash's handler, which can make up nothing.
struct Watch {
    int told = -1;
    int saved = -1;
    std::string line;
    char crashLine[kHostMessageChars + 32] = {};
    size_t crashLineBytes = 0;
    std::atomic<bool> active = false;
};
Watch gWatch;
std::mutex gWatchMutex;

// An unnamed file of kToldBytes of zeros that cannot grow, or /dev/null where none can be made.
int OpenToldFile()
{
    const int fd = memfd_create("tarvola-host library messages", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && ftruncate(fd, off_t(kToldBytes)) == 0 &&
        fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// What the libraries wrote: the file's bytes up to the first of the zeros it was made of.
std::string Told(int told)
{
    std::string text(kToldBytes, '\0');
    const ssize_t got = told >= 0 ? pread(told, text.data(), text.size(), 0) : -1;
    text.resize(got > 0 ? size_t(got) : 0);
    return text.substr(0, text.find('\0'));
}

// The error stream led back to where it was; the file of what was told closed.
void Restore()
{
    std::fflush(stderr);
    if (gWatch.saved >= 0) {
        dup2(gWatch.saved, STDERR_FILENO);
        close(gWatch.saved);
    }
    if (gWatch.told >= 0)
        close(gWatch.told);
    gWatch.saved = gWatch.told = -1;
    std::clearerr(stderr);
}

// Run by exit(), which the program itself never calls (it ends with _Exit): a library ends the
// program during a watched call. The files being written go, the first line the libraries wrote
// that says anything is told after the watch's line, and the program ends as a run that failed.
void OnLibraryExit()
{
    if (!gWatch.active.exchange(false))
        return;
    const std::string told = Told(gWatch.told);
    Restore();
    HostRemoveFilesBeingWritten();
    const std::string message =
        gWatch.line + ": " + HostMessageReason(told, "a library ended the program without saying why");
    std::fprintf(stderr, "tarvola-host: %s\n", HostMessageEscaped(message, kHostMessageChars).c_str());
    std::fflush(stderr);
    _exit(1);
}

// Writes all of the text to the descriptor, as a signal's handler may.
void WriteAll(int fd, const char* text, size_t bytes)
{
    while (bytes > 0) {
        const ssize_t wrote = write(fd, text, bytes);
        if (wrote <= 0)
            return;
        text += wrote;
        bytes -= size_t(wrote);
    }
}

}  // namespace

bool HostLibraryWatchTellCrash(int signal)
{
    if (!kWatched || !gWatch.active.exchange(false))
        return false;
    if (gWatch.saved >= 0)
        dup2(gWatch.saved, STDERR_FILENO);
    const char* name = signal == SIGSEGV   ? "SIGSEGV"
                       : signal == SIGBUS  ? "SIGBUS"
                       : signal == SIGILL  ? "SIGILL"
                       : signal == SIGFPE  ? "SIGFPE"
                       : signal == SIGABRT ? "SIGABRT"
                       : signal == SIGTRAP ? "SIGTRAP"
                                           : "SIGSYS";
    WriteAll(STDERR_FILENO, gWatch.crashLine, gWatch.crashLineBytes);
    static const char kCrashed[] = "OpenImageIO's libraries crashed (";
    static const char kWhy[] = "), as they may when memory runs short\n";
    WriteAll(STDERR_FILENO, kCrashed, sizeof kCrashed - 1);
    WriteAll(STDERR_FILENO, name, std::strlen(name));
    WriteAll(STDERR_FILENO, kWhy, sizeof kWhy - 1);
    return true;
}

HostLibraryWatch::HostLibraryWatch(std::string line) : lock_(gWatchMutex)
{
    if (!kWatched)
        return;
    // exit() runs what was registered last first: the libraries' own teardown registered since the
    // last watch (OpenEXR's thread pool, made on first use, joins its threads) would run before the
    // line is told, and may wait or crash. So each watch registers the handler again, which does
    // nothing outside a watch.
    std::atexit(OnLibraryExit);
    std::fflush(stderr);
    const int told = OpenToldFile();
    gWatch.saved = told >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (gWatch.saved >= 0)
        dup2(told, STDERR_FILENO);
    gWatch.told = told;
    gWatch.line = std::move(line);
    const std::string crashLine = "tarvola-host: " + HostMessageEscaped(gWatch.line, kHostMessageChars - 80) + ": ";
    gWatch.crashLineBytes = std::min(crashLine.size(), sizeof gWatch.crashLine);
    std::memcpy(gWatch.crashLine, crashLine.data(), gWatch.crashLineBytes);
    gWatch.active = true;
}

HostLibraryWatch::~HostLibraryWatch()
{
    if (!kWatched)
        return;
    gWatch.active = false;
    Restore();
}
