// What the stand-in host needs of the operating system: loading a module and finding its entry,
// the folder of the running program, file names taken once, reading an input through the one
// file that was opened, and writing a file beside its target that then replaces it in one step.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "protocol/FilterProtocol.h"

struct HostModule {
    void* library = nullptr;
    PluginMainProc entry = nullptr;
};

// Loads a shared library; null with the system's reason in *error when it cannot.
void* HostLibraryLoad(const std::string& path, std::string* error);
// Whether a child process loads the library within the seconds given without being ended by it
// (a library whose start-up crashes or hangs when memory is short); false with the reason in
// *error. The child is the program as it is, one thread: call it before other threads start.
bool HostLibraryLoadsInChild(const std::string& path, double seconds, std::string* error);
// An entry point of a loaded library, or null.
void* HostLibraryFind(void* library, const char* name);
// Lets go of a loaded library.
void HostLibraryFree(void* library);

// The filter entry of a loaded module, by either name it may have, or null.
inline void* HostModuleFindEntry(void* library)
{
    for (const char* name : {"PluginMain", "ENTRYPOINT"})
        if (void* entry = HostLibraryFind(library, name))
            return entry;
    return nullptr;
}

// Loads the module at path and finds its entry: PluginMain, which the 64-bit module exports, or
// ENTRYPOINT, the 32-bit module's; on failure a short reason in *error.
inline bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error)
{
    void* library = HostLibraryLoad(path, error);
    if (!library)
        return false;
    void* entry = HostModuleFindEntry(library);
    if (!entry) {
        HostLibraryFree(library);
        *error = "the module has no PluginMain or ENTRYPOINT";
        return false;
    }
    module->library = library;
    module->entry = reinterpret_cast<PluginMainProc>(entry);
    return true;
}

inline void HostModuleUnload(HostModule* module)
{
    if (module->library)
        HostLibraryFree(module->library);
    module->library = nullptr;
    module->entry = nullptr;
}

// Whether the process runs under a limit on its address space or on its data (ulimit -v, ulimit
// -d), which the stacks of its threads count against as they start.
bool HostMemoryLimited();
// The memory the process may have: the machine's memory and swap, and the limits on its address
// space and on its data (ulimit -v, ulimit -d); UINT64_MAX for what is not limited or not known.
struct HostMemoryLimits {
    uint64_t machine = UINT64_MAX;
    uint64_t addressSpace = UINT64_MAX;
    uint64_t data = UINT64_MAX;
};
HostMemoryLimits HostMemoryLimitsNow();
// What the process holds now: its resident memory, its data (as the data limit counts it) and its
// address space; 0 where not known.
struct HostMemoryInUse {
    uint64_t resident = 0;
    uint64_t data = 0;
    uint64_t addressSpace = 0;
};
HostMemoryInUse HostMemoryInUseNow();
// The processors the process may run on, at least 1.
int32_t HostProcessorCount();
// The stack that a thread started without one of its own reserves; 0 where not known.
size_t HostDefaultThreadStack();
// Makes every thread allocate from one heap: the C library's heap of its own for each thread
// reserves 64 MB of address space, which under a limit on the address space the pixels lack.
void HostUseOneHeap();
// Sets a variable of the process's environment unless it is set already.
void HostSetEnvironment(const char* name, const char* value);
// The stack size of threads started later without one of their own.
void HostSetDefaultThreadStack(size_t bytes);
// That stack under a limit on the memory, where every thread's stack counts against it: enough for
// the host's threads of rows and the libraries' workers.
constexpr size_t kHostLimitedThreadStack = size_t(1) << 20;

// Notes the path the program was started by (its argv[0]), first thing, while the current folder
// is the one it was started in: where the system cannot tell the program's file (no /proc), a
// path with a folder in it tells where the program is. Nothing on Windows.
void HostNoteProgramPath(const char* started);
// The folder that holds the running program, or an empty string when it cannot be told.
std::string HostExecutableFolder();

// Draws pixels a module handed to displayPixels into the platform context (a device context on
// Windows): width x height pixels of `planes` interleaved bytes (1 grey, 3 RGB) at (column, row).
// Nothing where the platform has no screen.
void HostDisplayDraw(const uint8_t* pixels, int32_t width, int32_t height, int32_t planes, int32_t column,
                     int32_t row, void* platformContext);

// A file's name taken where it is given: it leads to the folder it led to then, whatever the
// current folder is later (a module's file dialog, or a library, may move it). On POSIX a hold on
// that folder and the file's name in it, and a hold on the folder the name was taken in, from
// which the folder's path is looked up again; on Windows the full path. A folder that cannot be
// reached when the name is taken is told when the file is opened or made.
struct HostFileName {
    HostFileName() = default;
    // Implicit: a name given as text is taken there and then.
    HostFileName(const std::string& given);
    HostFileName(const char* given) : HostFileName(std::string(given)) {}
    HostFileName(const HostFileName& other);
    HostFileName(HostFileName&& other) noexcept;
    HostFileName& operator=(HostFileName other) noexcept
    {
        std::swap(path, other.path);
        std::swap(full, other.full);
        std::swap(folder, other.folder);
        std::swap(folderError, other.folderError);
        std::swap(folderPath, other.folderPath);
        std::swap(name, other.name);
        std::swap(taken, other.taken);
        std::swap(inPlace, other.inPlace);
        return *this;
    }
    ~HostFileName();

