// The stand-in host's commit on POSIX systems: files written beside their targets take their
// places together, both or neither, and then the targets written in place get their bytes.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/EndingSignalsPosix.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostPlatformPosix.h"

namespace {

// How a file came to its target's name, for taking it back while the files committed with it
// cannot follow: exchanged with the old file, moved where nothing was, or renamed over the old
// file (by a file system that cannot exchange two names).
enum class Placing { kNone, kExchanged, kMoved, kOver };

// Why a file may not take its place, or did not. Put in words only once the signals are released:
// nothing allocates while they are held.
enum class Refusal { kNone, kFolderMoved, kAnotherFile, kAnotherFileAsRenamed, kFolderAtName, kSystem };

// What taking a placed file back left at the target's name: the old file again (or nothing, where
// there was none), the new one over an old file that is gone (renamed over), or the new one with
// the old file still under the name made beside the target, where exchanging them back failed.
enum class TakenBack { kYes, kOldGone, kOldBeside };

// How a target gets the bytes written for it: it is replaced by them (the file made beside it takes
// its place), or it is written where it is: a regular file reached through a descriptor, with the
// files that take their places, or a device or a pipe, after them.
enum class Taking { kReplaced, kThroughDescriptor, kAfter };

struct Committing {
    HostCreatedFile* file;
    Taking taking;
    struct stat written;
    Placing placing;
    Refusal refusal;
    int reason;  // the system's error, for kSystem
    TakenBack takenBack;
    bool writtenInPlace;  // its bytes went to a target written where it is
};

// Whether the name in the file's folder leads to the file written, not followed if a link.
bool HoldsWritten(const HostCreatedFile& file, const std::string& name, const struct stat& written)
{
    struct stat named {};
    return fstatat(int(file.folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && HostSameFile(named, written);
}

// Hands the file's data to the disk, notes which file it is and closes its stream.
bool CommitReady(Committing* c, std::string* error)
{
    HostCreatedFile& file = *c->file;
    if (!HostFileSettle(&file, error))
        return false;
    int failure = fstat(fileno(file.stream), &c->written) != 0 ? errno : 0;
    errno = 0;
    if (std::fclose(file.stream) != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    file.stream = nullptr;
    if (failure != 0) {
        *error = std::strerror(failure);
        return false;
    }
    return true;
}

bool Refuse(Committing* c, Refusal refusal, int reason = 0)
{
    c->refusal = refusal;
    c->reason = reason;
    return false;
}

// Whether the file may take its target's place: its folder is still at the target's path and the
// file at its name is the one written.
bool CommitMayPlace(Committing* c)
{
    const HostCreatedFile& file = *c->file;
    // The target is the name the user gave, seen from where it was given: a folder moved away
    // from it (or replaced) is not where the file was asked for.
    const HostFileName& target = file.target;
    struct stat held {}, there {};
    if (fstat(int(file.folder), &held) != 0 ||
        fstatat(target.taken >= 0 ? int(target.taken) : AT_FDCWD, target.folderPath.c_str(), &there, 0) != 0 ||
        !HostSameFile(held, there))
        return Refuse(c, Refusal::kFolderMoved);
    // Only the file written takes the target's place, never one put at its name meanwhile (a
    // link to a file elsewhere).
    if (!HoldsWritten(file, file.name, c->written))
        return Refuse(c, Refusal::kAnotherFile);
    return true;
}

// Puts the file at its target's name: exchanged with what is there, which then waits under the
// file's own name to be removed, or put back if a file committed with it fails; moved there when
// nothing is. A file system that cannot exchange has it renamed over the target, which cannot be
// taken back. A link at the target's name is replaced, not followed, and a folder is not replaced.
bool CommitPlace(Committing* c)
{
    const HostCreatedFile& file = *c->file;
    const int folder = int(file.folder);
    const char* name = file.name.c_str();
    const char* target = file.target.name.c_str();
#if defined(__linux__)
    int failure = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (renameat2(folder, name, folder, target, RENAME_EXCHANGE) == 0) {
            c->placing = Placing::kExchanged;
            struct stat old {};
            if (fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
                // The folder goes back to its name; should it not, taking this file back tries
                // again, and tells where the folder is if that fails too.
                if (renameat2(folder, name, folder, target, RENAME_EXCHANGE) == 0)
                    c->placing = Placing::kNone;
                return Refuse(c, Refusal::kFolderAtName);
            }
            return true;
        }
        failure = errno;
        if (failure != ENOENT)
            break;
        // Nothing at the target's name (or the file written is gone, which the move tells).
        if (renameat2(folder, name, folder, target, RENAME_NOREPLACE) == 0) {
            c->placing = Placing::kMoved;
            return true;
        }
        failure = errno;
        // A file was put at the target's name meanwhile: it is exchanged.
        if (failure != EEXIST)
            break;
    }
    if (failure != EINVAL && failure != ENOSYS && failure != EOPNOTSUPP)
        return Refuse(c, Refusal::kSystem, failure);
#endif
    // Whether anything is there tells whether the rename can be taken back.
    struct stat there {};
    const bool nothingThere = fstatat(folder, target, &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (renameat(folder, name, folder, target) != 0)
        return Refuse(c, Refusal::kSystem, errno);
    c->placing = nothingThere ? Placing::kMoved : Placing::kOver;
    return true;
}

// Takes a placed file back: the old file back to the target's name and the new one under its own,
// or the new one removed where there was none. Where the old file cannot be put back, nothing is
// removed: the old file stays under the name made beside the target, kept from an interrupt and
// from the discard, and the new one at the target's.
void CommitTakeBack(Committing* c)
{
    HostCreatedFile& file = *c->file;
    const int folder = int(file.folder);
    const Placing placing = std::exchange(c->placing, Placing::kNone);
    c->takenBack = placing == Placing::kOver ? TakenBack::kOldGone : TakenBack::kYes;
#if defined(__linux__)
    if (placing == Placing::kExchanged &&
        renameat2(folder, file.name.c_str(), folder, file.target.name.c_str(), RENAME_EXCHANGE) != 0) {
        c->takenBack = TakenBack::kOldBeside;
        HostKeepOnInterrupt(folder, file.name);
        file.name.clear();
    }
#endif
    if (placing == Placing::kMoved && HoldsWritten(file, file.target.name, c->written))
        unlinkat(folder, file.target.name.c_str(), 0);
}

std::string RefusalInWords(const Committing& c)
{
    switch (c.refusal) {
    case Refusal::kFolderMoved:
        return "its folder was moved or replaced while it was written";
    case Refusal::kAnotherFile:
        return "another file was put in the place of " + c.file->path + " while it was written";
    case Refusal::kAnotherFileAsRenamed:
        return "another file was put in the place of the one written as it was renamed";
    case Refusal::kFolderAtName:
        return std::strerror(EISDIR);
    case Refusal::kSystem:
        return std::strerror(c.reason);
    case Refusal::kNone:
        break;
    }
    return std::strerror(EIO);
}

Taking TakingOf(const HostCreatedFile& file)
{
    if (file.target.inPlace < 0)
        return Taking::kReplaced;
    struct stat facts {};
    return fstat(int(file.target.inPlace), &facts) == 0 && S_ISREG(facts.st_mode) ? Taking::kThroughDescriptor
                                                                                  : Taking::kAfter;
}

// The room the bytes of a target written in place pass through, made before the signals are held.
constexpr size_t kCopyBytes = size_t(1) << 20;

// Writes the bytes that wait in the file's unnamed temporary to its target, where it is: to a
// device, to a pipe as its reader takes them, to a file at the place a descriptor stands in it,
// through the room given (kCopyBytes). A regular file is never cut: others may write through the
// same descriptor (runs started together with one redirection), and what lies past the bytes
// written is theirs or the file's. Like every file written it is handed to the disk and its close
// checked. 0, or the system's error; nothing is allocated.
int CommitInPlace(HostCreatedFile* file, Taking taking, char* room)
{
    const int from = fileno(file->stream);
    const int to = int(file->target.inPlace);
    off_t done = 0;
    for (;;) {
        const ssize_t got = pread(from, room, kCopyBytes, done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = write(to, room + sent, size_t(got - sent));
            // A descriptor the program was given may not wait (a pipe of a caller's that does
            // not): its room is waited for.
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd ready{to, POLLOUT, 0};
                poll(&ready, 1, -1);
                continue;
            }
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return wrote < 0 ? errno : EIO;
            sent += wrote;
        }
        done += off_t(got);
    }
    if (taking == Taking::kThroughDescriptor && fsync(to) != 0)
        return errno;
    file->target.inPlace = -1;
    if (close(to) != 0 && errno != EINTR)
        return errno;
    return 0;
}

}  // namespace

bool HostFilesCommit(HostCreatedFile* const files[], size_t count, HostCommitFailure* failure, std::string* error)
{
    std::vector<Committing> commits(count);
    // The data reaches the disk before the names do: a crash then leaves the old files or the
    // whole new ones, never a short file under a target's name.
    for (size_t i = 0; i < count; ++i) {
        commits[i] =
            Committing{files[i], TakingOf(*files[i]), {}, Placing::kNone, Refusal::kNone, 0, TakenBack::kYes, false};
        const bool replaced = commits[i].taking == Taking::kReplaced;
        if (!(replaced ? CommitReady(&commits[i], error) : HostFileSettle(files[i], error))) {
            failure->failed = i;
            return false;
        }
    }
    std::vector<char> room(kCopyBytes);
    // Every file is checked before any takes its place, and a signal sent meanwhile ends the
    // program before all of them or after: held here, on the main thread, to which the other
    // threads hand what they hear. A regular file reached through a descriptor gets its bytes
    // here too, once the others are in their places, so that a signal leaves both files new or
    // both old; should it fail, the others are taken back. Nothing here allocates; what failed is
    // told after.
    size_t failed = count;
    {
        const EndingSignalsHeld held;
        for (size_t i = 0; i < count && failed == count; ++i)
            if (commits[i].taking == Taking::kReplaced && !CommitMayPlace(&commits[i]))
                failed = i;
        for (size_t i = 0; i < count && failed == count; ++i) {
            if (commits[i].taking != Taking::kReplaced)
                continue;
            bool placed = CommitPlace(&commits[i]);
            // One more look at the name, as a file put there between the look above and the
            // rename would have taken the target's place.
            if (placed && !HoldsWritten(*files[i], files[i]->target.name, commits[i].written))
                placed = Refuse(&commits[i], Refusal::kAnotherFileAsRenamed);
            if (placed)
                continue;
            failed = i;
            for (size_t back = i + 1; back-- > 0;)
                CommitTakeBack(&commits[back]);
        }
        for (size_t i = 0; i < count && failed == count; ++i) {
            if (commits[i].taking != Taking::kThroughDescriptor)
                continue;
            const int reason = CommitInPlace(files[i], commits[i].taking, room.data());
            commits[i].writtenInPlace = reason == 0;
            if (reason == 0)
                continue;
            Refuse(&commits[i], Refusal::kSystem, reason);
            failed = i;
            for (size_t back = count; back-- > 0;)
                CommitTakeBack(&commits[back]);
        }
        if (failed == count) {
            for (Committing& c : commits) {
                HostCreatedFile& file = *c.file;
                if (c.taking != Taking::kReplaced)
                    continue;
                const int folder = int(file.folder);
                // The old file, exchanged under the written one's name, goes, and the new name
                // reaches the disk.
                if (c.placing == Placing::kExchanged)
                    unlinkat(folder, file.name.c_str(), 0);
                HostKeepOnInterrupt(folder, file.name);
                file.name.clear();
                fsync(folder);
            }
        }
    }
    if (failed < count) {
        failure->failed = failed;
        *error = RefusalInWords(commits[failed]);
        // The file that failed is told too: a folder found at its name that could not be put
        // back is under the name made beside the target.
        for (size_t back = count; back-- > 0;)
            if (commits[back].takenBack != TakenBack::kYes)
                failure->replaced.push_back(HostCommitFailure::Replaced{
                    back, commits[back].takenBack == TakenBack::kOldBeside ? files[back]->path : std::string()});
        // A file reached through a descriptor keeps what it was given: nothing of it is cut.
        for (size_t i = 0; i < count; ++i)
            if (commits[i].writtenInPlace)
                failure->leftNew.push_back(i);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (commits[i].taking != Taking::kAfter)
            HostFileDiscard(files[i]);
    // A device or a pipe gets its bytes only once the files are in their places, so that a commit
    // that fails writes nothing to it, and with nothing held: a pipe may wait for its reader, and
    // a signal meanwhile ends the program at once.
    for (size_t i = 0; i < count; ++i) {
        if (commits[i].taking != Taking::kAfter)
            continue;
        const int reason = CommitInPlace(files[i], commits[i].taking, room.data());
        if (reason != 0) {
            failure->failed = i;
            *error = std::strerror(reason);
            // Every other target before it has its new bytes, and those after it none.
            for (size_t other = 0; other < count; ++other)
                if (other != i && (commits[other].taking != Taking::kAfter || other < i))
                    failure->leftNew.push_back(other);
            return false;
        }
        HostFileDiscard(files[i]);
    }
    return true;
}
