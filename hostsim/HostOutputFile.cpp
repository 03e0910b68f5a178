// Files written beside their targets and renamed over them.
#include "hostsim/HostOutputFile.h"

#include <vector>

HostOutputFile::~HostOutputFile()
{
    HostFileDiscard(&file_);
}

bool HostOutputFile::Create(const HostFileName& target, std::string* error)
{
    HostFileDiscard(&file_);
    return HostFileCreateBeside(target, &file_, error);
}

bool HostOutputFile::Settle(std::string* error)
{
    if (HostFileSettle(&file_, error))
        return true;
    HostFileDiscard(&file_);
    return false;
}

bool HostOutputFile::Commit(std::string* error)
{
    HostOutputFile* const self[] = {this};
    HostCommitFailure failure;
    return HostOutputFilesCommit(self, 1, &failure, error);
}

bool HostOutputFilesCommit(HostOutputFile* const files[], size_t count, HostCommitFailure* failure,
                           std::string* error)
{
    std::vector<HostCreatedFile*> created(count);
    bool made = true;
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
    for (size_t i = 0; i < count; ++i)
        HostFileDiscard(&files[i]->file_);
    return false;
}