    std::string path;            // as given, for messages and for the extension that names a format
    std::filesystem::path full;  // Windows: the full path
    intptr_t folder = -1;        // POSIX: the folder the name leads to
    int folderError = ENOENT;    // POSIX: why that folder could not be held
    std::string folderPath;      // POSIX: its path as given ("." for a bare name)
    std::string name;            // POSIX: the file's name in it; empty when the path names no file
    intptr_t taken = -1;         // POSIX: the folder a relative name was taken in
    intptr_t inPlace = -1;       // POSIX: a target written where it is, opened for writing
};

// Notes the descriptors the program was started with, before it opens any of its own: only those
// may be named as files (/dev/stdout, /dev/fd/N). Called first thing. Nothing on Windows.
void HostNoteStartingDescriptors();

// Settles, before anything is written, where a file to be written goes. On POSIX it refuses a name
// that cannot be written: a folder that cannot be reached or that the program may not write (as
// its effective user and groups ask, or on a read-only file system), another user's file at the
// name in a sticky folder, a name the file system does not take, a block device, a socket or a
// folder at it, a descriptor not open when the program started or open only for reading, a link
// into /proc that cannot be followed. A name that leads through its
// links to a character device (a terminal, /dev/null) or a pipe, or that names one of the
// program's descriptors as a file (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
// also by where a link leads, however spelt, where /proc is missing), is opened for writing now
// and is written where it is, never replaced. Anything else (a regular file, nothing, a link to
// anything else, which is replaced and not followed) is left to be written beside its name and to
// take its place. A pipe without a reader is waited for only when mayWait: else it is left,
// unopened, for a call that may wait. False with the reason. On Windows nothing is written in
// place, and only a name whose folder is not there is refused.
bool HostFileOpenTarget(HostFileName* target, bool mayWait, std::string* error);
// Whether two settled targets lead to one file that cannot take both: one pipe, or one regular
// file reached through a descriptor. A character device takes both. Never on Windows.
bool HostFileTargetsMeet(const HostFileName& first, const HostFileName& second);
// Whether a settled target written where it is leads to the regular file that `file` names, its
// links followed: a descriptor open on an input. Told by the files themselves, where /proc is
// missing too. Never on Windows.
bool HostFileTargetIsFile(const HostFileName& target, const HostFileName& file);

// An input opened once, so that every reader of it reads the file that was looked at, never what
// its name leads to later (a pipe or another file put there meanwhile). Opening never waits,
// whatever the file is (a pipe without a writer, a device); it is closed when it goes.
class HostInputFile {
public:
    HostInputFile() = default;
    ~HostInputFile() { Close(); }
    HostInputFile(const HostInputFile&) = delete;
    HostInputFile& operator=(const HostInputFile&) = delete;

    // Opens the file for reading; false with the system's reason when it cannot.
    bool Open(const HostFileName& file, std::string* error);
    // Whether it is a regular file: its size is known, and it can be read at any place.
    bool Regular() const { return regular_; }
    // A regular file's size in bytes as it was opened.
    uint64_t Size() const { return size_; }
    // Reads up to count bytes at offset of a regular file, from any thread beside other reads:
    // the number read, fewer only where the file ends; -1 when the read fails.
    int64_t ReadAt(uint64_t offset, void* bytes, size_t count) const;
    // Reads up to count bytes on from where the last of these reads ended, waiting for a pipe's
    // writer and its bytes: the number read, 0 at the end; -1 when the read fails.
    int64_t Read(void* bytes, size_t count)
    {
        if (!regular_)
            return ReadStream(bytes, count);
        const int64_t got = ReadAt(position_, bytes, count);
        position_ += got > 0 ? uint64_t(got) : 0;
        return got;
    }
    // The system's handle of the open file (a descriptor on POSIX), for a library that reads it.
    intptr_t Handle() const { return handle_; }

private:
    // The next bytes of a file that is read in order only (a pipe, a device), as Read.
    int64_t ReadStream(void* bytes, size_t count);
    // Holds the handle opened, in place of any other, with what it is.
    void Adopt(intptr_t handle, bool regular, bool pipe, uint64_t size)
    {
        Close();
        handle_ = handle;
        regular_ = regular;
        pipe_ = pipe;
        size_ = regular ? size : 0;
        position_ = 0;
    }
    void Close();

