// A file of the stand-in host's that takes its target's place only when written whole: its bytes
// go to a new file beside the target, in the folder the target's name led to when it was taken,
// under a name nobody can guess and created exclusively, so that nothing planted at a name known
// in advance is written through; any signal that ends the program removes it, and it replaces
// the target (a link there included, which is not followed) only on Commit, and only itself: a
// file put at its name meanwhile, or its folder moved away, fails the commit.
#pragma once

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

private:
    HostCreatedFile file_;
};
