// A file of the stand-in host's that takes its target's place only when written whole: its bytes
// go to a new file beside the target, in the folder the target's name led to when it was taken,
// under a name nobody can guess and created exclusively, so that nothing planted at a name known
// in advance is written through; any signal that ends the program removes it, and it replaces
// the target (a link there included, which is not followed) only on Commit, and only itself: a
// file put at its name meanwhile, or its folder moved away, fails the commit. Files that belong
// together (an output and its record) are committed together, both or neither. A target opened to
// be written where it is (a device, a pipe: HostFileOpenTarget) gets the file's bytes at the
// commit instead, after the others have taken their places.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "hostsim/HostPlatform.h"

class HostOutputFile {
public:
    HostOutputFile() = default;
    // A file never committed is removed.
    ~HostOutputFile();
    HostOutputFile(const HostOutputFile&) = delete;
    HostOutputFile& operator=(const HostOutputFile&) = delete;

    // Makes the file beside target, in the folder its name led to when taken; false with the
    // system's reason when it cannot.
    bool Create(const HostFileName& target, std::string* error);
    // The stream to write to, from Create until Commit.
    std::FILE* Stream() const { return file_.stream; }
    // The data written so far to the disk, where a full disk or a failing one shows: false with
    // the reason (the file is then removed).
    bool Settle(std::string* error);
    // The data to the disk, then the file in the target's place; on failure the file is removed
    // and the target left as it was.
    bool Commit(std::string* error);
    // Why writing the file failed, as the user is told: where the bytes of a target written in
    // place could not be kept in the temporary folder that holds them, that folder is named.
    std::string Explained(const std::string& error) const;

private:
    friend bool HostOutputFilesCommit(HostOutputFile* const files[], size_t count, HostCommitFailure* failure,
                                      std::string* error);
    HostCreatedFile file_;
};

// Commits the files together, on the main thread: each file's data to the disk, then every check
// of every file, and only then each in its target's place, with the signals that end the program
// held meanwhile, and last the targets written where they are (HostFilesCommit): a regular file
// through a descriptor while the signals are still held, a device or a pipe after. On failure
// every file not committed is removed, and *failure tells which failed; the targets are left as
// they were but for those it names as replaced, and the files committed before a device or a
// pipe failed.
bool HostOutputFilesCommit(HostOutputFile* const files[], size_t count, HostCommitFailure* failure,
                           std::string* error);