    intptr_t handle_ = -1;
    bool regular_ = false;
    bool pipe_ = false;
    uint64_t size_ = 0;
    uint64_t position_ = 0;  // where Read goes on in a regular file
};

// A file being written beside its target: the stream, its path (for messages), its target, and
// the hold on it that a rename of its folder does not lose (on POSIX a descriptor on the target's
// folder and its name there; on Windows its full path). For a target written in place the file
// has no name and no folder: its bytes wait in the temporary folder until the commit.
struct HostCreatedFile {
    std::FILE* stream = nullptr;
    std::string path;
    HostFileName target;
    std::string staged;          // POSIX: the temporary folder that holds a target's bytes written in place
    intptr_t folder = -1;        // POSIX
    std::string name;            // POSIX
    std::filesystem::path full;  // Windows
};

// Has every signal whose default ends the program (an interrupt, a hang-up, SIGALRM, SIGUSR1,
// SIGPIPE, an abort, a crash and the like, all but SIGKILL; Ctrl+C, Ctrl+Break or the console
// closing on Windows) remove the files being written first, unless the program was started with
// it ignored, and a write past the file-size limit fail as a full disk does, where SIGXFSZ would
// end the program. A signal sent to the program that reaches another thread is handed to the main
// one, which holds them while it commits files. Called as the program starts, before anything is
// written (the module's stores too); making a file calls it as well.
void HostInstallInterruptHandler();

// A new file in target's folder (the folder its name led to when taken), named after target's
// name (as much of it as keeps the name short), "~" and sixteen random hexadecimal digits that
// nobody can guess, created exclusively: whatever is at a name already (a file, a folder, a link,
// a dangling link) is passed over, never opened or followed. It has the permissions of any new
// file of the user's, and is removed by any signal that ends the program until it is committed or
// discarded, from the folder it was made in even when that folder has been renamed. For a target
// written in place (HostFileOpenTarget) the file is an unnamed one in the temporary folder
// instead, which leaves nothing whatever ends the program. False, with the system's reason in
// *error, when none can be made; else *file with its stream open.
bool HostFileCreateBeside(const HostFileName& target, HostCreatedFile* file, std::string* error);
// Hands the stream's data to the disk; the stream stays open. False with the system's reason.
bool HostFileSettle(HostCreatedFile* file, std::string* error);
// How a commit of files together failed: the index of the file that failed, and the files that
// had taken their places before it and stay there, with where the old file of each is: gone, as
// the new one was renamed over it (where the file system cannot exchange two names), or under the
// name made beside the target, where exchanging the two back failed. Besides, the other files
// whose targets hold their new bytes all the same, which nothing takes back: written where they
// are before the one that failed (a regular file reached through a descriptor, a device, a pipe),
// or in their places before a device or a pipe written after them failed (on Windows none is
// told: every target there is moved over).
struct HostCommitFailure {
    struct Replaced {
        size_t index = 0;
        std::string oldFile;  // empty when it is gone
    };
    size_t failed = 0;
    std::vector<Replaced> replaced;
    std::vector<size_t> leftNew;
};
// Puts files in their targets' places together, on the main thread: each is settled and its
// stream closed, then every one is checked, and only then does each take its target's place. A
// link at a target's name is replaced, not followed, and a crash leaves the old file or the whole
// new one. Only the file that was written takes a target's place, and only at the target's path
// (looked up from the folder its name was taken in): when another file has been put at its name,
// or its folder moved away from the target's path, the commit fails with the reason and replaces
// nothing. Should a file fail to take its place after others did, they are taken back on Linux
// (on Windows they stay): the old file put back where the file system can exchange two names, the
// new one removed where there was none; an old file that cannot be put back is told in *failure,
// and where the exchange back fails nothing is removed.
// The signals sent to end the program are held from the checks to the end (on Windows the
// console's events wait): one sent meanwhile ends it after. A regular file reached through a
// descriptor gets its bytes within that time, after the others have taken their places, which are
// taken back as above if it fails. Only then are the other targets written in place (a device, a
// pipe) written, in order, with nothing held: a pipe may wait for its reader; one that fails
// leaves the files already in their places there. On failure the files not committed are left for
// HostFileDiscard.
bool HostFilesCommit(HostCreatedFile* const files[], size_t count, HostCommitFailure* failure, std::string* error);
// Closes a file not committed and removes it from the folder it was made in; *file is emptied.
void HostFileDiscard(HostCreatedFile* file);

// Writes count bytes at offset of the stream's file (one thread at a time); false, with the system's
// reason in *error, when they cannot all be written.
bool HostFileWriteAt(std::FILE* stream, uint64_t offset, const void* bytes, size_t count, std::string* error);
// Asks the system to start handing [offset, offset + count) of the stream's file, written through
// HostFileWriteAt, to the disk, without waiting for it; where it cannot be asked, nothing.
void HostFileStartWriteBack(std::FILE* stream, uint64_t offset, uint64_t count);
