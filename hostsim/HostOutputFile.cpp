// Files written beside their targets and renamed over them.
#include "hostsim/HostOutputFile.h"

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
    if (!file_.stream) {
        *error = "the file was not made";
        HostFileDiscard(&file_);
        return false;
    }
    if (HostFileCommit(&file_, error))
        return true;
    HostFileDiscard(&file_);
    return false;
}
