// Files written beside their targets and renamed over them.
#include "hostsim/HostOutputFile.h"

#include <vector>

#include "hostsim/HostMessageText.h"

HostOutputFile::~HostOutputFile()
{
    // Removes a file that was never committed; a file already committed or discarded has been
    // emptied, so nothing is removed.
    HostFileDiscard(&file_);
}

bool HostOutputFile::Create(const HostFileName& target, std::string* error)
{
    // A file made by an earlier Create and not committed is removed first, so each object holds at
    // most one.
    HostFileDiscard(&file_);
    return HostFileCreateBeside(target, &file_, error);
}

bool HostOutputFile::Settle(std::string* error)
{
    if (HostFileSettle(&file_, error))
        return true;
    *error = Explained(*error);
    // The file is removed at once, so a later Commit fails with "the file was not made".
    HostFileDiscard(&file_);
    return false;
}

bool HostOutputFile::Commit(std::string* error)
{
    HostOutputFile* const self[] = {this};
    // One file's failure index can only be 0, so the record is dropped.
    HostCommitFailure failure;
    return HostOutputFilesCommit(self, 1, &failure, error);
}

bool HostOutputFilesCommit(HostOutputFile* const files[], size_t count, HostCommitFailure* failure,
                           std::string* error)
{
    std::vector<HostCreatedFile*> created(count);
    bool made = true;
    // Stops at the first file with no stream, and failure->failed names it.
    for (size_t i = 0; i < count && made; ++i) {
        created[i] = &files[i]->file_;
        made = created[i]->stream != nullptr;
        if (!made) {
            *error = "the file was not made";
            failure->failed = i;
        }
    }
    if (made && HostFilesCommit(created.data(), count, failure, error))
        return true;
    // Only a commit that was tried gets its reason explained by the file that failed.
    if (made)
        *error = files[failure->failed]->Explained(*error);
    // Files already committed or removed have been emptied, so discarding them again changes
    // nothing.
    for (size_t i = 0; i < count; ++i)
        HostFileDiscard(&files[i]->file_);
    return false;
}

std::string HostOutputFile::Explained(const std::string& error) const
{
    // A write that failed leaves its stream marked; the stream of a file already written to its
    // target is gone.
    if (file_.staged.empty() || !file_.stream || !std::ferror(file_.stream))
        return error;
    return "its bytes could not be kept in the temporary folder " + HostMessageQuote(file_.staged) + ": " + error;
}
