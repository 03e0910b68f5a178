// Files written beside their targets and renamed over them.
#include "hostsim/HostOutputFile.h"

#include <filesystem>
#include <system_error>

#include "hostsim/HostPlatform.h"

HostOutputFile::~HostOutputFile()
{
    Remove();
}

bool HostOutputFile::Create(const std::string& target, std::string* error)
{
    Remove();
    stream_ = HostFileCreateBeside(target, &created_, error);
    if (!stream_)
        return false;
    target_ = target;
    return true;
}

bool HostOutputFile::Commit(std::string* error)
{
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (!stream || !HostFileCommit(stream, created_, target_, error)) {
        Remove();
        return false;
    }
    HostKeepOnInterrupt(created_);
    created_.clear();
    return true;
}

void HostOutputFile::Remove()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (created_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(created_, ignored);
    HostKeepOnInterrupt(created_);
    created_.clear();
}
